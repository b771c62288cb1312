// Assignments of the form S := S + T append in place: every shape gives
// the result, the output and the error that the general evaluation gives.
// Each case runs twice, once as S + T and once as S + T + "" (which the
// in-place path does not take), and the two runs must agree.
#include <gtest/gtest.h>

#include <string>

#include "language_builder.h"

namespace carrier::test {
namespace {

// Globals: string 0 = "ab", 1 = "cd". Locals (in f): string 0 = "lo", 1 = "gh".
Code setUpGlobals() {
  return Code()
      .append(declare(TypeString, 0))
      .append(declare(TypeString, 1))
      .append(assignGlobal(TypeString, 0, Code().str("ab")))
      .append(assignGlobal(TypeString, 1, Code().str("cd")));
}

struct AppendCase {
  const char* name;
  bool inSubroutine;  // the statement runs inside f, after its locals are set
  bool global;        // assignment to global (else local) string `target`
  uint16_t target;
  Code tail;        // T: one operand
  const char* out;  // what the in-place run prints
  const char* err;
};

RunResult runCase(const AppendCase& c, bool disguised) {
  Code self = c.global ? var(TypeString, c.target) : local(TypeString, c.target);
  Code value = Code().append(self).append(c.tail).tok(TokAdd);
  if (disguised) value.str("").tok(TokAdd);
  Code statement = c.global ? assignGlobal(TypeString, c.target, value)
                            : assignLocal(TypeString, c.target, value);
  Code report =
      Code()
          .append(showQuoted(c.global ? var(TypeString, c.target) : local(TypeString, c.target)))
          .append(showQuoted(var(TypeString, 1)));
  if (!c.inSubroutine) return runStatements(setUpGlobals().append(statement).append(report));
  Code f = Code()
               .append(declare(TypeString, 0))
               .append(declare(TypeString, 1))
               .append(assignLocal(TypeString, 0, Code().str("lo")))
               .append(assignLocal(TypeString, 1, Code().str("gh")))
               .append(statement)
               .append(report);
  return runStatements(program(setUpGlobals().append(call("f")), body("f", f)));
}

TEST(StringAppend, InPlaceAppendsMatchTheGeneralEvaluation) {
  const AppendCase cases[] = {
      {"global + global", false, true, 0, var(TypeString, 1), "[abcd]\r\n[cd]\r\n", ""},
      {"global + literal", false, true, 0, Code().str("xyz"), "[abxyz]\r\n[cd]\r\n", ""},
      {"global + empty literal", false, true, 0, Code().str(""), "[ab]\r\n[cd]\r\n", ""},
      {"global + itself", false, true, 0, var(TypeString, 0), "[abab]\r\n[cd]\r\n", ""},
      {"local + local", true, false, 0, local(TypeString, 1), "[logh]\r\n[cd]\r\n", ""},
      {"local + global", true, false, 1, var(TypeString, 0), "[ghab]\r\n[cd]\r\n", ""},
      {"global + local", true, true, 1, local(TypeString, 0), "[cdlo]\r\n[cdlo]\r\n", ""},
      {"local + itself", true, false, 0, local(TypeString, 0), "[lolo]\r\n[cd]\r\n", ""},
      // A missing string raises where the evaluation pushes it.
      {"missing tail", false, true, 0, var(TypeString, 7), "",
       "Exception EStringListError: List index out of bounds (7)\n"},
      {"missing target", false, true, 9, var(TypeString, 1), "",
       "Exception EStringListError: List index out of bounds (9)\n"},
      // A local outside any call raises as the general path does.
      {"local at depth 0", false, false, 0, var(TypeString, 1), "", nullptr},
  };
  for (const AppendCase& c : cases) {
    RunResult direct = runCase(c, false);
    RunResult general = runCase(c, true);
    EXPECT_EQ(direct.out, general.out) << c.name;
    EXPECT_EQ(direct.err, general.err) << c.name;
    EXPECT_EQ(direct.status, general.status) << c.name;
    EXPECT_EQ(direct.out, c.out) << c.name;
    if (c.err != nullptr) {
      EXPECT_EQ(direct.err, c.err) << c.name;
    }
  }
}

// Past the concatenation limit (a quarter of the budget) the append raises
// the out-of-memory error and the string keeps its old value.
TEST(StringAppend, AppendsPastTheLimitRaise) {
  Code body =
      assignGlobal(TypeString, 0, var(TypeString, 0).append(var(TypeString, 0)).tok(TokAdd));
  Code statements = Code()
                        .append(declare(TypeString, 0))
                        .append(assignGlobal(TypeString, 0, Code().str("x")))
                        .append(declare(TypeLong, 0))
                        .append(countLoop("double", 1, TypeLong, 0, Code().num(1), Code().num(24),
                                          Code().num(1), body));
  size_t kept = 0;
  RunResult r = runAndInspect(
      statements, [&](Runtime& rt) { kept = rt.stores.globals.strings.at(0).size(); }, 1'000'000,
      [](Runtime& rt) { rt.stores.budget.limit = int64_t{4} << 20; });
  EXPECT_EQ(r.err, "Exception EOutOfMemory: Out of memory\n");
  EXPECT_EQ(kept, size_t{1} << 20);
}

// Many appends in a loop build the whole string.
TEST(StringAppend, ManyAppendsBuildTheWholeString) {
  Code body = assignGlobal(TypeString, 0, var(TypeString, 0).str("z").tok(TokAdd));
  Code statements = Code()
                        .append(declare(TypeString, 0))
                        .append(declare(TypeLong, 0))
                        .append(countLoop("grow", 1, TypeLong, 0, Code().num(1), Code().num(20000),
                                          Code().num(1), body));
  std::string result;
  RunResult r =
      runAndInspect(statements, [&](Runtime& rt) { result = rt.stores.globals.strings.at(0); });
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(result, std::string(20000, 'z'));
}

}  // namespace
}  // namespace carrier::test
