// The number forms of the print statements, end to end: the integer, fixed
// and fall-back forms of the console print, the decimal and general forms
// of the raw standard-output write, and the decimal separator.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "builtins_eval.h"
#include "core/opcodes.h"
#include "core/tokens.h"
#include "language_builder.h"
#include "payload_builder.h"

namespace carrier::test {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

Code n(double value) {
  return Code().num(value);
}
Code s(std::string_view text) {
  return Code().str(text);
}

struct NumberCase {
  double value;
  const char* printed;
};

TEST(PrintForms, ConsoleNumberForms) {
  const NumberCase cases[] = {
      {5, "5"},
      {-3, "-3"},
      {0, "0"},
      {-0.0, "0"},
      {2147483647, "2147483647"},
      {-2147483648.0, "-2147483648"},
      {2.5, "2.500000000"},
      {-2.5, "-2.500000000"},
      {0.1, "0.100000000"},
      {123456.125, "123456.125000000"},
      {1.0 / 1024, "0.000976563"},
      {1e-12, "0.000000000"},
      {1e10, "   10000000000.0"},
      {-1e10, "  -10000000000.0"},
      {2147483648.0, "    2147483648.0"},
      {1e20, "100000000000000000000.0"},
      {kInf, "            +Inf"},
      {-kInf, "            -Inf"},
      {std::nan(""), "             Nan"},
  };
  for (const NumberCase& c : cases) {
    RunResult r = runStatements(Code().print(Code().num(c.value)));
    EXPECT_EQ(r.out, std::string(c.printed) + "\r\n") << c.value;
    EXPECT_EQ(r.status, 0) << r.err;
  }
}

TEST(PrintForms, ComputedFraction) {
  RunResult r = runStatements(Code().print(Code().num(1).num(3).tok(TokDivide)));
  EXPECT_EQ(r.out, "0.333333333\r\n");
}

TEST(PrintForms, StringAndNumberOnOneLine) {
  Code main;
  main.print(Code().str("x = "), false).print(Code().num(2.5), false).print(Code().str("!"));
  EXPECT_EQ(runStatements(main).out, "x = 2.500000000!\r\n");
}

TEST(PrintForms, CommaSeparatorInEveryForm) {
  Code main;
  main.sub(SubSetDecimalSeparator).expr(Code().str(","));
  main.print(Code().num(2.5));
  main.print(Code().num(1e10));
  main.print(Code().num(7));
  main.sub(SubPrintStdOut).expr(Code().num(2.5)).byte(1);
  EXPECT_EQ(runStatements(main).out, "2,500000000\r\n   10000000000,0\r\n7\r\n2,5\n");
}

TEST(PrintForms, RawWriteUsesDecimalThenGeneralForm) {
  const NumberCase cases[] = {
      {5, "5"},
      {-3, "-3"},
      {2.5, "2.5"},
      {0.1, "0.1"},
      {1e10, "10000000000"},
      {1e15, "1E15"},
      {1e20, "1E20"},
      {0.00005, "5E-5"},
      {-0.0005, "-0.0005"},
      {kInf, "INF"},
      {std::nan(""), "NAN"},
  };
  for (const NumberCase& c : cases) {
    Code main;
    main.sub(SubPrintStdOut).expr(Code().num(c.value)).byte(1);
    RunResult r = runStatements(main);
    EXPECT_EQ(r.out, std::string(c.printed) + "\n") << c.value;
  }
}

// What a console print of the value writes, or the error report.
std::string printed(const Code& value) {
  RunResult r = runStatements(Code().print(value));
  return r.err.empty() ? r.out : r.err;
}

TEST(PrintForms, ConsoleNumberFormsOfEdgeValues) {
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

TEST(PrintForms, StdOutNumberForms) {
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

TEST(PrintForms, ScreenPagesTakeTheDecimalOrGeneralForm) {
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
