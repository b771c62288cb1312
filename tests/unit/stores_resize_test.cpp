// Re-dimensioning arrays: the preserve rules of every store kind.
#include <gtest/gtest.h>

#include "core/stores.h"
#include "language_builder.h"

namespace carrier::test {
namespace {

Code n(double value) {
  return Code().num(value);
}
Code s(const char* text) {
  return Code().str(text);
}

TEST(StoresResize, StringsPreservedGrowWithEmptyElements) {
  // The last array, 3 elements to 5: the first 3 kept, two empty.
  RunResult r = runAndInspect(Code()
                                  .append(declareArray(TypeString, 0, {2}))
                                  .append(fillArray(TypeString, 0, {s("a"), s("b"), s("c")}))
                                  .append(resizeArray(TypeString, 0, {4}, true))
                                  .append(showQuoted(Code()
                                                         .append(element(TypeString, 0, {n(0)}))
                                                         .append(element(TypeString, 0, {n(1)}))
                                                         .tok(TokAdd)
                                                         .append(element(TypeString, 0, {n(2)}))
                                                         .tok(TokAdd)
                                                         .append(element(TypeString, 0, {n(3)}))
                                                         .tok(TokAdd)
                                                         .append(element(TypeString, 0, {n(4)}))
                                                         .tok(TokAdd))),
                              [](Runtime& rt) {
                                // 3 old, 3 copies, then T - A + 1 = 3 empty strings.
                                EXPECT_EQ(rt.stores.elements.strings.size(), 9u);
                                EXPECT_EQ(rt.stores.descriptors[TypeString][0].base, 3);
                                EXPECT_EQ(rt.stores.descriptors[TypeString][0].stride[0], 5);
                              });
  EXPECT_EQ(r.out, "[abc]\r\n");
}

TEST(StoresResize, StringsPreservedCopyEverythingFromTheOldBase) {
  // Shrinking copies every entry from the old base to the end of the list,
  // the entries of later arrays included.
  runAndInspect(Code()
                    .append(declareArray(TypeString, 0, {3}))
                    .append(declareArray(TypeString, 1, {1}))
                    .append(assignElement(TypeString, 1, {n(0)}, s("later")))
                    .append(resizeArray(TypeString, 0, {1}, true)),
                [](Runtime& rt) {
                  auto& list = rt.stores.elements.strings;
                  EXPECT_EQ(list.size(), 12u);
                  EXPECT_EQ(rt.stores.descriptors[TypeString][0].base, 6);
                  EXPECT_EQ(list[10], "later");
                });
}

TEST(StoresResize, WithoutPreserveElementsStartEmpty) {
  RunResult r = runStatements(Code()
                                  .append(declareArray(TypeString, 0, {2}))
                                  .append(fillArray(TypeString, 0, {s("a"), s("b")}))
                                  .append(resizeArray(TypeString, 0, {4}, false))
                                  .append(showQuoted(element(TypeString, 0, {n(0)})))
                                  .append(declareArray(TypeLong, 0, {2}))
                                  .append(fillArray(TypeLong, 0, {n(1), n(2)}))
                                  .append(resizeArray(TypeLong, 0, {4}, false))
                                  .append(show(element(TypeLong, 0, {n(0)}))));
  EXPECT_EQ(r.out, "[]\r\n0\r\n");
}

TEST(StoresResize, NumericPreservedTakesTheBytesFromTheOldBase) {
  // The array grows into the bytes of the array laid out after it; the
  // rest reads as zero. Offsets and strides follow the new shape.
  RunResult r = runAndInspect(Code()
                                  .append(declareArray(TypeLong, 0, {2}))
                                  .append(declareArray(TypeLong, 1, {1}))
                                  .append(fillArray(TypeLong, 0, {n(1), n(2), n(3)}))
                                  .append(fillArray(TypeLong, 1, {n(8), n(9)}))
                                  .append(resizeArray(TypeLong, 0, {Dim(1, 6)}, true))
                                  .append(show(element(TypeLong, 0, {n(1)})))
                                  .append(show(element(TypeLong, 0, {n(3)})))
                                  .append(show(element(TypeLong, 0, {n(4)})))
                                  .append(show(element(TypeLong, 0, {n(5)})))
                                  .append(show(element(TypeLong, 0, {n(6)}))),
                              [](Runtime& rt) {
                                const ArrayDescriptor& d = rt.stores.descriptors[TypeLong][0];
                                EXPECT_EQ(d.base, 20);
                                EXPECT_EQ(d.offset[0], -1);
                                EXPECT_EQ(d.stride[0], 6);
                                EXPECT_EQ(rt.stores.elements.numeric[TypeLong].size(), 44);
                              });
  EXPECT_EQ(r.out, "1\r\n3\r\n8\r\n9\r\n0\r\n");
}

TEST(StoresResize, NumericPreservedShrinkKeepsTheFirstElements) {
  RunResult r = runAndInspect(
      Code()
          .append(declareArray(TypeDouble, 0, {4}))
          .append(fillArray(TypeDouble, 0, {n(1.5), n(2.5), n(3.5)}))
          .append(resizeArray(TypeDouble, 0, {1}, true))
          .append(show(element(TypeDouble, 0, {n(1)}))),
      [](Runtime& rt) { EXPECT_EQ(rt.stores.elements.numeric[TypeDouble].size(), 56); });
  EXPECT_EQ(r.out, "2.500000000\r\n");
}

TEST(StoresResize, VariantsKeepTheirValuesWithoutPreserve) {
  RunResult r = runAndInspect(Code()
                                  .append(declareArray(TypeVariant, 0, {2}))
                                  .append(assignElement(TypeVariant, 0, {n(0)}, s("x")))
                                  .append(assignElement(TypeVariant, 0, {n(2)}, n(5)))
                                  .append(resizeArray(TypeVariant, 0, {4}, false))
                                  .append(show(element(TypeVariant, 0, {n(0)})))
                                  .append(show(element(TypeVariant, 0, {n(2)})))
                                  .append(show(element(TypeVariant, 0, {n(4)}))),
                              [](Runtime& rt) {
                                Stores& st = rt.stores;
                                // 101 reserved, 3 + 1 cells, then 3 shared and 5 - 3 + 1 new cells.
                                EXPECT_EQ(st.variants.size(), 101 + 4 + 3 + 3);
                                ASSERT_NE(st.variantDescriptors[0], nullptr);
                                EXPECT_EQ(st.variantDescriptors[0]->base, 105);
                                // The new elements are the old cells themselves.
                                EXPECT_EQ(st.variants.at(105), st.variants.at(101));
                                EXPECT_EQ(st.variants.at(107), st.variants.at(103));
                              });
  EXPECT_EQ(r.out, "x\r\n5\r\n0\r\n");
}

TEST(StoresResize, VariantsShrinkByReference) {
  runAndInspect(Code()
                    .append(declareArray(TypeVariant, 1, {5}))
                    .append(resizeArray(TypeVariant, 1, {1}, true)),
                [](Runtime& rt) {
                  // 101 + 7, then min(6, 2) = 2 shared cells and nothing new.
                  EXPECT_EQ(rt.stores.variants.size(), 110);
                });
}

TEST(StoresResize, FixedStringsShareRecordsOfTheSameLength) {
  RunResult r = runAndInspect(Code()
                                  .append(declareArray(TypeFixString, 0, {1}, 3))
                                  .append(assignElement(TypeFixString, 0, {n(0)}, s("ab")))
                                  .append(assignElement(TypeFixString, 0, {n(1)}, s("xyz")))
                                  .append(resizeArray(TypeFixString, 0, {2}, true, 3))
                                  .append(showQuoted(element(TypeFixString, 0, {n(0)})))
                                  .append(showQuoted(element(TypeFixString, 0, {n(1)})))
                                  .append(showQuoted(element(TypeFixString, 0, {n(2)})))
                                  // A different length: fresh records of spaces.
                                  .append(resizeArray(TypeFixString, 0, {1}, true, 4))
                                  .append(showQuoted(element(TypeFixString, 0, {n(0)})))
                                  // Without preserve: a new array.
                                  .append(assignElement(TypeFixString, 0, {n(0)}, s("q")))
                                  .append(resizeArray(TypeFixString, 0, {1}, false, 2))
                                  .append(showQuoted(element(TypeFixString, 0, {n(0)}))),
                              [](Runtime& rt) {
                                auto& list = rt.stores.elements.fixStrings;
                                // 2 old; 2 shared + 2 padding; 4 fresh (A = 4 >= T = 2); 2 new.
                                EXPECT_EQ(list.size(), 2 + 4 + 4 + 2);
                                EXPECT_EQ(list.at(2), list.at(0));
                                EXPECT_EQ(list.at(3), list.at(1));
                                EXPECT_NE(list.at(6), list.at(2));
                              });
  EXPECT_EQ(r.out, "[ab ]\r\n[xyz]\r\n[   ]\r\n[    ]\r\n[  ]\r\n");
}

TEST(StoresResize, UnusedTypesReadTheirOperands) {
  // Types 10 to 29 read the whole form and do nothing.
  RunResult r = runStatements(
      Code().append(resizeArray(20, 0, {Dim(1, 3)}, true)).append(show(Code().str("after"))));
  EXPECT_EQ(r.out, "after\r\n");
  EXPECT_EQ(r.err, "");
}

TEST(StoresResize, VariantResizeCountsTheOldElementsByS1) {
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

TEST(StoresResize, MarkerBytes) {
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

}  // namespace
}  // namespace carrier::test
