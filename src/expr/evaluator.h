// EvaluateExpression: runs one postfix expression from the CodeStream cursor
// up to its end token 11, with private stacks of 8 numbers and 8 strings.
#pragma once

#include <cstdint>
#include <new>
#include <string>

#include "core/opcodes.h"
#include "core/runtime.h"
#include "core/tokens.h"
#include "core/work_budget.h"
#include "exec/dispatch.h"

namespace carrier {

// ResultKind values; the function rows' result kinds share them.
inline constexpr uint8_t kNumberResult = 0;
inline constexpr uint8_t kStringResult = 1;
static_assert(static_cast<uint8_t>(RowResult::Number) == kNumberResult &&
              static_cast<uint8_t>(RowResult::String) == kStringResult);

// The string stack of one evaluation: eight slots that start empty. A slot
// is only constructed when first touched, so numeric expressions pay
// nothing for it.
class StringSlots {
 public:
  static constexpr int kCount = 8;
  StringSlots() = default;
  StringSlots(const StringSlots&) = delete;
  StringSlots& operator=(const StringSlots&) = delete;
  ~StringSlots() {
    for (int i = 0; i < built_; ++i) slot(i)->~basic_string();
  }
  std::string& operator[](int index) {
    while (built_ <= index) new (slot(built_++)) std::string();
    return *slot(index);
  }

 private:
  std::string* slot(int index) {
    return std::launder(reinterpret_cast<std::string*>(raw_)) + index;
  }
  alignas(std::string) unsigned char raw_[kCount * sizeof(std::string)];
  int built_ = 0;
};

// The state of one evaluation. Operand tokens, built-in functions and member
// reads push onto it; operators work on its top entries.
struct Evaluation {
  static constexpr int kDepth = 8;
  double numbers[kDepth];
  StringSlots strings;
  int numberCount = 0;
  int stringCount = 0;
  uint8_t kind = kStringResult;  // the kind of the value produced last
  double* numberOut = nullptr;   // the caller's outputs
  std::string* textOut = nullptr;
  Runtime* runtime = nullptr;  // charged for the strings pushed (core/work_budget.h)

  // A push beyond the 8 slots (outside the format) is dropped.
  void pushNumber(double value) {
    if (numberCount < kDepth) numbers[numberCount++] = value;
    kind = kNumberResult;
  }
  void pushString(std::string value) {
    if (runtime != nullptr) chargeWork(*runtime, static_cast<int64_t>(value.size()));
    if (stringCount < kDepth) strings[stringCount++] = std::move(value);
    kind = kStringResult;
  }
};

// Evaluates the expression at the cursor into the two outputs (both set to
// 0 and empty on entry, then exactly one written) and returns ResultKind.
uint8_t EvaluateExpression(Runtime& rt, double& number, std::string& text);

// The truth of comparison token a OP b for numbers that are not NaN (the
// caller raises the invalid operation for NaN first).
inline bool compareTruth(uint8_t token, double a, double b) {
  switch (token) {
    case TokEqual: return a == b;
    case TokNotEqual: return a != b;
    case TokGreater: return a > b;
    case TokLess: return a < b;
    case TokGreaterEqual: return a >= b;
    default: return a <= b;
  }
}

// A binary numeric operator token (TokAnd .. TokIntDivide) applied to a
// and b, with the evaluator's error rules.
double applyNumericOperator(uint8_t token, double a, double b);
// A comparison token applied to two numbers; a NaN raises the
// invalid-operation error.
bool applyNumericComparison(uint8_t token, double a, double b);

// Evaluates into ScratchResult, as every statement operand does.
inline uint8_t evaluateScratch(Runtime& rt) {
  return EvaluateExpression(rt, rt.scratch.number, rt.scratch.text);
}

}  // namespace carrier
