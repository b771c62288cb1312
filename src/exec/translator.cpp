// The translator: turns the run of statements at a position into a block.
// A statement it does not handle becomes a fall-back instruction that runs
// the byte interpreter; a numeric expression becomes a list of operations
// on a stack of doubles whose depth is known here, so that the block runs
// without kind or count tests. Every shape it accepts gives exactly what
// the byte interpreter gives; anything else falls back.
#include <algorithm>
#include <cstring>

#include "core/functions.h"
#include "core/opcodes.h"
#include "core/runtime.h"
#include "core/stores.h"
#include "core/tokens.h"
#include "exec/blocks.h"
#include "exec/dispatch.h"
#include "expr/literals.h"

namespace carrier {
namespace {

constexpr int kMaxInstrs = 64;      // statements per block
constexpr int kEvalDepth = 8;       // the evaluator's stack slots
constexpr int kPhysicalDepth = 32;  // the runner's stack (subscripts nest above the value)
constexpr CodePosition kUnknown = -1;

class Translator {
 public:
  Translator(Runtime& rt, Block& block)
      : rt_(rt), bytes_(rt.code.data()), size_(rt.code.size()), block_(block) {}

  void run(CodePosition position) {
    block_.entry = position;
    for (int count = 0; count < kMaxInstrs; ++count) {
      if (position < 0 || position + 1 >= size_) break;  // the runner ends the run there
      Instr instr;
      instr.at = position;
      bool goesOn = statement(instr);
      if (instr.code == InstrCode::Fallback) bindHandler(instr);
      block_.instrs.push_back(instr);
      if (!goesOn || instr.next == kUnknown) return;
      position = instr.next;
    }
    Instr exit;
    exit.code = InstrCode::Exit;
    exit.at = exit.target = exit.next = position;
    block_.instrs.push_back(exit);
  }

 private:
  // True when the bytes [at, at + count) lie inside the payload.
  bool has(CodePosition at, int64_t count) const { return at >= 0 && at + count <= size_; }
  int16_t shortAt(CodePosition at) const {
    int16_t value;
    std::memcpy(&value, bytes_ + at, 2);
    return value;
  }
  int32_t intAt(CodePosition at) const {
    int32_t value;
    std::memcpy(&value, bytes_ + at, 4);
    return value;
  }

  // The handler a fall-back runs, and whether the run ends after it, as
  // the byte loop dispatches the statement: an opcode without a handler
  // does nothing, except the end statement, which ends the run.
  void bindHandler(Instr& instr) const {
    uint8_t opcode = bytes_[instr.at];
    if (opcode == OpStatement) {
      uint8_t subcode = bytes_[instr.at + 1];
      instr.aux = 2;
      instr.handler = kSubStatementHandlers[subcode];
      instr.type = instr.handler != nullptr && kSubStatementRows[subcode].endsRun();
    } else {
      instr.aux = 1;
      instr.handler = kOpcodeHandlers[opcode];
      instr.type = instr.handler != nullptr ? kOpcodeRows[opcode].endsRun() : opcode == OpEndBlock;
    }
  }

  // ---- expressions --------------------------------------------------------

  // One expression being read: its operations go to ops while it stays
  // numeric; depth is its own stack's, base the entries below it.
  struct Frame {
    bool numeric = true;
    int depth = 0;
    int base = 0;
    bool subscriptRead = false;  // a subscript of this expression was read
  };

  void emit(Frame& f, ExprOp op) {
    op.keepsScratch = f.subscriptRead;
    if (f.numeric) ops_.push_back(op);
  }
  // A push of a number; the evaluator drops a push beyond its 8 slots.
  void push(Frame& f, ExprOp op) {
    if (f.depth >= kEvalDepth || f.base + f.depth >= kPhysicalDepth) f.numeric = false;
    emit(f, op);
    ++f.depth;
  }
  // A binary operator; with fewer than two numbers the evaluator's rules
  // differ, and the translator leaves them to it.
  void binary(Frame& f, ExprCode code, uint8_t token, CodePosition end) {
    if (f.depth < 2) {
      f.numeric = false;
      return;
    }
    --f.depth;
    if (!f.numeric) return;
    ExprOp& last = ops_.back();
    if (last.code == ExprCode::Constant && f.depth >= 1) {
      // The right operand is a constant: one operation does both.
      ExprCode folded = code == ExprCode::Add        ? ExprCode::AddConstant
                        : code == ExprCode::Subtract ? ExprCode::SubtractConstant
                        : code == ExprCode::Multiply ? ExprCode::MultiplyConstant
                        : code == ExprCode::Compare  ? ExprCode::CompareConstant
                                                     : ExprCode::End;
      if (folded != ExprCode::End) {
        last.code = folded;
        last.aux = token;
        last.end = end;
        last.keepsScratch = f.subscriptRead;
        return;
      }
    }
    if (f.depth >= 1 && fuse(last, code, token, end)) {
      last.keepsScratch = f.subscriptRead;
      last.sourceKeepsScratch = f.subscriptRead;
      return;
    }
    ExprOp op;
    op.code = code;
    op.aux = token;
    op.end = end;
    op.keepsScratch = f.subscriptRead;
    ops_.push_back(op);
  }

  // The operand source of a load, or None for any other operation.
  static OperandSource sourceOf(const ExprOp& op) {
    switch (op.code) {
      case ExprCode::Constant: return OperandSource::Constant;
      case ExprCode::GlobalDouble: return OperandSource::GlobalDouble;
      case ExprCode::GlobalLong: return OperandSource::GlobalLong;
      case ExprCode::LocalDouble: return OperandSource::LocalDouble;
      case ExprCode::LocalLong: return OperandSource::LocalLong;
      default: return OperandSource::None;
    }
  }

  // Turns a load followed by a binary operation into one operation.
  static bool fuse(ExprOp& load, ExprCode code, uint8_t token, CodePosition end) {
    OperandSource source = sourceOf(load);
    if (source == OperandSource::None) return false;
    ExprCode fused = code == ExprCode::Add        ? ExprCode::AddOperand
                     : code == ExprCode::Subtract ? ExprCode::SubtractOperand
                     : code == ExprCode::Multiply ? ExprCode::MultiplyOperand
                     : code == ExprCode::Compare  ? ExprCode::CompareOperand
                                                  : ExprCode::BinaryOperand;
    load.source = source;
    load.sourceOffset = load.offset;
    load.sourceEnd = load.end;
    load.code = fused;
    load.aux = token;
    load.end = end;
    return true;
  }

  // An element (or position) at one subscript that is a single load: the
  // load and the subscript become part of the element operation.
  void fuseSubscript(size_t subscriptStart, ExprOp& element) {
    if (element.aux != 1 || ops_.size() != subscriptStart + 2) return;
    const ExprOp& load = ops_[subscriptStart];
    OperandSource source = sourceOf(load);
    if (source == OperandSource::None) return;
    element.code = element.code == ExprCode::Element ? ExprCode::Element1 : ExprCode::Position1;
    element.source = source;
    element.sourceOffset = load.offset;
    element.number = load.number;
    element.sourceEnd = load.end;
    element.sourceKeepsScratch = false;  // the subscript is an expression of its own
    ops_.resize(subscriptStart);
  }

  // Reads the expression at `at`; returns the position after its end token,
  // or kUnknown when its length cannot be told here. f.numeric says whether
  // its operations were emitted (then they leave one number).
  CodePosition expression(CodePosition p, Frame& f) {
    for (;;) {
      if (p < 0 || p >= size_) return kUnknown;
      uint8_t token = bytes_[p++];
      if (token == TokEnd) {
        if (f.depth != 1) f.numeric = false;
        return p;
      }
      if (p >= size_) return kUnknown;  // the evaluator stops before this token
      switch (token) {
        case TokVariable:
        case TokLocal: {
          if (!has(p, 3)) return kUnknown;
          uint8_t type = bytes_[p];
          int16_t variable = shortAt(p + 1);
          p += 3;
          if (!isNumericType(type)) {
            f.numeric = false;
            if (token == TokVariable || type < TypeVariant) ++f.depth;
            break;
          }
          ExprOp op;
          bool local = token == TokLocal;
          op.code = type == TypeDouble ? (local ? ExprCode::LocalDouble : ExprCode::GlobalDouble)
                    : type == TypeLong ? (local ? ExprCode::LocalLong : ExprCode::GlobalLong)
                                       : (local ? ExprCode::Local : ExprCode::Global);
          op.type = type;
          op.offset = static_cast<int64_t>(variable) * kValueSize[type];
          op.end = p;
          push(f, op);
          break;
        }
        case TokLiteral: {
          uint8_t form = bytes_[p];
          ExprOp op;
          op.code = ExprCode::Constant;
          // The one literal reader decodes the value (the padding behind the
          // payload makes the read safe; the length is checked after).
          if (int width = readLiteralNumber(form, bytes_ + p + 1, op.number)) {
            if (!has(p, 1 + width)) return kUnknown;
            p += 1 + width;
            op.end = p;
            push(f, op);
          } else if (form == LitString) {
            if (!has(p, 3)) return kUnknown;
            uint16_t count;
            std::memcpy(&count, bytes_ + p + 1, 2);
            if (!has(p + 3, count)) return kUnknown;
            p += 3 + count;
            f.numeric = false;
            ++f.depth;
          } else {
            ++p;  // a form without a row reads its form byte and pushes nothing
            f.numeric = false;
          }
          break;
        }
        case TokElement: {
          if (!has(p, 3)) return kUnknown;
          uint8_t type = bytes_[p];
          int32_t array = shortAt(p + 1);
          p += 3;
          if (type >= kValueTypeCount) {  // no element: nothing more is read
            f.numeric = false;
            break;
          }
          if (rt_.stores.findDescriptor(type, array) == nullptr) return kUnknown;  // it raises
          if (!has(p, 1)) return kUnknown;
          int count = bytes_[p++];
          int subscripts = std::max(count, 1);
          bool numeric =
              f.numeric && isNumericType(type) && count <= ArrayDescriptor::kMaxDimensions;
          size_t subscriptStart = ops_.size();
          for (int k = 0; k < subscripts; ++k) {
            Frame sub;
            sub.numeric = numeric;
            sub.base = f.base + f.depth + k;
            p = expression(p, sub);
            if (p == kUnknown) return kUnknown;
            numeric = sub.numeric;
            if (numeric) {
              ExprOp op;
              op.code = ExprCode::Subscript;
              op.end = p;
              ops_.push_back(op);
            }
          }
          if (!numeric) f.numeric = false;
          f.subscriptRead = true;
          ExprOp op;
          op.code = ExprCode::Element;
          op.type = type;
          op.array = array;
          op.aux = static_cast<uint8_t>(subscripts);
          op.end = p;
          if (f.numeric) fuseSubscript(subscriptStart, op);
          push(f, op);
          break;
        }
        case TokParameter: {
          if (!has(p, 2)) return kUnknown;
          uint8_t form = bytes_[p];
          if (form > 7) return kUnknown;
          ExprOp op;
          op.code = ExprCode::Parameter;
          op.aux = form;
          op.offset = bytes_[p + 1];
          p += 2;
          op.end = p;
          if (form == 0) {
            f.numeric = false;
            ++f.depth;
          } else {
            push(f, op);
          }
          break;
        }
        case TokAdd: binary(f, ExprCode::Add, token, p); break;
        case TokSubtract: binary(f, ExprCode::Subtract, token, p); break;
        case TokMultiply: binary(f, ExprCode::Multiply, token, p); break;
        case TokAnd:
        case TokOr:
        case TokXor:
        case TokDivide:
        case TokPower:
        case TokModulo:
        case TokShiftLeft:
        case TokShiftRight:
        case TokModInverse:
        case TokIntDivide: binary(f, ExprCode::Binary, token, p); break;
        case TokEqual:
        case TokNotEqual:
        case TokGreater:
        case TokLess:
        case TokGreaterEqual:
        case TokLessEqual: binary(f, ExprCode::Compare, token, p); break;
        case TokNot:
        case TokNegate: {
          if (f.depth < 1) f.numeric = false;
          ExprOp op;
          op.code = token == TokNot ? ExprCode::Not : ExprCode::Negate;
          op.end = p;
          emit(f, op);
          break;
        }
        case TokCharAt: f.numeric = false; break;
        case TokFunction: {
          // Measured by the function's layout; it runs in the evaluator.
          f.numeric = false;
          uint8_t function = bytes_[p++];
          const CodeInfo& row = kFunctionRows[function];
          if (row.name != nullptr) {
            p = layout(row.operands, p);
            if (p == kUnknown) return kUnknown;
          }
          ++f.depth;
          break;
        }
        default:
          // A byte without a row does nothing; any other token is left to
          // the evaluator, and its length is not known here.
          if (kTokenRows[token].name != nullptr) return kUnknown;
          break;
      }
    }
  }

  // Finds the end of operands laid out by letters; kUnknown when a form of
  // its own or the payload's end is met.
  CodePosition layout(const char* letters, CodePosition p) {
    if (letters == nullptr) return p;
    for (const char* letter = letters; *letter != '\0'; ++letter) {
      Frame skip;
      skip.numeric = false;
      switch (*letter) {
        case 'b': p += 1; break;
        case 'w': p += 2; break;
        case 'd':
        case 'p':
        case 'i': p += 4; break;
        case 'E': p = expression(p, skip); break;
        case 'm':
          if (!has(p, 1)) return kUnknown;
          if (bytes_[p++] != 11) p = expression(p, skip);
          break;
        case 'L':
          for (;;) {
            if (!has(p, 1)) return kUnknown;
            if (bytes_[p++] == 11) break;
            p = expression(p, skip);
            if (p == kUnknown) return kUnknown;
          }
          break;
        case 'S': {
          if (!has(p, 1)) return kUnknown;
          for (int count = std::max<int>(bytes_[p++], 1); count > 0 && p != kUnknown; --count)
            p = expression(p, skip);
          break;
        }
        default: return kUnknown;
      }
      if (p == kUnknown || p > size_) return kUnknown;
    }
    return p;
  }

  // ---- statements ---------------------------------------------------------

  // A numeric expression's operations, appended to the block; false (and
  // nothing appended) when it is not numeric.
  bool numericExpression(CodePosition p, CodePosition& end) {
    size_t mark = ops_.size();
    Frame f;
    end = expression(p, f);
    if (end == kUnknown || !f.numeric) {
      ops_.resize(mark);
      return false;
    }
    return true;
  }

  void finishExpression(Instr& instr, size_t mark, ExprCode ending = ExprCode::End) {
    ExprOp op;
    op.code = ending;
    ops_.push_back(op);
    instr.expr = static_cast<uint32_t>(block_.ops.size());
    instr.quick = ending == ExprCode::End && isQuick(ops_.data() + mark, ops_.size() - mark);
    block_.ops.insert(block_.ops.end(), ops_.begin() + static_cast<std::ptrdiff_t>(mark),
                      ops_.end());
    ops_.resize(mark);
  }

  // Whether the runner evaluates these operations (ending with End) in place.
  static bool isQuick(const ExprOp* ops, size_t count) {
    if (count < 2 || count > 3) return false;
    switch (ops[0].code) {
      case ExprCode::Constant:
      case ExprCode::GlobalDouble:
      case ExprCode::GlobalLong:
      case ExprCode::LocalDouble:
      case ExprCode::LocalLong: break;
      default: return false;
    }
    if (count == 2) return true;
    switch (ops[1].code) {
      case ExprCode::AddConstant:
      case ExprCode::SubtractConstant:
      case ExprCode::MultiplyConstant:
      case ExprCode::CompareConstant:
      case ExprCode::AddOperand:
      case ExprCode::SubtractOperand:
      case ExprCode::MultiplyOperand:
      case ExprCode::CompareOperand: return true;
      default: return false;
    }
  }

  // A fall-back for the statement at instr.at whose operands start at p and
  // are laid out by letters.
  void fallback(Instr& instr, const char* letters, CodePosition p) {
    instr.code = InstrCode::Fallback;
    instr.next = layout(letters, p);
  }

  // Fills instr from the statement at instr.at; false when the block ends
  // after it.
  bool statement(Instr& instr) {
    CodePosition at = instr.at;
    uint8_t opcode = bytes_[at];
    CodePosition p = at + 1;
    switch (opcode) {
      case OpAssignGlobal:
      case OpAssignLocal: {
        if (!has(p, 3)) break;
        uint8_t type = bytes_[p];
        int16_t variable = shortAt(p + 1);
        CodePosition end;
        size_t mark = ops_.size();
        if (isNumericType(type) && numericExpression(p + 3, end)) {
          instr.code = opcode == OpAssignGlobal ? InstrCode::AssignGlobal : InstrCode::AssignLocal;
          instr.type = type;
          instr.offset = static_cast<int64_t>(variable) * kValueSize[type];
          instr.next = end;
          finishExpression(instr, mark);
          return true;
        }
        fallback(instr, "E", p + 3);
        return true;
      }
      case OpAssignGlobalElement: {
        if (!has(p, 4)) break;
        uint8_t type = bytes_[p];
        int32_t array = shortAt(p + 1);
        if (type >= kValueTypeCount) {
          fallback(instr, "E", p + 3);
          return true;
        }
        if (rt_.stores.findDescriptor(type, array) == nullptr) break;  // it raises
        int count = bytes_[p + 3];
        int subscripts = std::max(count, 1);
        CodePosition q = p + 4;
        size_t mark = ops_.size();
        bool numeric = isNumericType(type) && count <= ArrayDescriptor::kMaxDimensions;
        for (int k = 0; k < subscripts && q != kUnknown; ++k) {
          Frame sub;
          sub.numeric = numeric;
          sub.base = k;
          q = expression(q, sub);
          numeric = numeric && sub.numeric;
          if (numeric) {
            ExprOp op;
            op.code = ExprCode::Subscript;
            op.end = q;
            ops_.push_back(op);
          }
        }
        if (q == kUnknown) {
          ops_.resize(mark);
          break;
        }
        if (numeric) {
          ExprOp address;
          address.code = ExprCode::Position;
          address.type = type;
          address.array = array;
          address.aux = static_cast<uint8_t>(subscripts);
          address.end = q;
          fuseSubscript(mark, address);
          ops_.push_back(address);
          Frame value;
          value.base = 1;
          CodePosition end = expression(q, value);
          if (end != kUnknown && value.numeric) {
            instr.code = InstrCode::AssignElement;
            instr.type = type;
            instr.array = array;
            instr.aux = static_cast<uint8_t>(subscripts);
            instr.next = end;
            finishExpression(instr, mark, ExprCode::EndPair);
            return true;
          }
        }
        ops_.resize(mark);
        fallback(instr, "E", q);
        return true;
      }
      case OpStatement: return subStatement(instr, bytes_[p], p + 1);
      case OpReturn:
      case OpEndBlock: instr.code = InstrCode::Fallback; return false;
      default: {
        const CodeInfo& row = kOpcodeRows[opcode];
        fallback(instr, row.name != nullptr ? row.operands : "", p);
        return !row.endsRun();
      }
    }
    instr.code = InstrCode::Fallback;
    instr.next = kUnknown;
    return false;
  }

  bool subStatement(Instr& instr, uint8_t subcode, CodePosition p) {
    switch (subcode) {
      case SubJump:
        if (!has(p, 4)) break;
        instr.code = InstrCode::Jump;
        instr.next = p + 4;
        instr.target = p + 4 + intAt(p);
        return false;
      case SubJumpIfFalse: {
        CodePosition end;
        size_t mark = ops_.size();
        if (numericExpression(p, end) && has(end, 4)) {
          instr.code = InstrCode::JumpIfFalse;
          instr.next = end + 4;
          instr.target = end + 4 + intAt(end);
          finishExpression(instr, mark);
          return true;
        }
        ops_.resize(mark);
        fallback(instr, "Ed", p);
        return true;
      }
      case SubCountLoopNext:
        if (!has(p, 4)) break;
        instr.code = InstrCode::CountLoopNext;
        instr.next = p + 4;
        instr.target = p + 4 + intAt(p);
        return true;
      default: {
        const CodeInfo& row = kSubStatementRows[subcode];
        fallback(instr, row.name != nullptr ? row.operands : "", p);
        return !row.endsRun();
      }
    }
    instr.code = InstrCode::Fallback;
    instr.next = kUnknown;
    return false;
  }

  Runtime& rt_;
  const uint8_t* bytes_;
  CodePosition size_;
  Block& block_;
  std::vector<ExprOp> ops_;  // the operations of the expressions being read
};

}  // namespace

std::unique_ptr<Block> translateBlock(Runtime& rt, CodePosition position) {
  auto block = std::make_unique<Block>();
  Translator(rt, *block).run(position);
  return block;
}

}  // namespace carrier
