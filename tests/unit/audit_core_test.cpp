// Core rules checked one by one: element counts from the untruncated
// bounds, the bytes of the dimension list, the reserved variant cells,
// filling, the order of addressing and evaluation, counting-loop details,
// choice item forms, every argument item kind, the parameter stores and
// leaving a call level early.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "asm/disassembler.h"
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

// SubCall with n argument items, and a TokParameter operand.
Code callWith(const std::string& target, int count, const Code& items) {
  return Code().sub(SubCall).byte(static_cast<uint8_t>(count)).positionOf(target).append(items);
}
Code parameter(uint8_t form, uint8_t slot) {
  return Code().tok(TokParameter).byte(form).byte(slot);
}
Code setResult(const Code& value) {
  return Code().op(OpSetResult).expr(value);
}

// ---- declarations --------------------------------------------------------

TEST(AuditCoreDeclare, ElementCountComesFromTheUntruncatedBounds) {
  // T is the product of the untruncated (upper + 1) or (upper - lower + 1),
  // truncated once; the extents (and so the S words) are truncated one by
  // one. Where they differ, the store grows by T elements all the same.
  struct Case {
    const char* name;
    uint8_t type;
    std::vector<Dim> dims;
    int32_t s1, s2, offset1;
    int64_t laidOut;  // elements, cells or bytes that the declaration added
  } cases[] = {
      {"bytes 1.5 x 1.5: T 6.25, extents 2 x 2", TypeByte, {1.5, 1.5}, 4, 2, 0, 6},
      {"longs 0.5 to 2.7: T 3.2", TypeLong, {Dim(0.5, 2.7)}, 3, 1, 0, 12},
      {"doubles -1.5 to 1.5: T 4, offset 1", TypeDouble, {Dim(-1.5, 1.5)}, 4, 1, 1, 32},
      {"strings 2.5 x (1 to 2): T 7, extents 3 x 2", TypeString, {2.5, Dim(1, 2)}, 6, 2, 0, 7},
      {"words -0.5: T 0.5, nothing laid out", TypeWord, {-0.5}, 0, 1, 0, 0},
      {"fixed strings 1.5 x 1.5", TypeFixString, {1.5, 1.5}, 4, 2, 0, 6},
      {"variants 1.5 x 1.5: T + 1 cells after the 101", TypeVariant, {1.5, 1.5}, 4, 2, 0, 101 + 7},
  };
  for (const Case& c : cases) {
    std::optional<double> length;
    if (c.type == TypeFixString) length = 2;
    runAndInspect(declareArray(c.type, 3, c.dims, length), [&](Runtime& rt) {
      Stores& st = rt.stores;
      const ArrayDescriptor& d = st.descriptor(c.type, 3);
      EXPECT_EQ(d.stride[0], c.s1) << c.name;
      EXPECT_EQ(d.stride[1], c.s2) << c.name;
      EXPECT_EQ(d.offset[0], c.offset1) << c.name;
      int64_t laidOut = 0;
      if (isNumericType(c.type))
        laidOut = st.elements.numeric[c.type].size();
      else if (c.type == TypeString)
        laidOut = static_cast<int64_t>(st.elements.strings.size());
      else if (c.type == TypeFixString)
        laidOut = st.elements.fixStrings.size();
      else
        laidOut = st.variants.size();
      EXPECT_EQ(laidOut, c.laidOut) << c.name;
    });
  }
}

TEST(AuditCoreDeclare, VariantResizeCountsTheOldElementsByS1) {
  // The old count O is the old S1 (4 here), not the old T (6): the 4 old
  // cells come again by reference, then T - O + 1 = 3 new cells.
  RunResult r = runAndInspect(Code()
                                  .append(declareArray(TypeVariant, 0, {1.5, 1.5}))
                                  .append(assignElement(TypeVariant, 0, {n(1), n(1)}, s("kept")))
                                  .append(resizeArray(TypeVariant, 0, {5}, false))
                                  .append(show(element(TypeVariant, 0, {n(3)}))),
                              [](Runtime& rt) {
                                Stores& st = rt.stores;
                                EXPECT_EQ(st.variants.size(), 108 + 4 + 3);
                                ASSERT_NE(st.variantDescriptors[0], nullptr);
                                EXPECT_EQ(st.variantDescriptors[0]->base, 108);
                                for (int k = 0; k < 4; ++k)
                                  EXPECT_EQ(st.variants.at(108 + k), st.variants.at(101 + k)) << k;
                                EXPECT_NE(st.variants.at(112), st.variants.at(105));
                              });
  EXPECT_EQ(r.out, "kept\r\n");
}

TEST(AuditCoreDeclare, DimensionListMarkerBytes) {
  // After the first bound only 9 makes a range; after a dimension only 11
  // ends the list (a 9 there continues it).
  struct Case {
    const char* name;
    Code list;
    int dims;
    int32_t s1, s2, offset1;
  } cases[] = {
      {"plain with an 11 as range byte", Code().expr(n(4)).byte(11).byte(11), 1, 5, 1, 0},
      {"plain with 0 and 255", Code().expr(n(1)).byte(0).byte(255).expr(n(2)).byte(255).byte(11), 2,
       6, 3, 0},
      {"a 9 continues", Code().expr(n(1)).byte(1).byte(9).expr(n(1)).byte(1).byte(11), 2, 4, 2, 0},
      {"range", Code().expr(n(1)).byte(9).expr(n(3)).byte(11), 1, 3, 1, -1},
      {"range then plain", Code().expr(n(2)).byte(9).expr(n(3)).byte(0).expr(n(4)).byte(1).byte(11),
       2, 10, 5, -2},
  };
  for (const Case& c : cases) {
    RunResult r = runAndInspect(Code()
                                    .sub(SubDeclare)
                                    .byte(0)
                                    .byte(3)
                                    .append(c.list)
                                    .byte(TypeLong)
                                    .word(1)
                                    .append(show(s("after"))),
                                [&](Runtime& rt) {
                                  const ArrayDescriptor& d = rt.stores.descriptor(TypeLong, 1);
                                  EXPECT_EQ(d.stride[0], c.s1) << c.name;
                                  EXPECT_EQ(d.stride[1], c.s2) << c.name;
                                  EXPECT_EQ(d.offset[0], c.offset1) << c.name;
                                  // Words beyond the last dimension hold 1.
                                  for (int k = c.dims; k < 5; ++k)
                                    EXPECT_EQ(d.stride[k], 1) << c.name;
                                  EXPECT_EQ(rt.stores.elements.numeric[TypeLong].size(), 4 * c.s1)
                                      << c.name;
                                });
    EXPECT_EQ(r.out, "after\r\n") << c.name;
  }
}

TEST(AuditCoreDeclare, ArraysAreGlobalAndTheKeepFlagDoesNotKeepThem) {
  // An array declared in a subroutine is a global array; declaring it again,
  // with the keep flag too, lays out a new one.
  Code f = Code()
               .append(declareArray(TypeLong, 2, {3}))
               .append(assignElement(TypeLong, 2, {n(1)}, n(5)));
  Code keepAgain =
      Code().sub(SubDeclare).byte(1).byte(3).append(dimensionList({3})).byte(TypeLong).word(2);
  RunResult r =
      runAndInspect(program(Code()
                                .append(call("f"))
                                .append(show(element(TypeLong, 2, {n(1)})))
                                .append(keepAgain)
                                .append(show(element(TypeLong, 2, {n(1)}))),
                            body("f", f)),
                    [](Runtime& rt) { EXPECT_EQ(rt.stores.descriptors[TypeLong][2].base, 16); });
  EXPECT_EQ(r.out, "5\r\n0\r\n");
}

TEST(AuditCoreDeclare, ScalarsDeclaredInsideASubroutine) {
  // With the keep flag the global is declared and kept; variants are always
  // global, and without the keep flag reset there too.
  struct Case {
    const char* name;
    Code declaration;
    uint8_t type;
    Code before;  // stored into the global in the main program
    const char* reads;
  } cases[] = {
      {"kept string", declare(TypeString, 1, true), TypeString, s("g"), "g"},
      {"kept double", declare(TypeDouble, 1, true), TypeDouble, n(1.5), "1.500000000"},
      {"kept fixed string", declareFix(1, n(1), true), TypeFixString, s("g"), "g"},
      {"variant without keep", declare(TypeVariant, 1), TypeVariant, s("g"), "0"},
      {"kept variant", declare(TypeVariant, 1, true), TypeVariant, s("g"), "g"},
  };
  for (const Case& c : cases) {
    Code setUp = c.type == TypeFixString ? declareFix(1, n(1)) : declare(c.type, 1);
    RunResult r = runStatements(program(Code()
                                            .append(setUp)
                                            .append(assignGlobal(c.type, 1, c.before))
                                            .append(call("f"))
                                            .append(show(var(c.type, 1))),
                                        body("f", c.declaration)));
    EXPECT_EQ(r.out, std::string(c.reads) + "\r\n") << c.name;
    EXPECT_EQ(r.err, "") << c.name;
  }
}

TEST(AuditCoreDeclare, VariantScalarsAndTheReservedCells) {
  struct Case {
    const char* name;
    Code statements;
    int32_t base;
    int64_t cells;
  } cases[] = {
      // The array comes after the 101 reserved cells; scalars below 101 keep
      // their own cells.
      {"array first",
       Code().append(declareArray(TypeVariant, 0, {2})).append(declare(TypeVariant, 100)), 101,
       105},
      {"a few scalars first",
       Code().append(declare(TypeVariant, 3)).append(declareArray(TypeVariant, 0, {2})), 101, 105},
      // A list already longer than 101 cells: the array starts at its end.
      {"scalar 150 first",
       Code().append(declare(TypeVariant, 150)).append(declareArray(TypeVariant, 0, {2})), 151,
       155},
  };
  for (const Case& c : cases) {
    runAndInspect(c.statements, [&](Runtime& rt) {
      ASSERT_NE(rt.stores.variantDescriptors[0], nullptr) << c.name;
      EXPECT_EQ(rt.stores.variantDescriptors[0]->base, c.base) << c.name;
      EXPECT_EQ(rt.stores.variants.size(), c.cells) << c.name;
    });
  }
  RunResult r = runStatements(Code()
                                  .append(declareArray(TypeVariant, 0, {2}))
                                  .append(declare(TypeVariant, 0))
                                  .append(assignGlobal(TypeVariant, 0, s("scalar")))
                                  .append(assignElement(TypeVariant, 0, {n(0)}, n(9)))
                                  .append(show(var(TypeVariant, 0)))
                                  .append(show(element(TypeVariant, 0, {n(0)}))));
  EXPECT_EQ(r.out, "scalar\r\n9\r\n");
}

TEST(AuditCoreResize, MarkerBytes) {
  // The first byte is not used; only 11 as the preserve marker means "do not
  // preserve".
  struct Case {
    uint8_t unused;
    uint8_t marker;
    const char* reads;
  } cases[] = {{0, 11, "0"}, {77, 11, "0"}, {0, 0, "7"}, {255, 9, "7"}, {11, 1, "7"}};
  for (const Case& c : cases) {
    RunResult r = runStatements(Code()
                                    .append(declareArray(TypeLong, 0, {2}))
                                    .append(assignElement(TypeLong, 0, {n(1)}, n(7)))
                                    .sub(SubResizeArray)
                                    .byte(c.unused)
                                    .append(dimensionList({4}))
                                    .byte(c.marker)
                                    .byte(TypeLong)
                                    .word(0)
                                    .append(show(element(TypeLong, 0, {n(1)}))));
    EXPECT_EQ(r.out, std::string(c.reads) + "\r\n") << int(c.unused) << " " << int(c.marker);
  }
}

// ---- filling -------------------------------------------------------------

TEST(AuditCoreFill, EveryNumericTypeFromTheFirstElement) {
  // The fill starts at element 0 of the storage order (here the lower bound
  // 5) and converts as a store into the type does.
  struct Case {
    uint8_t type;
    double values[3];
    const char* reads;
  } cases[] = {
      {TypeByte, {300, -1, 2.9}, "44 255 2"},
      {TypeShort, {40000, -2.9, 7}, "-25536 -2 7"},
      {TypeLong, {-2.9, 2147483647, 0.5}, "-2 2147483647 0"},
      {TypeWord, {-1, 70000, 3}, "65535 4464 3"},
      {TypeDword, {-1, 5.5, 0}, "-1 5 0"},
      {TypeSingle, {0.1, 1.5, -2}, "0.100000001 1.500000000 -2"},
      {TypeDouble, {0.1, 1.5, -2}, "0.100000000 1.500000000 -2"},
  };
  for (const Case& c : cases) {
    RunResult r = runStatements(
        Code()
            .append(declareArray(c.type, 1, {Dim(5, 7)}))
            .append(fillArray(c.type, 1, {n(c.values[0]), n(c.values[1]), n(c.values[2])}))
            .print(element(c.type, 1, {n(5)}), false)
            .print(s(" "), false)
            .print(element(c.type, 1, {n(6)}), false)
            .print(s(" "), false)
            .print(element(c.type, 1, {n(7)})));
    EXPECT_EQ(r.out, std::string(c.reads) + "\r\n") << int(c.type);
    EXPECT_EQ(r.err, "") << int(c.type);
  }
}

// ---- order of addressing and evaluation ------------------------------------

// f sets the global long 0 (the subscript) to 3 and returns 9.
Code moveSubscript() {
  return body("f", Code().append(assignGlobal(TypeLong, 0, n(3))).append(setResult(n(9))));
}

TEST(AuditCoreOrder, TheElementIsAddressedBeforeTheValueIsEvaluated) {
  // a(i) := f() with i = 1, where f sets i to 3: the store goes to a(1).
  Code direct =
      Code().append(assignElement(TypeLong, 0, {var(TypeLong, 0)}, callFunction(TypeLong, "f")));
  // The same through an array parameter.
  Code viaParameter = Code().append(callWith("p", 1, Code().byte(16).word(0)));
  Code p = body("p", Code()
                         .op(OpAssignParameter)
                         .byte(16)
                         .byte(0)
                         .append(subs({var(TypeLong, 0)}))
                         .expr(callFunction(TypeLong, "f")));
  for (const Code& store : {direct, viaParameter}) {
    RunResult r = runStatements(program(Code()
                                            .append(declare(TypeLong, 0))
                                            .append(declareArray(TypeLong, 0, {4}))
                                            .append(assignGlobal(TypeLong, 0, n(1)))
                                            .append(store)
                                            .append(show(element(TypeLong, 0, {n(1)})))
                                            .append(show(element(TypeLong, 0, {n(3)}))),
                                        Code().append(moveSubscript()).append(p)));
    EXPECT_EQ(r.out, "9\r\n0\r\n") << r.err;
  }
}

TEST(AuditCoreOrder, LoopStartIsStoredBeforeTheLimitAndStepAreEvaluated) {
  // For v = 5 To v + 2: the limit sees the stored start. The limit and step
  // are taken once: changing their variables in the body changes nothing.
  RunResult r = runStatements(
      Code()
          .append(declare(TypeLong, 0))
          .append(countLoop("a", 1, TypeLong, 0, n(5), var(TypeLong, 0).num(2).tok(TokAdd), n(1),
                            show(var(TypeLong, 0)))));
  EXPECT_EQ(r.out, "5\r\n6\r\n7\r\n");
  RunResult fixed = runStatements(
      Code()
          .append(declare(TypeLong, 0))
          .append(declare(TypeLong, 1))
          .append(declare(TypeLong, 2))
          .append(assignGlobal(TypeLong, 1, n(3)))
          .append(assignGlobal(TypeLong, 2, n(1)))
          .append(countLoop("b", 1, TypeLong, 0, n(1), var(TypeLong, 1), var(TypeLong, 2),
                            Code()
                                .append(show(var(TypeLong, 0)))
                                .append(assignGlobal(TypeLong, 1, n(100)))
                                .append(assignGlobal(TypeLong, 2, n(5))))));
  EXPECT_EQ(fixed.out, "1\r\n2\r\n3\r\n");
}

// ---- counting loops ----------------------------------------------------------

TEST(AuditCoreLoops, StepsInTheVariablesWidth) {
  struct Case {
    uint8_t type;
    double start, limit, step;
    const char* out;  // the first lines printed
  } cases[] = {
      // Downward wrap: 0 - 1 is 255, which is still >= 0.
      {TypeByte, 1, 0, -1, "1\r\n0\r\n255\r\n254\r\n"},
      {TypeWord, 1, 0, -1, "1\r\n0\r\n65535\r\n"},
      // A dword wraps like a long.
      {TypeDword, 2147483646, 2147483647, 1, "2147483646\r\n2147483647\r\n-2147483648\r\n"},
      // A negative step is truncated toward zero: -2.9 adds -2.
      {TypeLong, 5, 0, -2.9, "5\r\n3\r\n1\r\n"},
      {TypeShort, 5, 0, -2.9, "5\r\n3\r\n1\r\n"},
      // Doubles add the step itself.
      {TypeDouble, 1, 0, -0.25, "1\r\n0.750000000\r\n0.500000000\r\n0.250000000\r\n0\r\n"},
  };
  for (const Case& c : cases) {
    RunOptions options;
    options.stepBudget = 30;
    RunResult r = runStatements(Code()
                                    .append(declare(c.type, 0))
                                    .append(countLoop("loop", 1, c.type, 0, n(c.start), n(c.limit),
                                                      n(c.step), show(var(c.type, 0)))),
                                options);
    std::string expected = c.out;
    EXPECT_EQ(r.out.substr(0, expected.size()), expected) << int(c.type) << " " << c.step;
  }
}

TEST(AuditCoreLoops, ReturningFromInsideALoopLeavesItsRecord) {
  // A subroutine that returns in the middle of its loop leaves the record on
  // the LoopStack; only the loop-exit statement pops one.
  Code loop = Code()
                  .sub(SubCountLoopBegin)
                  .byte(1)
                  .byte(TypeLong)
                  .word(0)
                  .expr(n(1))
                  .expr(n(9))
                  .expr(n(1))
                  .jumpTo("past")
                  .op(OpReturn)
                  .label("past");
  runAndInspect(program(Code().append(declare(TypeLong, 0)).append(call("f")).append(call("f")),
                        body("f", loop)),
                [](Runtime& rt) {
                  EXPECT_EQ(rt.stores.loops.position, 40);
                  EXPECT_EQ(rt.callDepth, 0);
                });
}

// ---- choice statements -------------------------------------------------------

TEST(AuditCoreChoice, EveryOtherFormIsARangeItem) {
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

TEST(AuditCoreChoice, RegistersAreNotSavedAcrossCalls) {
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

TEST(AuditCoreChoice, TheTestComparesTheRegisterCurrentAtItsStart) {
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

// ---- argument items ------------------------------------------------------------

TEST(AuditCoreCalls, ArgumentItemsOfEveryKind) {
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

TEST(AuditCoreCalls, PassedOnVariantReferenceReadsNoFormByte) {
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

TEST(AuditCoreCalls, VariantElementReferenceSumsBeforeTruncating) {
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

TEST(AuditCoreCalls, ArrayParametersOfEveryType) {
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

TEST(AuditCoreCalls, NarrowParameterStoresSetScratchResult) {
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

// ---- leaving a call level early -------------------------------------------------

TEST(AuditCoreCalls, ExitCallFromAFunctionAndFromTheSecondLevel) {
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

TEST(AuditCoreCalls, ComputedTargetsAreTruncated) {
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

TEST(AuditCoreCalls, LocalRoutinesRunInTheCallLevel) {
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

TEST(AuditCoreCalls, SavedHalvesOfTheFunctionResultComeBackAfterEveryCallType) {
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

// ---- the tools read the forms as the engine runs them -------------------------

struct ToolsCase {
  const char* name;
  Code statements;      // the main stream, run and disassembled
  const char* printed;  // what the engine prints
  const char* shows;    // a piece of the disassembly
};

TEST(AuditCoreTools, FormsDecodeAsTheEngineRunsThem) {
  Code bodies = Code().append(body("f", setResult(n(1)))).append(body("g", show(s("in g"))));
  ToolsCase cases[] = {
      // A call inside an inline post-call block has a block of its own;
      // the outer block goes on after it, up to its own end.
      {"nested post-call blocks",
       program(Code().print(Code()
                                .tok(TokCall)
                                .byte(TypeLong)
                                .byte(0)
                                .positionOf("f")
                                .byte(33)
                                .sub(SubCall)
                                .byte(0)
                                .positionOf("g")
                                .byte(33)
                                .append(show(s("inner")))
                                .op(OpEndBlock)
                                .append(show(s("outer")))
                                .op(OpEndBlock)
                                .num(1)
                                .tok(TokAdd)),
               bodies),
       "in g\r\ninner\r\nouter\r\n2\r\n",
       ".postcall SubPrint (\"inner\") 1 OpEndBlock SubPrint (\"outer\") 1 OpEndBlock 1.0 TokAdd)"},
      // An element reference with a subscript count of 0 still reads one
      // subscript.
      {"element reference, count 0",
       program(Code()
                   .append(declareArray(TypeVariant, 1, {3}))
                   .sub(SubCall)
                   .byte(1)
                   .positionOf("g")
                   .byte(9)
                   .word(1)
                   .byte(3)
                   .byte(0)
                   .expr(n(2))
                   .append(show(s("next"))),
               bodies),
       "in g\r\nnext\r\n", "[#0 (2.0)]"},
      // Only the types 0..7 are filled; for others the list is not read.
      {"fill of type 12", Code().sub(SubFillArray).byte(12).word(0).append(show(s("next"))),
       "next\r\n", "SubFillArray 12 0\n"},
  };
  for (const ToolsCase& c : cases) {
    std::vector<uint8_t> payload =
        Payload().main(Code().append(c.statements).op(OpEndBlock).op(OpEndBlock)).build();
    RunResult r = runPayload(payload);
    EXPECT_EQ(r.out, c.printed) << c.name << r.err;
    std::string text = tools::disassemble(payload);
    EXPECT_EQ(text.find(".byte "), std::string::npos) << c.name << "\n" << text;
    EXPECT_NE(text.find(c.shows), std::string::npos) << c.name << "\n" << text;
    EXPECT_EQ(tools::assemble(text, "audit.cas"), payload) << c.name << "\n" << text;
  }
}

}  // namespace
}  // namespace carrier::test
