// Arrays: declarations and their descriptors, element addressing, element
// reads and stores inside and outside the stores, filling.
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
// SubCall with n argument items.
Code callWith(const std::string& target, int count, const Code& items) {
  return Code().sub(SubCall).byte(static_cast<uint8_t>(count)).positionOf(target).append(items);
}
Code setResult(const Code& value) {
  return Code().op(OpSetResult).expr(value);
}

TEST(StoresArrays, RangeDescriptorAndLinearIndex) {
  // Ranges 1..3 and 0..1: offsets -1 and 0, S1 = 6, S2 = 2; (2, 1) is
  // linear element 3, and (2.7, 1.2) the same, each subscript truncated.
  RunResult r =
      runAndInspect(Code()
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
  RunResult r =
      runAndInspect(Code()
                        .append(declareArray(TypeDouble, 0, {9}))
                        .append(declareArray(TypeDouble, 1, {9}))
                        .append(assignElement(TypeDouble, 1, {n(3)}, n(1.5))),
                    [](Runtime& rt) {
                      EXPECT_EQ(rt.stores.elements.numeric[TypeDouble].load<double>(104), 1.5);
                    });
  EXPECT_EQ(r.err, "");
}

TEST(StoresArrays, SubscriptListForms) {
  // A count of 0 still reads one subscript; -0.5 truncates to 0; the
  // arithmetic wraps in 32 bits, so 2^30 x 4 bytes lands on element 0.
  RunResult r = runStatements(
      Code()
          .append(declareArray(TypeLong, 0, {5}))
          .append(assignElement(TypeLong, 0, {n(0)}, n(7)))
          .append(assignElement(TypeLong, 0, {n(2)}, n(9)))
          .append(show(Code().tok(TokElement).byte(TypeLong).word(0).byte(0).expr(n(2))))
          .append(show(element(TypeLong, 0, {n(-0.5)})))
          .append(show(element(TypeLong, 0, {n(1073741824)}))));
  EXPECT_EQ(r.out, "9\r\n7\r\n7\r\n");
}

TEST(StoresArrays, SubscriptsBeyondFiveDimensions) {
  // Extra subscripts have offset 0 and stride 1; the cursor stays in step.
  RunResult r = runStatements(
      Code()
          .append(declareArray(TypeByte, 0, {20}))
          .append(assignElement(TypeByte, 0, {n(0), n(0), n(0), n(0), n(0), n(2), n(3)}, n(5)))
          .append(show(element(TypeByte, 0, {n(5)}))));
  EXPECT_EQ(r.out, "5\r\n");
}

TEST(StoresArrays, NumericElementsOutsideTheStream) {
  // Reads outside give 0; a store past the end grows the stream; a store
  // at a negative position does nothing.
  RunResult r = runAndInspect(
      Code()
          .append(declareArray(TypeByte, 0, {2}))
          .append(show(element(TypeByte, 0, {n(50)})))
          .append(show(element(TypeByte, 0, {n(-3)})))
          .append(assignElement(TypeByte, 0, {n(-3)}, n(1)))
          .append(assignElement(TypeByte, 0, {n(10)}, n(6)))
          .append(show(element(TypeByte, 0, {n(10)})))
          .append(show(element(TypeDouble, 3, {n(2)}))),
      [](Runtime& rt) { EXPECT_EQ(rt.stores.elements.numeric[TypeByte].size(), 11); });
  EXPECT_EQ(r.out, "0\r\n0\r\n6\r\n0\r\n");
}

TEST(StoresArrays, StringElementsBeyondTheEndExtendTheList) {
  RunResult r =
      runAndInspect(Code()
                        .append(declareArray(TypeString, 0, {3}))
                        .append(showQuoted(element(TypeString, 0, {n(10)})))
                        .append(assignElement(TypeString, 0, {n(20)}, Code().str("z")))
                        .append(show(element(TypeString, 0, {n(20)}))),
                    [](Runtime& rt) { EXPECT_EQ(rt.stores.elements.strings.size(), 21u); });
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
      {show(element(TypeLong, 101, {n(0)})),
       "Exception EListError: List index out of bounds (101)\n"},
      {show(element(TypeVariant, 51, {n(0)})),
       "Exception EListError: List index out of bounds (51)\n"},
      {declareArray(TypeDouble, 0xFFFF, {3}),
       "Exception EListError: List index out of bounds (-1)\n"},
  };
  for (const Case& c : cases) {
    RunResult r = runStatements(c.statement);
    EXPECT_EQ(r.err, c.error);
    EXPECT_EQ(r.status, 1);
  }
}

TEST(StoresArrays, FixedStringAndVariantElements) {
  RunResult r = runStatements(
      Code()
          .append(declareArray(TypeFixString, 0, {2}, 5))
          .append(assignElement(TypeFixString, 0, {n(1)}, Code().str("ab")))
          .append(assignElement(TypeFixString, 0, {n(2)}, Code().str("abcdefg")))
          .append(showQuoted(element(TypeFixString, 0, {n(0)})))
          .append(showQuoted(element(TypeFixString, 0, {n(1)})))
          .append(showQuoted(element(TypeFixString, 0, {n(2)})))
          .append(declareArray(TypeVariant, 0, {2}))
          .append(assignElement(TypeVariant, 0, {n(1)}, Code().str("t")))
          .append(assignElement(TypeVariant, 0, {n(2)}, n(4)))
          .append(show(element(TypeVariant, 0, {n(1)})))
          .append(show(Code().str("x").append(element(TypeVariant, 0, {n(2)})).tok(TokAdd)))
          .append(show(element(TypeVariant, 0, {n(0)}))));
  EXPECT_EQ(r.out, "[     ]\r\n[ab   ]\r\n[abcde]\r\nt\r\nx4\r\n0\r\n");
}

TEST(StoresArrays, RedeclaringLaysOutANewArray) {
  RunResult r =
      runAndInspect(Code()
                        .append(declareArray(TypeWord, 0, {2}))
                        .append(assignElement(TypeWord, 0, {n(1)}, n(5)))
                        .append(declareArray(TypeWord, 0, {2}))
                        .append(show(element(TypeWord, 0, {n(1)}))),
                    [](Runtime& rt) {
                      EXPECT_EQ(rt.stores.descriptors[TypeWord][0].base, 6);
                      // The old element stays in the store, unreachable.
                      EXPECT_EQ(rt.stores.elements.numeric[TypeWord].load<uint16_t>(2), 5);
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
  RunResult r = runStatements(
      Code()
          .append(declareArray(TypeByte, 0, {2}))
          .append(declareArray(TypeByte, 1, {2}))
          .append(fillArray(TypeByte, 0, {n(1), n(2), n(300), n(4)}))
          .append(show(element(TypeByte, 0, {n(2)})))
          .append(show(element(TypeByte, 1, {n(0)})))
          .append(declareArray(TypeString, 0, {Dim(1, 2), Dim(1, 2)}))
          .append(fillArray(TypeString, 0, {Code().str("a"), Code().str("b"), Code().str("c")}))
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

TEST(StoresArrays, ElementCountComesFromTheUntruncatedBounds) {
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

TEST(StoresArrays, DimensionListMarkerBytes) {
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

TEST(StoresArrays, ArraysAreGlobalAndTheKeepFlagDoesNotKeepThem) {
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

TEST(StoresArrays, FillEveryNumericTypeFromTheFirstElement) {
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

// f sets the global long 0 (the subscript) to 3 and returns 9.
Code moveSubscript() {
  return body("f", Code().append(assignGlobal(TypeLong, 0, n(3))).append(setResult(n(9))));
}

TEST(StoresArrays, TheElementIsAddressedBeforeTheValueIsEvaluated) {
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

}  // namespace
}  // namespace carrier::test
