// The fence and the scratch directory that every fuzz target runs inputs in.
#pragma once

#include <cstdint>
#include <string>

#include "core/runtime.h"

namespace carrier::fuzz {

// Statements one input may run, bulk work (bytes built, copied, filled;
// elements declared) charged as statements too: enough for loops to do
// real work, small enough that thousands of inputs run each second.
inline constexpr int64_t kStepBudget = 20000;

// Memory the stores of one input may take. Evaluation copies values (a
// string read from a store, its padded form, the stack slots), so the
// process needs a few times this; well below the fuzzer's RSS limit.
inline constexpr int64_t kMemoryBudget = int64_t{256} << 20;

// Makes the scratch directory, confines every path to it, and removes it
// at exit. Called once, before the first input.
void initializeFuzzing();

// Back into the scratch directory, emptied of what the last input left.
void resetScratchDirectory();
const std::string& scratchPath();

// Marks an input as running: the program's pauses then return at once.
struct RunningInput {
  RunningInput();
  ~RunningInput();
};

// The budgets and policies of a fuzzed run. Raw writes keep the engine's
// rule: only into memory the program can see.
void fenceRuntime(Runtime& rt);

}  // namespace carrier::fuzz
