#include "exec/executor.h"

#include <algorithm>
#include <cmath>

#include "core/numeric.h"
#include "core/opcodes.h"
#include "core/stores.h"
#include "exec/calls.h"
#include "exec/control_flow.h"
#include "exec/declare.h"
#include "exec/dispatch.h"
#include "exec/translated_run.h"
#include "expr/evaluator.h"
#include "expr/variables.h"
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

namespace {

// The statements that dominate loops, for their common shapes; every other
// shape goes to the general handler. Both give the same result.

// OpAssignGlobal into a double or long global that exists.
inline void assignGlobalFast(Runtime& rt) {
  CodeStream& code = rt.code;
  CodePosition at = code.position();
  if (at >= 0 && at + 3 <= code.size()) [[likely]] {
    const uint8_t* bytes = code.data() + at;
    uint8_t type = bytes[0];
    if (type == TypeDouble || type == TypeLong) {
      int16_t variable;
      std::memcpy(&variable, bytes + 1, 2);
      int64_t offset = static_cast<int64_t>(variable) * kValueSize[type];
      ByteStream& stream = rt.stores.globals.numeric[type];
      if (stream.contains(offset, kValueSize[type])) [[likely]] {
        code.seek(at + 3);
        evaluateOperandInline(rt);
        // The expression cannot move a global stream that already holds the
        // slot: stores only grow at their end, and this slot is inside.
        uint8_t* slot = rt.stores.globals.numeric[type].data() + offset;
        if (type == TypeDouble) {
          std::memcpy(slot, &rt.scratch.number, 8);
        } else {
          int32_t value = truncToInt(rt.scratch.number);
          std::memcpy(slot, &value, 4);
        }
        return;
      }
    }
  }
  execAssignGlobal(rt);
}

// OpAssignGlobalElement into a numeric element with simple subscripts; the
// element is addressed before the value is evaluated, as in the general
// handler.
inline void assignElementFast(Runtime& rt) {
  CodeStream& code = rt.code;
  CodePosition at = code.position();
  if (at >= 0 && at + 4 <= code.size()) [[likely]] {
    const uint8_t* bytes = code.data() + at;
    uint8_t type = bytes[0];
    if (isNumericType(type)) [[likely]] {
      int16_t array;
      std::memcpy(&array, bytes + 1, 2);
      int32_t position;
      if (const uint8_t* after = simpleElementAddress(rt, type, array, bytes + 3,
                                                      code.data() + code.size(), position)) {
        code.seek(after - code.data());
        evaluateOperandInline(rt);
        storeNumber(rt.stores.elements.numeric[type], type, position, rt.scratch.number);
        return;
      }
    }
  }
  execAssignElement(rt);
}

// SubCountLoopNext over a global double or long variable that exists.
inline void countLoopNextFast(Runtime& rt) {
  CodeStream& code = rt.code;
  LoopStack& loops = rt.stores.loops;
  CodePosition at = code.position();
  LoopRecord record;
  if (at >= 0 && at + 4 <= code.size() && loops.top(record)) [[likely]] {
    uint8_t type = record.type;
    if (record.scope == LoopRecord::kGlobalScope && (type == TypeDouble || type == TypeLong)) {
      double limit = record.limit;
      double step = record.step;
      int16_t variable = record.variable;
      int64_t offset = static_cast<int64_t>(variable) * kValueSize[type];
      ByteStream& stream = rt.stores.globals.numeric[type];
      if (stream.contains(offset, kValueSize[type])) [[likely]] {
        int32_t distance;
        std::memcpy(&distance, code.data() + at, 4);
        uint8_t* slot = stream.data() + offset;
        double value;
        if (type == TypeDouble) {
          double current;
          std::memcpy(&current, slot, 8);
          value = checkedResult(current + step, current, step);
          std::memcpy(slot, &value, 8);
        } else {
          int32_t current;
          std::memcpy(&current, slot, 4);
          int32_t next = static_cast<int32_t>(static_cast<uint32_t>(current) +
                                              static_cast<uint32_t>(truncToInt(step)));
          std::memcpy(slot, &next, 4);
          value = next;
        }
        code.seek(at + 4);
        if ((step < 0 && value >= limit) || (step > 0 && value <= limit)) {
          code.skip(distance);
          return;
        }
        loops.pop();
        return;
      }
    }
  }
  execCountLoopNext(rt);
}

}  // namespace

bool runStatement(Runtime& rt, uint8_t opcode) {
  switch (opcode) {
    case OpStatement: {
      uint8_t subcode = rt.code.readByte();
      switch (subcode) {
        // The hot statements of loops are dispatched directly.
        case SubJump: execJump(rt); break;
        case SubJumpIfFalse: execJumpIfFalse(rt); break;
        case SubCountLoopNext: countLoopNextFast(rt); break;
        case SubCountLoopBegin: execCountLoopBegin(rt); break;
        case SubExitCall: execExitCall(rt); return true;
        default:
          // A code without a row reads nothing and does nothing.
          if (StatementHandler handler = kSubStatementHandlers[subcode]) {
            handler(rt);
            if (kSubStatementRows[subcode].endsRun()) return true;
          }
      }
      return false;
    }
    case OpAssignGlobal: assignGlobalFast(rt); return false;
    case OpAssignGlobalElement: assignElementFast(rt); return false;
    case OpAssignLocal: execAssignLocal(rt); return false;
    case OpReturn: execReturn(rt); return true;
    case OpEndBlock: return true;
    default:
      if (StatementHandler handler = kOpcodeHandlers[opcode]) {
        handler(rt);
        if (kOpcodeRows[opcode].endsRun()) return true;
      }
      return false;
  }
}

namespace {

// The byte loop of RunStatements; statementAt follows the position of the
// statement that runs.
void runLoop(Runtime& rt, CodePosition& statementAt) {
  CodeStream& code = rt.code;
  // The opcode is read before the loop test, so the last byte of the stream
  // is never executed.
  uint8_t opcode = code.readByte();
  while (code.inside()) {
    if (rt.stepsLeft >= 0 && rt.stepsLeft-- == 0) throw ProgramExit{0};
    if (runStatement(rt, opcode)) return;
    statementAt = code.position();
    opcode = code.readByte();
  }
}

}  // namespace

void RunStatements(Runtime& rt) {
  rt.stack.check();
  // The CallFrame of the current level exists before the first statement.
  ensureCallFrame(rt);
  if (rt.translate) return runTranslated(rt);
  // Where the running statement began: an escaping error takes it along,
  // so the report can name the statement and the chain of calls.
  CodePosition statementAt = rt.code.position();
  try {
    runLoop(rt, statementAt);
  } catch (EngineError& error) {
    error.addTrace(statementAt);
    throw;
  }
}

}  // namespace carrier
