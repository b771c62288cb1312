#include "exec/executor.h"

#include <algorithm>

#include <cmath>

#include "exec/control_flow.h"
#include "exec/declare.h"
#include "exec/opcodes.h"
#include "expr/evaluator.h"
#include "support/errors.h"

namespace carrier {

void readOperands(Runtime& rt, const char* operands) {
  if (operands == nullptr) return;  // a code without a meaning reads nothing
  CodeStream& code = rt.code;
  for (const char* letter = operands; *letter != '\0'; ++letter) {
    switch (*letter) {
      case 'b': code.readByte(); break;
      case 'w': code.readWord(); break;
      case 'd':
      case 'p':
      case 'i': code.readInt(); break;
      case 'E': evaluateScratch(rt); break;
      case 'm':
        if (code.readByte() != 11) evaluateScratch(rt);
        break;
      case 'L':
        while (code.inside() && code.readByte() != 11) evaluateScratch(rt);
        break;
      case 'S':  // a subscript list: a count of 0 still reads one subscript
        for (int count = std::max<int>(code.readByte(), 1); count > 0; --count) evaluateScratch(rt);
        break;
      default: return;  // a form of its own: nothing can be read generically
    }
  }
}

void postCallCheck(Runtime& rt) {
  CodeStream& code = rt.code;
  if (!code.inside()) return;
  if (code.readByte() == 33)
    RunStatements(rt);
  else
    code.skip(-1);
}

void RunStatements(Runtime& rt) {
  rt.stack.check();
  // The CallFrame of the current level exists before the first statement.
  ensureCallFrame(rt);
  CodeStream& code = rt.code;
  // The opcode is read before the loop test, so the last byte of the stream
  // is never executed.
  uint8_t opcode = code.readByte();
  while (code.inside()) {
    if (rt.stepsLeft >= 0 && rt.stepsLeft-- == 0) throw ProgramExit{0};
    switch (opcode) {
      case OpStatement: {
        uint8_t subcode = code.readByte();
        switch (subcode) {
          case SubJump: {
            int32_t distance = code.readInt();
            code.skip(distance);
            break;
          }
          case SubJumpIfFalse: {
            evaluateScratch(rt);
            int32_t distance = code.readInt();
            // An unordered comparison (a NaN condition) counts as 0.
            if (rt.scratch.number == 0 || std::isnan(rt.scratch.number)) code.skip(distance);
            break;
          }
          // The hot statements of loops are dispatched directly.
          case SubCountLoopNext: execCountLoopNext(rt); break;
          case SubCountLoopBegin: execCountLoopBegin(rt); break;
          case SubExitCall:
            if (StatementHandler handler = subStatementHandler(subcode)) handler(rt);
            return;
          default:
            if (StatementHandler handler = subStatementHandler(subcode))
              handler(rt);
            else
              readOperands(rt, subCodeInfo(subcode).operands);
        }
        break;
      }
      case OpAssignGlobal: execAssignGlobal(rt); break;
      case OpAssignGlobalElement: execAssignElement(rt); break;
      case OpAssignLocal: execAssignLocal(rt); break;
      case OpReturn:
        if (StatementHandler handler = opcodeHandler(opcode)) handler(rt);
        return;
      case OpEndBlock: return;
      default:
        if (StatementHandler handler = opcodeHandler(opcode))
          handler(rt);
        else if (const char* operands = opcodeInfo(opcode).operands)
          readOperands(rt, operands);
        break;
    }
    opcode = code.readByte();
  }
}

}  // namespace carrier
