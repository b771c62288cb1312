// The handler of a function row whose effect is not built: it reads the
// operands by the row's layout, so the cursor stays in step, and gives the
// empty value of the row's result kind (0 or the empty string).
#pragma once

#include "core/functions.h"
#include "exec/executor.h"
#include "expr/evaluator.h"

namespace carrier {

// A built-in function that only reads its operands.
template <FunctionCode code>
void operandsOnly(Runtime& rt, Evaluation& ev) {
  constexpr const CodeInfo& row = kFunctionRows[code];
  static_assert(row.result != RowResult::Varies, "an unbuilt function gives a fixed kind");
  static_assert(row.operands[0] != '*', "a form of its own has no layout to read");
  readOperands(rt, row.operands);
  if constexpr (row.result == RowResult::String)
    ev.pushString({});
  else
    ev.pushNumber(0);
}

}  // namespace carrier
