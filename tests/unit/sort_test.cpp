// Array sorting: the sort statement over every element store, its order
// operand, ranges across arrays and outside the stores, the cursor after
// ValueTypes without a store, and the partition scheme checked against a
// plainly written recursive version of it.
#include "statements/sort.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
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

Code sortArray(uint8_t firstType, uint16_t firstArray, const std::vector<Code>& firstSubscripts,
               uint8_t lastType, uint16_t lastArray, const std::vector<Code>& lastSubscripts,
               const Code& order) {
  return Code()
      .sub(SubSortArray)
      .byte(firstType)
      .word(firstArray)
      .append(subs(firstSubscripts))
      .byte(lastType)
      .word(lastArray)
      .append(subs(lastSubscripts))
      .expr(order);
}

// Sorts elements lo..hi of one one-dimensional array.
Code sortRange(uint8_t type, uint16_t array, double lo, double hi, const Code& order) {
  return sortArray(type, array, {n(lo)}, type, array, {n(hi)}, order);
}

// Declares array `array` of `type` with elements 0..values.size()-1 and
// stores the values into it.
Code arrayOf(uint8_t type, uint16_t array, const std::vector<Code>& values,
             std::optional<double> fixLength = std::nullopt) {
  Code code = declareArray(type, array, {static_cast<double>(values.size()) - 1}, fixLength);
  for (size_t k = 0; k < values.size(); ++k)
    code.append(assignElement(type, array, {n(static_cast<double>(k))}, values[k]));
  return code;
}

// The numbers held by elements 0..count-1 of a numeric array.
std::vector<double> numbers(Runtime& rt, uint8_t type, int array, int count) {
  const ArrayDescriptor& d = rt.stores.descriptors[type][array];
  std::vector<double> values;
  for (int k = 0; k < count; ++k)
    values.push_back(
        loadNumber(rt.stores.elements.numeric[type], type, d.base + int64_t{k} * kValueSize[type]));
  return values;
}

// The texts of elements 0..count-1 of a string array.
std::vector<std::string> texts(Runtime& rt, int array, int count) {
  const ArrayDescriptor& d = rt.stores.descriptors[TypeString][array];
  std::vector<std::string> values;
  for (int k = 0; k < count; ++k) values.push_back(rt.stores.elements.strings.at(d.base + k));
  return values;
}

using Numbers = std::vector<double>;
using Texts = std::vector<std::string>;

// ---- every store, both directions -----------------------------------------

struct NumericCase {
  const char* name;
  uint8_t type;
  Numbers values;
  Numbers ascending;
};

TEST(Sort, EveryNumericStoreBothDirections) {
  const NumericCase cases[] = {
      {"bytes", TypeByte, {3, 1, 2}, {1, 2, 3}},
      {"bytes unsigned", TypeByte, {200, 100, 255, 0}, {0, 100, 200, 255}},
      {"shorts signed", TypeShort, {1, -1, 32767, -32768}, {-32768, -1, 1, 32767}},
      {"longs signed",
       TypeLong,
       {5, -2147483648.0, 2147483647, 0},
       {-2147483648.0, 0, 5, 2147483647}},
      {"words unsigned", TypeWord, {65535, 1, 32768}, {1, 32768, 65535}},
      // dword elements compare as signed 32-bit numbers, as they read back
      {"dwords signed", TypeDword, {1, -1}, {-1, 1}},
      {"dwords wide",
       TypeDword,
       {7, -2147483648.0, 2147483647, -7},
       {-2147483648.0, -7, 7, 2147483647}},
      {"singles", TypeSingle, {2.5, -1.5, 0.25, -1e30}, {-1e30f, -1.5, 0.25, 2.5}},
      {"doubles", TypeDouble, {0.1, -7e300, 1e-300, 3}, {-7e300, 1e-300, 0.1, 3}},
  };
  for (const NumericCase& c : cases) {
    for (int order : {0, 1}) {
      std::vector<Code> values;
      for (double v : c.values) values.push_back(n(v));
      int count = static_cast<int>(c.values.size());
      Numbers want = c.ascending;
      if (order != 0) std::reverse(want.begin(), want.end());
      RunResult r = runAndInspect(Code()
                                      .append(arrayOf(c.type, 2, values))
                                      .append(sortRange(c.type, 2, 0, count - 1, n(order))),
                                  [&](Runtime& rt) {
                                    Numbers got = numbers(rt, c.type, 2, count);
                                    if (c.type == TypeSingle)
                                      for (double& v : want) v = static_cast<float>(v);
                                    EXPECT_EQ(got, want) << c.name << " order " << order;
                                  });
      EXPECT_EQ(r.err, "") << c.name;
    }
  }
}

TEST(Sort, StringsInByteOrder) {
  // Upper-case letters come before lower-case ones, a proper prefix before
  // the longer text, bytes above 127 after ASCII, the empty text first.
  RunResult r = runAndInspect(
      Code()
          .append(
              arrayOf(TypeString, 0, {s("a"), s("ab"), s("B"), s("\xe9"), s(""), s("z"), s("a")}))
          .append(sortRange(TypeString, 0, 0, 6, n(0)))
          .append(arrayOf(TypeString, 1, {s("a"), s("ab"), s("B"), s("\xe9"), s("")}))
          .append(sortRange(TypeString, 1, 0, 4, n(1))),
      [](Runtime& rt) {
        EXPECT_EQ(texts(rt, 0, 7), (Texts{"", "B", "a", "a", "ab", "z", "\xe9"}));
        EXPECT_EQ(texts(rt, 1, 5), (Texts{"\xe9", "ab", "a", "B", ""}));
      });
  EXPECT_EQ(r.err, "");
}

TEST(Sort, FixedLengthStringsMoveTextsAndKeepLengths) {
  // Two fixed-length string arrays laid out one after the other, lengths 2
  // and 4; sorting across both moves the texts, each record keeps its
  // length, and texts are compared without their padding.
  RunResult r =
      runAndInspect(Code()
                        .append(arrayOf(TypeFixString, 0, {s("zz"), s("b")}, 2))
                        .append(arrayOf(TypeFixString, 1, {s("abcd"), s("b "), s("B")}, 4))
                        .append(sortArray(TypeFixString, 0, {n(0)}, TypeFixString, 1, {n(2)}, n(0)))
                        .append(showQuoted(element(TypeFixString, 0, {n(0)})))
                        .append(showQuoted(element(TypeFixString, 0, {n(1)})))
                        .append(showQuoted(element(TypeFixString, 1, {n(0)}))),
                    [](Runtime& rt) {
                      SharedList<TFixString>& list = rt.stores.elements.fixStrings;
                      ASSERT_EQ(list.size(), 5);
                      const std::vector<std::pair<std::string, int>> want = {
                          {"B", 2}, {"abcd", 2}, {"b", 4}, {"b ", 4}, {"zz", 4}};
                      for (int k = 0; k < 5; ++k) {
                        EXPECT_EQ(list.at(k)->text, want[k].first) << k;
                        EXPECT_EQ(list.at(k)->length, want[k].second) << k;
                      }
                    });
  // A text longer than its record's length reads whole; a shorter one padded.
  EXPECT_EQ(r.out, "[B ]\r\n[abcd]\r\n[b   ]\r\n");
}

// ---- the order operand ----------------------------------------------------

TEST(Sort, OrderIsTheLowByteOfTheTruncatedValue) {
  struct Case {
    Code order;
    bool descending;
  };
  const Case cases[] = {
      {n(0), false},    {n(1), true},    {n(-1), true},   {n(256), false},  {n(512), false},
      {n(257), true},   {n(255), true},  {n(0.9), false}, {n(-0.9), false}, {n(256.7), false},
      {n(-256), false}, {s("1"), false},  // a string expression gives the number 0
  };
  for (const Case& c : cases) {
    runAndInspect(Code()
                      .append(arrayOf(TypeByte, 0, {n(3), n(1), n(2)}))
                      .append(sortRange(TypeByte, 0, 0, 2, c.order)),
                  [&](Runtime& rt) {
                    Numbers want = c.descending ? Numbers{3, 2, 1} : Numbers{1, 2, 3};
                    EXPECT_EQ(numbers(rt, TypeByte, 0, 3), want);
                  });
  }
}

TEST(Sort, OrderOutsideThirtyTwoBitsRaisesAndSortsNothing) {
  RunResult r = runAndInspect(Code()
                                  .append(arrayOf(TypeByte, 0, {n(3), n(1), n(2)}))
                                  .append(sortRange(TypeByte, 0, 0, 2, n(1e10)))
                                  .append(show(s("not reached"))),
                              [](Runtime& rt) {
                                EXPECT_EQ(numbers(rt, TypeByte, 0, 3), (Numbers{3, 1, 2}));
                              });
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Exception EInvalidOp: Invalid floating point operation\n");
  EXPECT_EQ(r.status, 1);
}

// ---- ranges ---------------------------------------------------------------

TEST(Sort, RangesThatSortNothing) {
  // A range of one element, a first reference after the last, and the same
  // element twice leave the array as it was.
  for (auto [lo, hi] : {std::pair{1.0, 1.0}, std::pair{3.0, 0.0}, std::pair{4.0, 2.0}}) {
    runAndInspect(Code()
                      .append(arrayOf(TypeLong, 0, {n(9), n(4), n(7), n(1), n(5)}))
                      .append(sortRange(TypeLong, 0, lo, hi, n(0))),
                  [&](Runtime& rt) {
                    EXPECT_EQ(numbers(rt, TypeLong, 0, 5), (Numbers{9, 4, 7, 1, 5})) << lo << hi;
                  });
  }
}

TEST(Sort, PartOfAnArray) {
  RunResult r =
      runAndInspect(Code()
                        .append(arrayOf(TypeShort, 0, {n(9), n(8), n(7), n(6), n(5), n(4)}))
                        .append(sortRange(TypeShort, 0, 1, 4, n(0)))
                        .append(arrayOf(TypeString, 0, {s("d"), s("c"), s("b"), s("a")}))
                        .append(sortRange(TypeString, 0, 1, 2, n(0))),
                    [](Runtime& rt) {
                      EXPECT_EQ(numbers(rt, TypeShort, 0, 6), (Numbers{9, 5, 6, 7, 8, 4}));
                      EXPECT_EQ(texts(rt, 0, 4), (Texts{"d", "b", "c", "a"}));
                    });
  EXPECT_EQ(r.err, "");
}

TEST(Sort, AcrossArraysLaidOutOneAfterAnother) {
  // Array 0 holds 3 doubles, array 1 the next 3: a range from the first
  // element of 0 to the last of 1 sorts all six.
  runAndInspect(Code()
                    .append(arrayOf(TypeDouble, 0, {n(6), n(1), n(5)}))
                    .append(arrayOf(TypeDouble, 1, {n(2), n(4), n(3)}))
                    .append(sortArray(TypeDouble, 0, {n(0)}, TypeDouble, 1, {n(2)}, n(0))),
                [](Runtime& rt) {
                  EXPECT_EQ(numbers(rt, TypeDouble, 0, 3), (Numbers{1, 2, 3}));
                  EXPECT_EQ(numbers(rt, TypeDouble, 1, 3), (Numbers{4, 5, 6}));
                });
}

TEST(Sort, MultiDimensionalReferences) {
  // A 2 x 3 array sorted from (0, 0) to (1, 2) in storage order.
  runAndInspect(Code()
                    .append(declareArray(TypeLong, 0, {1, 2}))
                    .append(fillArray(TypeLong, 0, {n(5), n(3), n(6), n(1), n(4), n(2)}))
                    .append(sortArray(TypeLong, 0, {n(0), n(0)}, TypeLong, 0, {n(1), n(2)}, n(1))),
                [](Runtime& rt) {
                  EXPECT_EQ(numbers(rt, TypeLong, 0, 6), (Numbers{6, 5, 4, 3, 2, 1}));
                });
}

TEST(Sort, TheSecondReferencePicksTheStore) {
  // The first position comes from a byte array (byte offset 4), the last
  // from a long array (element 3, byte offset 12): long elements 1..3 are
  // sorted, the byte store is untouched.
  runAndInspect(Code()
                    .append(arrayOf(TypeByte, 0, {n(9), n(8), n(7), n(6), n(5), n(4)}))
                    .append(arrayOf(TypeLong, 0, {n(40), n(30), n(20), n(10), n(0)}))
                    .append(sortArray(TypeByte, 0, {n(4)}, TypeLong, 0, {n(3)}, n(0))),
                [](Runtime& rt) {
                  EXPECT_EQ(numbers(rt, TypeLong, 0, 5), (Numbers{40, 10, 20, 30, 0}));
                  EXPECT_EQ(numbers(rt, TypeByte, 0, 6), (Numbers{9, 8, 7, 6, 5, 4}));
                });
}

TEST(Sort, RangesLeavingTheStoreSortOnlyWhatLiesInside) {
  // Past the end of a numeric stream, before its start, and past the end
  // of the string list: the elements inside are sorted, nothing outside is
  // read or written, and no store grows.
  RunResult r = runAndInspect(Code()
                                  .append(arrayOf(TypeLong, 0, {n(3), n(2), n(1)}))
                                  .append(sortRange(TypeLong, 0, 1, 1000, n(0)))
                                  .append(arrayOf(TypeWord, 0, {n(3), n(2), n(1)}))
                                  .append(sortRange(TypeWord, 0, -1000, 1, n(0)))
                                  .append(arrayOf(TypeDouble, 0, {n(3), n(2), n(1)}))
                                  .append(sortRange(TypeDouble, 0, -5, 200000000, n(0)))
                                  .append(arrayOf(TypeString, 0, {s("c"), s("b"), s("a")}))
                                  .append(sortRange(TypeString, 0, -3, 50, n(0)))
                                  .append(arrayOf(TypeFixString, 0, {s("c"), s("b"), s("a")}, 1))
                                  .append(sortRange(TypeFixString, 0, 1, 50, n(0))),
                              [](Runtime& rt) {
                                ElementStores& e = rt.stores.elements;
                                EXPECT_EQ(numbers(rt, TypeLong, 0, 3), (Numbers{3, 1, 2}));
                                EXPECT_EQ(e.numeric[TypeLong].size(), 12);
                                EXPECT_EQ(numbers(rt, TypeWord, 0, 3), (Numbers{2, 3, 1}));
                                EXPECT_EQ(e.numeric[TypeWord].size(), 6);
                                EXPECT_EQ(numbers(rt, TypeDouble, 0, 3), (Numbers{1, 2, 3}));
                                EXPECT_EQ(e.numeric[TypeDouble].size(), 24);
                                EXPECT_EQ(texts(rt, 0, 3), (Texts{"a", "b", "c"}));
                                EXPECT_EQ(e.strings.size(), 3u);
                                ASSERT_EQ(e.fixStrings.size(), 3);
                                EXPECT_EQ(e.fixStrings.at(0)->text, "c");
                                EXPECT_EQ(e.fixStrings.at(1)->text, "a");
                                EXPECT_EQ(e.fixStrings.at(2)->text, "b");
                              });
  EXPECT_EQ(r.err, "");
}

TEST(Sort, RangesEntirelyOutsideTheStores) {
  // Nothing declared: every store is empty, and positions far outside them
  // on either side sort nothing and grow nothing.
  for (uint8_t type = TypeString; type <= TypeFixString; ++type) {
    RunResult r =
        runAndInspect(sortRange(type, 7, -2147483648.0, 2147483647, n(0)), [&](Runtime& rt) {
          ElementStores& e = rt.stores.elements;
          EXPECT_EQ(e.strings.size(), 0u);
          EXPECT_EQ(e.fixStrings.size(), 0);
          for (int t = TypeByte; t <= TypeDouble; ++t) EXPECT_EQ(e.numeric[t].size(), 0);
        });
    EXPECT_EQ(r.err, "") << int(type);
  }
}

// ---- operands -------------------------------------------------------------

TEST(Sort, TypesWithoutAStoreReadTheirSubscriptsAndSortNothing) {
  // Variants (9) and codes beyond have no element store to sort; their
  // subscript lists are read in full (a count of 0 reads one subscript),
  // so the statement after the sort runs.
  struct Case {
    uint8_t firstType;
    uint8_t lastType;
    uint8_t count;
  };
  const Case cases[] = {{9, 9, 1},        {20, 20, 2},      {255, 255, 0},
                        {9, TypeLong, 1}, {TypeLong, 9, 1}, {TypeLong, 13, 3}};
  for (const Case& c : cases) {
    auto reference = [](uint8_t type, uint8_t count, double last) {
      Code code = Code().byte(type).word(0).byte(count);
      for (int k = 0; k < std::max<int>(count, 1); ++k)
        code.expr(n(k + 1 == std::max<int>(count, 1) ? last : 0));
      return code;
    };
    Code statement = Code().sub(SubSortArray);
    statement.append(reference(c.firstType, c.count, 0)).append(reference(c.lastType, c.count, 2));
    statement.expr(n(0));
    RunResult r = runAndInspect(Code()
                                    .append(arrayOf(TypeLong, 0, {n(3), n(2), n(1)}))
                                    .append(statement)
                                    .append(show(s("after"))),
                                [&](Runtime& rt) {
                                  EXPECT_EQ(numbers(rt, TypeLong, 0, 3), (Numbers{3, 2, 1}))
                                      << int(c.firstType) << " " << int(c.lastType);
                                });
    EXPECT_EQ(r.out, "after\r\n") << int(c.firstType) << " " << int(c.lastType);
    EXPECT_EQ(r.err, "");
  }
}

TEST(Sort, SubscriptsAreEvaluatedAndTruncated) {
  // 0.9 truncates to 0 and 2.7 to 2; a count byte of 0 still reads one.
  RunResult r = runAndInspect(Code()
                                  .append(arrayOf(TypeLong, 0, {n(3), n(2), n(1), n(0)}))
                                  .append(Code()
                                              .sub(SubSortArray)
                                              .byte(TypeLong)
                                              .word(0)
                                              .byte(0)
                                              .expr(n(0.9))
                                              .byte(TypeLong)
                                              .word(0)
                                              .byte(1)
                                              .expr(n(2.7))
                                              .expr(n(0)))
                                  .append(show(s("after"))),
                              [](Runtime& rt) {
                                EXPECT_EQ(numbers(rt, TypeLong, 0, 4), (Numbers{1, 2, 3, 0}));
                              });
  EXPECT_EQ(r.out, "after\r\n");
}

TEST(Sort, ArrayNumberOutsideTheTableRaises) {
  RunResult r = runStatements(sortRange(TypeLong, 101, 0, 1, n(0)));
  EXPECT_EQ(r.err, "Exception EListError: List index out of bounds (101)\n");
}

TEST(Sort, TheToolsReadBothSubscriptListsOfEveryType) {
  // The assembler writes, and the disassembler reads back, a subscript list
  // after every ValueType, as the engine reads one.
  const std::string lines[] = {
      "SubSortArray 9 0 [(0)] 20 1 [(1) (2)] (0)",
      "SubSortArray 255 3 [#0 (4)] 3 0 [(9)] (256)",
  };
  for (const std::string& line : lines) {
    std::vector<uint8_t> payload =
        tools::assemble(".main\n  " + line + "\n  OpEndBlock\n", "t.cas");
    std::string text = tools::disassemble(payload);
    EXPECT_NE(text.find("\n  " + line + "\n"), std::string::npos) << text;
  }
  std::vector<uint8_t> payload = tools::assemble(".exact\n.main\n  " + lines[0] + "\n", "t.cas");
  const std::vector<uint8_t> statement = {0,  64, 9, 0, 0,  1, 2, 3, 0, 0, 0,  0, 11,
                                          20, 1,  0, 2, 2,  3, 1, 0, 0, 0, 11, 2, 3,
                                          2,  0,  0, 0, 11, 2, 3, 0, 0, 0, 0,  11};
  ASSERT_GE(payload.size(), statement.size());
  EXPECT_EQ(std::vector<uint8_t>(payload.end() - statement.size(), payload.end()), statement);
}

// ---- the partition scheme -------------------------------------------------

// The partition scheme written out plainly, with recursion, over store
// positions: the result every input must give.
template <typename V>
struct PlainSort {
  std::function<V(int64_t)> get;
  std::function<void(int64_t, const V&)> set;
  std::function<bool(const V&, const V&)> belongsLeft;  // (element, pivot)
  int64_t step;

  void sort(int64_t lo, int64_t hi) {
    if (lo >= hi) return;
    V pivot = get(lo);
    int64_t i = lo;
    int64_t j = hi;
    int64_t p;
    for (;;) {
      bool found = false;
      for (int64_t k = j; k > i; k -= step) {
        if (belongsLeft(get(k), pivot)) {
          j = k;
          found = true;
          break;
        }
      }
      if (!found) j = i;
      if (i >= j) {
        set(i, pivot);
        p = i;
        break;
      }
      set(i, get(j));
      i += step;
      while (i < j && belongsLeft(get(i), pivot)) i += step;
      if (i >= j) {
        set(j, pivot);
        p = j;
        break;
      }
      set(j, get(i));
    }
    sort(lo, p - step);
    sort(p + step, hi);
  }
};

template <typename T>
std::vector<uint8_t> plainSorted(std::vector<uint8_t> bytes, int64_t lo, int64_t hi,
                                 bool descending) {
  PlainSort<T> plain;
  plain.get = [&](int64_t at) {
    T v;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
  };
  plain.set = [&](int64_t at, const T& v) { std::memcpy(bytes.data() + at, &v, sizeof v); };
  plain.belongsLeft = [descending](const T& x, const T& pivot) {
    return descending ? x > pivot : x < pivot;
  };
  plain.step = sizeof(T);
  plain.sort(lo, hi);
  return bytes;
}

template <typename T>
std::vector<uint8_t> engineSorted(const std::vector<uint8_t>& bytes, uint8_t type, int64_t lo,
                                  int64_t hi, bool descending) {
  Stores stores;
  ByteStream& stream = stores.elements.numeric[type];
  stream.growTo(static_cast<int64_t>(bytes.size()));
  std::memcpy(stream.data(), bytes.data(), bytes.size());
  sortElements(stores, type, lo, hi, descending);
  return std::vector<uint8_t>(stream.data(), stream.data() + stream.size());
}

template <typename T>
std::vector<uint8_t> bytesOf(const std::vector<T>& values) {
  std::vector<uint8_t> bytes(values.size() * sizeof(T));
  if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

TEST(SortScheme, DoublesWithNaNsZerosAndDuplicatesMatchThePlainScheme) {
  // Where equal-comparing values differ in their bytes (0 and -0) or do
  // not compare at all (NaN), the result shows the partition scheme.
  std::mt19937 random(17);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double choices[] = {0.0, -0.0, nan, -nan, 1.0, -1.0, 2.5, 1.0, 0.0, -0.0};
  for (int round = 0; round < 300; ++round) {
    int count = 1 + static_cast<int>(random() % (round < 290 ? 40 : 2500));
    std::vector<double> values(count);
    for (double& v : values) v = choices[random() % std::size(choices)];
    std::vector<uint8_t> bytes = bytesOf(values);
    bool descending = round % 2 == 1;
    int64_t hi = static_cast<int64_t>(bytes.size()) - 8;
    ASSERT_EQ(engineSorted<double>(bytes, TypeDouble, 0, hi, descending),
              plainSorted<double>(bytes, 0, hi, descending))
        << "round " << round;
  }
}

TEST(SortScheme, StructuredDoublesMatchThePlainScheme) {
  // Constant runs, runs of NaNs and of both zeros, ordered runs behind a
  // NaN: the shapes whose rounds move nothing.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<std::vector<double>> shapes;
  shapes.push_back(std::vector<double>(300, nan));
  shapes.push_back(std::vector<double>(300, 4.0));
  std::vector<double> zeros, nanThenOrdered, orderedThenNaN, mixed;
  for (int k = 0; k < 300; ++k) {
    zeros.push_back(k % 3 == 0 ? -0.0 : 0.0);
    nanThenOrdered.push_back(k < 5 ? nan : k);
    orderedThenNaN.push_back(k > 290 ? nan : k / 7);
    mixed.push_back(k % 5 == 0 ? nan : k % 5 == 1 ? -0.0 : (k % 11) / 2);
  }
  shapes.insert(shapes.end(), {zeros, nanThenOrdered, orderedThenNaN, mixed});
  for (size_t shape = 0; shape < shapes.size(); ++shape) {
    for (bool descending : {false, true}) {
      std::vector<uint8_t> bytes = bytesOf(shapes[shape]);
      int64_t hi = static_cast<int64_t>(bytes.size()) - 8;
      ASSERT_EQ(engineSorted<double>(bytes, TypeDouble, 0, hi, descending),
                plainSorted<double>(bytes, 0, hi, descending))
          << "shape " << shape << " descending " << descending;
    }
  }
}

TEST(SortScheme, SinglesWithNaNsAndZerosMatchThePlainScheme) {
  std::mt19937 random(5);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float choices[] = {0.0f, -0.0f, nan, 3.0f, -3.0f, 0.5f};
  for (int round = 0; round < 200; ++round) {
    int count = 1 + static_cast<int>(random() % 60);
    std::vector<float> values(count);
    for (float& v : values) v = choices[random() % std::size(choices)];
    std::vector<uint8_t> bytes = bytesOf(values);
    int64_t hi = static_cast<int64_t>(bytes.size()) - 4;
    ASSERT_EQ(engineSorted<float>(bytes, TypeSingle, 0, hi, round % 3 == 0),
              plainSorted<float>(bytes, 0, hi, round % 3 == 0))
        << "round " << round;
  }
}

TEST(SortScheme, LongRangesOffTheElementGrid) {
  // A first position that is not on the element grid of the last one (a
  // byte offset used on the long store): every read and write stays inside
  // the range and the bytes come out as the plain scheme leaves them.
  std::mt19937 random(3);
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> bytes(4 + random() % 80);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random() % 4 == 0 ? 0xff : random());
    int64_t size = static_cast<int64_t>(bytes.size());
    int64_t lo = random() % 4;
    int64_t hi = size - 4 - static_cast<int64_t>(random() % 3);
    ASSERT_EQ(engineSorted<int32_t>(bytes, TypeLong, lo, hi, round % 2 == 0),
              plainSorted<int32_t>(bytes, lo, hi, round % 2 == 0))
        << "round " << round;
  }
}

TEST(SortScheme, IntegersWithManyDuplicatesAndOrderedRuns) {
  // Ordered, reversed and nearly constant ranges make the scheme peel off
  // one element per round; the result is still that of the plain scheme.
  std::mt19937 random(11);
  for (int shape = 0; shape < 5; ++shape) {
    for (bool descending : {false, true}) {
      std::vector<int16_t> values(3000);
      for (size_t k = 0; k < values.size(); ++k) {
        switch (shape) {
          case 0: values[k] = static_cast<int16_t>(k); break;
          case 1: values[k] = static_cast<int16_t>(-static_cast<int>(k)); break;
          case 2: values[k] = 7; break;
          case 3: values[k] = static_cast<int16_t>(random() % 3); break;
          default: values[k] = static_cast<int16_t>(random()); break;
        }
      }
      std::vector<uint8_t> bytes = bytesOf(values);
      int64_t hi = static_cast<int64_t>(bytes.size()) - 2;
      ASSERT_EQ(engineSorted<int16_t>(bytes, TypeShort, 0, hi, descending),
                plainSorted<int16_t>(bytes, 0, hi, descending))
          << "shape " << shape << " descending " << descending;
    }
  }
}

TEST(SortScheme, StringsMatchThePlainScheme) {
  std::mt19937 random(23);
  const std::string letters = "aAb\xff\x80";
  for (int round = 0; round < 150; ++round) {
    int count = 1 + static_cast<int>(random() % (round < 140 ? 50 : 1500));
    std::vector<std::string> values(count);
    for (std::string& v : values)
      for (int k = static_cast<int>(random() % 3); k > 0; --k)
        v += letters[random() % letters.size()];
    bool descending = round % 2 == 0;
    std::vector<std::string> plain = values;
    PlainSort<std::string> scheme;
    scheme.get = [&](int64_t at) { return plain[at]; };
    scheme.set = [&](int64_t at, const std::string& v) { plain[at] = v; };
    scheme.belongsLeft = [&](const std::string& x, const std::string& pivot) {
      return descending ? x > pivot : x < pivot;
    };
    scheme.step = 1;
    scheme.sort(0, count - 1);
    Stores stores;
    stores.elements.strings = values;
    sortElements(stores, TypeString, 0, count - 1, descending);
    ASSERT_EQ(stores.elements.strings, plain) << "round " << round;
  }
}

TEST(SortScheme, SharedFixedLengthRecordsFollowThePlainScheme) {
  // After a preserving re-dimension at the same length, entries k and k + 3
  // share a record. Sorting across both arrays writes through the shared
  // records in the scheme's own order.
  RunResult r = runAndInspect(
      Code()
          .append(arrayOf(TypeFixString, 0, {s("c"), s("a"), s("b")}, 1))
          .append(resizeArray(TypeFixString, 0, {2}, true, 1))
          .append(sortArray(TypeFixString, 0, {n(-3)}, TypeFixString, 0, {n(2)}, n(0))),
      [](Runtime& rt) {
        SharedList<TFixString>& list = rt.stores.elements.fixStrings;
        ASSERT_EQ(list.size(), 6);
        ASSERT_EQ(list.at(0), list.at(3));
        // The plain scheme over six positions of three records.
        std::vector<TFixString*> entries;
        std::deque<TFixString> records = {{"c", 1}, {"a", 1}, {"b", 1}};
        for (int k = 0; k < 6; ++k) entries.push_back(&records[k % 3]);
        PlainSort<std::string> scheme;
        scheme.get = [&](int64_t at) { return entries[at]->text; };
        scheme.set = [&](int64_t at, const std::string& v) { entries[at]->text = v; };
        scheme.belongsLeft = [](const std::string& x, const std::string& pivot) {
          return x < pivot;
        };
        scheme.step = 1;
        scheme.sort(0, 5);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(list.at(k)->text, entries[k]->text) << k;
      });
  EXPECT_EQ(r.err, "");
}

TEST(SortScheme, EqualElementsEndUpRightOfThePivot) {
  // 0 and -0 compare equal: the pivot -0 stays first, the 0 after it keeps
  // its place; with the pivot 0 first, a -0 behind it is not moved left.
  struct Case {
    std::vector<double> values;
    std::vector<double> want;
  };
  const Case cases[] = {
      {{-0.0, 0.0}, {-0.0, 0.0}},
      {{0.0, -0.0}, {0.0, -0.0}},
      {{1.0, -0.0, 0.0, -1.0}, {-1.0, -0.0, 0.0, 1.0}},
      {{0.0, 1.0, -0.0, -1.0}, {-1.0, 0.0, -0.0, 1.0}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = bytesOf(c.values);
    std::vector<uint8_t> got = engineSorted<double>(bytes, TypeDouble, 0, bytes.size() - 8, false);
    ASSERT_EQ(got, bytesOf(c.want));
  }
}

TEST(SortScheme, RandomRangesStayInsideTheStores) {
  // Positions anywhere around the stores, on and off the element grid: the
  // stores keep their sizes, the string lists their entries, and (under the
  // sanitizers) nothing outside a store is touched.
  std::mt19937 random(29);
  for (int round = 0; round < 600; ++round) {
    uint8_t type = static_cast<uint8_t>(round % 9);
    Stores stores;
    int64_t size = static_cast<int64_t>(random() % 40);
    ElementStores& e = stores.elements;
    for (uint8_t t = TypeByte; t <= TypeDouble; ++t) {
      e.numeric[t].growTo(size);
      for (int64_t k = 0; k < size; ++k) e.numeric[t].data()[k] = static_cast<uint8_t>(random());
    }
    for (int64_t k = 0; k < size; ++k) {
      e.strings.push_back(std::string(random() % 3, static_cast<char>('a' + random() % 3)));
      e.fixStrings.appendNew(TFixString{e.strings.back(), 2});
    }
    std::vector<std::string> before = e.strings;
    auto pick = [&] {
      switch (random() % 4) {
        case 0: return static_cast<int64_t>(random() % (size + 20)) - 10;
        case 1: return static_cast<int64_t>(random() % 200) - 100;
        case 2: return int64_t{std::numeric_limits<int32_t>::min()};
        default: return int64_t{std::numeric_limits<int32_t>::max()};
      }
    };
    sortElements(stores, type, pick(), pick(), round % 2 == 0);
    for (uint8_t t = TypeByte; t <= TypeDouble; ++t) ASSERT_EQ(e.numeric[t].size(), size);
    ASSERT_EQ(static_cast<int64_t>(e.strings.size()), size);
    ASSERT_EQ(e.fixStrings.size(), size);
    std::vector<std::string> after = e.strings;
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    ASSERT_EQ(after, before) << "round " << round;
  }
}

// ---- size -----------------------------------------------------------------

TEST(SortSize, LongOrderedRangesNeedNoDeepRecursion) {
  // Two million ordered, reversed and constant elements: every round of the
  // scheme peels off one element, yet the sort neither recurses that deep
  // nor takes quadratic time.
  constexpr int64_t kCount = 2'000'000;
  for (int shape = 0; shape < 3; ++shape) {
    for (bool descending : {false, true}) {
      Stores stores;
      ByteStream& stream = stores.elements.numeric[TypeLong];
      stream.growTo(kCount * 4);
      for (int64_t k = 0; k < kCount; ++k)
        stream.store<int32_t>(k * 4, shape == 0   ? static_cast<int32_t>(k)
                                     : shape == 1 ? static_cast<int32_t>(kCount - k)
                                                  : 5);
      sortElements(stores, TypeLong, 0, (kCount - 1) * 4, descending);
      for (int64_t k = 1; k < kCount; ++k) {
        int32_t before = stream.load<int32_t>((k - 1) * 4);
        int32_t after = stream.load<int32_t>(k * 4);
        ASSERT_TRUE(descending ? before >= after : before <= after) << shape << " " << k;
      }
    }
  }
}

TEST(SortSize, LongRangesOfNaNsAndZeros) {
  // Two million NaNs, and two million zeros of both signs: no plain sort
  // gives the scheme's bytes here, and still every round is skipped or
  // takes one pass.
  constexpr int64_t kCount = 2'000'000;
  for (int shape = 0; shape < 2; ++shape) {
    for (bool descending : {false, true}) {
      Stores stores;
      ByteStream& stream = stores.elements.numeric[TypeDouble];
      stream.growTo(kCount * 8);
      for (int64_t k = 0; k < kCount; ++k)
        stream.store<double>(k * 8, shape == 0   ? std::numeric_limits<double>::quiet_NaN()
                                    : k % 2 == 0 ? 0.0
                                                 : -0.0);
      std::vector<uint8_t> before(stream.data(), stream.data() + stream.size());
      sortElements(stores, TypeDouble, 0, (kCount - 1) * 8, descending);
      // Nothing belongs left of anything: the range stays as it was.
      ASSERT_TRUE(std::equal(before.begin(), before.end(), stream.data())) << shape;
    }
  }
}

TEST(SortSize, WholeLargeArraysThroughTheStatement) {
  // A freshly declared array of a million zeros (all equal) and a million
  // empty strings: both sort at once.
  RunResult r = runAndInspect(Code()
                                  .append(declareArray(TypeDouble, 0, {999999}))
                                  .append(assignElement(TypeDouble, 0, {n(0)}, n(5)))
                                  .append(sortRange(TypeDouble, 0, 0, 999999, n(0)))
                                  .append(declareArray(TypeString, 0, {999999}))
                                  .append(assignElement(TypeString, 0, {n(999999)}, s("")))
                                  .append(assignElement(TypeString, 0, {n(0)}, s("x")))
                                  .append(sortRange(TypeString, 0, 0, 999999, n(0)))
                                  .append(show(element(TypeDouble, 0, {n(999999)})))
                                  .append(show(element(TypeDouble, 0, {n(0)})))
                                  .append(show(element(TypeString, 0, {n(999999)})))
                                  .append(showQuoted(element(TypeString, 0, {n(0)}))),
                              [](Runtime&) {});
  EXPECT_EQ(r.out, "5\r\n0\r\nx\r\n[]\r\n");
}

}  // namespace
}  // namespace carrier::test
