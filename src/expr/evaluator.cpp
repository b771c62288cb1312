#include "expr/evaluator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "exec/calls.h"
#include "core/stores.h"
#include "core/numeric.h"
#include "expr/variables.h"
#include "core/tokens.h"

namespace carrier {
namespace {

// TokLiteral: the form byte, then the inline value.
void pushLiteral(CodeStream& code, Evaluation& ev) {
  switch (code.readByte()) {
    case 0: ev.pushString(code.readText(code.readWord())); break;
    case 1: ev.pushNumber(code.readByte()); break;
    case 2: ev.pushNumber(code.readShort()); break;
    case 3:
    case 5: ev.pushNumber(code.readInt()); break;
    case 4: ev.pushNumber(code.readWord()); break;
    case 6: ev.pushNumber(code.readSingle()); break;
    case 7: ev.pushNumber(code.readDouble()); break;
    default: break;  // forms 8 and above read and push nothing
  }
}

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
    int64_t last = static_cast<int64_t>(first + (static_cast<uint64_t>(b - 1) - first) / period * period);
    best = std::max(best, last);
  }
  return static_cast<int32_t>(best);
}

bool compareNumbers(uint8_t token, double a, double b) {
  if (std::isnan(a) || std::isnan(b)) errors::invalidOp();
  switch (token) {
    case TokEqual: return a == b;
    case TokNotEqual: return a != b;
    case TokGreater: return a > b;
    case TokLess: return a < b;
    case TokGreaterEqual: return a >= b;
    default: return a <= b;
  }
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
  double a = ev.numbers[n - 2];
  double b = ev.numbers[n - 1];
  double result;
  switch (token) {
    case TokAnd: result = roundToInt(a) & roundToInt(b); break;
    case TokOr: result = roundToInt(a) | roundToInt(b); break;
    case TokXor: result = roundToInt(a) ^ roundToInt(b); break;
    case TokAdd: result = checkedResult(a + b, a, b); break;
    case TokSubtract: result = checkedResult(a - b, a, b); break;
    case TokMultiply: result = checkedResult(a * b, a, b); break;
    case TokDivide: result = divide(a, b); break;
    case TokPower: result = power(a, b); break;
    case TokModulo: result = modulo(roundToInt(a), roundToInt(b)); break;
    case TokShiftLeft:
      result = static_cast<int32_t>(static_cast<uint32_t>(roundToInt(a)) << (roundToInt(b) & 31));
      break;
    case TokShiftRight:
      result = static_cast<int32_t>(static_cast<uint32_t>(roundToInt(a)) >> (roundToInt(b) & 31));
      break;
    case TokModInverse: result = modularInverse(roundToInt(a), roundToInt(b)); break;
    case TokIntDivide: result = integerDivide(truncToInt(a + 0.5), truncToInt(b + 0.5)); break;
    default: return;
  }
  ev.numbers[n - 2] = result;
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

}  // namespace

// The main loop keeps the cursor in a local pointer. Every token with a
// handler of its own runs with the cursor written back first (syncCursor)
// and reloaded afterwards (reloadCursor), because handlers read their
// operands through the CodeStream. Fixed-size operands are read straight
// from the buffer: the zero padding behind the payload supplies the zeros a
// read past the end yields, and the cursor is then clamped to the end.
uint8_t EvaluateExpression(Runtime& rt, double& number, std::string& text) {
  rt.stack.check();
  chargeWork(rt, kEvaluationWork);
  number = 0;
  text.clear();
  Evaluation ev;
  ev.numbers[0] = 0;
  ev.numberOut = &number;
  ev.textOut = &text;
  ev.runtime = &rt;
  CodeStream& code = rt.code;
  const uint8_t* const base = code.data();
  const uint8_t* const end = base + code.size();
  const uint8_t* p;
  auto syncCursor = [&] { code.seek(p - base); };
  auto reloadCursor = [&] {
    CodePosition at = code.position();
    if (at < 0 || at > code.size()) [[unlikely]]
      return false;  // the cursor left the payload inside a handler
    p = base + at;
    return true;
  };
  if (!reloadCursor()) return ev.kind;  // nothing can be read: the empty string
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
        syncCursor();
        tokVariable(rt, ev);
        if (!reloadCursor()) goto done;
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
        syncCursor();
        tokLocal(rt, ev);
        if (!reloadCursor()) goto done;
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
        syncCursor();
        tokElement(rt, ev);
        if (!reloadCursor()) goto done;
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
          syncCursor();  // the rounding may raise the invalid-operation error
          int32_t rounded = roundToInt(value);
          switch (form) {
            case 1: ev.pushNumber(static_cast<uint8_t>(rounded)); break;
            case 2: ev.pushNumber(static_cast<int16_t>(rounded)); break;
            case 4: ev.pushNumber(static_cast<uint16_t>(rounded)); break;
            default: ev.pushNumber(rounded); break;
          }
          break;
        }
        syncCursor();
        if (TokenHandler handler = operandTokenHandler(token)) handler(rt, ev);
        if (!reloadCursor()) goto done;
        break;
      }
      case TokLiteral: {
        uint8_t form = *p++;
        switch (form) {
          case 1: ev.pushNumber(p[0]); p += 1; break;
          case 2: { int16_t v; std::memcpy(&v, p, 2); ev.pushNumber(v); p += 2; break; }
          case 3:
          case 5: { int32_t v; std::memcpy(&v, p, 4); ev.pushNumber(v); p += 4; break; }
          case 4: { uint16_t v; std::memcpy(&v, p, 2); ev.pushNumber(v); p += 2; break; }
          case 6: { float v; std::memcpy(&v, p, 4); ev.pushNumber(v); p += 4; break; }
          case 7: { double v; std::memcpy(&v, p, 8); ev.pushNumber(v); p += 8; break; }
          case 0:
            --p;
            syncCursor();
            pushLiteral(code, ev);
            if (!reloadCursor()) goto done;
            break;
          default: break;  // forms 8 and above read and push nothing
        }
        if (p > end) p = end;
        break;
      }
      case TokAdd:
      case TokSubtract:
      case TokMultiply: {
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
        break;
      }
      case TokFunction: {
        uint8_t function = *p++;
        if (TokenHandler handler = builtinFunctionHandler(function)) {
          syncCursor();
          handler(rt, ev);
          if (!reloadCursor()) goto done;
        }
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
      case TokIntDivide:
        if (ev.kind == kNumberResult) arithmetic(token, ev);
        break;
      case TokNot:
        if (ev.kind == kNumberResult && ev.numberCount > 0)
          ev.numbers[ev.numberCount - 1] = ~roundToInt(ev.numbers[ev.numberCount - 1]);
        break;
      case TokNegate:
        if (ev.kind == kNumberResult && ev.numberCount > 0)
          ev.numbers[ev.numberCount - 1] = -ev.numbers[ev.numberCount - 1];
        break;
      case TokEqual:
      case TokNotEqual:
      case TokGreater:
      case TokLess:
      case TokGreaterEqual:
      case TokLessEqual: compare(token, ev); break;
      case TokCharAt: charAt(ev); break;
      default:
        if (TokenHandler handler = operandTokenHandler(token)) {
          syncCursor();
          handler(rt, ev);
          if (!reloadCursor()) goto done;
        }
        break;
    }
  }
  syncCursor();
done:
  // The value is always slot 0, not the top of the stack.
  if (ev.kind == kStringResult)
    text = std::move(ev.strings[0]);
  else
    number = ev.numbers[0];
  return ev.kind;
}

}  // namespace carrier
