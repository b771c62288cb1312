#include "expr/record_operands.h"

#include <cstring>
#include <string>

#include "exec/records.h"
#include "expr/variables.h"

namespace carrier {
namespace {

constexpr uint8_t kFieldForm = 1;          // the byte after TokRecordField's record number
constexpr uint8_t kSingleRecordForm = 37;  // TokRecordSize of a single record
constexpr uint8_t kFieldFixString = 8;
constexpr uint8_t kElementFieldBias = 13;

template <typename T>
double loadAs(const RecordBytes& bytes, int64_t offset) {
  T value;
  bytes.read(offset, &value, sizeof value);
  return static_cast<double>(value);
}

// The value at a plain field's offset, widened to a double; bytes outside
// the record read as zero.
double loadPlain(const RecordBytes& bytes, uint8_t code, int64_t offset) {
  switch (code) {
    case TypeByte: return loadAs<uint8_t>(bytes, offset);
    case TypeShort: return loadAs<int16_t>(bytes, offset);
    case TypeWord: return loadAs<uint16_t>(bytes, offset);
    case TypeLong:
    case TypeDword: return loadAs<int32_t>(bytes, offset);
    case TypeSingle: return loadAs<float>(bytes, offset);
    default: return loadAs<double>(bytes, offset);
  }
}

}  // namespace

void pushRecordField(Runtime& rt, Evaluation& ev, int32_t record) {
  CodeStream& code = rt.code;
  TStructs& instance = recordAt(rt, record);
  uint8_t field = code.readByte();
  int32_t number = code.readShort();
  if (isNumericType(field)) {
    int64_t offset = fieldOffset(instance, number);
    refreshAddressWords(rt, instance);  // the words of array fields are bytes like any other
    ev.pushNumber(loadPlain(instance.bytes, field, offset));
  } else if (field == kFieldFixString) {
    int64_t offset = fieldOffset(instance, number);
    std::string text(static_cast<size_t>(fieldSize(instance, number)), '\0');
    refreshAddressWords(rt, instance);
    instance.bytes.read(offset, text.data(), static_cast<int64_t>(text.size()));
    ev.pushString(std::move(text));
  } else if (field >= 14 && field <= 21) {
    auto type = static_cast<uint8_t>(field - kElementFieldBias);
    int32_t position = arrayFieldElement(rt, record, type, number);
    if (type == TypeFixString)
      ev.pushString(fixStringElement(rt.stores, position).text);  // bare, without padding
    else
      pushElement(rt, ev, type, position);
  }
}

void tokRecordField(Runtime& rt, Evaluation& ev) {
  int32_t record = rt.code.readShort();
  if (rt.code.readByte() != kFieldForm) return;
  pushRecordField(rt, ev, record);
}

void tokRecordElementField(Runtime& rt, Evaluation& ev) {
  int32_t array = rt.code.readShort();
  int32_t record = recordElementRounded(rt, array);
  pushRecordField(rt, ev, record);
}

void tokRecordSize(Runtime& rt, Evaluation& ev) {
  CodeStream& code = rt.code;
  uint8_t form = code.readByte();
  int32_t number = code.readShort();
  int32_t record = form == kSingleRecordForm ? number : recordElementRounded(rt, number);
  ev.pushNumber(recordSizeOf(rt, record));
}

void tokRecordAddress(Runtime& rt, Evaluation& ev) {
  int32_t record = rt.code.readShort();
  ev.pushNumber(recordBytesAddress(rt, record));
}

void tokRecordElementAddress(Runtime& rt, Evaluation& ev) {
  int32_t array = rt.code.readShort();
  int32_t record = recordElementRounded(rt, array);
  ev.pushNumber(recordBytesAddress(rt, record));
}

}  // namespace carrier
