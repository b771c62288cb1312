// The statement loop, the loader and the print statements, end to end.
#include <gtest/gtest.h>

#include "exec/opcodes.h"
#include "expr/tokens.h"
#include "payload_builder.h"

namespace carrier::test {
namespace {

TEST(Print, NumberForms) {
  struct Case {
    double value;
    const char* printed;
  } cases[] = {{5, "5"}, {-3, "-3"}, {2.5, "2.500000000"}, {0.1, "0.100000000"},
               {1e10, "   10000000000.0"}};
  for (const Case& c : cases) {
    RunResult r = runStatements(Code().print(Code().num(c.value)));
    EXPECT_EQ(r.out, std::string(c.printed) + "\r\n") << c.value;
    EXPECT_EQ(r.status, 0);
  }
}

TEST(Print, StayOnLineMarker) {
  RunResult r = runStatements(Code().print(Code().str("a="), false).print(Code().lng(1)));
  EXPECT_EQ(r.out, "a=1\r\n");
}

TEST(Errors, EscapingErrorEndsProgramWithReport) {
  RunResult r = runStatements(Code()
                                  .print(Code().lng(7).lng(0).tok(TokModulo))
                                  .print(Code().str("not reached")));
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Exception EDivByZero: Division by zero\n");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace carrier::test
