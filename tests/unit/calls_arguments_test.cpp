// Calls seen from whole programs: argument items of every kind and the
// bytes each consumes, array and narrow parameter stores, passed-on
// references, leaving a call level early, computed targets, local routines
// and the FunctionResult halves saved across calls.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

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
// SubCall with n argument items.
Code callWith(const std::string& target, int count, const Code& items) {
  return Code().sub(SubCall).byte(static_cast<uint8_t>(count)).positionOf(target).append(items);
}
Code parameter(uint8_t form, uint8_t slot) {
  return Code().tok(TokParameter).byte(form).byte(slot);
}
Code setResult(const Code& value) {
  return Code().op(OpSetResult).expr(value);
}

TEST(CallArguments, ArgumentItemsOfEveryKind) {
  // One item into slot 0 of area 0, then a statement that must run next, so
  // that the item consumed exactly its own bytes.
  struct Case {
    const char* name;
    Code item;
    std::function<void(const ArgumentSlots&)> check;
  } cases[] = {
      {"kind 0, a string value", Code().byte(0).expr(s("a")),
       [](const ArgumentSlots& a) { EXPECT_EQ(a.text(0, 0), "a"); }},
      {"kind 8, a string value", Code().byte(8).expr(s("b")),
       [](const ArgumentSlots& a) { EXPECT_EQ(a.text(0, 0), "b"); }},
      {"kind 0, a number value", Code().byte(0).expr(n(2)),
       [](const ArgumentSlots& a) {
         EXPECT_EQ(a.number(0, 0), 2);
         EXPECT_EQ(a.text(0, 0), "");
       }},
      {"kind 10, a value", Code().byte(10).expr(n(4)),
       [](const ArgumentSlots& a) {
         EXPECT_EQ(a.number(0, 0), 4);
         EXPECT_EQ(a.descriptor(0, 0).kind, 0);
       }},
      {"kind 11, a value", Code().byte(11).expr(n(5)),
       [](const ArgumentSlots& a) { EXPECT_EQ(a.number(0, 0), 5); }},
      {"kind 12, a value", Code().byte(12).expr(n(6)),
       [](const ArgumentSlots& a) { EXPECT_EQ(a.number(0, 0), 6); }},
      {"kind 13, an array", Code().byte(13).word(7),
       [](const ArgumentSlots& a) {
         EXPECT_EQ(a.descriptor(0, 0).kind, 13);
         EXPECT_EQ(a.descriptor(0, 0).index, 7);
       }},
      {"kind 22, an array", Code().byte(22).word(8),
       [](const ArgumentSlots& a) {
         EXPECT_EQ(a.descriptor(0, 0).kind, 22);
         EXPECT_EQ(a.descriptor(0, 0).index, 8);
       }},
      {"kind 23, recorded", Code().byte(23).word(9),
       [](const ArgumentSlots& a) {
         EXPECT_EQ(a.descriptor(0, 0).kind, 23);
         EXPECT_EQ(a.descriptor(0, 0).index, 9);
       }},
      {"kind 28, recorded", Code().byte(28).word(0xFFFE),
       [](const ArgumentSlots& a) { EXPECT_EQ(a.descriptor(0, 0).index, 0xFFFE); }},
      {"kind 9 with a form byte", Code().byte(9).word(10).byte(0),
       [](const ArgumentSlots& a) {
         EXPECT_EQ(a.descriptor(0, 0).kind, 9);
         EXPECT_EQ(a.descriptor(0, 0).index, 10);
       }},
      {"kind 29 with a form byte", Code().byte(29).word(11).byte(37),
       [](const ArgumentSlots& a) {
         EXPECT_EQ(a.descriptor(0, 0).kind, 29);
         EXPECT_EQ(a.descriptor(0, 0).index, 11);
       }},
      {"kind 31 with a form byte", Code().byte(31).word(12).byte(1),
       [](const ArgumentSlots& a) {
         EXPECT_EQ(a.descriptor(0, 0).kind, 31);
         EXPECT_EQ(a.descriptor(0, 0).index, 12);
       }},
      {"kind 200 with a form byte", Code().byte(200).word(13).byte(2),
       [](const ArgumentSlots& a) {
         EXPECT_EQ(a.descriptor(0, 0).kind, 200);
         EXPECT_EQ(a.descriptor(0, 0).index, 13);
       }},
      // An element form for a code without arrays reads no subscripts and
      // gives index 0.
      {"kind 31, element form", Code().byte(31).word(12).byte(29),
       [](const ArgumentSlots& a) {
         EXPECT_EQ(a.descriptor(0, 0).kind, 31);
         EXPECT_EQ(a.descriptor(0, 0).index, 0);
       }},
      // A passed-on reference reads the slot byte instead of the form byte;
      // in the main program the caller's area lies before the stores.
      {"kind 9 passed on", Code().byte(9).word(0xFFFF).byte(3),
       [](const ArgumentSlots& a) {
         EXPECT_EQ(a.descriptor(0, 0).kind, 9);
         EXPECT_EQ(a.descriptor(0, 0).index, 0);
       }},
      {"kind 30 passed on", Code().byte(30).word(0xFFFF).byte(0),
       [](const ArgumentSlots& a) { EXPECT_EQ(a.descriptor(0, 0).kind, 30); }},
  };
  for (const Case& c : cases) {
    RunResult r = runAndInspect(
        program(Code().append(callWith("s", 1, c.item)).append(show(s("next"))), body("s", Code())),
        [&](Runtime& rt) { c.check(rt.calls.slots); });
    EXPECT_EQ(r.out, "next\r\n") << c.name;
    EXPECT_EQ(r.err, "") << c.name;
  }
}

TEST(CallArguments, PassedOnVariantReferenceReadsNoFormByte) {
  // outer receives variant 5; it passes its parameter 0 on to inner, which
  // stores through it.
  Code inner = body("inner", Code().op(OpAssignParameter).byte(9).byte(0).expr(s("through")));
  Code outer =
      body("outer", Code().append(callWith("inner", 1, Code().byte(9).word(0xFFFF).byte(0))));
  RunResult r =
      runStatements(program(Code()
                                .append(declare(TypeVariant, 5))
                                .append(callWith("outer", 1, Code().byte(9).word(5).byte(0)))
                                .append(show(var(TypeVariant, 5))),
                            Code().append(inner).append(outer)));
  EXPECT_EQ(r.out, "through\r\n");
  EXPECT_EQ(r.err, "");
}

TEST(CallArguments, VariantElementReferenceSumsBeforeTruncating) {
  // An element reference (kind 9, form 3) to (1.5, 1.5) of a 3 x 3 variant
  // array: the sum 1.5 x 3 + 1.5 = 6 is truncated once, element (2, 0);
  // the element addresser would truncate each subscript, element (1, 1).
  Code callee = body("s", Code().op(OpAssignParameter).byte(9).byte(0).expr(n(77)));
  RunResult r = runStatements(program(
      Code()
          .append(declareArray(TypeVariant, 1, {2, 2}))
          .append(callWith("s", 1, Code().byte(9).word(1).byte(3).append(subs({n(1.5), n(1.5)}))))
          .append(show(element(TypeVariant, 1, {n(2), n(0)})))
          .append(show(element(TypeVariant, 1, {n(1.5), n(1.5)}))),
      callee));
  EXPECT_EQ(r.out, "77\r\n0\r\n");
}

TEST(CallArguments, ArrayParametersOfEveryType) {
  // The callee stores into element 1 of the array passed in slot 0 and reads
  // it back, both with the array kind 13 + ValueType.
  struct Case {
    uint8_t type;
    Code value;
    const char* reads;
  } cases[] = {
      {TypeString, s("text"), "text"},      {TypeByte, n(300), "44"},
      {TypeShort, n(40000), "-25536"},      {TypeLong, n(-2.9), "-2"},
      {TypeWord, n(-1), "65535"},           {TypeDword, n(-1), "-1"},
      {TypeSingle, n(0.1), "0.100000001"},  {TypeDouble, n(0.1), "0.100000000"},
      {TypeVariant, n(2.5), "2.500000000"},
  };
  for (const Case& c : cases) {
    uint8_t kind = static_cast<uint8_t>(13 + c.type);
    Code callee = body("s", Code()
                                .op(OpAssignParameter)
                                .byte(kind)
                                .byte(0)
                                .append(subs({n(1)}))
                                .expr(c.value)
                                .print(parameter(kind, 0).append(subs({n(1)}))));
    RunResult r = runStatements(program(Code()
                                            .append(declareArray(c.type, 2, {3}))
                                            .append(callWith("s", 1, Code().byte(kind).word(2)))
                                            .append(show(element(c.type, 2, {n(1)}))),
                                        callee));
    EXPECT_EQ(r.out, std::string(c.reads) + "\r\n" + c.reads + "\r\n") << int(c.type) << r.err;
  }
}

TEST(CallArguments, NarrowParameterStoresSetScratchResult) {
  // Kinds 1, 2 and 4 leave the reduced value in ScratchResult's number;
  // the other numeric kinds leave the value as evaluated.
  struct Case {
    uint8_t kind;
    double stored;
    double slot;
    double scratch;
  } cases[] = {
      {1, 300, 44, 44}, {2, 40000, -25536, -25536}, {4, -1, 65535, 65535},
      {3, 2.9, 2, 2.9}, {5, -2.9, -2, -2.9},        {6, 0.1, 0.1, 0.1},
  };
  for (const Case& c : cases) {
    runAndInspect(
        program(callWith("s", 1, Code().byte(7).expr(n(0))),
                body("s", Code().op(OpAssignParameter).byte(c.kind).byte(0).expr(n(c.stored)))),
        [&](Runtime& rt) {
          EXPECT_EQ(rt.calls.slots.number(0, 0), c.slot) << int(c.kind);
          EXPECT_EQ(rt.scratch.number, c.scratch) << int(c.kind);
        });
  }
}

TEST(CallArguments, ExitCallFromAFunctionAndFromTheSecondLevel) {
  // A function left early keeps the result set before the exit.
  Code f = body("f", Code().append(setResult(n(5))).sub(SubExitCall).append(setResult(n(6))));
  RunResult function =
      runStatements(program(show(callFunction(TypeLong, "f").num(1).tok(TokAdd)), f));
  EXPECT_EQ(function.out, "6\r\n");
  // b, at depth 2, exits: a continues after its call with the post-call
  // check, then returns normally.
  Code a = body("a", Code()
                         .append(call("b"))
                         .byte(33)
                         .append(show(s("block in a")))
                         .op(OpEndBlock)
                         .append(show(s("a after b"))));
  Code b = body("b", Code().append(show(s("b"))).sub(SubExitCall).append(show(s("not reached"))));
  RunResult nested = runAndInspect(
      program(Code().append(call("a")).append(show(s("main"))), Code().append(a).append(b)),
      [](Runtime& rt) {
        EXPECT_EQ(rt.callDepth, 0);
        EXPECT_TRUE(rt.calls.returnStack.empty());
      });
  EXPECT_EQ(nested.out, "b\r\nblock in a\r\na after b\r\nmain\r\n");
}

TEST(CallArguments, ComputedTargetsAreTruncated) {
  // The target expression's number is truncated: position + 0.9 calls the
  // body at position.
  Code target = Code().byte(TokLiteral).byte(3).positionOf("s").num(0.9).tok(TokAdd);
  Code statement = Code().sub(SubCallAddress).byte(0).expr(target);
  Code token = Code().tok(TokCallAddress).byte(TypeLong).byte(0).expr(target);
  RunResult r =
      runStatements(program(Code().append(statement).append(show(token)),
                            body("s", Code().append(show(s("in s"))).append(setResult(n(3))))));
  EXPECT_EQ(r.out, "in s\r\nin s\r\n3\r\n");
}

TEST(CallArguments, LocalRoutinesRunInTheCallLevel) {
  // A local routine inside a subroutine reads the subroutine's parameters.
  Code callee = body("s", Code()
                              .sub(SubLocalCall)
                              .jumpTo("routine")
                              .append(show(s("back in s")))
                              .op(OpReturn)
                              .label("routine")
                              .append(show(parameter(3, 0)))
                              .sub(SubLocalReturn));
  RunResult r = runStatements(program(callWith("s", 1, Code().byte(3).expr(n(42))), callee));
  EXPECT_EQ(r.out, "42\r\nback in s\r\n");
}

TEST(CallArguments, SavedHalvesOfTheFunctionResultComeBackAfterEveryCallType) {
  // The main program sets the string "mine" and the number 4; inner sets
  // "inner" and 9. After inner is called in an expression the string is the
  // caller's again, and the number too for every result type but the string
  // type, which saves no number.
  Code inner = body("inner", Code().append(setResult(n(9))).append(setResult(s("inner"))));
  for (uint8_t type : {0, 2, 3, 7, 8, 9}) {
    runAndInspect(program(Code()
                              .append(setResult(n(4)))
                              .append(setResult(s("mine")))
                              .append(show(callFunction(type, "inner"))),
                          inner),
                  [&](Runtime& rt) {
                    EXPECT_EQ(rt.calls.result.text, "mine") << int(type);
                    EXPECT_EQ(rt.calls.result.number, type == 0 ? 9 : 4) << int(type);
                  });
  }
}

}  // namespace
}  // namespace carrier::test
