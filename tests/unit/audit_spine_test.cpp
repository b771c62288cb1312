// The program image, the statement loop, the evaluator, the conversions and
// the text output, checked rule by rule against programs that show each
// rule from outside: what they print, the error they report, the status.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "builtins_eval.h"
#include "language_builder.h"
#include "platform/process_setup.h"

namespace carrier::test {
namespace {

Code n(double value) {
  return Code().num(value);
}
Code s(std::string_view text) {
  return Code().str(text);
}

// A literal of a form with its inline bytes exactly as given.
Code literal(uint8_t form, std::initializer_list<uint8_t> bytes) {
  Code code;
  code.byte(TokLiteral).byte(form);
  for (uint8_t b : bytes) code.byte(b);
  return code;
}

// What a console print of the value writes, or the error report.
std::string printed(const Code& value) {
  RunResult r = runStatements(Code().print(value));
  return r.err.empty() ? r.out : r.err;
}

// ---- the top level ---------------------------------------------------------

// A standard output whose first write finds no memory.
class StarvedSink final : public ByteSink {
 public:
  bool writeBytes(const char* data, size_t size) override {
    if (!failed_) {
      failed_ = true;
      throw std::bad_alloc();
    }
    text.append(data, size);
    return true;
  }
  std::string text;

 private:
  bool failed_ = false;
};

TEST(AuditTopLevel, MemoryRefusedEndsTheProgramWithTheReport) {
  Code main = Code().print(s("x")).op(OpEndBlock).byte(0);
  std::vector<uint8_t> payload = Payload().main(main).build();
  StarvedSink out;
  StringSink err;
  StringSource in("");
  Runtime rt({&out, &err, &in});
  rt.stack.arm(threadStackEnd());
  bool runs = loadPayload(rt, payload);
  EXPECT_EQ(runLoadedProgram(rt, runs), 1);
  EXPECT_EQ(err.text, "Exception EOutOfMemory: Out of memory\n");
}

TEST(AuditTopLevel, LibraryCallStatementsReportInsteadOfRunningTheirRecords) {
  // Without library calls the call record is not executed as statements:
  // the statement raises, as the expression form does.
  for (uint8_t subcode : {SubCallExternal, SubCallExternalFunction}) {
    Code main;
    main.print(s("before")).sub(subcode);
    main.word(0).byte(0).byte(0).byte(0).byte(2);  // bytes that would print if run
    main.print(s("after"));
    RunResult r = runStatements(main);
    EXPECT_EQ(r.out, "before\r\n") << int(subcode);
    EXPECT_EQ(r.err, "Exception EExternalError: External library calls are not available\n");
    EXPECT_EQ(r.status, 1);
  }
}

// ---- literals ----------------------------------------------------------------

TEST(AuditLiterals, InlineValuesAreLittleEndianWithTheirSignedness) {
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
    program.print(var(TypeDouble, 0)).print(var(TypeDouble, 1)).print(call(FnValueA));
    program.print(c.code);
    RunResult r = runStatements(program);
    std::string line = std::string(c.printed) + "\r\n";
    EXPECT_EQ(r.out, line + line + line + line) << c.what << r.err;
  }
}

// ---- operators ---------------------------------------------------------------

Code binary(double a, double b, uint8_t token) {
  return Code().num(a).num(b).tok(token);
}

TEST(AuditOperators, IntegerOperatorsRoundTheirOperands) {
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

TEST(AuditOperators, ModularInverseOfTheLowestModulusWraps) {
  // B <= 0 gives B - 1 in 32 bits: the lowest B wraps to the highest integer.
  Evaluated r = evaluate(binary(5, -2147483648.0, TokModInverse));
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.number, 2147483647);
}

TEST(AuditOperators, UnaryOperators) {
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

TEST(AuditOperators, ErrorClassesAndMessages) {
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

TEST(AuditOperators, ErrorInAStatementEndsTheProgramWithTheReport) {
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

// ---- strings ---------------------------------------------------------------

TEST(AuditStrings, OperatorsAndComparisons) {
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

TEST(AuditStrings, BothOutputsRuleThroughAssignments) {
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

TEST(AuditStrings, RunawayConcatenationEndsWithOutOfMemory) {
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

// ---- order of operand reads ------------------------------------------------

TEST(AuditOrder, OperandsAreEvaluatedLeftToRightAsTheyAreReached) {
  Payload payload;
  payload.dataText("1").dataText("2").dataText("3").dataText("4");
  Code program;
  program.append(declareArray(TypeLong, 0, {Dim(5)}));
  // The element address is computed before the value.
  program.append(assignElement(TypeLong, 0, {call(FnReadData)}, call(FnReadData)));
  program.append(show(element(TypeLong, 0, {n(1)})));
  // A page print evaluates the page first, then the value.
  program.sub(SubPrintPage)
      .expr(call(FnReadData).num(3).tok(TokSubtract))
      .expr(call(FnReadData))
      .byte(1);
  Code main;
  main.append(program).op(OpEndBlock).byte(0);
  RunResult r = runPayload(payload.main(main).build());
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "2\r\n4\r\n");
}

// ---- printing ----------------------------------------------------------------

TEST(AuditPrint, ConsoleNumberForms) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.5, "0.500000000"},
      {-0.25, "-0.250000000"},
      {1234567.891, "1234567.891000000"},
      {1e-10, "0.000000000"},
      {2147483648.5, "2147483648.500000000"},
      {-2147483648.5, "-2147483648.500000000"},
      {-2147483649.0, "   -2147483649.0"},
      {4294967296.0, "    4294967296.0"},
      {1e16, "10000000000000000.0"},
      {123.456, "123.456000000"},
      {0.0000000005, "0.000000001"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(printed(n(c.value)), std::string(c.text) + "\r\n") << c.value;
}

TEST(AuditPrint, StdOutNumberForms) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {2147483648.0, "2147483648"},
      {-2147483649.0, "-2147483649"},
      {1e15, "1E15"},
      {123456789012345.0, "123456789012345"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {-0.0, "0"},
      {1.5e-7, "1.5E-7"},
      {0.001, "0.001"},
  };
  for (const Case& c : cases) {
    Code main;
    main.sub(SubPrintStdOut).expr(n(c.value)).byte(11);
    EXPECT_EQ(runStatements(main).out, c.text) << c.value;
  }
}

TEST(AuditPrint, ScreenPagesTakeTheDecimalOrGeneralForm) {
  // Pages 1 to 7 write into the page buffer, not to the console: numbers
  // in the decimal form when whole, else (or beyond 32 bits) the general
  // form; a line end moves to column 0 of the next row.
  Code program;
  program.sub(SubPrintPage).expr(n(3)).expr(n(2.5)).byte(1);
  program.sub(SubPrintPage).expr(n(3.9)).expr(n(-7)).byte(11);
  program.sub(SubPrintPage).expr(n(3)).expr(n(1e10)).byte(11);
  program.sub(SubPrintPage).expr(n(3)).expr(n(1e20)).byte(11);
  std::string expected = "2.5|-7100000000001E20|";
  auto peek = [&](int cell) { program.print(call(FnPeekPage, {n(3), n(cell * 2)}), false); };
  for (int cell = 0; cell < 3; ++cell) peek(cell);
  program.print(s("|"), false);
  for (int cell = 80; cell < 80 + 17; ++cell) peek(cell);
  program.print(s("|"));
  RunResult r = runStatements(program);
  EXPECT_EQ(r.err, "");
  std::string codes;
  for (char c : expected)
    codes += c == '|' ? std::string("|") : std::to_string(static_cast<int>(c));
  EXPECT_EQ(r.out, codes + "\r\n");
}

}  // namespace
}  // namespace carrier::test
