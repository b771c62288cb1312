// Choice statements and local calls.
#include <gtest/gtest.h>

#include "core/stores.h"
#include "language_builder.h"

namespace carrier::test {
namespace {

Code n(double value) {
  return Code().num(value);
}
Code s(const std::string& text) {
  return Code().str(text);
}
Code setResult(const Code& value) {
  return Code().op(OpSetResult).expr(value);
}

// One choice over a subject with a single test: prints "match" or "none".
RunResult choose(const Code& subject, const std::vector<ChoiceItem>& items,
                 std::optional<int> count = std::nullopt) {
  return runStatements(Code()
                           .append(choiceBegin(0, subject))
                           .append(choiceTest(items, "none", count))
                           .append(show(s("match")))
                           .append(jump("end"))
                           .label("none")
                           .append(show(s("none")))
                           .label("end")
                           .sub(SubChoiceEnd));
}

TEST(ControlChoice, ItemForms) {
  struct Case {
    const char* name;
    Code subject;
    std::vector<ChoiceItem> items;
    bool matches;
  } cases[] = {
      {"equal number", n(2), {equal(n(1)), equal(n(2))}, true},
      {"unequal number", n(2), {equal(n(1)), equal(n(3))}, false},
      {"equal text", s("ab"), {equal(s("ab"))}, true},
      {"text is case-sensitive", s("ab"), {equal(s("AB"))}, false},
      {"text against a number", s(""), {equal(n(5))}, true},
      {"number against a text", n(0), {equal(s("0"))}, true},
      {"condition", s("x"), {condition(n(-1))}, true},
      {"false condition", n(1), {condition(n(0))}, false},
      {"number range", n(5), {range(n(1), n(5))}, true},
      {"number below range", n(0.5), {range(n(1), n(5))}, false},
      {"number above range", n(5.5), {range(n(1), n(5))}, false},
      {"mixed items", n(9), {equal(n(1)), range(n(2), n(3)), equal(n(9))}, true},
  };
  for (const Case& c : cases) {
    RunResult r = choose(c.subject, c.items);
    EXPECT_EQ(r.out, c.matches ? "match\r\n" : "none\r\n") << c.name;
    EXPECT_EQ(r.err, "") << c.name;
  }
}

TEST(ControlChoice, TextRangeUsesOrdinalOrder) {
  // The range b..d holds b, c, cz and d, not dz or a; a proper prefix is
  // less.
  struct Case {
    const char* subject;
    bool matches;
  } cases[] = {{"b", true},   {"c", true},  {"cz", true}, {"d", true},
               {"dz", false}, {"a", false}, {"B", false}, {"", false}};
  for (const Case& c : cases) {
    RunResult r = choose(s(c.subject), {range(s("b"), s("d"))});
    EXPECT_EQ(r.out, c.matches ? "match\r\n" : "none\r\n") << c.subject;
  }
}

TEST(ControlChoice, ItemCountCountsExpressions) {
  // A range item counts two; a count of 1 still reads the whole range,
  // because the count is tested before each item only.
  EXPECT_EQ(choose(n(3), {range(n(1), n(4))}, 2).out, "match\r\n");
  EXPECT_EQ(choose(n(3), {range(n(1), n(4))}, 1).out, "match\r\n");
  EXPECT_EQ(choose(n(3), {equal(n(1)), range(n(1), n(4))}, 3).out, "match\r\n");
}

TEST(ControlChoice, TheDistanceFollowsTheCountedItems) {
  // With a count of 1 the distance is read right after the first item;
  // whatever follows it runs as the next statements.
  Code code = Code()
                  .append(choiceBegin(0, n(1)))
                  .sub(SubChoiceTest)
                  .byte(1)
                  .byte(2)
                  .expr(n(1))
                  .dword(0)
                  .append(show(s("next statement")))
                  .sub(SubChoiceEnd);
  EXPECT_EQ(runStatements(code).out, "next statement\r\n");
}

TEST(ControlChoice, EveryItemIsEvaluatedAfterAMatch) {
  Code f = Code().append(show(s("evaluated"))).op(OpSetResult).expr(n(7));
  Code mainStatements =
      Code()
          .append(choiceBegin(0, n(1)))
          .append(choiceTest({equal(n(1)), equal(callFunction(TypeDouble, "f"))}, "none"))
          .append(show(s("match")))
          .label("none")
          .sub(SubChoiceEnd);
  RunResult r = runStatements(program(mainStatements, body("f", f)));
  EXPECT_EQ(r.out, "evaluated\r\nmatch\r\n");
}

TEST(ControlChoice, NestedChoicesUseTheirRegisters) {
  // The inner choice on register 1 ends; the outer test again compares the
  // subject of register 0.
  RunResult r = runAndInspect(Code()
                                  .append(choiceBegin(0, s("outer")))
                                  .append(choiceBegin(1, n(5)))
                                  .append(choiceTest({equal(n(5))}, "inner.none"))
                                  .append(show(s("inner 5")))
                                  .label("inner.none")
                                  .sub(SubChoiceEnd)
                                  .append(choiceTest({equal(s("outer"))}, "outer.none"))
                                  .append(show(s("outer")))
                                  .label("outer.none")
                                  .sub(SubChoiceEnd)
                                  .sub(SubChoiceEnd),
                              [](Runtime& rt) {
                                const ChoiceRegisters& choice = rt.stores.choice;
                                EXPECT_EQ(choice.current, 0);
                                EXPECT_EQ(choice.registers[0].kind, 1);
                                EXPECT_EQ(choice.registers[0].text, "outer");
                                EXPECT_EQ(choice.registers[1].kind, 0);
                                EXPECT_EQ(choice.registers[1].number, 5);
                              });
  EXPECT_EQ(r.out, "inner 5\r\nouter\r\n");
}

TEST(ControlChoice, RegisterOutsideTheElevenRaises) {
  RunResult r = runStatements(choiceBegin(11, n(1)));
  EXPECT_EQ(r.err, "Exception EListError: List index out of bounds (11)\n");
  EXPECT_EQ(runStatements(choiceBegin(10, n(1))).err, "");
}

TEST(ControlLocalCalls, ReturnInReverseOrder) {
  RunResult r = runStatements(Code()
                                  .sub(SubLocalCall)
                                  .jumpTo("a")
                                  .append(show(s("end")))
                                  .op(OpEndBlock)
                                  .label("a")
                                  .append(show(s("a")))
                                  .sub(SubLocalCall)
                                  .jumpTo("b")
                                  .append(show(s("a again")))
                                  .sub(SubLocalReturn)
                                  .label("b")
                                  .append(show(s("b")))
                                  .sub(SubLocalReturn));
  EXPECT_EQ(r.out, "a\r\nb\r\na again\r\nend\r\n");
}

TEST(ControlLocalCalls, ReturnWithoutACallRaises) {
  RunResult r = runStatements(Code().sub(SubLocalReturn).append(show(s("not reached"))));
  EXPECT_EQ(r.err, "Exception EListError: List index out of bounds (-1)\n");
  EXPECT_EQ(r.out, "");
}

// A local routine that calls itself until the global long 0 reaches depth.
Code nestedLocalCalls(int depth) {
  return Code()
      .append(declare(TypeLong, 0))
      .sub(SubLocalCall)
      .jumpTo("deeper")
      .append(show(var(TypeLong, 0)))
      .op(OpEndBlock)
      .label("deeper")
      .append(assignGlobal(TypeLong, 0, var(TypeLong, 0).num(1).tok(TokAdd)))
      .append(jumpIfFalse(var(TypeLong, 0).num(depth).tok(TokLess), "back"))
      .sub(SubLocalCall)
      .jumpTo("deeper")
      .label("back")
      .sub(SubLocalReturn);
}

TEST(ControlLocalCalls, OneHundredAndOneLevels) {
  RunResult ok = runStatements(nestedLocalCalls(101));
  EXPECT_EQ(ok.out, "101\r\n");
  EXPECT_EQ(ok.err, "");
  RunResult deep = runStatements(nestedLocalCalls(102));
  EXPECT_EQ(deep.err, "Exception EStackOverflow: Stack overflow\n");
}

TEST(ControlChoice, EveryOtherFormIsARangeItem) {
  // Forms other than 2 and 19 are ranges, whatever their value; the byte
  // between the bounds is not used.
  for (uint8_t form : {0, 1, 3, 18, 20, 255}) {
    for (const auto& [subject, matches] :
         std::vector<std::pair<double, bool>>{{2, true}, {4, true}, {5, false}}) {
      Code test = Code()
                      .sub(SubChoiceTest)
                      .byte(2)
                      .byte(form)
                      .expr(n(2))
                      .byte(form)
                      .expr(n(4))
                      .jumpTo("none");
      RunResult r = runStatements(Code()
                                      .append(choiceBegin(0, n(subject)))
                                      .append(test)
                                      .append(show(s("match")))
                                      .append(jump("end"))
                                      .label("none")
                                      .append(show(s("none")))
                                      .label("end")
                                      .sub(SubChoiceEnd));
      EXPECT_EQ(r.out, matches ? "match\r\n" : "none\r\n") << int(form) << " " << subject;
    }
  }
}

TEST(ControlChoice, RegistersAreNotSavedAcrossCalls) {
  // A subroutine's choice on register 0 replaces the caller's subject: the
  // caller's next test compares against the subroutine's subject.
  Code f = Code().append(choiceBegin(0, n(2))).sub(SubChoiceEnd);
  Code mainStatements = Code()
                            .append(choiceBegin(0, n(1)))
                            .append(choiceTest({equal(n(1))}, "second"))
                            .append(show(s("first matches 1")))
                            .append(call("f"))
                            .label("second")
                            .append(choiceTest({equal(n(2))}, "end"))
                            .append(show(s("second matches 2")))
                            .label("end")
                            .sub(SubChoiceEnd);
  RunResult r = runStatements(program(mainStatements, body("f", f)));
  EXPECT_EQ(r.out, "first matches 1\r\nsecond matches 2\r\n");
}

TEST(ControlChoice, TheTestComparesTheRegisterCurrentAtItsStart) {
  // An item calls f, which opens a choice on register 5 and leaves it open:
  // the test's later items still compare against register 0.
  Code f = body("f", Code().append(choiceBegin(5, n(7))).append(setResult(n(0))));
  for (const auto& [second, matches] :
       std::vector<std::pair<double, bool>>{{1, true}, {7, false}}) {
    RunResult r = runStatements(program(
        Code()
            .append(choiceBegin(0, n(1)))
            .append(choiceTest({equal(callFunction(TypeLong, "f")), equal(n(second))}, "none"))
            .append(show(s("match")))
            .append(jump("end"))
            .label("none")
            .append(show(s("none")))
            .label("end"),
        f));
    EXPECT_EQ(r.out, matches ? "match\r\n" : "none\r\n") << second;
  }
}

}  // namespace
}  // namespace carrier::test
