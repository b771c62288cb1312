// Single records: layout (field sizes and offsets), field stores and reads
// by field code, fixed-length string fields, re-declaration, and the forms
// that read nothing more.
#include <gtest/gtest.h>

#include <cstring>

#include "exec/records.h"
#include "records_support.h"

namespace carrier::test::records {
namespace {

TEST(RecordLayout, ByteLongDoubleHasSize13AndOffsets015) {
  RecordRun run(Code()
                    .append(declareRecord(0, {plain(1), plain(3), plain(7)}))
                    .append(storeField(0, 1, 0, n(300)))
                    .append(storeField(0, 3, 1, n(-2.9)))
                    .append(storeField(0, 7, 2, n(0.1)))
                    .append(show(recordSize(0)))
                    .append(show(field(0, 1, 0)))
                    .append(show(field(0, 3, 1)))
                    .append(show(field(0, 7, 2))));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "13\r\n44\r\n-2\r\n0.100000000\r\n");
  const TStructs& record = run.rt.records.instances.at(0);
  ASSERT_EQ(record.recordSize(), 13);
  ASSERT_EQ(record.bytes.size(), 13);
  EXPECT_EQ(record.layout->fieldSizes, (std::vector<int32_t>{1, 4, 8}));
  EXPECT_EQ(fieldOffset(record, 0), 0);
  EXPECT_EQ(fieldOffset(record, 1), 1);
  EXPECT_EQ(fieldOffset(record, 2), 5);
  // The bytes themselves, little-endian, back to back.
  const uint8_t* bytes = record.bytes.data();
  EXPECT_EQ(bytes[0], 44);
  int32_t longValue;
  std::memcpy(&longValue, bytes + 1, 4);
  EXPECT_EQ(longValue, -2);
  double doubleValue;
  std::memcpy(&doubleValue, bytes + 5, 8);
  EXPECT_EQ(doubleValue, 0.1);
}

TEST(RecordLayout, PlainFieldCodesConvertLikeTheirValueTypes) {
  struct Case {
    uint8_t code;
    int width;
    double stored;
    const char* reads;
  };
  const Case cases[] = {
      {1, 1, 300, "44"},          {1, 1, -1, "255"},
      {2, 2, 40000, "-25536"},    {3, 4, 2.9, "2"},
      {3, 4, -2.9, "-2"},         {4, 2, -1, "65535"},
      {5, 4, -1, "-1"},           {5, 4, 2147483647, "2147483647"},
      {6, 4, 0.1, "0.100000001"}, {7, 8, 0.1, "0.100000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << int(c.code) << " stored " << c.stored);
    RecordRun run(Code()
                      .append(declareRecord(3, {plain(1), plain(c.code), plain(1)}))
                      .append(storeField(3, 1, 0, n(7)))
                      .append(storeField(3, 1, 2, n(9)))
                      .append(storeField(3, c.code, 1, n(c.stored)))
                      .append(show(field(3, c.code, 1)))
                      .append(show(field(3, 1, 0)))
                      .append(show(field(3, 1, 2)))
                      .append(show(recordSize(3))));
    ASSERT_EQ(run.status, 0) << run.err();
    // The neighbours are untouched.
    EXPECT_EQ(run.out(),
              std::string(c.reads) + "\r\n7\r\n9\r\n" + std::to_string(c.width + 2) + "\r\n");
  }
}

TEST(RecordLayout, LongOutsideTheIntegerRangeRaisesInvalidOperation) {
  RecordRun run(Code()
                    .append(declareRecord(0, {plain(3)}))
                    .append(storeField(0, 3, 0, n(4294967295.0)))
                    .append(show(s("not reached"))));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err().find("EInvalidOp"), std::string::npos) << run.err();
  EXPECT_EQ(run.out(), "");
}

TEST(RecordLayout, FixedLengthFieldIsCutAndPadded) {
  RecordRun run(Code()
                    .append(declareRecord(0, {plain(1), fixField(5), plain(1)}))
                    .append(storeField(0, 1, 2, n(65)))
                    .append(showQuoted(field(0, 8, 1)))  // declared: five spaces
                    .append(storeField(0, 8, 1, s("abcdefg")))
                    .append(showQuoted(field(0, 8, 1)))
                    .append(storeField(0, 8, 1, s("ab")))
                    .append(showQuoted(field(0, 8, 1)))
                    .append(storeField(0, 8, 1, n(12)))  // a number stores the empty text
                    .append(showQuoted(field(0, 8, 1)))
                    .append(show(recordSize(0)))
                    .append(show(field(0, 1, 2))));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "[     ]\r\n[abcde]\r\n[ab   ]\r\n[     ]\r\n7\r\n65\r\n");
  EXPECT_EQ(std::memcmp(run.rt.records.instances.at(0).bytes.data() + 1, "     A", 6), 0);
}

TEST(RecordLayout, FixedLengthFromAnExpressionAndNonPositiveLengths) {
  // The length is an expression, truncated; a length of 0 or less lays out
  // nothing and counts 0.
  RecordRun run(Code()
                    .append(declareRecord(0, {fixField(Code().num(1.5).num(2).tok(TokMultiply)),
                                              fixField(0), fixField(-3), plain(1)}))
                    .append(storeField(0, 8, 0, s("xyzw")))
                    .append(storeField(0, 8, 1, s("lost")))
                    .append(storeField(0, 1, 3, n(66)))
                    .append(show(recordSize(0)))
                    .append(showQuoted(field(0, 8, 0)))
                    .append(showQuoted(field(0, 8, 1)))
                    .append(showQuoted(field(0, 8, 2)))
                    .append(show(field(0, 1, 3))));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "4\r\n[xyz]\r\n[]\r\n[]\r\n66\r\n");
}

TEST(RecordLayout, NarrowCodeIntoWideFieldWritesItsOwnWidth) {
  RecordRun run(Code()
                    .append(declareRecord(0, {plain(3), plain(3)}))
                    .append(storeField(0, 3, 0, n(0x01020304)))
                    .append(storeField(0, 1, 0, n(255)))
                    .append(show(field(0, 3, 0)))
                    .append(storeField(0, 4, 0, n(0)))
                    .append(show(field(0, 3, 0)))
                    // A double read of the last long reaches past the record:
                    // the missing bytes read as zero.
                    .append(storeField(0, 3, 1, n(1)))
                    .append(show(field(0, 7, 1).num(4.94065645841247e-324).tok(TokEqual)))
                    // A double store there writes the part that fits: the low
                    // four bytes of -1.0 are zero.
                    .append(storeField(0, 7, 1, n(-1)))
                    .append(show(field(0, 3, 1))));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), std::string("16909311\r\n16908288\r\n-1\r\n0\r\n"));
  EXPECT_EQ(run.rt.records.instances.at(0).bytes.size(), 8);
}

TEST(RecordLayout, UnknownFieldCodesLayOutNothing) {
  RecordRun run(Code()
                    .append(declareRecord(0, {plain(1), plain(12), plain(9), plain(200), plain(3)}))
                    .append(storeField(0, 3, 1, n(77)))
                    .append(show(recordSize(0)))
                    .append(show(field(0, 3, 1))));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "5\r\n77\r\n");
  EXPECT_EQ(run.rt.records.instances.at(0).fieldCount(), 2);
}

TEST(RecordLayout, DeclaringARecordCreatesEveryInstanceUpToIt) {
  RecordRun run(Code().append(declareRecord(5, {plain(7)})).append(show(recordSize(2))));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "0\r\n");
  EXPECT_EQ(run.rt.records.instances.size(), 6u);
  EXPECT_EQ(run.rt.records.instances.at(5).recordSize(), 8);
}

TEST(RecordLayout, RedeclaringARecordResetsIt) {
  // The second declaration starts from empty bytes and tables: the old
  // value and the old fields are gone.
  RecordRun run(Code()
                    .append(declareRecord(1, {plain(3), plain(3)}))
                    .append(storeField(1, 3, 0, n(123456)))
                    .append(storeField(1, 3, 1, n(654321)))
                    .append(declareRecord(1, {plain(1), plain(1)}))
                    .append(show(recordSize(1)))
                    .append(show(field(1, 1, 0)))
                    .append(show(field(1, 1, 1)))
                    .append(show(field(1, 3, 1))));
  ASSERT_EQ(run.status, 0) << run.err();
  // Field 1 is now a byte at offset 1: a long read of it reaches past the
  // record, whose missing bytes read as zero.
  EXPECT_EQ(run.out(), "2\r\n0\r\n0\r\n0\r\n");
  EXPECT_EQ(run.rt.records.instances.at(1).bytes.size(), 2);
  EXPECT_EQ(run.rt.records.instances.at(1).fieldCount(), 2);
}

TEST(RecordLayout, MissingRecordsAndFieldsRaiseTheListIndexError) {
  struct Case {
    const char* name;
    Code statement;
    const char* message;
  };
  const Case cases[] = {
      {"read of a record never declared", show(field(3, 1, 0)), "List index out of bounds (3)"},
      {"store into a record never declared", storeField(4, 1, 0, n(1)),
       "List index out of bounds (4)"},
      {"negative record number", show(field(0xFFFF, 1, 0)), "List index out of bounds (-1)"},
      {"field number past the fields", show(field(0, 1, 2)), "List index out of bounds (2)"},
      {"store past the fields", storeField(0, 7, 5, n(1)), "List index out of bounds (5)"},
      {"fixed-length read past the fields", show(field(0, 8, 9)), "List index out of bounds (9)"},
      {"negative field number", show(field(0, 3, 0xFFFE)), "List index out of bounds (-2)"},
      {"array field that does not exist", show(field(0, 16, 0, {{n(0)}})),
       "List index out of bounds (0)"},
      {"size of a record never declared", show(recordSize(7)), "List index out of bounds (7)"},
      {"address of a record never declared", show(recordAddress(9)),
       "List index out of bounds (9)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordRun run(Code()
                      .append(declareRecord(0, {plain(3), plain(1)}))
                      .append(c.statement)
                      .append(show(s("not reached"))));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out(), "");
    EXPECT_EQ(run.err(), std::string("Exception EListError: ") + c.message + "\n");
  }
}

TEST(RecordLayout, FieldFormsThatReadNothingMore) {
  // A store with code 0 or 9..13 reads nothing after the field number; a
  // read pushes nothing; TokRecordField without its byte 1 ends there.
  Code statements;
  statements.append(declareRecord(0, {plain(3)}));
  for (uint8_t code : {0, 9, 10, 11, 12, 13, 22, 255})
    statements.op(OpRecord).byte(63).word(0).byte(code).word(0);
  statements.append(show(Code().str("a").append(field(0, 0, 0)).append(field(0, 10, 0))));
  statements.append(show(Code().tok(TokRecordField).word(0).byte(2).str("b")));
  statements.append(show(Code().tok(TokRecordField).word(77).byte(0).str("c")));
  // Other OpRecord forms read nothing more either.
  statements.op(OpRecord).byte(5);
  statements.append(show(s("end")));
  RecordRun run(statements);
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "a\r\nb\r\nc\r\nend\r\n");
}

TEST(RecordLayout, FieldListCutShortByTheEndOfThePayloadEnds) {
  // Every form that stops at the end of the payload: the field list, a
  // field's expression, an array field's dimension list.
  for (const Code& tail : {Code().byte(1).byte(3), Code().byte(8), Code().byte(0),
                           Code().byte(0).expr(n(3)).byte(0)}) {
    Code main = Code().op(OpRecord).byte(0).byte(0).byte(1).word(0).append(tail);
    RunResult result = runPayload(Payload().main(main).build());
    EXPECT_EQ(result.status, 0) << result.err;
  }
}

TEST(RecordLayout, FieldValuesInExpressions) {
  // Field reads are ordinary operands: numbers and strings combine with
  // others and set the result kind.
  RecordRun run(Code()
                    .append(declareRecord(0, {plain(3), fixField(3)}))
                    .append(storeField(0, 3, 0, n(40)))
                    .append(storeField(0, 8, 1, s("ab")))
                    .append(show(field(0, 3, 0).num(2).tok(TokAdd)))
                    .append(showQuoted(s(">").append(field(0, 8, 1)).tok(TokAdd)))
                    .append(storeField(0, 3, 0, field(0, 3, 0).num(1).tok(TokSubtract))));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "42\r\n[>ab ]\r\n");
  int32_t value;
  std::memcpy(&value, run.rt.records.instances.at(0).bytes.data(), 4);
  EXPECT_EQ(value, 39);
}

}  // namespace
}  // namespace carrier::test::records
