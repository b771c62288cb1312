// Records passed by reference to subroutines: field reads, the size and the
// address through TokParameter, field stores through OpAssignParameter, and
// elements of arrays of records as arguments.
#include <gtest/gtest.h>

#include "records_support.h"

namespace carrier::test::records {
namespace {

// Argument items: a record by reference, and an element of an array of
// records by reference (the form byte 38 and its subscripts).
Code recordArgument(uint16_t record) {
  return Code().byte(29).word(record).byte(37);
}
Code elementArgument(uint16_t array, const std::vector<Code>& element, uint8_t form = 38) {
  return Code().byte(29).word(array).byte(form).append(subs(element));
}
Code callWith(const std::string& target, int count, const Code& items) {
  return Code().sub(SubCall).byte(static_cast<uint8_t>(count)).positionOf(target).append(items);
}
// TokParameter form 29 and its record sub-forms.
Code parameterField(uint8_t slot, uint8_t code, uint16_t number,
                    std::optional<std::vector<Code>> subscripts = std::nullopt) {
  return Code()
      .tok(TokParameter)
      .byte(29)
      .byte(slot)
      .byte(37)
      .append(fieldRead(code, number, subscripts));
}
Code parameterSize(uint8_t slot) {
  return Code().tok(TokParameter).byte(29).byte(slot).byte(39);
}
Code parameterAddress(uint8_t slot, uint8_t other) {
  return Code().tok(TokParameter).byte(29).byte(slot).byte(40).byte(other);
}
// OpAssignParameter kind 29: b slot, b 37, b 63, then the field store.
Code storeParameterField(uint8_t slot, uint8_t code, uint16_t number, const Code& value,
                         std::optional<std::vector<Code>> subscripts = std::nullopt) {
  return Code()
      .op(OpAssignParameter)
      .byte(29)
      .byte(slot)
      .byte(37)
      .byte(63)
      .append(fieldForm(code, number, value, subscripts));
}

TEST(RecordParameters, FieldsAreReadAndStoredThroughTheReference) {
  Code main = Code()
                  .append(declareRecord(3, {plain(3), fixField(4), arrayField({2}, 20, 0)}))
                  .append(storeField(3, 3, 0, n(41)))
                  .append(storeField(3, 8, 1, s("ab")))
                  .append(callWith("sub", 1, recordArgument(3)))
                  .append(show(field(3, 3, 0)))
                  .append(showQuoted(field(3, 8, 1)))
                  .append(show(field(3, 20, 0, {{n(2)}})));
  Code sub = Code()
                 .append(show(parameterField(0, 3, 0)))
                 .append(showQuoted(parameterField(0, 8, 1)))
                 .append(show(parameterSize(0)))
                 .append(storeParameterField(0, 3, 0, parameterField(0, 3, 0).num(1).tok(TokAdd)))
                 .append(storeParameterField(0, 8, 1, s("wxyz!")))
                 .append(storeParameterField(0, 20, 0, n(2.5), {{n(2)}}))
                 .append(show(parameterField(0, 20, 0, {{n(2)}})));
  RecordRun run(program(main, body("sub", sub)));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "41\r\n[ab  ]\r\n12\r\n2.500000000\r\n42\r\n[wxyz]\r\n2.500000000\r\n");
}

TEST(RecordParameters, ElementsOfArraysOfRecordsPassTheirRecord) {
  // The element reference is resolved when the call is made, the sum
  // truncated once: (1.7) names element 1.
  Code main = Code()
                  .append(declareRecords(0, {3}, {plain(3), arrayField({1}, 16, 4)}))
                  .append(storeElementField(0, {n(1)}, 3, 0, n(7)))
                  .append(callWith("sub", 1, elementArgument(0, {n(1.7)})))
                  .append(show(elementField(0, {n(1)}, 3, 0)))
                  .append(show(elementField(0, {n(1)}, 16, 0, {{n(1)}})))
                  .append(show(elementField(0, {n(0)}, 16, 0, {{n(1)}})));
  Code sub = Code()
                 .append(show(parameterField(0, 3, 0)))
                 .append(storeParameterField(0, 3, 0, n(70)))
                 // The element's share of the array field.
                 .append(storeParameterField(0, 16, 0, n(9), {{n(1)}}));
  RecordRun run(program(main, body("sub", sub)));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "7\r\n70\r\n9\r\n0\r\n");
}

TEST(RecordParameters, RecordNumbersAbove32767PassWhole) {
  // The descriptor's 16-bit index is a record number: element 35000 of an
  // array that starts at 51 is record 35051.
  Code main = Code()
                  .append(declareRecords(0, {35000}, {plain(3)}))
                  .append(callWith("sub", 1, elementArgument(0, {n(35000)}, 29)))
                  .append(show(elementField(0, {n(35000)}, 3, 0)));
  Code sub = Code().append(storeParameterField(0, 3, 0, n(123)));
  RecordRun run(program(main, body("sub", sub)));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "123\r\n");
}

TEST(RecordParameters, AddressOfTheRecordInAnotherSlot) {
  RECORDS_SKIP_WHERE_ADDRESSES_ARE_HIGH();
  Code main =
      Code()
          .append(declareRecord(1, {plain(3)}))
          .append(declareRecord(2, {plain(7)}))
          .append(callWith("sub", 2, Code().append(recordArgument(1)).append(recordArgument(2))));
  Code sub = Code()
                 .append(show(parameterAddress(0, 1).append(recordAddress(2)).tok(TokEqual)))
                 .append(show(parameterAddress(1, 0).append(recordAddress(1)).tok(TokEqual)))
                 .append(show(parameterSize(1)));
  RecordRun run(program(main, body("sub", sub)));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "-1\r\n-1\r\n8\r\n");
}

TEST(RecordParameters, CopyFromAParameterSlot) {
  Code main = Code()
                  .append(declareRecord(0, {plain(3)}))
                  .append(declareRecord(1, {plain(3)}))
                  .append(storeField(1, 3, 0, n(99)))
                  .append(callWith("sub", 1, recordArgument(1)))
                  .append(show(field(0, 3, 0)));
  Code sub = Code().append(copyRecord(0, fromParameter(0)));
  RecordRun run(program(main, body("sub", sub)));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "99\r\n");
}

TEST(RecordParameters, FormsThatReadNothingMore) {
  // OpAssignParameter kind 29 needs the bytes 37 and 63; TokParameter form
  // 29 with another sub-form pushes nothing.
  Code main = Code()
                  .append(declareRecord(0, {plain(3)}))
                  .append(callWith("sub", 1, recordArgument(0)))
                  .append(show(field(0, 3, 0)));
  Code sub = Code()
                 .append(Code().op(OpAssignParameter).byte(29).byte(0).byte(36))
                 .append(Code().op(OpAssignParameter).byte(29).byte(0).byte(37).byte(64))
                 .append(show(Code().str("a").tok(TokParameter).byte(29).byte(0).byte(41)));
  RecordRun run(program(main, body("sub", sub)));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "a\r\n0\r\n");
}

TEST(RecordParameters, AMissingRecordRaisesTheListIndexError) {
  Code main = Code().append(callWith("sub", 1, recordArgument(12)));
  Code sub = Code().append(show(parameterField(0, 3, 0)));
  RecordRun run(program(main, body("sub", sub)));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err(), "Exception EListError: List index out of bounds (12)\n");
}

}  // namespace
}  // namespace carrier::test::records
