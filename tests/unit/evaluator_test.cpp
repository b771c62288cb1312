// The expression evaluator: literals, operators, comparisons, the stacks'
// slot-0 rule and the floating-point error rules.
#include "expr/evaluator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/functions.h"
#include "core/opcodes.h"
#include "core/tokens.h"
#include "image/program.h"
#include "language_builder.h"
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

Code binary(double a, double b, uint8_t token) {
  return Code().num(a).num(b).tok(token);
}
Code n(double value) {
  return Code().num(value);
}
Code s(std::string_view text) {
  return Code().str(text);
}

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
      {7, 2, TokModulo, 1},
      {-7, 2, TokModulo, -1},
      {7, 2, TokIntDivide, 3},
      {-7, 2, TokIntDivide, -3},
      {2.5, -1, TokAnd, 2},
      {3.5, -1, TokAnd, 4},
      {6, 3, TokOr, 7},
      {6, 3, TokXor, 5},
      {-1, 1, TokShiftRight, 2147483647},
      {1, 33, TokShiftLeft, 2},
      {1, 31, TokShiftLeft, -2147483648.0},
      {3, 7, TokModInverse, 5},
      {2, 4, TokModInverse, -1},
      {5, 0, TokModInverse, -1},
      {5, -3, TokModInverse, -4},
      {0, 0, TokPower, 1},
      {-2, 3, TokPower, -8},
      {2, -1, TokPower, 0.5},
      {2, 0.5, TokPower, std::sqrt(2.0)},
      {9, 4, TokSubtract, 5},
      {1.5, 4, TokMultiply, 6},
      {1, 4, TokDivide, 0.25},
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
      if (static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(n)) % b == 1)
        return n;
    return -1;
  };
  struct Case {
    int32_t a, b;
  } cases[] = {{3, 2000003},  {-5, 1048583},         {65536, 3000017}, {1 << 30, 1500007},
               {12, 1048600}, {2147483647, 4194319}, {0, 2000000},     {-1, 1048577}};
  for (const Case& c : cases)
    EXPECT_EQ(evaluate(binary(c.a, c.b, TokModInverse)).number, slow(c.a, c.b))
        << c.a << " " << c.b;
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

// A literal of a form with its inline bytes exactly as given.
Code literal(uint8_t form, std::initializer_list<uint8_t> bytes) {
  Code code;
  code.byte(TokLiteral).byte(form);
  for (uint8_t b : bytes) code.byte(b);
  return code;
}

TEST(Evaluator, InlineValuesAreLittleEndianWithTheirSignedness) {
  struct Case {
    const char* what;
    Code code;
    double value;
    const char* printed;
  } cases[] = {
      {"byte 255", literal(1, {0xFF}), 255, "255"},
      {"short 0x8000", literal(2, {0x00, 0x80}), -32768, "-32768"},
      {"short 0x1234", literal(2, {0x34, 0x12}), 0x1234, "4660"},
      {"long 0x12345678", literal(3, {0x78, 0x56, 0x34, 0x12}), 0x12345678, "305419896"},
      {"long 0x80000000", literal(3, {0x00, 0x00, 0x00, 0x80}), -2147483648.0, "-2147483648"},
      {"word 0x8000", literal(4, {0x00, 0x80}), 32768, "32768"},
      {"word 0xFFFF", literal(4, {0xFF, 0xFF}), 65535, "65535"},
      {"long2 0xFFFFFFFF", literal(5, {0xFF, 0xFF, 0xFF, 0xFF}), -1, "-1"},
      {"long2 0x7FFFFFFF", literal(5, {0xFF, 0xFF, 0xFF, 0x7F}), 2147483647, "2147483647"},
      {"single 1.5", literal(6, {0x00, 0x00, 0xC0, 0x3F}), 1.5, "1.500000000"},
      {"single -0.1", literal(6, {0xCD, 0xCC, 0xCC, 0xBD}), static_cast<double>(-0.1f),
       "-0.100000001"},
      {"double 2.5", literal(7, {0, 0, 0, 0, 0, 0, 0x04, 0x40}), 2.5, "2.500000000"},
      {"double 0.1", literal(7, {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}), 0.1,
       "0.100000000"},
  };
  for (const Case& c : cases) {
    // Alone (the one-operand form statements decode in place) and inside a
    // longer expression (the full evaluation) the value is the same.
    Evaluated alone = evaluate(c.code);
    EXPECT_EQ(alone.kind, kNumberResult) << c.what;
    EXPECT_EQ(alone.number, c.value) << c.what;
    EXPECT_EQ(evaluate(Code().append(c.code).num(0).tok(TokAdd)).number, c.value) << c.what;
    Code program;
    program.append(declare(TypeDouble, 0)).append(declare(TypeDouble, 1));
    program.append(assignGlobal(TypeDouble, 0, c.code));
    program.append(
        assignGlobal(TypeDouble, 1, Code().append(c.code).tok(TokNegate).tok(TokNegate)));
    program.sub(SubStoreValueA).expr(c.code);
    program.print(var(TypeDouble, 0)).print(var(TypeDouble, 1)).print(Code().fn(FnValueA));
    program.print(c.code);
    RunResult r = runStatements(program);
    std::string line = std::string(c.printed) + "\r\n";
    EXPECT_EQ(r.out, line + line + line + line) << c.what << r.err;
  }
}

TEST(Evaluator, IntegerOperatorsRoundTheirOperands) {
  struct Case {
    double a, b;
    uint8_t token;
    double result;
  } cases[] = {
      {-7, -2, TokModulo, -1},
      {7, -2, TokModulo, 1},
      {7.5, 2, TokModulo, 0},  // 7.5 rounds to the even 8
      {6.5, 4, TokModulo, 2},  // 6.5 rounds to the even 6
      {-2147483648.0, 3, TokModulo, -2},
      {7.4, 2, TokIntDivide, 3},    // 7.9 and 2.5 truncate to 7 and 2
      {-7.6, 2, TokIntDivide, -3},  // -7.1 truncates to -7
      {-0.6, 1, TokIntDivide, 0},
      {9, 2.4, TokIntDivide, 4},
      {1, 32, TokShiftLeft, 1},
      {1, -1, TokShiftLeft, -2147483648.0},
      {2.5, 1, TokShiftLeft, 4},
      {3, 0.5, TokShiftLeft, 3},
      {-8, 1, TokShiftRight, 2147483644},
      {-1, 0, TokShiftRight, -1},
      {-1, 31, TokShiftRight, 1},
      {-1, 255, TokAnd, 255},
      {-2147483648.5, -1, TokAnd, -2147483648.0},  // halves to even: still in range
      {-1, 0, TokXor, -1},
      {5, 3, TokXor, 6},
      {4, 9, TokModInverse, 7},
      {10, 1, TokModInverse, -1},
      {-3, 7, TokModInverse, -1},
      {-3, -3, TokModInverse, -4},
      {2, 10, TokPower, 1024},
      {-2, -2, TokPower, 0.25},
      {-3, 2, TokPower, 9},
      {4, 0.5, TokPower, 2},
      {0, 0.5, TokPower, 0},
      {1.5, 2, TokPower, 2.25},
      {-5, 0, TokPower, 1},
  };
  for (const Case& c : cases) {
    Evaluated r = evaluate(binary(c.a, c.b, c.token));
    EXPECT_EQ(r.error, "") << c.a << " " << int(c.token) << " " << c.b;
    EXPECT_EQ(r.number, c.result) << c.a << " " << int(c.token) << " " << c.b;
  }
}

TEST(Evaluator, ModularInverseOfTheLowestModulusWraps) {
  // B <= 0 gives B - 1 in 32 bits: the lowest B wraps to the highest integer.
  Evaluated r = evaluate(binary(5, -2147483648.0, TokModInverse));
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.number, 2147483647);
}

TEST(Evaluator, UnaryOperatorsOfEdgeValues) {
  struct Case {
    Code code;
    double result;
  } cases[] = {
      {n(3.5).tok(TokNot), -5},
      {n(-2147483648.0).tok(TokNot), 2147483647},
      {n(-0.5).tok(TokNot), -1},  // -0.5 rounds to 0
      {n(-4).tok(TokNegate).tok(TokNegate), -4},
      {n(1).num(2).tok(TokNegate).tok(TokAdd), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(evaluate(c.code).number, c.result);
}

TEST(Evaluator, ErrorClassesAndMessages) {
  struct Case {
    Code code;
    const char* error;
  } cases[] = {
      {binary(0, -1, TokPower), "Exception EZeroDivide: Floating point division by zero"},
      {binary(-2, 0.5, TokPower), "Exception EInvalidArgument: Invalid argument"},
      {binary(7.5, 0.4, TokModulo), "Exception EDivByZero: Division by zero"},
      {binary(1e10, 1, TokModulo), "Exception EInvalidOp: Invalid floating point operation"},
      {binary(2147483647.5, 1, TokAnd), "Exception EInvalidOp: Invalid floating point operation"},
      {binary(1, 2147483648.0, TokShiftLeft),
       "Exception EInvalidOp: Invalid floating point operation"},
      {binary(2147483647.5, 1, TokIntDivide),
       "Exception EInvalidOp: Invalid floating point operation"},
      {binary(1, 1e10, TokModInverse), "Exception EInvalidOp: Invalid floating point operation"},
      {n(3e9).tok(TokNot), "Exception EInvalidOp: Invalid floating point operation"},
      {binary(-1, 0, TokDivide), "Exception EZeroDivide: Floating point division by zero"},
      {binary(1e308, 1e308, TokAdd), "Exception EOverflow: Floating point overflow"},
      {binary(-1e308, 1e308, TokSubtract), "Exception EOverflow: Floating point overflow"},
      {binary(1e308, 1e-308, TokDivide), "Exception EOverflow: Floating point overflow"},
      {s("hello").num(3e9).tok(TokCharAt),
       "Exception EInvalidOp: Invalid floating point operation"},
  };
  for (const Case& c : cases) EXPECT_EQ(evaluate(c.code).error, c.error);
}

TEST(Evaluator, ErrorInAStatementEndsTheProgramWithTheReport) {
  struct Case {
    Code value;
    const char* report;
  } cases[] = {
      {binary(1, 0, TokDivide), "Exception EZeroDivide: Floating point division by zero\n"},
      {binary(-8, 1.0 / 3, TokPower), "Exception EInvalidArgument: Invalid argument\n"},
      {binary(5, 0, TokIntDivide), "Exception EDivByZero: Division by zero\n"},
      {binary(1e300, 1e300, TokMultiply), "Exception EOverflow: Floating point overflow\n"},
  };
  for (const Case& c : cases) {
    Code main;
    main.print(s("before")).print(c.value).print(s("after"));
    RunResult r = runStatements(main);
    EXPECT_EQ(r.out, "before\r\n");
    EXPECT_EQ(r.err, c.report);
    EXPECT_EQ(r.status, 1);
  }
}

TEST(Evaluator, StringOperatorsAndComparisons) {
  struct Case {
    Code code;
    uint8_t kind;
    double number;
    std::string text;
  } cases[] = {
      {s("aaa").str("aa").tok(TokSubtract), kStringResult, 0, "a"},
      {s("abcabc").str("bc").tok(TokSubtract), kStringResult, 0, "aa"},
      {s("abab").str("ba").tok(TokSubtract), kStringResult, 0, "ab"},
      {s("aabbaabb").str("ab").tok(TokSubtract), kStringResult, 0, ""},
      {s("").str("a").tok(TokSubtract), kStringResult, 0, ""},
      {s("x").tok(TokSubtract), kStringResult, 0, "x"},  // one string: no effect
      {s("a").str("b").tok(TokAdd).str("c").tok(TokAdd), kStringResult, 0, "abc"},
      {s("ab").str("cd").tok(TokDivide), kStringResult, 0, "ab"},
      {s("ab").tok(TokNegate), kStringResult, 0, "ab"},
      {s("ab").tok(TokNot), kStringResult, 0, "ab"},
      {s("abc").str("ABC").tok(TokGreater), kNumberResult, -1, ""},
      {s("").str("a").tok(TokLess), kNumberResult, -1, ""},
      {s(std::string("a\0b", 3)).str(std::string("a\0c", 3)).tok(TokLess), kNumberResult, -1, ""},
      {s(std::string("a\0", 2)).str("a").tok(TokEqual), kNumberResult, 0, ""},
      {s("abc").str("ab").tok(TokGreaterEqual), kNumberResult, -1, ""},
      {s("x").str("x").tok(TokLessEqual), kNumberResult, -1, ""},
      {s("x").str("x").tok(TokNotEqual), kNumberResult, 0, ""},
      {s("\xFF").str("\x01").tok(TokGreater), kNumberResult, -1, ""},
      // A comparison of one string ends as a number without a value: 0.
      {s("x").tok(TokEqual), kNumberResult, 0, ""},
      // The position may have been pushed before the string; it is truncated.
      {n(-2.9).tok(TokNegate).str("hello").tok(TokCharAt), kStringResult, 0, "e"},
      // An operator on numbers does nothing while the last value is a string.
      {n(2.9).str("hello").tok(TokNegate).tok(TokCharAt), kStringResult, 0, "e"},
      {s("hello").num(5).tok(TokCharAt), kStringResult, 0, "o"},
  };
  int row = 0;
  for (const Case& c : cases) {
    Evaluated r = evaluate(c.code);
    EXPECT_EQ(r.error, "") << row;
    EXPECT_EQ(r.kind, c.kind) << row;
    EXPECT_EQ(r.number, c.number) << row;
    EXPECT_EQ(r.text, c.text) << row;
    ++row;
  }
}

TEST(Evaluator, BothOutputsRuleThroughAssignments) {
  Code program;
  program.append(declare(TypeString, 0))
      .append(declare(TypeLong, 0))
      .append(declare(TypeDouble, 0));
  program.append(assignGlobal(TypeString, 0, n(5)));
  program.append(showQuoted(var(TypeString, 0)));
  program.append(assignGlobal(TypeLong, 0, s("12")));
  program.append(show(var(TypeLong, 0)));
  program.append(assignGlobal(TypeDouble, 0, s("2.5").str("x").tok(TokAdd)));
  program.append(show(var(TypeDouble, 0)));
  // A numeric expression that concatenated strings leaves the last
  // concatenation in the string output, and a string slot takes it.
  program.append(assignGlobal(TypeString, 0, s("a").str("b").tok(TokAdd).str("ab").tok(TokEqual)));
  program.append(showQuoted(var(TypeString, 0)));
  RunResult r = runStatements(program);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "[]\r\n0\r\n0\r\n[ab]\r\n");
}

TEST(Evaluator, RunawayConcatenationEndsWithOutOfMemory) {
  // Doubling a string in a loop stops with the out-of-memory report once a
  // concatenation would pass a quarter of the memory budget, instead of
  // exhausting the machine. With a budget of 4 MiB: 2^20 bytes still
  // build, 2^21 do not.
  Code body =
      assignGlobal(TypeString, 0, var(TypeString, 0).append(var(TypeString, 0)).tok(TokAdd));
  body.append(show(var(TypeLong, 0)));
  Code program = declare(TypeString, 0).append(assignGlobal(TypeString, 0, s("x")));
  program.append(declare(TypeLong, 0));
  program.append(countLoop("double", 1, TypeLong, 0, n(1), n(24), n(1), body));
  program.print(s("not reached"));
  auto smallBudget = [](Runtime& rt) { rt.stores.budget.limit = int64_t{4} << 20; };
  RunResult r = runAndInspect(
      program, [](Runtime&) {}, 1'000'000, smallBudget);
  std::string counted;
  for (int i = 1; i <= 20; ++i) counted += std::to_string(i) + "\r\n";
  EXPECT_EQ(r.out, counted);
  EXPECT_EQ(r.err, "Exception EOutOfMemory: Out of memory\n");
  EXPECT_EQ(r.status, 1);
}

TEST(Evaluator, OperandsAreEvaluatedLeftToRightAsTheyAreReached) {
  Payload payload;
  payload.dataText("1").dataText("2").dataText("3").dataText("4");
  Code program;
  program.append(declareArray(TypeLong, 0, {Dim(5)}));
  // The element address is computed before the value.
  program.append(assignElement(TypeLong, 0, {Code().fn(FnReadData)}, Code().fn(FnReadData)));
  program.append(show(element(TypeLong, 0, {n(1)})));
  // A page print evaluates the page first, then the value.
  program.sub(SubPrintPage)
      .expr(Code().fn(FnReadData).num(3).tok(TokSubtract))
      .expr(Code().fn(FnReadData))
      .byte(1);
  Code main;
  main.append(program).op(OpEndBlock).byte(0);
  RunResult r = runPayload(payload.main(main).build());
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "2\r\n4\r\n");
}

}  // namespace
}  // namespace carrier::test
