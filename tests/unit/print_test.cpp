// The number forms of the print statements, end to end: the integer, fixed
// and fall-back forms of the console print, the decimal and general forms
// of the raw standard-output write, and the decimal separator.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/opcodes.h"
#include "core/tokens.h"
#include "payload_builder.h"

namespace carrier::test {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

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

}  // namespace
}  // namespace carrier::test
