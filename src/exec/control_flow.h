// Control flow inside one executor run: the counting loop and its
// LoopStack, local calls, choice statements and jumps.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/runtime.h"
#include "expr/evaluator.h"

namespace carrier {

// SubJump: d distance. Inline: the executor runs it in its loop.
inline void execJump(Runtime& rt) {
  int32_t distance = rt.code.readInt();
  rt.code.skip(distance);
}

// SubJumpIfFalse: E condition, d distance; an unordered comparison (a NaN
// condition) counts as 0. Inline: the executor runs it in its loop.
inline void execJumpIfFalse(Runtime& rt) {
  evaluateScratch(rt);
  int32_t distance = rt.code.readInt();
  if (rt.scratch.number == 0 || std::isnan(rt.scratch.number)) rt.code.skip(distance);
}

void execCountLoopBegin(Runtime& rt);  // SubCountLoopBegin
void execCountLoopNext(Runtime& rt);   // SubCountLoopNext
void execCountLoopExit(Runtime& rt);   // SubCountLoopExit
void execLocalCall(Runtime& rt);       // SubLocalCall
void execLocalReturn(Runtime& rt);     // SubLocalReturn
void execChoiceBegin(Runtime& rt);     // SubChoiceBegin
void execChoiceTest(Runtime& rt);      // SubChoiceTest
void execChoiceEnd(Runtime& rt);       // SubChoiceEnd

}  // namespace carrier
