// Arrays of records: where they start, their descriptors, element addressing
// (truncated in statements, rounded in tokens), array fields of records and
// of arrays of records, and the limits.
#include <gtest/gtest.h>

#include "exec/records.h"
#include "records_support.h"

namespace carrier::test::records {
namespace {

TEST(RecordArrays, FirstArrayStartsAtRecord51) {
  RecordRun run(Code()
                    .append(declareRecord(2, {plain(1)}))
                    .append(declareRecords(0, {2}, {plain(3), plain(1)}))
                    .append(show(elementSize(0, {n(1)})))
                    .append(show(recordSize(51)))
                    .append(show(recordSize(54)))
                    .append(show(recordSize(50))));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "5\r\n5\r\n5\r\n0\r\n");
  const RecordStore& records = run.rt.records;
  ASSERT_NE(records.arrays[0], nullptr);
  EXPECT_EQ(records.arrays[0]->base, 51);
  EXPECT_EQ(records.arrays[0]->stride[0], 3);
  // The template (element 0) and T = 3 copies.
  EXPECT_EQ(records.instances.size(), 51u + 1u + 3u);
  for (int k = 0; k <= 3; ++k) {
    EXPECT_EQ(records.instances.at(51 + k).ordinal, k);
    EXPECT_TRUE(records.instances.at(51 + k).layout->elementOfArray);
  }
  EXPECT_FALSE(records.instances.at(2).layout->elementOfArray);
}

TEST(RecordArrays, SingleRecordsBeyond50PushTheFirstArrayBack) {
  RecordRun run(Code()
                    .append(declareRecord(60, {plain(1)}))
                    .append(declareRecords(3, {1}, {plain(1)}))
                    .append(declareRecords(4, {1}, {plain(1)})));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.rt.records.arrays[3]->base, 61);
  EXPECT_EQ(run.rt.records.arrays[4]->base, 61 + 3);
}

TEST(RecordArrays, ElementsAreRecordsAtBasePlusTheLinearIndex) {
  RecordRun run(Code()
                    .append(declareRecords(0, {3}, {plain(3), fixField(2)}))
                    .append(storeElementField(0, {n(2)}, 3, 0, n(42)))
                    .append(storeElementField(0, {n(3)}, 8, 1, s("xyz")))
                    .append(show(elementField(0, {n(2)}, 3, 0)))
                    .append(show(elementField(0, {n(1)}, 3, 0)))
                    .append(show(field(53, 1, 0)))  // the same record by number
                    .append(showQuoted(elementField(0, {n(3)}, 8, 1)))
                    .append(storeField(54, 3, 0, n(-7)))  // stores by number too
                    .append(show(elementField(0, {n(3)}, 3, 0))));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "42\r\n0\r\n42\r\n[xy]\r\n-7\r\n");
}

TEST(RecordArrays, StatementsTruncateTheSumAndTokensRoundIt) {
  // Base 51, offset 0: statements address 2.5 as record 53 (truncated),
  // the tokens as record 54 (53.5 rounded, halves to even); 1.5 rounds to
  // 52 (52.5 -> 52).
  RecordRun run(Code()
                    .append(declareRecords(0, {5}, {plain(3)}))
                    .append(storeElementField(0, {n(2.5)}, 3, 0, n(7)))
                    .append(storeElementField(0, {n(3)}, 3, 0, n(8)))
                    .append(storeElementField(0, {n(1.9)}, 3, 0, n(6)))
                    .append(show(elementField(0, {n(2.5)}, 3, 0)))
                    .append(show(elementField(0, {n(2)}, 3, 0)))
                    .append(show(elementField(0, {n(1.5)}, 3, 0)))
                    .append(show(elementField(0, {n(0.5)}, 3, 0))));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "8\r\n7\r\n6\r\n6\r\n");  // 51.5 rounds to 52 too
}

TEST(RecordArrays, SumIsFormedBeforeConversion) {
  // Two dimensions 1..2 and 0..2 (offsets -1, 0; S2 = 3): (1.5, 1.5) sums to
  // 51 + 0.5 x 3 + 1.5 = 54 exactly, where truncating each subscript first
  // would give 52.
  RecordRun run(Code()
                    .append(declareRecords(1, {Bound(1, 2), Bound(0, 2)}, {plain(3)}))
                    .append(storeElementField(1, {n(1.5), n(1.5)}, 3, 0, n(99)))
                    .append(show(field(54, 3, 0)))
                    .append(storeElementField(1, {n(2), n(1)}, 3, 0, n(55)))
                    .append(show(field(55, 3, 0)))
                    .append(show(elementField(1, {n(2), n(1)}, 3, 0))));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "99\r\n55\r\n55\r\n");
  const ArrayDescriptor& d = *run.rt.records.arrays[1];
  EXPECT_EQ(d.offset[0], -1);
  EXPECT_EQ(d.offset[1], 0);
  EXPECT_EQ(d.stride[0], 6);
  EXPECT_EQ(d.stride[1], 3);
}

TEST(RecordArrays, SizeTokenRoundsItsSubscripts) {
  RecordRun run(Code()
                    .append(declareRecords(0, {3}, {plain(7)}))
                    .append(declareRecord(54, {plain(1)}))     // re-declares element 3 alone
                    .append(show(elementSize(0, {n(2.5)})))    // record 54
                    .append(show(elementSize(0, {n(2.4)}))));  // record 53
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "1\r\n8\r\n");
}

TEST(RecordArrays, CountZeroStillReadsOneSubscript) {
  // The element forms always read their last subscript: a count byte 0
  // is followed by one expression, as a count byte 1 is.
  RecordRun run(
      Code()
          .append(declareRecords(0, {2}, {plain(3)}))
          .append(Code().op(OpAssignRecordElementField).byte(63).word(0).byte(0).expr(n(2)))
          .append(fieldForm(3, 0, n(5)))
          .append(show(field(53, 3, 0)))
          .append(show(
              Code().tok(TokRecordElementField).word(0).byte(0).expr(n(2)).append(fieldRead(3, 0))))
          .append(show(Code().tok(TokRecordSize).byte(38).word(0).byte(0).expr(n(1))))
          .append(Code()
                      .op(OpCopyRecordElement)
                      .byte(0)
                      .word(0)
                      .byte(0)
                      .expr(n(1))
                      .byte(38)
                      .word(0)
                      .byte(0)
                      .expr(n(2)))
          .append(show(field(52, 3, 0))));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "5\r\n5\r\n4\r\n5\r\n");
}

TEST(RecordArrays, RedeclaredArrayAppendsAFreshTemplateAndCopies) {
  RecordRun run(Code()
                    .append(declareRecords(0, {1}, {plain(3)}))
                    .append(storeElementField(0, {n(1)}, 3, 0, n(11)))
                    .append(declareRecords(0, {1}, {plain(3), plain(3)}))
                    .append(show(elementField(0, {n(1)}, 3, 0)))
                    .append(show(elementSize(0, {n(1)})))
                    .append(show(field(52, 3, 0))));  // the old element, still there
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "0\r\n8\r\n11\r\n");
  EXPECT_EQ(run.rt.records.arrays[0]->base, 54);
}

TEST(RecordArrays, UndeclaredAndInvalidArrayNumbers) {
  struct Case {
    const char* name;
    Code statement;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      // An undeclared array addresses with a zero descriptor: the subscript
      // is the record number.
      {"undeclared array", show(elementField(7, {n(2)}, 3, 0)), "9\r\n", ""},
      {"undeclared array, no such record", show(elementField(7, {n(99)}, 3, 0)), "",
       "Exception EListError: List index out of bounds (99)\n"},
      {"array number 51", show(elementField(51, {n(0)}, 3, 0)), "",
       "Exception EListError: List index out of bounds (51)\n"},
      {"negative array number", storeElementField(0xFFFF, {n(0)}, 3, 0, n(1)), "",
       "Exception EListError: List index out of bounds (-1)\n"},
      {"declaration of array 51", declareRecords(51, {1}, {plain(1)}), "",
       "Exception EListError: List index out of bounds (51)\n"},
      {"element past the array's records", show(elementField(0, {n(5)}, 3, 0)), "",
       "Exception EListError: List index out of bounds (56)\n"},
      {"subscript outside 32 bits", show(elementField(0, {n(3e9)}, 3, 0)), "",
       "Exception EInvalidOp: Invalid floating point operation\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordRun run(Code()
                      .append(declareRecord(2, {plain(3)}))
                      .append(storeField(2, 3, 0, n(9)))
                      .append(declareRecords(0, {3}, {plain(3)}))
                      .append(c.statement));
    EXPECT_EQ(run.out(), c.out);
    EXPECT_EQ(run.err(), c.err);
  }
}

TEST(RecordArrays, OtherAssignFormsReadNothingMore) {
  RecordRun run(Code()
                    .append(declareRecords(0, {1}, {plain(3)}))
                    .append(Code().op(OpAssignRecordElementField).byte(62))
                    .append(show(s("next"))));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "next\r\n");
}

TEST(RecordArrays, AbsurdArraysFailBeforeTheyAreBuilt) {
  RecordRun run(Code().append(declareRecords(0, {1e9}, {plain(7)})).append(show(s("not reached"))));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err(), "Exception EOutOfMemory: Out of memory\n");
  EXPECT_LT(run.rt.records.instances.size(), 100u);
}

TEST(RecordArrays, EmptyArrayHasItsTemplateOnly) {
  // An upper bound of -1 gives T = 0: only the template is appended.
  RecordRun run(
      Code().append(declareRecords(0, {-1}, {plain(3)})).append(show(elementSize(0, {n(0)}))));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "4\r\n");
  EXPECT_EQ(run.rt.records.instances.size(), 52u);
}

// ---- array fields ------------------------------------------------------------

TEST(RecordArrayFields, ArrayFieldOfASingleRecordIsAGlobalArray) {
  // A long array field 0..4 is global long array 3; its elements are read
  // and stored through the record and through the array alike.
  RecordRun run(
      Code()
          .append(declareRecord(0, {plain(1), arrayField({4}, 16, 3), plain(1)}))
          .append(storeField(0, 16, 0, n(21), {{n(2)}}))
          .append(show(field(0, 16, 0, {{n(2)}})))
          .append(show(Code().tok(TokElement).byte(TypeLong).word(3).append(subs({n(2)}))))
          .append(Code()
                      .op(OpAssignGlobalElement)
                      .byte(TypeLong)
                      .word(3)
                      .append(subs({n(4)}))
                      .expr(n(-5)))
          .append(show(field(0, 16, 0, {{n(4)}})))
          .append(show(recordSize(0))));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "21\r\n21\r\n-5\r\n6\r\n");
  const Stores& stores = run.rt.stores;
  EXPECT_EQ(stores.descriptors[TypeLong][3].stride[0], 5);
  EXPECT_EQ(stores.elements.numeric[TypeLong].size(), 20);
  const TStructs& record = run.rt.records.instances.at(0);
  ASSERT_EQ(record.arrayFieldCount(), 1);
  EXPECT_EQ(record.arrayFields->at(0).array, 3);
  EXPECT_EQ(record.layout->fieldSizes, (std::vector<int32_t>{1, 4, 1}));
}

TEST(RecordArrayFields, EveryElementTypeStoresAndReadsWithItsConversion) {
  struct Case {
    uint8_t code;
    double stored;
    const char* reads;
  };
  const Case cases[] = {
      {14, 300, "44"}, {15, 40000, "-25536"},    {16, -2.9, "-2"},          {17, -1, "65535"},
      {18, -1, "-1"},  {19, 0.5, "0.500000000"}, {20, 0.25, "0.250000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    RecordRun run(Code()
                      .append(declareRecord(1, {arrayField({Bound(1, 3)}, c.code, 0)}))
                      .append(storeField(1, c.code, 0, n(c.stored), {{n(3)}}))
                      .append(show(field(1, c.code, 0, {{n(3)}})))
                      .append(show(field(1, c.code, 0, {{n(1)}}))));
    ASSERT_EQ(run.status, 0) << run.err();
    EXPECT_EQ(run.out(), std::string(c.reads) + "\r\n0\r\n");
  }
}

TEST(RecordArrayFields, FixedLengthArrayFieldIsPaddedOnStoreAndReadBare) {
  RecordRun run(Code()
                    .append(declareRecord(0, {arrayField({2}, 21, 5, 4)}))
                    .append(storeField(0, 21, 0, s("abcdefg"), {{n(0)}}))
                    .append(storeField(0, 21, 0, s("x"), {{n(1)}}))
                    .append(showQuoted(field(0, 21, 0, {{n(0)}})))
                    .append(showQuoted(field(0, 21, 0, {{n(1)}})))
                    .append(showQuoted(field(0, 21, 0, {{n(2)}})))
                    // An element outside the list: the store is ignored.
                    .append(storeField(0, 21, 0, s("lost"), {{n(1000)}}))
                    .append(show(s("after"))));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "[abcd]\r\n[x   ]\r\n[    ]\r\nafter\r\n");
}

TEST(RecordArrayFields, FixedLengthElementOutsideTheListRaisesOnRead) {
  RecordRun run(Code()
                    .append(declareRecord(0, {arrayField({2}, 21, 5, 4)}))
                    .append(show(field(0, 21, 0, {{n(1000)}}))));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err(), "Exception EListError: List index out of bounds (1000)\n");
}

TEST(RecordArrayFields, FieldNumbersCountArrayFieldsOnly) {
  // Fields: byte, array (array field 0), double, array (array field 1).
  RecordRun run(Code()
                    .append(declareRecord(
                        0, {plain(1), arrayField({1}, 14, 0), plain(7), arrayField({1}, 20, 1)}))
                    .append(storeField(0, 20, 1, n(2.5), {{n(1)}}))
                    .append(storeField(0, 14, 0, n(9), {{n(0)}}))
                    .append(storeField(0, 7, 2, n(1.25)))
                    .append(show(field(0, 20, 1, {{n(1)}})))
                    .append(show(field(0, 14, 0, {{n(0)}})))
                    .append(show(field(0, 7, 2)))
                    .append(show(recordSize(0))));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "2.500000000\r\n9\r\n1.250000000\r\n17\r\n");
}

TEST(RecordArrayFields, ElementTypeOutsideTheListLaysOutNothing) {
  // Type 13 (strings) or 22 is no array field type: the word is 0, the
  // number is kept, no array and no length are read.
  RecordRun run(
      Code()
          .append(declareRecord(0, {arrayField({3}, 13, 7), arrayField({3}, 99, 8), plain(1)}))
          .append(storeField(0, 1, 2, n(5)))
          .append(show(field(0, 3, 0)))
          .append(show(field(0, 1, 2)))
          .append(show(recordSize(0))));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "0\r\n5\r\n9\r\n");
  EXPECT_EQ(run.rt.records.instances.at(0).arrayFields->at(1).array, 8);
  EXPECT_EQ(run.rt.stores.elements.strings.size(), 0u);
}

TEST(RecordArrayFields, ArraysOfRecordsShareOneArrayInSlices) {
  // Three elements (and the template) of a record with a long array field
  // 0..4 (F = 5): global long array 2 holds T x F = 20 elements; element d
  // of the record array uses the slice from d x 20 bytes on.
  RecordRun run(
      Code()
          .append(declareRecords(0, {3}, {plain(1), arrayField({4}, 16, 2)}))
          .append(storeElementField(0, {n(2)}, 16, 0, n(9), {{n(1)}}))
          .append(storeElementField(0, {n(0)}, 16, 0, n(4), {{n(1)}}))
          .append(show(elementField(0, {n(2)}, 16, 0, {{n(1)}})))
          .append(show(elementField(0, {n(0)}, 16, 0, {{n(1)}})))
          .append(show(elementField(0, {n(1)}, 16, 0, {{n(1)}})))
          // The shared array: element d x F + x.
          .append(show(Code().tok(TokElement).byte(TypeLong).word(2).append(subs({n(11)}))))
          // A store into the record by number uses its slice too.
          .append(storeField(52, 16, 0, n(3), {{n(4)}}))
          .append(show(Code().tok(TokElement).byte(TypeLong).word(2).append(subs({n(9)})))));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "9\r\n4\r\n0\r\n9\r\n3\r\n");
  EXPECT_EQ(run.rt.stores.elements.numeric[TypeLong].size(), 80);
  EXPECT_EQ(run.rt.records.instances.at(53).layout->slices, (std::vector<int32_t>{20}));
  RecordArrayField share = recordArrayField(run.rt, 53, 0);
  EXPECT_TRUE(share.inArray);
  EXPECT_EQ(share.array, 2);
  EXPECT_EQ(share.ordinal, 2);
  EXPECT_EQ(share.shift(), 40);
}

TEST(RecordArrayFields, FixedLengthSlicesCountEntries) {
  RecordRun run(Code()
                    .append(declareRecords(0, {2}, {arrayField({1}, 21, 4, 3)}))
                    .append(storeElementField(0, {n(1)}, 21, 0, s("abcdef"), {{n(1)}}))
                    .append(storeElementField(0, {n(2)}, 21, 0, s("x"), {{n(0)}}))
                    .append(showQuoted(elementField(0, {n(1)}, 21, 0, {{n(1)}})))
                    .append(showQuoted(elementField(0, {n(2)}, 21, 0, {{n(0)}})))
                    .append(showQuoted(elementField(0, {n(0)}, 21, 0, {{n(1)}}))));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "[abc]\r\n[x  ]\r\n[   ]\r\n");
  EXPECT_EQ(run.rt.stores.elements.fixStrings.size(), 6);  // T x F = 3 x 2
  EXPECT_EQ(run.rt.records.instances.at(52).layout->slices, (std::vector<int32_t>{2}));
  // Element 1, subscript 1: entry 1 x 2 + 1.
  EXPECT_EQ(run.rt.stores.elements.fixStrings.at(3)->text, "abc");
}

TEST(RecordArrayFields, AFunctionInASubscriptMayRedeclareTheRecord) {
  // The subscript's function re-declares record 0 without array fields:
  // the store then finds no array field and raises; nothing is touched
  // that no longer exists.
  Code redeclare = declareRecord(0, {plain(1)});
  Code statements =
      program(Code()
                  .append(declareRecord(0, {arrayField({3}, 16, 0)}))
                  .append(storeField(0, 16, 0, n(1),
                                     {{Code().tok(TokCall).byte(3).byte(0).positionOf("f")}}))
                  .append(show(s("not reached"))),
              body("f", Code().append(redeclare).op(OpSetResult).expr(n(2))));
  RecordRun run(statements);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err(), "Exception EListError: List index out of bounds (0)\n");
}

}  // namespace
}  // namespace carrier::test::records
