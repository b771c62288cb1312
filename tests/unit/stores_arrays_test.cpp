// Arrays: declarations and their descriptors, element addressing, element
// reads and stores inside and outside the stores, filling.
#include <gtest/gtest.h>

#include "core/stores.h"
#include "language_builder.h"

namespace carrier::test {
namespace {

Code n(double value) { return Code().num(value); }

TEST(StoresArrays, RangeDescriptorAndLinearIndex) {
  // Ranges 1..3 and 0..1: offsets -1 and 0, S1 = 6, S2 = 2; (2, 1) is
  // linear element 3, and (2.7, 1.2) the same, each subscript truncated.
  RunResult r = runAndInspect(
      Code()
          .append(declareArray(TypeLong, 4, {Dim(1, 3), Dim(0, 1)}))
          .append(assignElement(TypeLong, 4, {n(2), n(1)}, n(42)))
          .append(show(element(TypeLong, 4, {n(2.7), n(1.2)})))
          .append(show(element(TypeLong, 4, {n(1), n(0)}))),
      [](Runtime& rt) {
        const ArrayDescriptor& d = rt.stores.descriptors[TypeLong][4];
        EXPECT_EQ(d.base, 0);
        EXPECT_EQ(d.offset[0], -1);
        EXPECT_EQ(d.offset[1], 0);
        EXPECT_EQ(d.stride[0], 6);
        EXPECT_EQ(d.stride[1], 2);
        EXPECT_EQ(d.stride[2], 1);
        EXPECT_EQ(rt.stores.elements.numeric[TypeLong].size(), 24);
        EXPECT_EQ(rt.stores.elements.numeric[TypeLong].load<int32_t>(12), 42);
      });
  EXPECT_EQ(r.out, "42\r\n0\r\n");
}

TEST(StoresArrays, ElementCountsAndBases) {
  // A plain upper bound 10 gives 11 elements; a second array starts where
  // the first ends; the list types count entries, variants skip 101.
  runAndInspect(Code()
                    .append(declareArray(TypeDouble, 0, {9}))
                    .append(declareArray(TypeDouble, 1, {10}))
                    .append(declareArray(TypeString, 0, {Dim(2, 4), 1}))
                    .append(declareArray(TypeFixString, 3, {2}, 4))
                    .append(declareArray(TypeVariant, 50, {3}))
                    .append(declareArray(TypeShort, 100, {1, 1, 1, 1, 1})),
                [](Runtime& rt) {
                  Stores& s = rt.stores;
                  EXPECT_EQ(s.descriptors[TypeDouble][1].base, 80);
                  EXPECT_EQ(s.descriptors[TypeDouble][1].stride[0], 11);
                  EXPECT_EQ(s.elements.numeric[TypeDouble].size(), 168);
                  EXPECT_EQ(s.descriptors[TypeString][0].stride[0], 6);
                  EXPECT_EQ(s.descriptors[TypeString][0].offset[0], -2);
                  EXPECT_EQ(s.elements.strings.size(), 6u);
                  ASSERT_EQ(s.elements.fixStrings.size(), 3);
                  EXPECT_EQ(s.elements.fixStrings.at(2)->text, "    ");
                  EXPECT_EQ(s.elements.fixStrings.at(2)->length, 4);
                  ASSERT_NE(s.variantDescriptors[50], nullptr);
                  EXPECT_EQ(s.variantDescriptors[50]->base, 101);
                  EXPECT_EQ(s.variants.size(), 101 + 4 + 1);  // T + 1 cells
                  EXPECT_EQ(s.descriptors[TypeShort][100].stride[0], 32);
                  EXPECT_EQ(s.descriptors[TypeShort][100].stride[4], 2);
                });
}

TEST(StoresArrays, ElementAddressOfDoubleArrayWithBase80) {
  RunResult r = runAndInspect(Code()
                                  .append(declareArray(TypeDouble, 0, {9}))
                                  .append(declareArray(TypeDouble, 1, {9}))
                                  .append(assignElement(TypeDouble, 1, {n(3)}, n(1.5))),
                              [](Runtime& rt) {
                                EXPECT_EQ(rt.stores.elements.numeric[TypeDouble].load<double>(104),
                                          1.5);
                              });
  EXPECT_EQ(r.err, "");
}

TEST(StoresArrays, SubscriptListForms) {
  // A count of 0 still reads one subscript; -0.5 truncates to 0; the
  // arithmetic wraps in 32 bits, so 2^30 x 4 bytes lands on element 0.
  RunResult r = runStatements(Code()
                                  .append(declareArray(TypeLong, 0, {5}))
                                  .append(assignElement(TypeLong, 0, {n(0)}, n(7)))
                                  .append(assignElement(TypeLong, 0, {n(2)}, n(9)))
                                  .append(show(Code()
                                                   .tok(TokElement)
                                                   .byte(TypeLong)
                                                   .word(0)
                                                   .byte(0)
                                                   .expr(n(2))))
                                  .append(show(element(TypeLong, 0, {n(-0.5)})))
                                  .append(show(element(TypeLong, 0, {n(1073741824)}))));
  EXPECT_EQ(r.out, "9\r\n7\r\n7\r\n");
}

TEST(StoresArrays, SubscriptsBeyondFiveDimensions) {
  // Extra subscripts have offset 0 and stride 1; the cursor stays in step.
  RunResult r = runStatements(Code()
                                  .append(declareArray(TypeByte, 0, {20}))
                                  .append(assignElement(TypeByte, 0, {n(0), n(0), n(0), n(0), n(0),
                                                                      n(2), n(3)},
                                                        n(5)))
                                  .append(show(element(TypeByte, 0, {n(5)}))));
  EXPECT_EQ(r.out, "5\r\n");
}

TEST(StoresArrays, NumericElementsOutsideTheStream) {
  // Reads outside give 0; a store past the end grows the stream; a store
  // at a negative position does nothing.
  RunResult r = runAndInspect(Code()
                                  .append(declareArray(TypeByte, 0, {2}))
                                  .append(show(element(TypeByte, 0, {n(50)})))
                                  .append(show(element(TypeByte, 0, {n(-3)})))
                                  .append(assignElement(TypeByte, 0, {n(-3)}, n(1)))
                                  .append(assignElement(TypeByte, 0, {n(10)}, n(6)))
                                  .append(show(element(TypeByte, 0, {n(10)})))
                                  .append(show(element(TypeDouble, 3, {n(2)}))),
                              [](Runtime& rt) {
                                EXPECT_EQ(rt.stores.elements.numeric[TypeByte].size(), 11);
                              });
  EXPECT_EQ(r.out, "0\r\n0\r\n6\r\n0\r\n");
}

TEST(StoresArrays, StringElementsBeyondTheEndExtendTheList) {
  RunResult r = runAndInspect(Code()
                                  .append(declareArray(TypeString, 0, {3}))
                                  .append(showQuoted(element(TypeString, 0, {n(10)})))
                                  .append(assignElement(TypeString, 0, {n(20)}, Code().str("z")))
                                  .append(show(element(TypeString, 0, {n(20)}))),
                              [](Runtime& rt) {
                                EXPECT_EQ(rt.stores.elements.strings.size(), 21u);
                              });
  EXPECT_EQ(r.out, "[]\r\nz\r\n");
}

TEST(StoresArrays, ReadingAStringElementExtendsTheListPermanently) {
  runAndInspect(Code()
                    .append(declareArray(TypeString, 0, {3}))
                    .append(showQuoted(element(TypeString, 0, {n(10)}))),
                [](Runtime& rt) { EXPECT_EQ(rt.stores.elements.strings.size(), 11u); });
}

TEST(StoresArrays, ListElementsOutsideTheirListRaise) {
  struct Case {
    Code statement;
    const char* error;
  } cases[] = {
      {show(element(TypeString, 0, {n(-1)})),
       "Exception EStringListError: List index out of bounds (-1)\n"},
      {assignElement(TypeString, 0, {n(-2)}, Code().str("x")),
       "Exception EStringListError: List index out of bounds (-2)\n"},
      {show(element(TypeFixString, 0, {n(3)})),
       "Exception EListError: List index out of bounds (3)\n"},
      {assignElement(TypeVariant, 0, {n(200)}, n(1)),
       "Exception EListError: List index out of bounds (200)\n"},
      // Array numbers outside the descriptor tables.
      {show(element(TypeLong, 101, {n(0)})), "Exception EListError: List index out of bounds (101)\n"},
      {show(element(TypeVariant, 51, {n(0)})), "Exception EListError: List index out of bounds (51)\n"},
      {declareArray(TypeDouble, 0xFFFF, {3}), "Exception EListError: List index out of bounds (-1)\n"},
  };
  for (const Case& c : cases) {
    RunResult r = runStatements(c.statement);
    EXPECT_EQ(r.err, c.error);
    EXPECT_EQ(r.status, 1);
  }
}

TEST(StoresArrays, FixedStringAndVariantElements) {
  RunResult r = runStatements(Code()
                                  .append(declareArray(TypeFixString, 0, {2}, 5))
                                  .append(assignElement(TypeFixString, 0, {n(1)}, Code().str("ab")))
                                  .append(assignElement(TypeFixString, 0, {n(2)},
                                                        Code().str("abcdefg")))
                                  .append(showQuoted(element(TypeFixString, 0, {n(0)})))
                                  .append(showQuoted(element(TypeFixString, 0, {n(1)})))
                                  .append(showQuoted(element(TypeFixString, 0, {n(2)})))
                                  .append(declareArray(TypeVariant, 0, {2}))
                                  .append(assignElement(TypeVariant, 0, {n(1)}, Code().str("t")))
                                  .append(assignElement(TypeVariant, 0, {n(2)}, n(4)))
                                  .append(show(element(TypeVariant, 0, {n(1)})))
                                  .append(show(Code().str("x").append(element(TypeVariant, 0,
                                                                              {n(2)})).tok(TokAdd)))
                                  .append(show(element(TypeVariant, 0, {n(0)}))));
  EXPECT_EQ(r.out, "[     ]\r\n[ab   ]\r\n[abcde]\r\nt\r\nx4\r\n0\r\n");
}

TEST(StoresArrays, RedeclaringLaysOutANewArray) {
  RunResult r = runAndInspect(Code()
                                  .append(declareArray(TypeWord, 0, {2}))
                                  .append(assignElement(TypeWord, 0, {n(1)}, n(5)))
                                  .append(declareArray(TypeWord, 0, {2}))
                                  .append(show(element(TypeWord, 0, {n(1)}))),
                              [](Runtime& rt) {
                                EXPECT_EQ(rt.stores.descriptors[TypeWord][0].base, 6);
                                // The old element stays in the store, unreachable.
                                EXPECT_EQ(rt.stores.elements.numeric[TypeWord].load<uint16_t>(2),
                                          5);
                              });
  EXPECT_EQ(r.out, "0\r\n");
}

TEST(StoresArrays, UndeclaredArrayUsesTheZeroDescriptor) {
  // Base 0, offsets 0, strides 0: only the last subscript counts.
  RunResult r = runStatements(Code()
                                  .append(declareArray(TypeLong, 1, {3}))
                                  .append(assignElement(TypeLong, 7, {n(9), n(2)}, n(8)))
                                  .append(show(element(TypeLong, 1, {n(2)})))
                                  .append(show(element(TypeVariant, 4, {n(0)}))));
  EXPECT_EQ(r.out, "8\r\n");
  EXPECT_EQ(r.err, "Exception EListError: List index out of bounds (0)\n");
}

TEST(StoresArrays, FillStoresSuccessiveElementsPastTheEnd) {
  // Four values into an array of 3 bytes: the fourth lands in the next
  // array's first byte.
  RunResult r = runStatements(Code()
                                  .append(declareArray(TypeByte, 0, {2}))
                                  .append(declareArray(TypeByte, 1, {2}))
                                  .append(fillArray(TypeByte, 0, {n(1), n(2), n(300), n(4)}))
                                  .append(show(element(TypeByte, 0, {n(2)})))
                                  .append(show(element(TypeByte, 1, {n(0)})))
                                  .append(declareArray(TypeString, 0, {Dim(1, 2), Dim(1, 2)}))
                                  .append(fillArray(TypeString, 0, {Code().str("a"), Code().str("b"),
                                                                    Code().str("c")}))
                                  .append(show(element(TypeString, 0, {n(2), n(1)}))));
  EXPECT_EQ(r.out, "44\r\n4\r\nc\r\n");
}

TEST(StoresArrays, FixedStringsAndVariantsAreNotFilled) {
  // The list is not read: the bytes after the array number run as
  // statements.
  for (uint8_t type : {TypeFixString, TypeVariant}) {
    RunResult r = runStatements(
        Code().sub(SubFillArray).byte(type).word(0).append(show(Code().str("next statement"))));
    EXPECT_EQ(r.out, "next statement\r\n");
  }
}

TEST(StoresArrays, AbsurdSizesFailWithAClearError) {
  struct Case {
    Code statement;
    const char* error;
  } cases[] = {
      {declareArray(TypeDouble, 0, {2e8}), "Exception EOutOfMemory: Out of memory\n"},
      {declareArray(TypeString, 0, {1e8}), "Exception EOutOfMemory: Out of memory\n"},
      {declareArray(TypeVariant, 0, {1e8}), "Exception EOutOfMemory: Out of memory\n"},
      {declareArray(TypeFixString, 0, {1e4}, 1e6), "Exception EOutOfMemory: Out of memory\n"},
      {declareFix(0, n(2e9)), "Exception EOutOfMemory: Out of memory\n"},
      {declareArray(TypeByte, 0, {4e4, 4e4}), "Exception EOutOfMemory: Out of memory\n"},
      // The element count itself does not fit 32 bits.
      {declareArray(TypeByte, 0, {2147483648.0}),
       "Exception EInvalidOp: Invalid floating point operation\n"},
      {assignElement(TypeByte, 0, {n(2e9)}, n(1)), "Exception EOutOfMemory: Out of memory\n"},
      {show(element(TypeString, 0, {n(2e9)})), "Exception EOutOfMemory: Out of memory\n"},
      {declareArray(TypeLong, 0, {1, 1, 1, 1, 1, 1}),
       "Exception EListError: Array with more than 5 dimensions\n"},
  };
  for (const Case& c : cases) {
    RunResult r = runStatements(c.statement);
    EXPECT_EQ(r.err, c.error);
    EXPECT_EQ(r.status, 1);
  }
}

TEST(StoresArrays, NegativeCountsLayOutNothing) {
  runAndInspect(Code()
                    .append(declareArray(TypeLong, 0, {-5}))
                    .append(declareArray(TypeString, 0, {Dim(4, 1)}))
                    .append(declareArray(TypeLong, 1, {3})),
                [](Runtime& rt) {
                  EXPECT_EQ(rt.stores.descriptors[TypeLong][1].base, 0);
                  EXPECT_EQ(rt.stores.elements.strings.size(), 0u);
                });
}

}  // namespace
}  // namespace carrier::test
