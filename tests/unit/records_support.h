// Builders for the record statements and tokens, and a runner whose
// Runtime stays for inspection, shared by the records tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/opcodes.h"
#include "core/runtime.h"
#include "core/tokens.h"
#include "image/program.h"
#include "payload_builder.h"
#include "platform/stdio.h"

namespace carrier::test::records {

inline Code n(double value) {
  return Code().num(value);
}
inline Code s(std::string_view value) {
  return Code().str(value);
}

// A subscript list: the count byte, then each subscript as an expression.
inline Code subs(const std::vector<Code>& subscripts) {
  Code code;
  code.byte(static_cast<uint8_t>(subscripts.size()));
  for (const Code& subscript : subscripts) code.expr(subscript);
  return code;
}

// A dimension list of plain upper bounds (lower bound 0), or of ranges.
struct Bound {
  std::optional<double> lower;
  double upper;
  Bound(double upperBound) : upper(upperBound) {}  // NOLINT: a plain bound reads naturally
  Bound(double lowerBound, double upperBound) : lower(lowerBound), upper(upperBound) {}
};
inline Code dimensions(const std::vector<Bound>& bounds) {
  Code code;
  for (size_t k = 0; k < bounds.size(); ++k) {
    if (bounds[k].lower)
      code.expr(n(*bounds[k].lower)).byte(9).expr(n(bounds[k].upper));
    else
      code.expr(n(bounds[k].upper)).byte(0);
    code.byte(k + 1 == bounds.size() ? 11 : 0);
  }
  return code;
}

// ---- field lists ----

// A plain field: 1 byte, 2 short, 3 long, 4 word, 5 dword, 6 single, 7 double.
inline Code plain(uint8_t code) {
  return Code().byte(code);
}
// A fixed-length string field of a length.
inline Code fixField(const Code& length) {
  return Code().byte(8).expr(length);
}
inline Code fixField(double length) {
  return fixField(n(length));
}
// An array field: its dimensions, the element type 14..21, the global array
// number, and the length of fixed-length string elements.
inline Code arrayField(const std::vector<Bound>& bounds, uint8_t elementType, uint16_t array,
                       std::optional<double> length = std::nullopt) {
  Code code = Code().byte(0).append(dimensions(bounds)).byte(elementType).word(array);
  if (length) code.expr(n(*length));
  return code;
}
inline Code fieldList(const std::vector<Code>& fields) {
  Code code;
  for (const Code& field : fields) code.append(field);
  return code.byte(11);
}

// ---- statements ----

// OpRecord form 0, shape 1: a single record.
inline Code declareRecord(uint16_t record, const std::vector<Code>& fields) {
  return Code().op(OpRecord).byte(0).byte(0).byte(1).word(record).append(fieldList(fields));
}
// OpRecord form 0, shape 3: an array of records.
inline Code declareRecords(uint16_t array, const std::vector<Bound>& bounds,
                           const std::vector<Code>& fields) {
  return Code()
      .op(OpRecord)
      .byte(0)
      .byte(0)
      .byte(3)
      .append(dimensions(bounds))
      .word(array)
      .append(fieldList(fields));
}
// The field form of stores: field code, field number, [subscripts], value.
inline Code fieldForm(uint8_t code, uint16_t field, const Code& value,
                      std::optional<std::vector<Code>> subscripts = std::nullopt) {
  Code form = Code().byte(code).word(field);
  if (subscripts) form.append(subs(*subscripts));
  return form.expr(value);
}
// OpRecord form 63: a field store into a record.
inline Code storeField(uint16_t record, uint8_t code, uint16_t field, const Code& value,
                       std::optional<std::vector<Code>> subscripts = std::nullopt) {
  return Code().op(OpRecord).byte(63).word(record).append(
      fieldForm(code, field, value, subscripts));
}
// OpAssignRecordElementField: a field store into an element of an array.
inline Code storeElementField(uint16_t array, const std::vector<Code>& element, uint8_t code,
                              uint16_t field, const Code& value,
                              std::optional<std::vector<Code>> subscripts = std::nullopt) {
  return Code()
      .op(OpAssignRecordElementField)
      .byte(63)
      .word(array)
      .append(subs(element))
      .append(fieldForm(code, field, value, subscripts));
}
// Copy sources.
inline Code fromRecord(uint16_t record) {
  return Code().byte(37).word(record);
}
inline Code fromParameter(uint8_t slot) {
  return Code().byte(12).byte(slot);
}
inline Code fromElement(uint16_t array, const std::vector<Code>& element) {
  return Code().byte(38).word(array).append(subs(element));
}
inline Code copyRecord(uint16_t destination, const Code& source) {
  return Code().op(OpCopyRecord).byte(0).word(destination).append(source);
}
inline Code copyToElement(uint16_t array, const std::vector<Code>& element, const Code& source) {
  return Code().op(OpCopyRecordElement).byte(0).word(array).append(subs(element)).append(source);
}

// ---- tokens (no end token) ----

inline Code fieldRead(uint8_t code, uint16_t field,
                      std::optional<std::vector<Code>> subscripts = std::nullopt) {
  Code form = Code().byte(code).word(field);
  if (subscripts) form.append(subs(*subscripts));
  return form;
}
inline Code field(uint16_t record, uint8_t code, uint16_t number,
                  std::optional<std::vector<Code>> subscripts = std::nullopt) {
  return Code()
      .tok(TokRecordField)
      .word(record)
      .byte(1)
      .append(fieldRead(code, number, subscripts));
}
inline Code elementField(uint16_t array, const std::vector<Code>& element, uint8_t code,
                         uint16_t number,
                         std::optional<std::vector<Code>> subscripts = std::nullopt) {
  return Code()
      .tok(TokRecordElementField)
      .word(array)
      .append(subs(element))
      .append(fieldRead(code, number, subscripts));
}
inline Code recordSize(uint16_t record) {
  return Code().tok(TokRecordSize).byte(37).word(record);
}
inline Code elementSize(uint16_t array, const std::vector<Code>& element) {
  return Code().tok(TokRecordSize).byte(38).word(array).append(subs(element));
}
inline Code recordAddress(uint16_t record) {
  return Code().tok(TokRecordAddress).word(record);
}
inline Code elementAddress(uint16_t array, const std::vector<Code>& element) {
  return Code().tok(TokRecordElementAddress).word(array).append(subs(element));
}

inline Code show(const Code& value) {
  return Code().print(value);
}
// Prints "[" value "]", so that spaces are visible.
inline Code showQuoted(const Code& value) {
  return Code().print(Code().str("[").append(value).tok(TokAdd).str("]").tok(TokAdd));
}

// ---- subroutines ----

inline Code body(const std::string& name, const Code& statements) {
  return Code().label(name).dword(0).append(statements).op(OpReturn);
}
inline Code program(const Code& mainStatements, const Code& bodies) {
  return Code().append(mainStatements).op(OpEndBlock).append(bodies);
}

// Runs statements on a Runtime kept for inspection afterwards.
using RecordRun = KeptRun;

#ifdef CARRIER_SANITIZED
#define RECORDS_SKIP_WHERE_ADDRESSES_ARE_HIGH() \
  GTEST_SKIP() << "heap addresses lie above 2 GiB here"
#else
#define RECORDS_SKIP_WHERE_ADDRESSES_ARE_HIGH() (void)0
#endif

}  // namespace carrier::test::records
