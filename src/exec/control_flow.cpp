#include "exec/control_flow.h"

#include "core/numeric.h"
#include "expr/evaluator.h"
#include "expr/variables.h"
#include "support/errors.h"

namespace carrier {
namespace {

constexpr uint8_t kEqualityItem = 2;
constexpr uint8_t kConditionItem = 19;

// The store of a loop variable: global for scope 1, else the current
// CallFrame (raises at CallDepth 0, where there is none).
ScalarStores& loopScope(Runtime& rt, uint8_t scope) {
  return scope == LoopRecord::kGlobalScope ? rt.stores.globals : currentFrame(rt);
}

// The step truncated to 32 bits for an integer loop variable, as truncToInt
// does, without a libm call on the loop's hot path.
int32_t integerStep(double step) {
  if (!(step > -2147483649.0 && step < 2147483648.0)) [[unlikely]]
    errors::invalidOp();
  return static_cast<int32_t>(step);
}

// Adds the step to a loop variable in its own store and returns the value
// as stored. Integer types add the truncated step in their own width, so
// byte, short and word variables wrap around.
template <typename T>
double stepInteger(ByteStream& stream, int64_t offset, double step) {
  T next = static_cast<T>(static_cast<uint32_t>(stream.load<T>(offset)) +
                          static_cast<uint32_t>(integerStep(step)));
  stream.store<T>(offset, next);
  // Outside the store nothing was written and the value reads as zero.
  return stream.contains(offset, sizeof(T)) ? next : 0;
}

double stepVariable(ByteStream& stream, uint8_t type, int64_t offset, double step) {
  switch (type) {
    case TypeByte: return stepInteger<uint8_t>(stream, offset, step);
    case TypeShort: return stepInteger<int16_t>(stream, offset, step);
    case TypeWord: return stepInteger<uint16_t>(stream, offset, step);
    case TypeLong:
    case TypeDword: return stepInteger<int32_t>(stream, offset, step);
    case TypeSingle: {
      double current = stream.load<float>(offset);
      stream.store<float>(offset, toSingle(checkedResult(current + step, current, step)));
      return stream.load<float>(offset);
    }
    default: {
      double current = stream.load<double>(offset);
      double next = checkedResult(current + step, current, step);
      stream.store<double>(offset, next);
      return stream.contains(offset, sizeof(double)) ? next : 0;
    }
  }
}

// Whether a choice item's range e1..e2 holds the subject.
bool inRange(const ChoiceRegister& subject, double lowNumber, const std::string& lowText,
             const EvalResult& high) {
  if (subject.kind == kStringResult)
    return subject.text.compare(lowText) >= 0 && subject.text.compare(high.text) <= 0;
  return subject.number >= lowNumber && !(subject.number > high.number);
}

}  // namespace

void execCountLoopBegin(Runtime& rt) {
  CodeStream& code = rt.code;
  LoopRecord record;
  record.scope = code.readByte();
  record.type = code.readByte();
  record.variable = code.readShort();
  evaluateOperand(rt);
  double start = rt.scratch.number;
  // Only the numeric types store a loop value; the others are inert.
  if (isNumericType(record.type)) {
    storeNumber(loopScope(rt, record.scope).numeric[record.type], record.type,
                static_cast<int64_t>(record.variable) * kValueSize[record.type], start);
  }
  evaluateOperand(rt);
  record.limit = rt.scratch.number;
  evaluateOperand(rt);
  record.step = rt.scratch.number;
  int32_t distance = code.readInt();
  rt.stores.loops.push(record);
  // The start value as evaluated, not as stored, decides; a step of 0
  // always enters the loop.
  if ((record.step < 0 && start < record.limit) || (record.step > 0 && start > record.limit)) {
    code.skip(distance);
    rt.stores.loops.pop();
  }
}

void execCountLoopNext(Runtime& rt) {
  CodeStream& code = rt.code;
  int32_t distance = code.readInt();
  LoopRecord record;
  // Without an open loop there is nothing to step: the loop ends here.
  if (!rt.stores.loops.top(record)) return;
  if (isNumericType(record.type)) {
    ByteStream& stream = loopScope(rt, record.scope).numeric[record.type];
    int64_t offset = static_cast<int64_t>(record.variable) * kValueSize[record.type];
    // The value as stored is compared, so a narrow variable that wraps
    // keeps the loop running.
    double value = stepVariable(stream, record.type, offset, record.step);
    if ((record.step < 0 && value >= record.limit) || (record.step > 0 && value <= record.limit)) {
      code.skip(distance);
      return;
    }
  }
  // A step of 0, and a loop over a variable that is not numeric, end after
  // one pass.
  rt.stores.loops.pop();
}

void execCountLoopExit(Runtime& rt) {
  CodeStream& code = rt.code;
  code.skip(code.readInt());
  if (rt.stores.loops.bytes.size() != 0) rt.stores.loops.pop();
}

void execLocalCall(Runtime& rt) {
  CodeStream& code = rt.code;
  int32_t distance = code.readInt();
  LocalCallStack& stack = rt.stores.localCalls;
  if (stack.count >= LocalCallStack::kEntries) errors::stackOverflow();
  stack.positions[stack.count++] = code.position();
  code.skip(distance);
}

void execLocalReturn(Runtime& rt) {
  LocalCallStack& stack = rt.stores.localCalls;
  // A return without a local call has no position to go back to.
  if (stack.count <= 0) listIndexError(-1);
  rt.code.seek(stack.positions[--stack.count]);
}

void execChoiceBegin(Runtime& rt) {
  ChoiceRegisters& choice = rt.stores.choice;
  uint8_t number = rt.code.readByte();
  if (number >= ChoiceRegisters::kRegisters) listIndexError(number);
  choice.current = number;
  ChoiceRegister& subject = choice.registers[number];
  if (evaluateScratch(rt) == kStringResult) {
    subject.text = rt.scratch.text;
    subject.kind = kStringResult;
  } else {
    subject.number = rt.scratch.number;
    subject.kind = kNumberResult;
  }
}

void execChoiceTest(Runtime& rt) {
  CodeStream& code = rt.code;
  ChoiceRegisters& choice = rt.stores.choice;
  // The subject is the register that is current when the test starts, also
  // when a function called in an item opens a choice of its own.
  const ChoiceRegister& subject = choice.registers[choice.current];
  bool matched = false;
  // The count counts expressions: a range item counts two. Every expression
  // is evaluated, also after a match, so the item list is always consumed.
  int count = code.readByte();
  for (int i = 1; i <= count;) {
    uint8_t form = code.readByte();
    evaluateScratch(rt);
    ++i;
    if (form == kEqualityItem) {
      if (!matched)
        matched = subject.kind == kStringResult ? subject.text == rt.scratch.text
                                                : subject.number == rt.scratch.number;
    } else if (form == kConditionItem) {
      if (!matched && rt.scratch.number != 0) matched = true;
    } else {
      double lowNumber = rt.scratch.number;
      std::string lowText = rt.scratch.text;
      code.readByte();  // not used
      evaluateScratch(rt);
      ++i;
      if (!matched) matched = inRange(subject, lowNumber, lowText, rt.scratch);
    }
  }
  int32_t distance = code.readInt();
  if (!matched) code.skip(distance);
}

void execChoiceEnd(Runtime& rt) {
  ChoiceRegisters& choice = rt.stores.choice;
  if (choice.current > 0) --choice.current;
}

}  // namespace carrier
