#include "expr/evaluator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/numeric.h"
#include "core/stores.h"
#include "core/tokens.h"
#include "exec/calls.h"
#include "exec/dispatch.h"
#include "expr/call_operands.h"
#include "expr/cursor_scope.h"
#include "expr/literals.h"
#include "expr/operators.h"
#include "expr/variables.h"

namespace carrier {
namespace {

// a raised to an integral power by repeated squaring, in extended precision.
long double integerPower(long double base, int64_t exponent) {
  uint64_t y = static_cast<uint64_t>(exponent < 0 ? -exponent : exponent);
  long double result = 1.0L;
  while (y > 0) {
    while ((y & 1) == 0) {
      y >>= 1;
      base *= base;
    }
    --y;
    result *= base;
  }
  if (exponent < 0) {
    if (result == 0.0L) errors::zeroDivide();
    result = 1.0L / result;
  }
  return result;
}

double power(double a, double b) {
  if (b == 0) return 1;
  long double result;
  if (std::trunc(b) == b && std::fabs(b) <= 2147483647.0) {
    result = integerPower(a, static_cast<int64_t>(b));
  } else {
    if (std::isnan(a) || std::isnan(b)) return std::nan("");
    if (a < 0) errors::invalidArgument();
    if (a == 0) {
      if (b > 0) return 0;
      errors::zeroDivide();
    }
    result = expl(static_cast<long double>(b) * logl(a));
  }
  if (std::isnan(result) && !std::isnan(a)) errors::invalidOp();
  if (std::isinf(result) && std::isfinite(a) && std::isfinite(b)) errors::overflow();
  if (std::isfinite(result) && std::fabs(result) > static_cast<long double>(DBL_MAX))
    errors::overflow();
  return static_cast<double>(result);
}

double divide(double a, double b) {
  if (b == 0) {
    if (a == 0) errors::invalidOp();
    if (!std::isnan(a)) errors::zeroDivide();
  }
  return checkedResult(a / b, a, b);
}

int32_t modulo(int32_t a, int32_t b) {
  if (b == 0) errors::divByZero();
  if (b == -1) return 0;  // also INT_MIN mod -1, which the hardware cannot divide
  return a % b;
}

int32_t integerDivide(int32_t a, int32_t b) {
  if (b == 0) errors::divByZero();
  if (a == INT32_MIN && b == -1) errors::intOverflow();
  return a / b;
}

// The first n of b-1, b-2, ..., 0 with (a*n wrapped to 32 bits) mod b = 1,
// or -1. A wrapped product leaves remainder 1 exactly when it is one of the
// values 1 + kb below 2^31, so for a large modulus the few such values are
// solved for n directly instead of trying every n.
int32_t modularInverse(int32_t a, int32_t b) {
  // No candidate: the result is B - 1 in 32 bits (the lowest B wraps).
  if (b <= 0) return static_cast<int32_t>(static_cast<uint32_t>(b) - 1);
  if (b == 1) return -1;
  uint32_t u = static_cast<uint32_t>(a);
  if (u == 0) return -1;  // every product is 0
  // Trying every n costs b divisions, solving costs 2^31 / b cheap steps:
  // around 2^16 both stay below a fraction of a millisecond.
  if (b <= (1 << 16)) {
    for (int32_t n = b - 1; n >= 0; --n) {
      int32_t product = static_cast<int32_t>(u * static_cast<uint32_t>(n));
      if (product % b == 1) return n;
    }
    return -1;
  }
  // u*n = Q (mod 2^32) with u = 2^t * odd: solvable when 2^t divides Q, and
  // then n = (Q / 2^t) * odd^-1 modulo 2^(32-t).
  int shift = __builtin_ctz(u);
  uint32_t odd = u >> shift;
  uint32_t inverse = odd;  // Newton's iteration: correct to 3, 6, 12, 24, 48 bits
  for (int i = 0; i < 4; ++i) inverse *= 2 - odd * inverse;
  uint64_t period = uint64_t{1} << (32 - shift);
  int64_t best = -1;
  for (int64_t value = 1; value < (int64_t{1} << 31); value += b) {
    if ((value & ((int64_t{1} << shift) - 1)) != 0) continue;
    uint64_t first = (static_cast<uint32_t>(value >> shift) * uint64_t{inverse}) & (period - 1);
    if (first >= static_cast<uint64_t>(b)) continue;
    int64_t last =
        static_cast<int64_t>(first + (static_cast<uint64_t>(b - 1) - first) / period * period);
    best = std::max(best, last);
  }
  return static_cast<int32_t>(best);
}

bool compareNumbers(uint8_t token, double a, double b) {
  if (std::isnan(a) || std::isnan(b)) errors::invalidOp();
  return compareTruth(token, a, b);
}

bool compareStrings(uint8_t token, const std::string& a, const std::string& b) {
  int order = a.compare(b);  // unsigned bytes; a proper prefix is smaller
  switch (token) {
    case TokEqual: return order == 0;
    case TokNotEqual: return order != 0;
    case TokGreater: return order > 0;
    case TokLess: return order < 0;
    case TokGreaterEqual: return order >= 0;
    default: return order <= 0;
  }
}

// Every occurrence of part removed, each search starting again at the front.
void removeAll(std::string& text, const std::string& part) {
  if (part.empty()) return;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part))
    text.erase(at, part.size());
}

void compare(uint8_t token, Evaluation& ev) {
  if (ev.kind == kStringResult) {
    ev.kind = kNumberResult;
    if (ev.stringCount == 0 || --ev.stringCount == 0) return;
    int n = ev.stringCount + 1;
    bool truth = compareStrings(token, ev.strings[n - 2], ev.strings[n - 1]);
    --ev.stringCount;
    ev.pushNumber(truth ? -1 : 0);
  } else {
    if (ev.numberCount == 0 || --ev.numberCount == 0) return;
    int n = ev.numberCount + 1;
    ev.numbers[n - 2] = compareNumbers(token, ev.numbers[n - 2], ev.numbers[n - 1]) ? -1 : 0;
  }
}

}  // namespace

double applyNumericOperator(uint8_t token, double a, double b) {
  switch (token) {
    case TokAnd: return roundToInt(a) & roundToInt(b);
    case TokOr: return roundToInt(a) | roundToInt(b);
    case TokXor: return roundToInt(a) ^ roundToInt(b);
    case TokAdd: return checkedResult(a + b, a, b);
    case TokSubtract: return checkedResult(a - b, a, b);
    case TokMultiply: return checkedResult(a * b, a, b);
    case TokDivide: return divide(a, b);
    case TokPower: return power(a, b);
    case TokModulo: return modulo(roundToInt(a), roundToInt(b));
    case TokShiftLeft:
      return static_cast<int32_t>(static_cast<uint32_t>(roundToInt(a)) << (roundToInt(b) & 31));
    case TokShiftRight:
      return static_cast<int32_t>(static_cast<uint32_t>(roundToInt(a)) >> (roundToInt(b) & 31));
    case TokModInverse: return modularInverse(roundToInt(a), roundToInt(b));
    case TokIntDivide: return integerDivide(truncToInt(a + 0.5), truncToInt(b + 0.5));
    default: return a;  // not a binary numeric operator
  }
}

namespace {

// Binary numeric operators: a = slot n-2, b = slot n-1; the result replaces a.
void arithmetic(uint8_t token, Evaluation& ev) {
  int n = ev.numberCount;
  if (n < 2) {
    if (token == TokSubtract && n == 1) {
      ev.numbers[0] = -ev.numbers[0];
      ev.numberCount = 0;
    }
    return;
  }
  ev.numbers[n - 2] = applyNumericOperator(token, ev.numbers[n - 2], ev.numbers[n - 1]);
  ev.numberCount = n - 1;
}

// The longest text a concatenation may build: a quarter of the memory the
// stores may take (256 MiB by default, the limit of the built-in functions'
// texts), because the evaluation holds a few copies of what it builds.
int64_t concatenationLimit(const Runtime& rt) {
  return std::min(kMaxBuiltText, rt.stores.budget.limit / 4);
}

void stringOperator(uint8_t token, Evaluation& ev, int64_t limit) {
  int n = ev.stringCount;
  if (n < 2) return;
  std::string& left = ev.strings[n - 2];
  if (token == TokAdd) {
    // A runaway concatenation ends with the out-of-memory error instead of
    // exhausting the machine.
    int64_t length = static_cast<int64_t>(left.size() + ev.strings[n - 1].size());
    if (length > limit) errors::outOfMemory();
    left.append(ev.strings[n - 1]);
    // The concatenation is built in the string output (visible when the
    // expression ends as a number).
    ev.textOut->assign(left);
  } else {
    removeAll(left, ev.strings[n - 1]);
  }
  ev.stringCount = n - 1;
}

void charAt(Evaluation& ev) {
  if (ev.numberCount == 0 || ev.stringCount == 0) return;
  int32_t position = truncToInt(ev.numbers[--ev.numberCount]);
  std::string& top = ev.strings[ev.stringCount - 1];
  // A position outside the string gives the empty string.
  if (position >= 1 && static_cast<size_t>(position) <= top.size())
    top = std::string(1, top[position - 1]);
  else
    top.clear();
  ev.kind = kStringResult;
}

// The binary numeric operators other than the additive ones; on strings
// they do nothing.
[[gnu::always_inline]] inline void numericOperator(uint8_t token, Evaluation& ev) {
  if (ev.kind == kNumberResult) arithmetic(token, ev);
}

// TokAdd, TokSubtract and TokMultiply: numbers (the common case inline),
// or concatenation and removal on strings; TokMultiply does nothing there.
[[gnu::always_inline]] inline void additive(uint8_t token, Runtime& rt, Evaluation& ev) {
  int n = ev.numberCount;
  if (ev.kind == kNumberResult && n >= 2) [[likely]] {
    double a = ev.numbers[n - 2];
    double b = ev.numbers[n - 1];
    double r = token == TokAdd ? a + b : token == TokSubtract ? a - b : a * b;
    if (!std::isfinite(r)) [[unlikely]]
      checkedResult(r, a, b);
    ev.numbers[n - 2] = r;
    ev.numberCount = n - 1;
  } else if (ev.kind == kNumberResult) {
    arithmetic(token, ev);
  } else if (token != TokMultiply) {
    if (ev.stringCount >= 2)
      chargeWork(rt, static_cast<int64_t>(ev.strings[ev.stringCount - 2].size() +
                                          ev.strings[ev.stringCount - 1].size()));
    stringOperator(token, ev, concatenationLimit(rt));
  }
}

void complement(Evaluation& ev) {
  if (ev.kind == kNumberResult && ev.numberCount > 0)
    ev.numbers[ev.numberCount - 1] = ~roundToInt(ev.numbers[ev.numberCount - 1]);
}

void negate(Evaluation& ev) {
  if (ev.kind == kNumberResult && ev.numberCount > 0)
    ev.numbers[ev.numberCount - 1] = -ev.numbers[ev.numberCount - 1];
}

}  // namespace

bool applyNumericComparison(uint8_t token, double a, double b) {
  return compareNumbers(token, a, b);
}

// Pushes a decoded literal: a number, a text, or nothing for a form
// without a row.
inline void pushLiteral(const Literal& literal, Evaluation& ev) {
  if (literal.shape == LiteralShape::Number) [[likely]]
    ev.pushNumber(literal.number);
  else if (literal.shape == LiteralShape::Text)
    ev.pushString(std::string(reinterpret_cast<const char*>(literal.text), literal.length));
}

void tokLiteral(Runtime& rt, Evaluation& ev) {
  CodeStream& code = rt.code;
  // Outside the payload the form byte reads as 0: a text of length 0.
  if (!code.inside()) return ev.pushString({});
  const uint8_t* at = code.data() + code.position();
  Literal literal;
  const uint8_t* next = readLiteral(at, code.data() + code.size(), literal);
  code.skip(next - at);
  pushLiteral(literal, ev);
}

void tokFunction(Runtime& rt, Evaluation& ev) {
  if (TokenHandler handler = kFunctionHandlers[rt.code.readByte()]) handler(rt, ev);
}

void tokAnd(Runtime&, Evaluation& ev) {
  numericOperator(TokAnd, ev);
}
void tokOr(Runtime&, Evaluation& ev) {
  numericOperator(TokOr, ev);
}
void tokXor(Runtime&, Evaluation& ev) {
  numericOperator(TokXor, ev);
}
void tokNot(Runtime&, Evaluation& ev) {
  complement(ev);
}
void tokAdd(Runtime& rt, Evaluation& ev) {
  additive(TokAdd, rt, ev);
}
void tokSubtract(Runtime& rt, Evaluation& ev) {
  additive(TokSubtract, rt, ev);
}
void tokMultiply(Runtime& rt, Evaluation& ev) {
  additive(TokMultiply, rt, ev);
}
void tokDivide(Runtime&, Evaluation& ev) {
  numericOperator(TokDivide, ev);
}
void tokPower(Runtime&, Evaluation& ev) {
  numericOperator(TokPower, ev);
}
void tokModulo(Runtime&, Evaluation& ev) {
  numericOperator(TokModulo, ev);
}
void tokEqual(Runtime&, Evaluation& ev) {
  compare(TokEqual, ev);
}
void tokNotEqual(Runtime&, Evaluation& ev) {
  compare(TokNotEqual, ev);
}
void tokGreater(Runtime&, Evaluation& ev) {
  compare(TokGreater, ev);
}
void tokLess(Runtime&, Evaluation& ev) {
  compare(TokLess, ev);
}
void tokGreaterEqual(Runtime&, Evaluation& ev) {
  compare(TokGreaterEqual, ev);
}
void tokLessEqual(Runtime&, Evaluation& ev) {
  compare(TokLessEqual, ev);
}
void tokShiftLeft(Runtime&, Evaluation& ev) {
  numericOperator(TokShiftLeft, ev);
}
void tokShiftRight(Runtime&, Evaluation& ev) {
  numericOperator(TokShiftRight, ev);
}
void tokModInverse(Runtime&, Evaluation& ev) {
  numericOperator(TokModInverse, ev);
}
void tokNegate(Runtime&, Evaluation& ev) {
  negate(ev);
}
void tokIntDivide(Runtime&, Evaluation& ev) {
  numericOperator(TokIntDivide, ev);
}
void tokCharAt(Runtime&, Evaluation& ev) {
  charAt(ev);
}

// The main loop keeps the cursor in a CursorScope. Every token with a
// handler of its own runs through callOut, because handlers read their
// operands through the CodeStream; an error raised in the loop itself
// leaves with the cursor published by the scope. Fixed-size operands are
// read straight from the buffer: the zero padding behind the payload
// supplies the zeros a read past the end yields, and the cursor is then
// clamped to the end.
uint8_t EvaluateExpression(Runtime& rt, double& number, std::string& text) {
  rt.stack.check();
  // A nested evaluation (an argument, a subscript, a call's operand inside
  // another expression) is charged as work; a statement's own expression
  // costs its statement only, whether it is interpreted or translated.
  struct Nesting {
    int32_t& depth;
    explicit Nesting(int32_t& d) : depth(d) { ++depth; }
    ~Nesting() { --depth; }
  } nesting(rt.evaluationDepth);
  if (rt.evaluationDepth > 1) chargeWork(rt, kEvaluationWork);
  number = 0;
  text.clear();
  Evaluation ev;
  ev.numbers[0] = 0;
  ev.numberOut = &number;
  ev.textOut = &text;
  ev.runtime = &rt;
  CursorScope cursor(rt.code);
  const uint8_t*& p = cursor.p;
  const uint8_t* const end = cursor.end();
  auto handle = [&](void (*handler)(Runtime&, Evaluation&)) {
    return cursor.callOut([&] { handler(rt, ev); });
  };
  ScalarStores& globals = rt.stores.globals;
  for (;;) {
    if (p >= end) break;
    uint8_t token = *p++;
    if (token == TokEnd || p >= end) break;
    switch (token) {
      case TokVariable: {
        uint8_t type = p[0];
        if (isNumericType(type)) [[likely]] {
          int16_t variable;
          std::memcpy(&variable, p + 1, 2);
          p = std::min(p + 3, end);
          ev.pushNumber(loadNumber(globals.numeric[type], type,
                                   static_cast<int64_t>(variable) * kValueSize[type]));
          break;
        }
        handle(tokVariable);
        break;
      }
      case TokLocal: {
        uint8_t type = p[0];
        int32_t depth = rt.callDepth;
        auto& frames = rt.stores.callFrames;
        if (isNumericType(type) && depth > 0 && static_cast<size_t>(depth) <= frames.size())
            [[likely]] {
          int16_t variable;
          std::memcpy(&variable, p + 1, 2);
          p = std::min(p + 3, end);
          ev.pushNumber(loadNumber(frames[depth - 1]->numeric[type], type,
                                   static_cast<int64_t>(variable) * kValueSize[type]));
          break;
        }
        handle(tokLocal);
        break;
      }
      case TokElement: {
        // A numeric element with simple subscripts is read in place.
        uint8_t type = p[0];
        if (isNumericType(type) && end - p > 3) [[likely]] {
          int16_t array;
          std::memcpy(&array, p + 1, 2);
          int32_t position;
          if (const uint8_t* after = simpleElementAddress(rt, type, array, p + 3, end, position)) {
            p = after;
            ev.pushNumber(loadNumber(rt.stores.elements.numeric[type], type, position));
            break;
          }
        }
        handle(tokElement);
        break;
      }
      case TokParameter: {
        // A numeric argument of the current call level, read in place.
        uint8_t form = p[0];
        if (form >= 1 && form <= 7 && end - p >= 2) [[likely]] {
          double value = rt.calls.slots.number(int64_t{rt.callDepth} - 1, p[1]);
          p += 2;
          if (form >= 6) {
            ev.pushNumber(value);
            break;
          }
          int32_t rounded = roundToInt(value);  // may raise the invalid-operation error
          switch (form) {
            case 1: ev.pushNumber(static_cast<uint8_t>(rounded)); break;
            case 2: ev.pushNumber(static_cast<int16_t>(rounded)); break;
            case 4: ev.pushNumber(static_cast<uint16_t>(rounded)); break;
            default: ev.pushNumber(rounded); break;
          }
          break;
        }
        handle(tokParameter);
        break;
      }
      case TokLiteral: {
        Literal literal;
        p = readLiteral(p, end, literal);
        pushLiteral(literal, ev);
        break;
      }
      case TokAdd:
      case TokSubtract:
      case TokMultiply: additive(token, rt, ev); break;
      case TokFunction: {
        uint8_t function = *p++;
        if (TokenHandler handler = kFunctionHandlers[function]) handle(handler);
        break;
      }
      case TokAnd:
      case TokOr:
      case TokXor:
      case TokDivide:
      case TokPower:
      case TokModulo:
      case TokShiftLeft:
      case TokShiftRight:
      case TokModInverse:
      case TokIntDivide: numericOperator(token, ev); break;
      case TokNot: complement(ev); break;
      case TokNegate: negate(ev); break;
      case TokEqual:
      case TokNotEqual:
      case TokGreater:
      case TokLess:
      case TokGreaterEqual:
      case TokLessEqual: compare(token, ev); break;
      case TokCharAt: charAt(ev); break;
      default:
        if (TokenHandler handler = kTokenHandlers[token]) handle(handler);
        break;
    }
  }
  // The value is always slot 0, not the top of the stack.
  if (ev.kind == kStringResult)
    text = std::move(ev.strings[0]);
  else
    number = ev.numbers[0];
  return ev.kind;
}

}  // namespace carrier
