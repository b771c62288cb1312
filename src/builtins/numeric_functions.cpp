#include "builtins/numeric_functions.h"

#include <cfloat>
#include <cmath>

#include "builtins/arguments.h"
#include "platform/clock.h"

namespace carrier {
namespace {

// The elementary functions run in 80-bit extended precision with the x87
// instructions the run time uses (its argument reduction for sine and
// cosine, its exponential sequence), so results round to the same doubles.
#if defined(__x86_64__) || defined(__i386__)
long double x87Sine(long double x) {
  long double r;
  asm("fsin" : "=t"(r) : "0"(x));
  return r;
}
long double x87Cosine(long double x) {
  long double r;
  asm("fcos" : "=t"(r) : "0"(x));
  return r;
}
long double x87Tangent(long double x) {
  long double r;
  asm("fptan\n\tfstp %%st(0)" : "=t"(r) : "0"(x));
  return r;
}
long double x87ArcTan2(long double y, long double x) {
  long double r;
  asm("fpatan" : "=t"(r) : "0"(x), "u"(y) : "st(1)");
  return r;
}
long double x87Ln(long double x) {
  long double ln2;
  asm("fldln2" : "=t"(ln2));
  long double r;
  asm("fyl2x" : "=t"(r) : "0"(x), "u"(ln2) : "st(1)");
  return r;
}
// e^x = 2^(x log2 e): the integer part by fscale, the fraction by f2xm1.
long double x87Exp(long double x) {
  long double log2e;
  asm("fldl2e" : "=t"(log2e));
  long double t = x * log2e;
  long double whole = rintl(t);
  long double fraction = t - whole;
  long double r;
  asm("f2xm1" : "=t"(r) : "0"(fraction));
  r += 1.0L;
  asm("fscale" : "=t"(r) : "0"(r), "u"(whole));
  return r;
}
#else
long double x87Sine(long double x) {
  return sinl(x);
}
long double x87Cosine(long double x) {
  return cosl(x);
}
long double x87Tangent(long double x) {
  return tanl(x);
}
long double x87ArcTan2(long double y, long double x) {
  return atan2l(y, x);
}
long double x87Ln(long double x) {
  return logl(x);
}
long double x87Exp(long double x) {
  return expl(x);
}
#endif

// The processor reduces arguments below 2^63 only; larger ones give 0.
constexpr long double kReductionLimit = 9223372036854775808.0L;

// An extended result stored as a double: a NaN from a number is an invalid
// operation, an infinity from a finite argument or a value beyond the double
// range an overflow; underflow is silent.
double stored(long double result, double x) {
  if (std::isnan(result)) {
    if (!std::isnan(x)) errors::invalidOp();
  } else if (std::isinf(result)) {
    if (std::isfinite(x)) errors::overflow();
  } else if (fabsl(result) > static_cast<long double>(DBL_MAX)) {
    errors::overflow();
  }
  return static_cast<double>(result);
}

long double sine(long double x) {
  if (std::isfinite(x) && fabsl(x) >= kReductionLimit) return 0;
  return x87Sine(x);
}
long double cosine(long double x) {
  if (std::isfinite(x) && fabsl(x) >= kReductionLimit) return 0;
  return x87Cosine(x);
}
long double tangent(long double x) {
  if (std::isfinite(x) && fabsl(x) >= kReductionLimit) return 0;
  return x87Tangent(x);
}
long double arcTan(long double x) {
  return x87ArcTan2(x, 1.0L);
}
long double squareRoot(long double x) {
  if (x < 0) errors::invalidOp();
  return sqrtl(x);
}
long double logarithm(long double x) {
  if (x == 0) errors::zeroDivide();
  if (x < 0) errors::invalidOp();
  return x87Ln(x);
}
long double integerPart(long double x) {
  return truncl(x);
}
long double fractionPart(long double x) {
  return x - truncl(x);
}
// Through the two-argument arc tangent, so the results lie in 0..pi and
// -pi/2..pi/2; |x| > 1 takes the square root of a negative number.
long double arcCos(long double x) {
  return x87ArcTan2(squareRoot(1.0L - x * x), x);
}
long double arcSin(long double x) {
  return x87ArcTan2(x, squareRoot(1.0L - x * x));
}

using Elementary = long double (*)(long double);

template <Elementary function>
void elementary(Runtime& rt, Evaluation& ev) {
  double x = numberArgument(rt);
  ev.pushNumber(stored(function(x), x));
}

// A 32-bit integer result of extended arithmetic; out of range raises.
int32_t checkedInteger(long double value) {
  if (!(value >= -2147483648.0L && value <= 2147483647.0L)) errors::invalidOp();
  return static_cast<int32_t>(value);
}

}  // namespace

void fnAbs(Runtime& rt, Evaluation& ev) {
  ev.pushNumber(std::fabs(numberArgument(rt)));
}
void fnCos(Runtime& rt, Evaluation& ev) {
  elementary<cosine>(rt, ev);
}
void fnSin(Runtime& rt, Evaluation& ev) {
  elementary<sine>(rt, ev);
}
void fnTan(Runtime& rt, Evaluation& ev) {
  elementary<tangent>(rt, ev);
}
void fnArcTan(Runtime& rt, Evaluation& ev) {
  elementary<arcTan>(rt, ev);
}
void fnSqrt(Runtime& rt, Evaluation& ev) {
  elementary<squareRoot>(rt, ev);
}
void fnExp(Runtime& rt, Evaluation& ev) {
  elementary<x87Exp>(rt, ev);
}
void fnLn(Runtime& rt, Evaluation& ev) {
  elementary<logarithm>(rt, ev);
}
void fnInt(Runtime& rt, Evaluation& ev) {
  elementary<integerPart>(rt, ev);
}
void fnFrac(Runtime& rt, Evaluation& ev) {
  elementary<fractionPart>(rt, ev);
}
void fnArcCos(Runtime& rt, Evaluation& ev) {
  elementary<arcCos>(rt, ev);
}
void fnArcSin(Runtime& rt, Evaluation& ev) {
  elementary<arcSin>(rt, ev);
}

void fnCeil(Runtime& rt, Evaluation& ev) {
  double x = numberArgument(rt);
  int32_t whole = truncToInt(x);
  ev.pushNumber(checkedInteger(static_cast<long double>(whole) + (x - whole > 0 ? 1 : 0)));
}

void fnFloor(Runtime& rt, Evaluation& ev) {
  double x = numberArgument(rt);
  int32_t whole = truncToInt(x);
  ev.pushNumber(checkedInteger(static_cast<long double>(whole) - (x - whole < 0 ? 1 : 0)));
}

// 1, 0 or -1; anything that is neither above nor equal to 0 is -1.
void fnSign(Runtime& rt, Evaluation& ev) {
  double x = numberArgument(rt);
  ev.pushNumber(x > 0 ? 1 : (x == 0 ? 0 : -1));
}

// Half up: x + 0.5 in extended precision, truncated.
void fnRound(Runtime& rt, Evaluation& ev) {
  ev.pushNumber(checkedInteger(truncl(static_cast<long double>(numberArgument(rt)) + 0.5L)));
}

void fnRandom(Runtime& rt, Evaluation& ev) {
  if (!argumentFollows(rt)) {
    ev.pushNumber(rt.random.nextFraction());
    return;
  }
  int32_t range = roundedArgument(rt);
  ev.pushNumber(rt.random.nextBelow(range));
}

// Seconds since the system started, with millisecond resolution; the tick
// count is read as a signed 32-bit value.
void fnTimer(Runtime&, Evaluation& ev) {
  ev.pushNumber(static_cast<double>(static_cast<int32_t>(tickCount()) * 0.001L));
}

// The Windows colour layout: r | g x 256 | b x 65536 of the rounded
// components, not limited to 0..255, as a signed 32-bit value.
void fnRgb(Runtime& rt, Evaluation& ev) {
  uint32_t red = static_cast<uint32_t>(roundedArgument(rt));
  uint32_t green = static_cast<uint32_t>(roundedArgument(rt));
  uint32_t blue = static_cast<uint32_t>(roundedArgument(rt));
  ev.pushNumber(static_cast<int32_t>(red | (green << 8) | (blue << 16)));
}

void execSeedRandom(Runtime& rt) {
  if (!argumentFollows(rt)) {
    rt.random.seed = static_cast<uint32_t>(fineCounter());
    return;
  }
  rt.random.seed = static_cast<uint32_t>(truncatedArgument(rt));
}

}  // namespace carrier
