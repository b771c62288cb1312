// Rectangle and notify-icon record members. Written numbers are truncated;
// the records are read back as signed 32-bit numbers.
#include "objects/win32_records.h"

#include <cstring>
#include <string>

#include "core/runtime.h"
#include "expr/evaluator.h"
#include "objects/members.h"
#include "objects/object_tables.h"
#include "platform/memory.h"

namespace carrier {

RectRecord& rectRecord(Runtime& rt, int32_t index) {
  checkFixedIndex(index);
  return rt.objects.rects[static_cast<size_t>(index)];
}

NotifyIconRecord& notifyIconRecord(Runtime& rt, int32_t index) {
  checkFixedIndex(index);
  return rt.objects.notifyIcons[static_cast<size_t>(index)];
}

int32_t rectRecordAddress(Runtime& rt, int32_t index) {
  return programAddress(&rectRecord(rt, index));
}

int32_t notifyIconRecordAddress(Runtime& rt, int32_t index) {
  return programAddress(&notifyIconRecord(rt, index));
}

namespace {

// A field of a record, read and written by member handlers.
template <typename Record, Record& (*Get)(Runtime&, int32_t), int32_t Record::*Field>
void readField(Runtime& rt, Evaluation& ev, int32_t index) {
  ev.pushNumber(Get(rt, index).*Field);
}

template <typename Record, Record& (*Get)(Runtime&, int32_t), int32_t Record::*Field>
void writeField(Runtime& rt, int32_t index) {
  int32_t value = memberTruncated(rt);
  Get(rt, index).*Field = value;
}

template <int32_t RectRecord::*Field>
constexpr MemberRow rectRow(uint8_t code, const char* name) {
  return {.code = code,
          .name = name,
          .read = readField<RectRecord, rectRecord, Field>,
          .readOperands = "",
          .write = writeField<RectRecord, rectRecord, Field>,
          .writeOperands = "E"};
}

template <int32_t NotifyIconRecord::*Field>
constexpr MemberRow notifyRow(uint8_t code, const char* name) {
  return {.code = code,
          .name = name,
          .read = readField<NotifyIconRecord, notifyIconRecord, Field>,
          .readOperands = "",
          .write = writeField<NotifyIconRecord, notifyIconRecord, Field>,
          .writeOperands = "E"};
}

// The tip text up to its first zero byte, at most the 64 bytes of the field
// (an external function may fill it without a zero).
void readTip(Runtime& rt, Evaluation& ev, int32_t index) {
  const NotifyIconRecord& record = notifyIconRecord(rt, index);
  size_t length = strnlen(record.tip, sizeof record.tip);
  ev.pushString(std::string(record.tip, length));
}

// The tip receives the text and a terminating zero; a longer text is cut to
// 63 characters, so that it never spills out of the field.
void writeTip(Runtime& rt, int32_t index) {
  std::string text = memberText(rt);
  NotifyIconRecord& record = notifyIconRecord(rt, index);
  size_t length = std::min(text.size(), sizeof record.tip - 1);
  std::memcpy(record.tip, text.data(), length);
  record.tip[length] = '\0';
}

void readSize(Runtime& rt, Evaluation& ev, int32_t index) {
  ev.pushNumber(notifyIconRecord(rt, index).size);
}

constexpr MemberRow kRectRows[] = {
    rectRow<&RectRecord::left>(0, "left"),
    rectRow<&RectRecord::top>(1, "top"),
    rectRow<&RectRecord::right>(2, "right"),
    rectRow<&RectRecord::bottom>(3, "bottom"),
};

constexpr MemberRow kNotifyRows[] = {
    {.code = 0, .name = "size", .read = readSize, .readOperands = ""},
    notifyRow<&NotifyIconRecord::window>(1, "window handle"),
    notifyRow<&NotifyIconRecord::identifier>(2, "identifier"),
    notifyRow<&NotifyIconRecord::flags>(3, "flags"),
    notifyRow<&NotifyIconRecord::callbackMessage>(4, "callback message"),
    notifyRow<&NotifyIconRecord::icon>(5, "icon handle"),
    {.code = 6,
     .name = "tip text",
     .read = readTip,
     .readOperands = "",
     .write = writeTip,
     .writeOperands = "E"},
};

}  // namespace

constexpr MemberTable rectMembers{kRectRows};
constexpr MemberTable notifyIconMembers{kNotifyRows};
static_assert(rectMembers.valid());
static_assert(notifyIconMembers.valid());

}  // namespace carrier
