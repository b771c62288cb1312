#include "exec/translated_run.h"

#include <cmath>
#include <cstring>

#include "core/numeric.h"
#include "core/opcodes.h"
#include "core/stores.h"
#include "core/tokens.h"
#include "exec/blocks.h"
#include "exec/control_flow.h"
#include "exec/dispatch.h"
#include "exec/executor.h"
#include "expr/evaluator.h"
#include "support/errors.h"

namespace carrier {
namespace {

// Before an error raised by an operation, the cursor and ScratchResult are
// put where the byte interpreter leaves them: the cursor after the token,
// the scratch holding the last subscript read in the expression, or 0.
[[gnu::noinline, gnu::cold]] void beforeError(Runtime& rt, const ExprOp* op) {
  rt.code.seek(op->end);
  if (!op->keepsScratch) rt.scratch.number = 0;
  rt.scratch.text.clear();
}

[[noreturn, gnu::noinline, gnu::cold]] void invalidAt(Runtime& rt, const ExprOp* op) {
  beforeError(rt, op);
  errors::invalidOp();
}

// checkedResult for an operation's result that is not finite.
[[gnu::noinline, gnu::cold]] double checkedAt(Runtime& rt, const ExprOp* op, double r, double a,
                                              double b) {
  bool raises =
      std::isnan(r) ? !std::isnan(a) && !std::isnan(b) : std::isfinite(a) && std::isfinite(b);
  if (raises) beforeError(rt, op);
  return checkedResult(r, a, b);
}

// The CallFrame of the current level, as the evaluator finds it (a missing
// one is made, at depth 0 the error is raised).
inline CallFrame& frameOf(Runtime& rt, const ExprOp* op) {
  int32_t depth = rt.callDepth;
  auto& frames = rt.stores.callFrames;
  if (depth > 0 && static_cast<size_t>(depth) <= frames.size()) [[likely]]
    return *frames[depth - 1];
  if (op != nullptr && depth <= 0) beforeError(rt, op);
  return currentFrame(rt);
}

inline double rounded(Runtime& rt, double value, const ExprOp* op) {
  if (!(value >= -2147483648.5 && value < 2147483647.5)) [[unlikely]]
    invalidAt(rt, op);
  return roundToInt(value);
}

// The operand of a fused operation.
inline double fetch(Runtime& rt, const ExprOp* op) {
  switch (op->source) {
    case OperandSource::Constant: return op->number;
    case OperandSource::GlobalDouble:
      return rt.stores.globals.numeric[TypeDouble].load<double>(op->sourceOffset);
    case OperandSource::GlobalLong:
      return rt.stores.globals.numeric[TypeLong].load<int32_t>(op->sourceOffset);
    default: break;
  }
  int32_t depth = rt.callDepth;
  auto& frames = rt.stores.callFrames;
  const CallFrame* frame;
  if (depth > 0 && static_cast<size_t>(depth) <= frames.size()) [[likely]] {
    frame = frames[depth - 1].get();
  } else {
    if (depth <= 0) {
      rt.code.seek(op->sourceEnd);
      if (!op->sourceKeepsScratch) rt.scratch.number = 0;
      rt.scratch.text.clear();
    }
    frame = &currentFrame(rt);
  }
  if (op->source == OperandSource::LocalDouble)
    return frame->numeric[TypeDouble].load<double>(op->sourceOffset);
  return frame->numeric[TypeLong].load<int32_t>(op->sourceOffset);
}

// Runs an expression's operations and returns its value. The translator
// has checked every depth, so the stack pointer needs no tests.
[[gnu::noinline]] double evaluate(Runtime& rt, const ExprOp* op, int32_t* position = nullptr) {
  double stack[41];     // entry 0 stays unused: top starts on it
  double* top = stack;  // the topmost entry
  static const void* const kLabels[] = {&&Constant,
                                        &&Global,
                                        &&GlobalDouble,
                                        &&GlobalLong,
                                        &&Local,
                                        &&LocalDouble,
                                        &&LocalLong,
                                        &&Parameter,
                                        &&Subscript,
                                        &&Element,
                                        &&Position,
                                        &&Add,
                                        &&Subtract,
                                        &&Multiply,
                                        &&Binary,
                                        &&Compare,
                                        &&AddConstant,
                                        &&SubtractConstant,
                                        &&MultiplyConstant,
                                        &&CompareConstant,
                                        &&AddOperand,
                                        &&SubtractOperand,
                                        &&MultiplyOperand,
                                        &&CompareOperand,
                                        &&BinaryOperand,
                                        &&Element1,
                                        &&Position1,
                                        &&Not,
                                        &&Negate,
                                        &&End,
                                        &&EndPair};
  static_assert(sizeof(kLabels) / sizeof(kLabels[0]) == static_cast<size_t>(ExprCode::EndPair) + 1);
#define CARRIER_NEXT goto* kLabels[static_cast<uint8_t>((++op)->code)]
  goto* kLabels[static_cast<uint8_t>(op->code)];
Constant:
  *++top = op->number;
  CARRIER_NEXT;
Global:
  *++top = loadNumber(rt.stores.globals.numeric[op->type], op->type, op->offset);
  CARRIER_NEXT;
GlobalDouble:
  *++top = rt.stores.globals.numeric[TypeDouble].load<double>(op->offset);
  CARRIER_NEXT;
GlobalLong:
  *++top = rt.stores.globals.numeric[TypeLong].load<int32_t>(op->offset);
  CARRIER_NEXT;
Local:
  *++top = loadNumber(frameOf(rt, op).numeric[op->type], op->type, op->offset);
  CARRIER_NEXT;
LocalDouble:
  *++top = frameOf(rt, op).numeric[TypeDouble].load<double>(op->offset);
  CARRIER_NEXT;
LocalLong:
  *++top = frameOf(rt, op).numeric[TypeLong].load<int32_t>(op->offset);
  CARRIER_NEXT;
Parameter : {
  double value = rt.calls.slots.number(int64_t{rt.callDepth} - 1, op->offset);
  switch (op->aux) {
    case 1: value = static_cast<uint8_t>(rounded(rt, value, op)); break;
    case 2: value = static_cast<int16_t>(rounded(rt, value, op)); break;
    case 3:
    case 5: value = rounded(rt, value, op); break;
    case 4: value = static_cast<uint16_t>(rounded(rt, value, op)); break;
    default: break;
  }
  *++top = value;
  CARRIER_NEXT;
}
Subscript:
  // The subscript's value is left in ScratchResult, as its evaluation does.
  rt.scratch.number = *top;
  if (!(*top > -2147483649.0 && *top < 2147483648.0)) [[unlikely]] {
    rt.code.seek(op->end);
    rt.scratch.text.clear();
    errors::invalidOp();
  }
  *top = static_cast<int32_t>(*top);
  CARRIER_NEXT;
Element:
Position : {
  // ElementAddress's arithmetic: 32 bits that wrap, unchecked bounds.
  int count = op->aux;
  const double* x = top - count + 1;
  const ArrayDescriptor& d = rt.stores.descriptors[op->type][op->array];
  uint32_t linear = 0;
  for (int k = 1; k < count; ++k)
    linear += (static_cast<uint32_t>(static_cast<int32_t>(x[k - 1])) +
               static_cast<uint32_t>(d.offset[k - 1])) *
              static_cast<uint32_t>(d.stride[k]);
  linear += static_cast<uint32_t>(static_cast<int32_t>(x[count - 1])) +
            static_cast<uint32_t>(d.offset[count - 1]);
  int32_t at = static_cast<int32_t>(static_cast<uint32_t>(d.base) +
                                    linear * static_cast<uint32_t>(kValueSize[op->type]));
  top -= count;
  if (op->code == ExprCode::Position)
    *++top = at;
  else
    *++top = loadNumber(rt.stores.elements.numeric[op->type], op->type, at);
  CARRIER_NEXT;
}
Add : {
  double a = top[-1], b = top[0], r = a + b;
  if (!std::isfinite(r)) [[unlikely]]
    r = checkedAt(rt, op, r, a, b);
  *--top = r;
  CARRIER_NEXT;
}
Subtract : {
  double a = top[-1], b = top[0], r = a - b;
  if (!std::isfinite(r)) [[unlikely]]
    r = checkedAt(rt, op, r, a, b);
  *--top = r;
  CARRIER_NEXT;
}
Multiply : {
  double a = top[-1], b = top[0], r = a * b;
  if (!std::isfinite(r)) [[unlikely]]
    r = checkedAt(rt, op, r, a, b);
  *--top = r;
  CARRIER_NEXT;
}
Binary : {
  rt.code.seek(op->end);
  double r = applyNumericOperator(op->aux, top[-1], top[0]);
  *--top = r;
  CARRIER_NEXT;
}
Compare : {
  double a = top[-1], b = top[0];
  if (std::isnan(a) || std::isnan(b)) [[unlikely]]
    invalidAt(rt, op);
  *--top = compareTruth(op->aux, a, b) ? -1 : 0;
  CARRIER_NEXT;
}
AddConstant : {
  double a = *top, b = op->number, r = a + b;
  if (!std::isfinite(r)) [[unlikely]]
    r = checkedAt(rt, op, r, a, b);
  *top = r;
  CARRIER_NEXT;
}
SubtractConstant : {
  double a = *top, b = op->number, r = a - b;
  if (!std::isfinite(r)) [[unlikely]]
    r = checkedAt(rt, op, r, a, b);
  *top = r;
  CARRIER_NEXT;
}
MultiplyConstant : {
  double a = *top, b = op->number, r = a * b;
  if (!std::isfinite(r)) [[unlikely]]
    r = checkedAt(rt, op, r, a, b);
  *top = r;
  CARRIER_NEXT;
}
CompareConstant : {
  double a = *top, b = op->number;
  if (std::isnan(a) || std::isnan(b)) [[unlikely]]
    invalidAt(rt, op);
  *top = compareTruth(op->aux, a, b) ? -1 : 0;
  CARRIER_NEXT;
}
AddOperand : {
  double a = *top, b = fetch(rt, op), r = a + b;
  if (!std::isfinite(r)) [[unlikely]]
    r = checkedAt(rt, op, r, a, b);
  *top = r;
  CARRIER_NEXT;
}
SubtractOperand : {
  double a = *top, b = fetch(rt, op), r = a - b;
  if (!std::isfinite(r)) [[unlikely]]
    r = checkedAt(rt, op, r, a, b);
  *top = r;
  CARRIER_NEXT;
}
MultiplyOperand : {
  double a = *top, b = fetch(rt, op), r = a * b;
  if (!std::isfinite(r)) [[unlikely]]
    r = checkedAt(rt, op, r, a, b);
  *top = r;
  CARRIER_NEXT;
}
CompareOperand : {
  double a = *top, b = fetch(rt, op);
  if (std::isnan(a) || std::isnan(b)) [[unlikely]]
    invalidAt(rt, op);
  *top = compareTruth(op->aux, a, b) ? -1 : 0;
  CARRIER_NEXT;
}
BinaryOperand : {
  double a = *top, b = fetch(rt, op);
  try {
    *top = applyNumericOperator(op->aux, a, b);
  } catch (...) {
    beforeError(rt, op);
    throw;
  }
  CARRIER_NEXT;
}
Element1:
Position1 : {
  double x = fetch(rt, op);
  // The subscript's value is left in ScratchResult, as its evaluation does.
  rt.scratch.number = x;
  if (!(x > -2147483649.0 && x < 2147483648.0)) [[unlikely]] {
    rt.code.seek(op->end);
    rt.scratch.text.clear();
    errors::invalidOp();
  }
  const ArrayDescriptor& d = rt.stores.descriptors[op->type][op->array];
  uint32_t linear =
      static_cast<uint32_t>(static_cast<int32_t>(x)) + static_cast<uint32_t>(d.offset[0]);
  int32_t at = static_cast<int32_t>(static_cast<uint32_t>(d.base) +
                                    linear * static_cast<uint32_t>(kValueSize[op->type]));
  if (op->code == ExprCode::Position1)
    *++top = at;
  else
    *++top = loadNumber(rt.stores.elements.numeric[op->type], op->type, at);
  CARRIER_NEXT;
}
Not:
  *top = ~static_cast<int32_t>(rounded(rt, *top, op));
  CARRIER_NEXT;
Negate:
  *top = -*top;
  CARRIER_NEXT;
End:
  return *top;
EndPair:
  *position = static_cast<int32_t>(top[-1]);
  return *top;
#undef CARRIER_NEXT
#undef CARRIER_JUMP_TO_TARGET
}

// The value of a quick expression (see Instr::quick): one load, then at
// most one fused operation, with the same rules as evaluate.
inline double evaluateQuick(Runtime& rt, const ExprOp* op) {
  double a;
  switch (op->code) {
    case ExprCode::Constant: a = op->number; break;
    case ExprCode::GlobalDouble:
      a = rt.stores.globals.numeric[TypeDouble].load<double>(op->offset);
      break;
    case ExprCode::GlobalLong:
      a = rt.stores.globals.numeric[TypeLong].load<int32_t>(op->offset);
      break;
    case ExprCode::LocalDouble:
      a = frameOf(rt, op).numeric[TypeDouble].load<double>(op->offset);
      break;
    default: a = frameOf(rt, op).numeric[TypeLong].load<int32_t>(op->offset); break;
  }
  ++op;
  double b;
  double r;
  switch (op->code) {
    case ExprCode::End: return a;
    case ExprCode::AddConstant:
      b = op->number;
      r = a + b;
      break;
    case ExprCode::SubtractConstant:
      b = op->number;
      r = a - b;
      break;
    case ExprCode::MultiplyConstant:
      b = op->number;
      r = a * b;
      break;
    case ExprCode::AddOperand:
      b = fetch(rt, op);
      r = a + b;
      break;
    case ExprCode::SubtractOperand:
      b = fetch(rt, op);
      r = a - b;
      break;
    case ExprCode::MultiplyOperand:
      b = fetch(rt, op);
      r = a * b;
      break;
    case ExprCode::CompareConstant:
    case ExprCode::CompareOperand:
      b = op->code == ExprCode::CompareConstant ? op->number : fetch(rt, op);
      if (std::isnan(a) || std::isnan(b)) [[unlikely]]
        invalidAt(rt, op);
      return compareTruth(op->aux, a, b) ? -1 : 0;
    default: return evaluate(rt, op - 1);  // not a quick shape
  }
  if (!std::isfinite(r)) [[unlikely]]
    r = checkedAt(rt, op, r, a, b);
  return r;
}

// Stores a number as storeNumber does; the common in-range cases are
// written directly, any other goes through storeNumber with the cursor
// where the byte interpreter has it (after the statement).
inline void storeAt(Runtime& rt, ByteStream& stream, uint8_t type, int64_t offset, double value,
                    CodePosition end) {
  if (type == TypeDouble && stream.contains(offset, 8)) [[likely]] {
    std::memcpy(stream.data() + offset, &value, 8);
    return;
  }
  if (type != TypeSingle && stream.contains(offset, kValueSize[type]) && value > -2147483649.0 &&
      value < 2147483648.0) [[likely]] {
    // The integer types take the value truncated to 32 bits, then its low
    // bytes (little-endian).
    int32_t integer = static_cast<int32_t>(value);
    std::memcpy(stream.data() + offset, &integer, static_cast<size_t>(kValueSize[type]));
    return;
  }
  rt.code.seek(end);
  storeNumber(stream, type, offset, value);
}

// The value of a statement's operand lands in ScratchResult, as the byte
// interpreter leaves it.
inline void setScratch(Runtime& rt, double value) {
  rt.scratch.number = value;
  rt.scratch.text.clear();
}

// The step of the innermost counting loop over a double or long variable
// that exists, as the byte loop's fast path does it: 1 when the body runs
// again, 0 when the loop ends, -1 for any other loop (the general handler
// runs it).
inline int countLoopStep(Runtime& rt, const Instr* ip) {
  LoopStack& loops = rt.stores.loops;
  if (loops.position < LoopStack::kRecordSize) [[unlikely]]
    return -1;
  const uint8_t* raw = loops.bytes.data() + loops.position - LoopStack::kRecordSize;
  uint8_t type = raw[1];
  if (type != TypeDouble && type != TypeLong) return -1;
  ScalarStores* scope = &rt.stores.globals;
  if (raw[0] != LoopRecord::kGlobalScope) {
    int32_t depth = rt.callDepth;
    if (depth <= 0 || static_cast<size_t>(depth) > rt.stores.callFrames.size()) return -1;
    scope = rt.stores.callFrames[depth - 1].get();
  }
  int16_t variable;
  double limit;
  double step;
  std::memcpy(&variable, raw + 2, 2);
  std::memcpy(&limit, raw + 4, 8);
  std::memcpy(&step, raw + 12, 8);
  int64_t offset = static_cast<int64_t>(variable) * kValueSize[type];
  ByteStream& stream = scope->numeric[type];
  if (!stream.contains(offset, kValueSize[type])) return -1;
  uint8_t* slot = stream.data() + offset;
  double value;
  if (type == TypeDouble) {
    double current;
    std::memcpy(&current, slot, 8);
    value = current + step;
    if (!std::isfinite(value)) [[unlikely]] {
      rt.code.seek(ip->next);
      value = checkedResult(value, current, step);
    }
    std::memcpy(slot, &value, 8);
  } else {
    if (!(step > -2147483649.0 && step < 2147483648.0)) [[unlikely]]
      return -1;  // the general handler raises the error
    int32_t current;
    std::memcpy(&current, slot, 4);
    int32_t next = static_cast<int32_t>(static_cast<uint32_t>(current) +
                                        static_cast<uint32_t>(static_cast<int32_t>(step)));
    std::memcpy(slot, &next, 4);
    value = next;
  }
  if ((step < 0 && value >= limit) || (step > 0 && value <= limit)) return 1;
  loops.pop();
  return 0;
}

// Holds the block a run executes, so that a block dropped meanwhile is
// freed only when no run is inside it.
class CurrentBlock {
 public:
  explicit CurrentBlock(BlockCache& cache) : cache_(cache) {}
  ~CurrentBlock() {
    if (block_ != nullptr) cache_.unpin(*block_);
  }
  CurrentBlock(const CurrentBlock&) = delete;
  CurrentBlock& operator=(const CurrentBlock&) = delete;

  void enter(Block& block) {
    if (&block == block_) return;
    BlockCache::pin(block);
    Block* left = block_;
    block_ = &block;
    if (left != nullptr) cache_.unpin(*left);
  }

 private:
  BlockCache& cache_;
  Block* block_ = nullptr;
};

}  // namespace

void runTranslated(Runtime& rt) {
  if (rt.blocks == nullptr) rt.blocks = std::make_unique<BlockCache>();
  BlockCache& cache = *rt.blocks;
  CodeStream& code = rt.code;
  CurrentBlock current(cache);
  CodePosition pos = code.position();
  const Instr* from = nullptr;  // the instruction whose exit led to pos
  static const void* const kLabels[] = {&&Fallback,      &&AssignGlobal, &&AssignLocal,
                                        &&AssignElement, &&Jump,         &&JumpIfFalse,
                                        &&CountLoopNext, &&Exit};
  static_assert(sizeof(kLabels) / sizeof(kLabels[0]) == static_cast<size_t>(InstrCode::Exit) + 1);
  const Instr* ip;
  const ExprOp* ops;
  Block* block;
#define CARRIER_DISPATCH goto* kLabels[static_cast<uint8_t>(ip->code)]
#define CARRIER_STEP                                           \
  if (rt.stepsLeft >= 0 && rt.stepsLeft-- == 0) [[unlikely]] { \
    code.seek(ip->at + 1);                                     \
    throw ProgramExit{0};                                      \
  }
#define CARRIER_NEXT \
  ++ip;              \
  CARRIER_DISPATCH
// A jump to a constant target: through the instruction's link when it has
// one (the target passed the entry test when the link was made).
#define CARRIER_JUMP_TO_TARGET               \
  if (ip->linkAt == ip->target) [[likely]] { \
    if (ip->link != block) {                 \
      block = ip->link;                      \
      current.enter(*block);                 \
      ops = block->ops.data();               \
    }                                        \
    ip = block->instrs.data();               \
    CARRIER_DISPATCH;                        \
  }                                          \
  pos = ip->target;                          \
  from = ip;                                 \
  goto Enter

Enter:
  // The run goes on at pos. As in the byte loop, the opcode is read before
  // the loop test, so the last byte is never executed.
  if (pos < 0 || pos + 1 >= code.size()) {
    code.seek(pos >= 0 && pos < code.size() ? pos + 1 : pos);
    return;
  }
  {
    if (from != nullptr && from->linkAt == pos) [[likely]] {
      block = from->link;
    } else {
      block = &cache.at(rt, pos);
      if (from != nullptr) {
        from->link = block;
        from->linkAt = pos;
      }
    }
    current.enter(*block);
    ip = block->instrs.data();
    ops = block->ops.data();
  }
  CARRIER_DISPATCH;

Fallback : {
  CARRIER_STEP;
  // The statement's handler straight from the dispatch tables, as the byte
  // loop runs it (its own fast paths give the same results).
  code.seek(ip->at + ip->aux);
  if (ip->handler != nullptr) {
    ip->handler(rt);
    if (ip->type != 0) return;  // the row ends the run
  } else if (ip->type != 0) {
    return;
  }
  pos = code.position();
  if (cache.stale(rt) || block->retired) [[unlikely]] {
    // The statement changed the code bytes: this block is gone.
    from = nullptr;
    goto Enter;
  }
  if (pos == ip->next) [[likely]] {
    CARRIER_NEXT;
  }
  from = ip;
  goto Enter;
}
AssignGlobal : {
  CARRIER_STEP;
  double value = (ip->quick ? evaluateQuick(rt, ops + ip->expr) : evaluate(rt, ops + ip->expr));
  setScratch(rt, value);
  storeAt(rt, rt.stores.globals.numeric[ip->type], ip->type, ip->offset, value, ip->next);
  CARRIER_NEXT;
}
AssignLocal : {
  CARRIER_STEP;
  double value = (ip->quick ? evaluateQuick(rt, ops + ip->expr) : evaluate(rt, ops + ip->expr));
  setScratch(rt, value);
  if (rt.callDepth <= 0) code.seek(ip->next);  // where the error leaves it
  ByteStream& stream = frameOf(rt, nullptr).numeric[ip->type];
  storeAt(rt, stream, ip->type, ip->offset, value, ip->next);
  CARRIER_NEXT;
}
AssignElement : {
  CARRIER_STEP;
  // Subscripts first, then the value; both are left by evaluate.
  int32_t position;
  double value = evaluate(rt, ops + ip->expr, &position);
  setScratch(rt, value);
  storeAt(rt, rt.stores.elements.numeric[ip->type], ip->type, position, value, ip->next);
  CARRIER_NEXT;
}
Jump:
  CARRIER_STEP;
  CARRIER_JUMP_TO_TARGET;
JumpIfFalse : {
  CARRIER_STEP;
  double value = (ip->quick ? evaluateQuick(rt, ops + ip->expr) : evaluate(rt, ops + ip->expr));
  setScratch(rt, value);
  if (value == 0 || std::isnan(value)) {
    CARRIER_JUMP_TO_TARGET;
  }
  CARRIER_NEXT;
}
CountLoopNext : {
  CARRIER_STEP;
  switch (countLoopStep(rt, ip)) {
    case 1: CARRIER_JUMP_TO_TARGET;
    case 0: CARRIER_NEXT;
    default: break;
  }
  code.seek(ip->at + 2);
  execCountLoopNext(rt);
  pos = code.position();
  if (pos == ip->next) {
    CARRIER_NEXT;
  }
  from = ip;
  goto Enter;
}
Exit:
  CARRIER_JUMP_TO_TARGET;
#undef CARRIER_DISPATCH
#undef CARRIER_STEP
#undef CARRIER_NEXT
#undef CARRIER_JUMP_TO_TARGET
}

}  // namespace carrier
