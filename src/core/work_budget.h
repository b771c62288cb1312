// Bulk work charged against the step budget, so that one run under a budget
// ends within a fixed amount of work and not only of statements.
#pragma once

#include <cstdint>

#include "core/runtime.h"
#include "support/errors.h"

namespace carrier {

// Bytes of bulk work (built, copied or filled) that cost one statement.
inline constexpr int64_t kWorkBytesPerStep = 4096;
// What one expression evaluation costs besides its statements, in bytes.
inline constexpr int64_t kEvaluationWork = 64;

// Charges bytes of bulk work when a step budget is set (stepsLeft >= 0);
// a run whose budget is used up ends as a statement budget ends.
inline void chargeWork(Runtime& rt, int64_t bytes) {
  if (rt.stepsLeft < 0 || bytes <= 0) [[likely]]
    return;
  rt.workPending += bytes;
  if (rt.workPending < kWorkBytesPerStep) return;
  int64_t steps = rt.workPending / kWorkBytesPerStep;
  rt.workPending %= kWorkBytesPerStep;
  if (steps >= rt.stepsLeft) {
    rt.stepsLeft = 0;
    throw ProgramExit{0};
  }
  rt.stepsLeft -= steps;
}

}  // namespace carrier
