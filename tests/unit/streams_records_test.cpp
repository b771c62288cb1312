// Stream members that move record array fields: a single record's whole
// field array, one element's slice of an array of records, numbers and
// fixed-length texts, both directions, and the forms that move nothing.
#include <gtest/gtest.h>

#include "core/object_kinds.h"
#include "data/stream_members.h"
#include "records_support.h"

namespace carrier::test {
namespace {

namespace rec = records;

// The object forms this file needs (the language builders' subscript
// helpers clash with the records builders').
Code declareObject(uint8_t kind, uint16_t index) {
  return Code().sub(SubDeclare).byte(0).byte(1).byte(kind).word(index);
}
Code setMember(uint8_t kind, uint16_t index, uint8_t code, const Code& rest) {
  return Code().op(OpSetMember).byte(kind).word(index).byte(code).append(rest);
}
Code setMemberE(uint8_t kind, uint16_t index, uint8_t code, std::initializer_list<Code> operands) {
  Code rest;
  for (const Code& operand : operands) rest.expr(operand);
  return setMember(kind, index, code, rest);
}
Code member(uint8_t kind, uint16_t index, uint8_t code) {
  return Code().tok(TokMember).byte(kind).word(index).byte(code);
}

std::string bytesOf(Runtime& rt) {
  MemoryStream& stream = memoryStream(rt, 0);
  return std::string(reinterpret_cast<const char*>(stream.data()),
                     static_cast<size_t>(stream.size()));
}
// RecordFieldOperand of a single record, and of an element of an array.
Code recordField(uint16_t record, uint8_t type, uint16_t field) {
  return Code().byte(37).word(record).byte(type).word(field);
}
Code elementField(uint16_t array, double element, uint8_t type, uint16_t field) {
  return Code().byte(38).word(array).append(rec::subs({rec::n(element)})).byte(type).word(field);
}
Code rewind() {
  return setMemberE(KindMemoryStream, 0, 8, {rec::n(0)});
}

TEST(StreamRecordFields, ASingleRecordsWholeFieldArray) {
  // Record 0: a long, then an array field of three longs (array 5), then an
  // array field of two fixed-length texts of length 3 (array 6).
  Code program = Code()
                     .append(declareObject(KindMemoryStream, 0))
                     .append(rec::declareRecord(0, {rec::plain(3), rec::arrayField({2}, 16, 5),
                                                    rec::arrayField({1}, 21, 6, 3)}))
                     .append(rec::storeField(0, 16, 0, rec::n(7), std::vector<Code>{rec::n(0)}))
                     .append(rec::storeField(0, 16, 0, rec::n(-1), std::vector<Code>{rec::n(2)}))
                     .append(rec::storeField(0, 21, 1, rec::s("ab"), std::vector<Code>{rec::n(1)}))
                     .append(setMember(KindMemoryStream, 0, 24, recordField(0, 16, 0)))
                     .append(setMember(KindMemoryStream, 0, 24, recordField(0, 21, 1)));
  rec::RecordRun run(program);
  ASSERT_EQ(run.err(), "");
  EXPECT_EQ(bytesOf(run.rt), std::string("\x07\0\0\0\0\0\0\0\xFF\xFF\xFF\xFF", 12) + "   ab ");
  // And back: the stream's bytes land in the arrays.
  rec::RecordRun back(
      Code()
          .append(program)
          .append(rewind())
          .append(setMemberE(KindMemoryStream, 0, 4, {rec::n(9), rec::n(4)}))
          .append(rewind())
          .append(setMember(KindMemoryStream, 0, 25, recordField(0, 16, 0)))
          .append(setMemberE(KindMemoryStream, 0, 8, {rec::n(12)}))
          .append(setMemberE(KindMemoryStream, 0, 5, {rec::s("xyz"), rec::n(3)}))
          .append(setMemberE(KindMemoryStream, 0, 8, {rec::n(12)}))
          .append(setMember(KindMemoryStream, 0, 25, recordField(0, 21, 1)))
          .append(rec::show(rec::field(0, 16, 0, std::vector<Code>{rec::n(0)})))
          .append(rec::show(rec::field(0, 16, 0, std::vector<Code>{rec::n(2)})))
          .append(rec::showQuoted(rec::field(0, 21, 1, std::vector<Code>{rec::n(0)})))
          .append(rec::showQuoted(rec::field(0, 21, 1, std::vector<Code>{rec::n(1)}))));
  EXPECT_EQ(back.out(), "9\r\n-1\r\n[xyz]\r\n[ab ]\r\n") << back.err();
}

TEST(StreamRecordFields, OneElementsSliceOfAnArrayOfRecords) {
  // Array of records 0 with two elements, each with an array field of three
  // bytes (array 3, six elements in all); element 1's slice is elements 3..5.
  Code program = Code()
                     .append(declareObject(KindMemoryStream, 0))
                     .append(rec::declareRecords(0, {1}, {rec::arrayField({2}, 14, 3)}))
                     .append(rec::storeElementField(0, {rec::n(0)}, 14, 0, rec::n(1),
                                                    std::vector<Code>{rec::n(0)}))
                     .append(rec::storeElementField(0, {rec::n(1)}, 14, 0, rec::n(4),
                                                    std::vector<Code>{rec::n(0)}))
                     .append(rec::storeElementField(0, {rec::n(1)}, 14, 0, rec::n(6),
                                                    std::vector<Code>{rec::n(2)}))
                     .append(setMember(KindMemoryStream, 0, 24, elementField(0, 1, 14, 0)))
                     .append(setMember(KindMemoryStream, 0, 24, elementField(0, 0, 14, 0)));
  rec::RecordRun run(program);
  ASSERT_EQ(run.err(), "");
  EXPECT_EQ(bytesOf(run.rt), std::string("\x04\0\x06\x01\0\0", 6));
  // Reading fills element 0's slice from the stream's position.
  rec::RecordRun back(Code()
                          .append(program)
                          .append(rewind())
                          .append(setMember(KindMemoryStream, 0, 25, elementField(0, 0, 14, 0)))
                          .append(rec::show(rec::elementField(0, {rec::n(0)}, 14, 0,
                                                              std::vector<Code>{rec::n(2)}))));
  EXPECT_EQ(back.out(), "6\r\n") << back.err();
}

TEST(StreamRecordFields, FormsThatMoveNothingAndMissingRecords) {
  // A form byte other than 37 and 38 ends the member; a field type outside
  // 14..21 moves nothing; both read on in step.
  rec::RecordRun run(Code()
                         .append(declareObject(KindMemoryStream, 0))
                         .append(rec::declareRecord(0, {rec::arrayField({2}, 16, 5)}))
                         .append(setMember(KindMemoryStream, 0, 24, Code().byte(40)))
                         .append(setMember(KindMemoryStream, 0, 24, recordField(0, 13, 0)))
                         .append(setMember(KindMemoryStream, 0, 24, recordField(0, 22, 0)))
                         .append(rec::show(member(KindMemoryStream, 0, 7))));
  EXPECT_EQ(run.out(), "0\r\n") << run.err();
  rec::RecordRun missing(Code()
                             .append(declareObject(KindMemoryStream, 0))
                             .append(setMember(KindMemoryStream, 0, 24, recordField(9, 16, 0))));
  EXPECT_EQ(missing.err(), "Exception EListError: List index out of bounds (9)\n");
  rec::RecordRun noField(Code()
                             .append(declareObject(KindMemoryStream, 0))
                             .append(rec::declareRecord(0, {rec::plain(3)}))
                             .append(setMember(KindMemoryStream, 0, 24, recordField(0, 16, 0))));
  EXPECT_EQ(noField.err(), "Exception EListError: List index out of bounds (0)\n");
}

}  // namespace
}  // namespace carrier::test
