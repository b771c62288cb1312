// The handler of a statement row whose effect is not built: it reads the
// operands by the row's layout, so the cursor stays in step, and does
// nothing else.
#pragma once

#include "core/opcodes.h"
#include "exec/executor.h"

namespace carrier {

// A sub-statement that only reads its operands.
template <SubCode code>
void operandsOnly(Runtime& rt) {
  static_assert(kSubStatementRows[code].operands[0] != '*',
                "a form of its own has no layout to read");
  readOperands(rt, kSubStatementRows[code].operands);
}

// An opcode that only reads its operands.
template <Opcode code>
void operandsOnly(Runtime& rt) {
  static_assert(kOpcodeRows[code].operands[0] != '*', "a form of its own has no layout to read");
  readOperands(rt, kOpcodeRows[code].operands);
}

}  // namespace carrier
