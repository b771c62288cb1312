// Whole-record copies: bytes and array fields, short and long sources, the
// source forms, and copies into elements of arrays of records.
#include <gtest/gtest.h>

#include <cstring>

#include "records_support.h"

namespace carrier::test::records {
namespace {

TEST(RecordCopy, CopyMakesTheArrayFieldsReferToTheSourcesArrays) {
  // Records 1 and 2 have the same layout; record 1's array field is long
  // array 0, record 2's long array 1. After the copy, record 1 holds
  // record 2's bytes and its array field is array 1: array data are not
  // copied but shared.
  RecordRun run(
      Code()
          .append(declareRecord(1, {plain(3), arrayField({2}, 16, 0)}))
          .append(declareRecord(2, {plain(3), arrayField({2}, 16, 1)}))
          .append(storeField(1, 16, 0, n(-1), {{n(1)}}))
          .append(storeField(2, 3, 0, n(77)))
          .append(storeField(2, 16, 0, n(5), {{n(1)}}))
          .append(copyRecord(1, fromRecord(2)))
          .append(show(field(1, 3, 0)))
          .append(show(field(1, 16, 0, {{n(1)}})))
          .append(storeField(1, 16, 0, n(8), {{n(0)}}))
          .append(show(field(2, 16, 0, {{n(0)}})))
          // Array 0, record 1's old array, is untouched.
          .append(show(Code().tok(TokElement).byte(TypeLong).word(0).append(subs({n(1)}))))
          .append(show(Code().tok(TokElement).byte(TypeLong).word(0).append(subs({n(0)})))));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "77\r\n5\r\n8\r\n-1\r\n0\r\n");
  const TStructs& one = run.rt.records.instances.at(1);
  const TStructs& two = run.rt.records.instances.at(2);
  ASSERT_EQ(one.arrayFieldCount(), 1);
  EXPECT_EQ(one.arrayFields->at(0).array, 1);
  // The whole bytes are the source's, the address word included.
  EXPECT_EQ(std::memcmp(one.bytes.data(), two.bytes.data(), 8), 0);
}

TEST(RecordCopy, ShorterSourceRaisesTheStreamReadError) {
  RecordRun run(Code()
                    .append(declareRecord(0, {plain(7)}))
                    .append(declareRecord(1, {plain(3)}))
                    .append(storeField(0, 7, 0, n(1.5)))
                    .append(storeField(1, 3, 0, n(-1)))
                    .append(copyRecord(0, fromRecord(1)))
                    .append(show(s("not reached"))));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out(), "");
  EXPECT_EQ(run.err(), "Exception EReadError: Stream read error\n");
  // Nothing of the destination changed.
  double value;
  std::memcpy(&value, run.rt.records.instances.at(0).bytes.data(), 8);
  EXPECT_EQ(value, 1.5);
}

TEST(RecordCopy, ShorterSourceRaisesAlsoForAnEmptySource) {
  RecordRun run(Code()
                    .append(declareRecord(3, {plain(1)}))
                    .append(copyRecord(3, fromRecord(0))));  // record 0: no fields
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err(), "Exception EReadError: Stream read error\n");
}

TEST(RecordCopy, LongerSourceGivesItsFirstBytes) {
  // The destination keeps its own layout and size; its array fields become
  // the source's (here none).
  RecordRun run(Code()
                    .append(declareRecord(0, {plain(1), plain(1), arrayField({1}, 14, 0)}))
                    .append(declareRecord(1, {plain(3), plain(3), plain(3)}))
                    .append(storeField(1, 3, 0, n(0x0102)))
                    .append(storeField(1, 3, 1, n(-1)))
                    .append(copyRecord(0, fromRecord(1)))
                    .append(show(field(0, 1, 0)))
                    .append(show(field(0, 1, 1)))
                    .append(show(field(0, 3, 2)))
                    .append(show(recordSize(0)))
                    .append(show(field(0, 14, 0, {{n(0)}}))));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out(), "2\r\n1\r\n-65536\r\n6\r\n");  // 00 00 FF FF
  // The array field is gone with the source's empty table.
  EXPECT_EQ(run.err(), "Exception EListError: List index out of bounds (0)\n");
  EXPECT_EQ(run.rt.records.instances.at(0).bytes.size(), 6);
}

TEST(RecordCopy, SourceAndDestinationForms) {
  struct Case {
    const char* name;
    Code copy;
    Code probe;  // what the copy wrote
    const char* out;
  };
  // Array 0 of records: elements 0..3 hold 10, 11, 12, 13; record 5 holds 5.
  const Case cases[] = {
      {"from a record", copyRecord(4, fromRecord(5)), field(4, 3, 0), "5"},
      {"from an element, truncated", copyRecord(4, fromElement(0, {n(1.9)})), field(4, 3, 0), "11"},
      {"from an element, any form byte",
       copyRecord(4, Code().byte(99).word(0).append(subs({n(3)}))), field(4, 3, 0), "13"},
      {"into an element, truncated", copyToElement(0, {n(2.9)}, fromRecord(5)),
       elementField(0, {n(2)}, 3, 0), "5"},
      {"element to element", copyToElement(0, {n(2)}, fromElement(0, {n(0)})),
       elementField(0, {n(2)}, 3, 0), "10"},
      {"onto itself", copyRecord(5, fromRecord(5)), field(5, 3, 0), "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Code setup;
    setup.append(declareRecord(4, {plain(3)})).append(declareRecord(5, {plain(3)}));
    setup.append(storeField(5, 3, 0, n(5)));
    setup.append(declareRecords(0, {3}, {plain(3)}));
    for (int k = 0; k < 4; ++k) setup.append(storeElementField(0, {n(k)}, 3, 0, n(10 + k)));
    RecordRun run(Code().append(setup).append(c.copy).append(show(c.probe)));
    ASSERT_EQ(run.status, 0) << run.err();
    EXPECT_EQ(run.out(), std::string(c.out) + "\r\n");
  }
}

TEST(RecordCopy, CopyBetweenDifferentLayoutsCopiesBytes) {
  // A double's bits land in two long fields.
  RecordRun run(Code()
                    .append(declareRecord(0, {plain(3), plain(3)}))
                    .append(declareRecord(1, {plain(7)}))
                    .append(storeField(1, 7, 0, n(-2)))  // 0xC000000000000000
                    .append(copyRecord(0, fromRecord(1)))
                    .append(show(field(0, 3, 0)))
                    .append(show(field(0, 3, 1))));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "0\r\n-1073741824\r\n");
}

TEST(RecordCopy, MissingRecordsRaiseTheListIndexError) {
  RecordRun run(Code().append(declareRecord(0, {plain(1)})).append(copyRecord(0, fromRecord(8))));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err(), "Exception EListError: List index out of bounds (8)\n");
  RecordRun second(
      Code().append(declareRecord(0, {plain(1)})).append(copyRecord(3, fromRecord(0))));
  EXPECT_EQ(second.err(), "Exception EListError: List index out of bounds (3)\n");
}

TEST(RecordCopy, CopyIntoAnElementKeepsItsSlice) {
  // An element copied from another element of the same array names the
  // same arrays: each keeps its own share of them.
  RecordRun run(Code()
                    .append(declareRecords(0, {2}, {plain(3), arrayField({1}, 16, 0)}))
                    .append(storeElementField(0, {n(1)}, 3, 0, n(4)))
                    .append(storeElementField(0, {n(1)}, 16, 0, n(40), {{n(0)}}))
                    .append(storeElementField(0, {n(2)}, 16, 0, n(50), {{n(0)}}))
                    .append(copyToElement(0, {n(2)}, fromElement(0, {n(1)})))
                    .append(show(elementField(0, {n(2)}, 3, 0)))
                    .append(show(elementField(0, {n(2)}, 16, 0, {{n(0)}}))));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "4\r\n50\r\n");
}

}  // namespace
}  // namespace carrier::test::records
