// Scalar declarations: the keep flag, global versus local, fixed-length
// strings, variants, and the forms that read nothing further.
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

TEST(StoresDeclare, RedeclaringResetsUnlessKept) {
  struct Case {
    uint8_t type;
    Code value;
    const char* kept;
    const char* reset;
  } cases[] = {
      {TypeLong, Code().num(5), "5", "0"},
      {TypeDouble, Code().num(2.5), "2.500000000", "0"},
      {TypeByte, Code().num(9), "9", "0"},
      {TypeString, Code().str("abc"), "abc", ""},
      {TypeVariant, Code().str("abc"), "abc", "0"},
      {TypeVariant, Code().num(3), "3", "0"},
  };
  for (const Case& c : cases) {
    RunResult r = runStatements(Code()
                                    .append(declare(c.type, 2))
                                    .append(assignGlobal(c.type, 2, c.value))
                                    .append(declare(c.type, 2, true))
                                    .append(show(var(c.type, 2)))
                                    .append(declare(c.type, 2))
                                    .append(show(var(c.type, 2))));
    EXPECT_EQ(r.out, std::string(c.kept) + "\r\n" + c.reset + "\r\n") << int(c.type);
  }
}

TEST(StoresDeclare, DeclaringGrowsTheStoreToTheVariable) {
  runAndInspect(Code()
                    .append(declare(TypeDouble, 3))
                    .append(declare(TypeShort, 0))
                    .append(declare(TypeString, 4))
                    .append(declareFix(2, Code().num(3)))
                    .append(declare(TypeVariant, 5)),
                [](Runtime& rt) {
                  Stores& s = rt.stores;
                  EXPECT_EQ(s.globals.numeric[TypeDouble].size(), 32);
                  EXPECT_EQ(s.globals.numeric[TypeShort].size(), 2);
                  EXPECT_EQ(s.globals.strings.size(), 5u);
                  ASSERT_EQ(s.globals.fixStrings.size(), 3u);
                  // Entries appended on the way keep the empty text and length 1.
                  EXPECT_EQ(s.globals.fixStrings[0].length, 1);
                  EXPECT_EQ(s.globals.fixStrings[0].text, "");
                  EXPECT_EQ(s.globals.fixStrings[2].text, "   ");
                  EXPECT_EQ(s.variants.size(), 6);
                });
}

TEST(StoresDeclare, KeptFixedStringResetsOnlyWhenShorterThanItsLength) {
  RunResult r = runStatements(Code()
                                  .append(declareFix(0, Code().num(5)))
                                  .append(assignGlobal(TypeFixString, 0, Code().str("abcde")))
                                  // Full text: kept, with its old length.
                                  .append(declareFix(0, Code().num(3), true))
                                  .append(showQuoted(var(TypeFixString, 0)))
                                  .append(assignGlobal(TypeFixString, 0, Code().str("ab")))
                                  // Shorter than its length: reset to the new length.
                                  .append(declareFix(0, Code().num(4), true))
                                  .append(showQuoted(var(TypeFixString, 0)))
                                  .append(assignGlobal(TypeFixString, 0, Code().str("wxyz")))
                                  // Without the keep flag: always reset.
                                  .append(declareFix(0, Code().num(2)))
                                  .append(showQuoted(var(TypeFixString, 0))));
  EXPECT_EQ(r.out, "[abcde]\r\n[    ]\r\n[  ]\r\n");
}

TEST(StoresDeclare, LocalsKeepTheValueOfThePreviousCallAtTheSameDepth) {
  Code f = Code()
               .append(declare(TypeLong, 0))
               .append(declare(TypeString, 0))
               .append(show(local(TypeLong, 0)))
               .append(showQuoted(local(TypeString, 0)))
               .append(assignLocal(TypeLong, 0, local(TypeLong, 0).num(1).tok(TokAdd)))
               .append(assignLocal(TypeString, 0, local(TypeString, 0).str("x").tok(TokAdd)));
  RunResult r = runStatements(program(Code().append(call("f")).append(call("f")), body("f", f)));
  EXPECT_EQ(r.out, "0\r\n[]\r\n1\r\n[x]\r\n");
  EXPECT_EQ(r.err, "");
}

TEST(StoresDeclare, KeepFlagAndVariantsDeclareGloballyInsideASubroutine) {
  Code f = Code()
               .append(declare(TypeLong, 5, true))  // the global, kept
               .append(declare(TypeLong, 6))        // a local
               .append(assignLocal(TypeLong, 6, Code().num(4)))
               .append(declare(TypeVariant, 1))  // always global
               .append(assignGlobal(TypeVariant, 1, Code().str("v")));
  Code mainStatements = Code()
                            .append(declare(TypeLong, 6))
                            .append(assignGlobal(TypeLong, 5, Code().num(9)))
                            .append(call("f"))
                            .append(show(var(TypeLong, 5)))
                            .append(show(var(TypeLong, 6)))
                            .append(show(var(TypeVariant, 1)));
  RunResult r = runAndInspect(program(mainStatements, body("f", f)), [](Runtime& rt) {
    ASSERT_GE(rt.stores.callFrames.size(), 1u);
    EXPECT_EQ(loadNumber(rt.stores.callFrames[0]->numeric[TypeLong], TypeLong, 24), 4);
  });
  EXPECT_EQ(r.out, "9\r\n0\r\nv\r\n");
}

TEST(StoresDeclare, LocalFixedStringIsAlwaysReset) {
  Code f = Code()
               .append(declareFix(0, Code().num(3)))
               .append(showQuoted(local(TypeFixString, 0)))
               .append(assignLocal(TypeFixString, 0, Code().str("xyz")))
               .append(showQuoted(local(TypeFixString, 0)));
  RunResult r = runStatements(program(Code().append(call("f")).append(call("f")), body("f", f)));
  EXPECT_EQ(r.out, "[   ]\r\n[xyz]\r\n[   ]\r\n[xyz]\r\n");
}

TEST(StoresDeclare, FormsThatReadNothingFurther) {
  struct Case {
    const char* name;
    Code statement;
  } cases[] = {
      // A shape other than 1 and 3.
      {"shape 2", Code().sub(SubDeclare).byte(0).byte(2)},
      // Types 10 to 29 read not even the number.
      {"type 15", Code().sub(SubDeclare).byte(0).byte(1).byte(15)},
      // An array of them reads its number and does nothing.
      {"array of 15",
       Code().sub(SubDeclare).byte(0).byte(3).append(dimensionList({4})).byte(15).word(1)},
      // Object kinds: a declarable kind reads its index, others nothing.
      {"form", declare(30, 3)},
      {"printer", Code().sub(SubDeclare).byte(0).byte(1).byte(73)},
      {"array of forms",
       Code().sub(SubDeclare).byte(0).byte(3).append(dimensionList({2, 3})).byte(30).word(0)},
      {"resize forms", resizeArray(30, 0, {5}, true)},
  };
  for (const Case& c : cases) {
    RunResult r = runStatements(Code().append(c.statement).append(show(Code().str("after"))));
    EXPECT_EQ(r.out, "after\r\n") << c.name;
    EXPECT_EQ(r.err, "") << c.name;
  }
}

TEST(StoresDeclare, ScalarsDeclaredInsideASubroutine) {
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

TEST(StoresDeclare, VariantScalarsAndTheReservedCells) {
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

}  // namespace
}  // namespace carrier::test
