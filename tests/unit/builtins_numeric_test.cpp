// The numeric functions: elementary functions and their errors, rounding,
// the random generator and its seeding statement, the tick counter, colours.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "builtins_eval.h"

namespace carrier::test {
namespace {

Code n(double value) {
  return Code().num(value);
}

constexpr const char* kInvalidOp = "Exception EInvalidOp: Invalid floating point operation";
constexpr const char* kOverflow = "Exception EOverflow: Floating point overflow";
constexpr const char* kZeroDivide = "Exception EZeroDivide: Floating point division by zero";

// Rows shared by the exact and the near comparison below; the error and colour tests declare their
// own row types.
struct Case {
  uint8_t function;
  double argument;
  double expected;
};

TEST(NumericFunctions, ExactResults) {
  // The FnRound rows fit adding one half and dropping the fraction: -2.6 becomes -2.1 and then -2,
  // not -3. For 0.49999999999999994 that sum must not be rounded to a double first, since it would
  // become 1.0 and give 1 instead of 0. The FnFrac row keeps its subtraction because the double
  // result differs slightly from the literal -0.7. FnCos and FnSin of a magnitude of 1e19, beyond
  // 2^63, are expected to give 0 without an error.
  Case cases[] = {
      {FnAbs, -2.5, 2.5},
      {FnAbs, 3, 3},
      {FnInt, -3.7, -3},
      {FnInt, 3.7, 3},
      {FnInt, 1e20, 1e20},
      {FnFix, -3.7, -3},
      {FnFrac, -3.7, -3.7 - -3.0},
      {FnFrac, 2.25, 0.25},
      {FnCeil, -1.5, -1},
      {FnCeil, 2, 2},
      {FnCeil, 2.1, 3},
      {FnFloor, -1.5, -2},
      {FnFloor, 2.9, 2},
      {FnFloor, -2, -2},
      {FnSign, -0.0001, -1},
      {FnSign, 0, 0},
      {FnSign, 7, 1},
      {FnRound, 2.5, 3},
      {FnRound, -2.5, -2},
      {FnRound, -2.6, -2},
      {FnRound, 0.49999999999999994, 0},
      {FnSqrt, 16, 4},
      {FnSqrt, 2, std::sqrt(2.0)},
      {FnExp, 0, 1},
      {FnLn, 1, 0},
      {FnArcTan, 0, 0},
      {FnCos, 0, 1},
      {FnSin, 0, 0},
      {FnTan, 0, 0},
      {FnArcCos, 1, 0},
      {FnArcSin, 0, 0},
      {FnCos, 1e19, 0},
      {FnSin, -1e19, 0},
      {FnExp, -100000, 0},
  };
  for (const Case& c : cases) {
    Evaluated r = evaluate(call(c.function, {n(c.argument)}));
    // A result's number starts at 0, so a row that expects 0 could pass after a raised error if
    // only the number were compared.
    EXPECT_EQ(r.error, "") << int(c.function) << " " << c.argument;
    EXPECT_EQ(r.kind, kNumberResult);
    EXPECT_EQ(r.number, c.expected) << int(c.function) << " " << c.argument;
  }
}

TEST(NumericFunctions, ElementaryValues) {
  const double pi = 3.14159265358979323846;
  Case cases[] = {
      {FnSin, pi / 6, 0.5},
      {FnCos, pi / 3, 0.5},
      {FnTan, pi / 4, 1},
      {FnArcTan, 1, pi / 4},
      {FnArcCos, -1, pi},
      {FnArcCos, 0, pi / 2},
      {FnArcSin, 1, pi / 2},
      {FnArcSin, -0.5, -pi / 6},
      {FnExp, 1, 2.718281828459045},
      {FnLn, 10, 2.302585092994046},
      {FnExp, 709, 8.218407461554972e307},
  };
  for (const Case& c : cases) {
    Evaluated r = evaluate(call(c.function, {n(c.argument)}));
    EXPECT_EQ(r.error, "");
    // The tolerance grows with the expected value: about 6e-16 for 0.5, but about 8e292 for FnExp
    // of 709, where a fixed small margin would demand a bit-exact result.
    EXPECT_NEAR(r.number, c.expected, std::fabs(c.expected) * 1e-15 + 1e-16)
        << int(c.function) << " " << c.argument;
  }
}

TEST(NumericFunctions, FloatingPointErrors) {
  // Several rows sit just past a limit. FnExp of 709 still fits a double, 710 does not. FnCeil of
  // 2147483647.5 would be 2147483648, one above the highest signed 32-bit integer, and FnFloor of
  // -2147483648.5 would be one below the lowest.
  struct ErrorCase {
    uint8_t function;
    double argument;
    const char* error;
  } cases[] = {
      {FnSqrt, -1, kInvalidOp},
      {FnLn, 0, kZeroDivide},
      {FnLn, -1, kInvalidOp},
      {FnExp, 710, kOverflow},
      {FnExp, 1e10, kOverflow},
      {FnArcCos, 1.5, kInvalidOp},
      {FnArcSin, -2, kInvalidOp},
      {FnArcSin, 1e300, kInvalidOp},
      {FnCeil, 3e9, kInvalidOp},
      {FnCeil, 2147483647.5, kInvalidOp},
      {FnFloor, -2147483648.5, kInvalidOp},
      {FnRound, 2147483647.5, kInvalidOp},
      {FnRound, -3e9, kInvalidOp},
      {FnCos, INFINITY, kInvalidOp},
      {FnFrac, INFINITY, kInvalidOp},
  };
  for (const ErrorCase& c : cases)
    EXPECT_EQ(evaluate(call(c.function, {n(c.argument)})).error, c.error)
        << int(c.function) << " " << c.argument;
}

TEST(NumericFunctions, Rgb) {
  // The expected value is r + 256 * g + 65536 * b, so 255, 128, 0 gives 255 + 32768 = 33023.
  // Components are rounded (1.5 counts as 2) but not limited to a byte: a red of 256 carries into
  // the green place.
  struct RgbCase {
    double r, g, b, expected;
  } cases[] = {{255, 128, 0, 33023}, {0, 0, 255, 16711680}, {256, 0, 0, 256},
               {1.5, 0, 0, 2},       {-1, 0, 0, -1},        {0, 0, 256, 16777216}};
  for (const RgbCase& c : cases)
    EXPECT_EQ(evaluate(call(FnRgb, {n(c.r), n(c.g), n(c.b)})).number, c.expected) << c.r;
}

// FnRandom with its marker: 11 alone, or any other byte and the argument.
Code randomFraction() {
  return Code().fn(FnRandom).byte(11);
}
Code randomBelow(double range) {
  return Code().fn(FnRandom).byte(1).expr(n(range));
}

TEST(NumericFunctions, RandomFromSeedZero) {
  Evaluated first = evaluate(randomFraction());
  // The generator steps before it delivers: seed 0 becomes 0 * 134775813 + 1 = 1, and the fraction
  // is that seed divided by 2^32. Below 10 the same step gives 10 * 1 / 2^32, truncated to 0.
  EXPECT_EQ(first.number, 1.0 / 4294967296.0);
  EXPECT_EQ(first.end, 4);  // code, marker, end token
  EXPECT_EQ(evaluate(randomBelow(10)).number, 0);
}

TEST(NumericFunctions, RandomSequenceFollowsTheGenerator) {
  uint32_t seed = 12345;
  uint32_t expectedSeed = seed;
  for (int i = 0; i < 5; ++i) {
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on: 12345 steps to
    // 1655067934.
    expectedSeed = expectedSeed * 134775813u + 1u;
    uint32_t before = seed;
    // Every evaluation gets a fresh runtime, so the seed has to be carried from round to round
    // through the setup function.
    Evaluated r = evaluate(randomBelow(1000), [&](Runtime& rt) { rt.random.seed = before; });
    // The product needs 64 bits because its upper half is the result: 1000 * 1655067934 shifted
    // right by 32 gives 385 in the first round.
    EXPECT_EQ(r.number, static_cast<double>((uint64_t{1000} * expectedSeed) >> 32));
    seed = expectedSeed;
  }
  // A negative range is taken as unsigned, the upper half read as signed.
  uint32_t next = 12345u * 134775813u + 1u;
  Evaluated negative = evaluate(randomBelow(-1), [](Runtime& rt) { rt.random.seed = 12345; });
  // The range -1 becomes 0xFFFFFFFF, and the upper half of its product with a nonzero seed is the
  // seed less one, here 1655067933.
  EXPECT_EQ(negative.number,
            static_cast<int32_t>(static_cast<uint32_t>((uint64_t{0xFFFFFFFF} * next) >> 32)));
}

TEST(NumericFunctions, SeedStatementAndSequence) {
  // Seed 7, then print two fractions and a number below 100.
  Code program;
  // The seed is truncated, so 7.9 must act as 7; rounding to 8 would change both numbers.
  program.sub(SubSeedRandom).byte(1).expr(n(7.9));
  program.print(randomBelow(100)).print(randomBelow(100));
  RunResult r = runStatements(program);
  // Both prints run on one runtime, so the second number comes from the seed the first one left.
  // The first is 100 * 943430692 / 2^32, truncated to 21.
  uint32_t s1 = 7u * 134775813u + 1u;
  uint32_t s2 = s1 * 134775813u + 1u;
  std::string expected = std::to_string((uint64_t{100} * s1) >> 32) + "\r\n" +
                         std::to_string((uint64_t{100} * s2) >> 32) + "\r\n";
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
}

TEST(NumericFunctions, SeedFromClockDiffersFromZero) {
  // Two clock seeds in a row give different first numbers (a fixed seed
  // would give the same).
  Code program;
  program.sub(SubSeedRandom).byte(11).print(randomBelow(1000000000));
  program.sub(SubSeedRandom).byte(11).print(randomBelow(1000000000));
  RunResult r = runStatements(program);
  size_t split = r.out.find("\r\n");
  ASSERT_NE(split, std::string::npos);
  EXPECT_NE(r.out.substr(0, split), r.out.substr(split + 2)) << r.out;
}

TEST(NumericFunctions, SeedOutOfRangeRaises) {
  RunResult r = runStatements(Code().sub(SubSeedRandom).byte(1).expr(n(1e10)));
  // A program's error output ends the report with a newline, which the constant, written for
  // single evaluations, does not have.
  EXPECT_EQ(r.err, std::string(kInvalidOp) + "\n");
}

TEST(NumericFunctions, TimerCountsSeconds) {
  Evaluated first = evaluate(call(FnTimer));
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  Evaluated second = evaluate(call(FnTimer));
  EXPECT_EQ(first.kind, kNumberResult);
  double elapsed = second.number - first.number;
  // The readings come from two runtimes, so the counter must not restart with each one. The lower
  // bound leaves 10 ms below the sleep for a coarse clock; the upper one tolerates a busy machine
  // yet would reject a count in milliseconds.
  EXPECT_GE(elapsed, 0.11);
  EXPECT_LT(elapsed, 5.0);
}

}  // namespace
}  // namespace carrier::test
