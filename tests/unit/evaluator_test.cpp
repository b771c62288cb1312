// The expression evaluator: literals, operators, comparisons, the stacks'
// slot-0 rule and the floating-point error rules.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/opcodes.h"
#include "expr/evaluator.h"
#include "core/tokens.h"
#include "image/program.h"
#include "payload_builder.h"
#include "platform/process_setup.h"
#include "support/errors.h"

namespace carrier::test {
namespace {

struct Evaluated {
  uint8_t kind = 0;
  double number = 0;
  std::string text;
  std::string error;  // "Exception CLASS: MESSAGE" when it raised
};

// Evaluates one expression (tokens, then the end token) on a fresh runtime.
Evaluated evaluate(const Code& tokens) {
  Code payload;
  payload.expr(tokens).byte(0);
  auto bytes = Payload().main(payload).build();
  StringSink out;
  Runtime rt({&out, &out, nullptr});
  rt.stack.arm(threadStackEnd());
  loadPayload(rt, bytes);
  Evaluated result;
  result.number = -1;
  result.text = "untouched";
  try {
    result.kind = EvaluateExpression(rt, result.number, result.text);
  } catch (const EngineError& error) {
    result.error = error.report();
  }
  return result;
}

Code binary(double a, double b, uint8_t token) { return Code().num(a).num(b).tok(token); }

TEST(Evaluator, EndTokenAloneIsTheEmptyString) {
  Evaluated r = evaluate(Code());
  EXPECT_EQ(r.kind, kStringResult);
  EXPECT_EQ(r.text, "");
  EXPECT_EQ(r.number, 0);
}

TEST(Evaluator, LiteralForms) {
  struct Case {
    Code code;
    double value;
  } cases[] = {
      {Code().byte(TokLiteral).byte(1).byte(200), 200},
      {Code().byte(TokLiteral).byte(2).word(0xFFFE), -2},
      {Code().byte(TokLiteral).byte(3).dword(-70000), -70000},
      {Code().byte(TokLiteral).byte(4).word(0xFFFE), 65534},
      {Code().byte(TokLiteral).byte(5).dword(123456), 123456},
      {Code().byte(TokLiteral).byte(6).single(0.5f), 0.5},
      {Code().byte(TokLiteral).byte(7).real(0.1), 0.1},
  };
  for (const Case& c : cases) {
    Evaluated r = evaluate(c.code);
    EXPECT_EQ(r.kind, kNumberResult);
    EXPECT_EQ(r.number, c.value);
    EXPECT_EQ(r.text, "") << "a number result leaves the string output empty";
  }
  Evaluated text = evaluate(Code().str(std::string("a\0b", 3)));
  EXPECT_EQ(text.kind, kStringResult);
  EXPECT_EQ(text.text, std::string("a\0b", 3));
  EXPECT_EQ(text.number, 0);
  // Forms 8 and above push nothing: the kind stays as it was.
  EXPECT_EQ(evaluate(Code().byte(TokLiteral).byte(8)).kind, kStringResult);
}

TEST(Evaluator, IgnoredTokensAreSkipped) {
  Evaluated r = evaluate(Code().num(4).byte(0).byte(4).byte(200).num(3).tok(TokAdd));
  EXPECT_EQ(r.number, 7);
}

TEST(Evaluator, NumericOperators) {
  struct Case {
    double a, b;
    uint8_t token;
    double result;
  } cases[] = {
      {7, 2, TokModulo, 1},        {-7, 2, TokModulo, -1},        {7, 2, TokIntDivide, 3},
      {-7, 2, TokIntDivide, -3},   {2.5, -1, TokAnd, 2},          {3.5, -1, TokAnd, 4},
      {6, 3, TokOr, 7},            {6, 3, TokXor, 5},             {-1, 1, TokShiftRight, 2147483647},
      {1, 33, TokShiftLeft, 2},    {1, 31, TokShiftLeft, -2147483648.0},
      {3, 7, TokModInverse, 5},    {2, 4, TokModInverse, -1},     {5, 0, TokModInverse, -1},
      {5, -3, TokModInverse, -4},  {0, 0, TokPower, 1},           {-2, 3, TokPower, -8},
      {2, -1, TokPower, 0.5},      {2, 0.5, TokPower, std::sqrt(2.0)},
      {9, 4, TokSubtract, 5},      {1.5, 4, TokMultiply, 6},      {1, 4, TokDivide, 0.25},
  };
  for (const Case& c : cases) {
    Evaluated r = evaluate(binary(c.a, c.b, c.token));
    EXPECT_EQ(r.error, "") << c.a << " " << int(c.token) << " " << c.b;
    EXPECT_DOUBLE_EQ(r.number, c.result) << c.a << " " << int(c.token) << " " << c.b;
    EXPECT_EQ(r.kind, kNumberResult);
  }
}

TEST(Evaluator, ModularInverseWithLargeModuli) {
  // The descending search, done the slow way, against the evaluator.
  auto slow = [](int32_t a, int32_t b) {
    for (int32_t n = b - 1; n >= 0; --n)
      if (static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(n)) % b == 1) return n;
    return -1;
  };
  struct Case {
    int32_t a, b;
  } cases[] = {{3, 2000003}, {-5, 1048583}, {65536, 3000017}, {1 << 30, 1500007}, {12, 1048600},
               {2147483647, 4194319}, {0, 2000000}, {-1, 1048577}};
  for (const Case& c : cases)
    EXPECT_EQ(evaluate(binary(c.a, c.b, TokModInverse)).number, slow(c.a, c.b)) << c.a << " " << c.b;
  // Moduli near 2^31 answer at once (values checked against the slow search).
  EXPECT_EQ(evaluate(binary(3, 2147483647, TokModInverse)).number, -1);
  EXPECT_EQ(evaluate(binary(1000003, 2147483629, TokModInverse)).number, 2021759595);
}

TEST(Evaluator, UnaryOperators) {
  EXPECT_EQ(evaluate(Code().num(0).tok(TokNot)).number, -1);
  EXPECT_EQ(evaluate(Code().num(-1).tok(TokNot)).number, 0);
  EXPECT_EQ(evaluate(Code().num(2.5).tok(TokNot)).number, -3);
  EXPECT_EQ(evaluate(Code().num(4).tok(TokNegate)).number, -4);
  // One number with a binary operator: TokAdd leaves it, TokSubtract negates it.
  EXPECT_EQ(evaluate(Code().num(5).tok(TokAdd)).number, 5);
  EXPECT_EQ(evaluate(Code().num(5).tok(TokSubtract)).number, -5);
  EXPECT_EQ(evaluate(Code().num(5).tok(TokMultiply)).number, 5);
}

TEST(Evaluator, ErrorsRaised) {
  struct Case {
    Code code;
    const char* error;
  } cases[] = {
      {binary(7, 0, TokModulo), "Exception EDivByZero: Division by zero"},
      {binary(7, 0, TokIntDivide), "Exception EDivByZero: Division by zero"},
      {binary(1, 0, TokDivide), "Exception EZeroDivide: Floating point division by zero"},
      {binary(0, 0, TokDivide), "Exception EInvalidOp: Invalid floating point operation"},
      {binary(-8, 1.0 / 3, TokPower), "Exception EInvalidArgument: Invalid argument"},
      {binary(1e308, 10, TokMultiply), "Exception EOverflow: Floating point overflow"},
      {binary(10, 400, TokPower), "Exception EOverflow: Floating point overflow"},
      {binary(3e9, 1, TokAnd), "Exception EInvalidOp: Invalid floating point operation"},
      {Code().num(std::nan("")).num(1).tok(TokLess),
       "Exception EInvalidOp: Invalid floating point operation"},
      {binary(-2147483648.5, -1.5, TokIntDivide), "Exception EIntOverflow: Integer overflow"},
      {binary(-7, -1, TokIntDivide), "Exception EDivByZero: Division by zero"},
  };
  for (const Case& c : cases) {
    Evaluated r = evaluate(c.code);
    EXPECT_EQ(r.error, c.error);
  }
  // Underflow and inexact results are silent.
  Evaluated tiny = evaluate(binary(1e-300, 1e-300, TokMultiply));
  EXPECT_EQ(tiny.error, "");
  EXPECT_EQ(tiny.number, 0);
}

TEST(Evaluator, ErrorLeavesTheOutputsAtTheirEntryValues) {
  Evaluated r = evaluate(Code().str("x").str("y").tok(TokAdd).num(1).num(0).tok(TokDivide));
  EXPECT_NE(r.error, "");
  EXPECT_EQ(r.number, 0);
}

TEST(Evaluator, StringOperators) {
  EXPECT_EQ(evaluate(Code().str("ab").str("cd").tok(TokAdd)).text, "abcd");
  EXPECT_EQ(evaluate(Code().str("banana").str("an").tok(TokSubtract)).text, "ba");
  EXPECT_EQ(evaluate(Code().str("aabb").str("ab").tok(TokSubtract)).text, "");
  EXPECT_EQ(evaluate(Code().str("abc").str("").tok(TokSubtract)).text, "abc");
  // Numeric operators on strings have no effect.
  EXPECT_EQ(evaluate(Code().str("ab").str("cd").tok(TokMultiply)).text, "ab");
  Evaluated charAt = evaluate(Code().str("hello").num(2.9).tok(TokCharAt));
  EXPECT_EQ(charAt.kind, kStringResult);
  EXPECT_EQ(charAt.text, "e");
  EXPECT_EQ(evaluate(Code().str("hello").num(9).tok(TokCharAt)).text, "");
  EXPECT_EQ(evaluate(Code().str("hello").num(0).tok(TokCharAt)).text, "");
}

TEST(Evaluator, Comparisons) {
  struct Case {
    Code code;
    double truth;
  } cases[] = {
      {Code().str("ab").str("abc").tok(TokLess), -1},
      {Code().str("B").str("a").tok(TokLess), -1},
      {Code().str("\x80").str("a").tok(TokGreater), -1},
      {Code().str("abc").str("abc").tok(TokEqual), -1},
      {Code().str("abc").str("abd").tok(TokGreaterEqual), 0},
      {Code().str("b").str("a").tok(TokNotEqual), -1},
      {binary(2, 3, TokLessEqual), -1},
      {binary(3, 3, TokGreater), 0},
      {binary(3, 3, TokGreaterEqual), -1},
      {binary(1, 2, TokEqual), 0},
  };
  for (const Case& c : cases) {
    Evaluated r = evaluate(c.code);
    EXPECT_EQ(r.kind, kNumberResult);
    EXPECT_EQ(r.number, c.truth);
  }
}

TEST(Evaluator, ValueComesFromSlotZero) {
  // Two numbers and no operator: slot 0, not the top, is the value.
  EXPECT_EQ(evaluate(Code().num(1).num(2)).number, 1);
  // A string comparison pushes onto the number stack above older numbers.
  Evaluated r = evaluate(Code().num(7).str("a").str("a").tok(TokEqual));
  EXPECT_EQ(r.kind, kNumberResult);
  EXPECT_EQ(r.number, 7);
}

TEST(Evaluator, NumericResultKeepsTheLastConcatenation) {
  Evaluated r = evaluate(Code().str("a").str("b").tok(TokAdd).str("ab").tok(TokEqual));
  EXPECT_EQ(r.kind, kNumberResult);
  EXPECT_EQ(r.number, -1);
  EXPECT_EQ(r.text, "ab");
}

TEST(Evaluator, OperatorsWithoutOperandsDoNothing) {
  for (uint8_t token : {TokAdd, TokSubtract, TokEqual, TokLess, TokNot, TokNegate, TokCharAt}) {
    Evaluated r = evaluate(Code().tok(token).num(3));
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.number, 3) << int(token);
  }
  // A ninth value is dropped rather than written past the stack.
  Code nine;
  for (int i = 0; i < 9; ++i) nine.num(i + 1);
  for (int i = 0; i < 8; ++i) nine.tok(TokAdd);
  EXPECT_EQ(evaluate(nine).number, 36);
}

TEST(Evaluator, TruncatedOperandsAtTheEndOfThePayload) {
  // A double literal cut short by the end of the payload.
  Code cut;
  cut.byte(TokLiteral).byte(7).byte(1);
  auto bytes = Payload().main(cut).build();
  StringSink out;
  Runtime rt({&out, &out, nullptr});
  loadPayload(rt, bytes);
  double number = 5;
  std::string text = "x";
  EvaluateExpression(rt, number, text);
  EXPECT_EQ(rt.code.position(), rt.code.size());
}

}  // namespace
}  // namespace carrier::test
