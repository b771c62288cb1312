// Rectangle and notify-icon records: zero at start, fields read and
// written as signed 32-bit numbers, the declaration's size and identifier,
// the tip text cut to its field, and the records' addresses.
#include <gtest/gtest.h>

#include <cstring>

#include "objects/object_tables.h"
#include "objects/win32_records.h"
#include "objects_support.h"

namespace carrier::test {
namespace {

using namespace obj;

Code rect(uint16_t index, uint8_t field) {
  return member(KindRect, index, field);
}
Code icon(uint16_t index, uint8_t field) {
  return member(KindNotifyIconData, index, field);
}
Code line(std::initializer_list<Code> values) {
  Code code;
  for (const Code& value : values) code.print(value, false).print(text(" "), false);
  return code.print(text(""));
}

TEST(RectRecords, ZeroUntilWrittenThenTruncatedValues) {
  Program run(Code()
                  .append(line({rect(0, 0), rect(0, 1), rect(0, 2), rect(0, 3)}))
                  .append(setMemberE(KindRect, 0, 0, {number(2.9)}))
                  .append(setMemberE(KindRect, 0, 1, {number(-2.9)}))
                  .append(setMemberE(KindRect, 0, 2, {number(640)}))
                  .append(setMemberE(KindRect, 0, 3, {number(-2147483648.0)}))
                  .append(setMemberE(KindRect, 50, 3, {number(5)}))
                  .append(line({rect(0, 0), rect(0, 1), rect(0, 2), rect(0, 3)}))
                  .append(line({rect(1, 0), rect(50, 3)}))
                  // Other codes read nothing and push nothing.
                  .append(setMember(KindRect, 0, 4))
                  .append(show(Code().lng(9).append(rect(0, 4)))));
  EXPECT_EQ(run.out(), "0 0 0 0 \r\n2 -2 640 -2147483648 \r\n0 5 \r\n9\r\n") << run.err();
  const RectRecord& record = rectRecord(run.rt, 0);
  EXPECT_EQ(record.left, 2);
  EXPECT_EQ(record.bottom, INT32_MIN);
  Program range(setMemberE(KindRect, 0, 0, {number(3e9)}));
  EXPECT_EQ(range.err(), "Exception EInvalidOp: Invalid floating point operation\n");
}

TEST(NotifyIconRecords, DeclarationSetsSizeAndIdentifier) {
  Program run(Code()
                  .append(show(icon(4, 0)))
                  .append(declareObject(KindNotifyIconData, 4))
                  .append(show(icon(4, 0)))
                  .append(show(icon(4, 2)))
                  .append(show(icon(3, 0))));
  int32_t instance = moduleInstanceHandle();
  EXPECT_NE(instance, 0);
  EXPECT_EQ(run.out(), "0\r\n88\r\n" + std::to_string(instance) + "\r\n0\r\n") << run.err();
  // The size has no statement form: the member reads nothing more.
  Program size(Code()
                   .append(declareObject(KindNotifyIconData, 0))
                   .append(setMember(KindNotifyIconData, 0, 0))
                   .append(show(icon(0, 0))));
  EXPECT_EQ(size.out(), "88\r\n") << size.err();
  Program outside(declareObject(KindNotifyIconData, 51));
  EXPECT_EQ(outside.err(), "Exception EListError: List index out of bounds (51)\n");
}

TEST(NotifyIconRecords, FieldsReadAndWrite) {
  Code writes;
  for (uint8_t field = 1; field <= 5; ++field)
    writes.append(setMemberE(KindNotifyIconData, 7, field, {number(field * 1000 + 0.7)}));
  Program run(Code()
                  .append(writes)
                  .append(setMemberE(KindNotifyIconData, 7, 4, {number(-1)}))
                  .append(line({icon(7, 1), icon(7, 2), icon(7, 3), icon(7, 4), icon(7, 5)})));
  EXPECT_EQ(run.out(), "1000 2000 3000 -1 5000 \r\n") << run.err();
  const NotifyIconRecord& record = notifyIconRecord(run.rt, 7);
  EXPECT_EQ(record.window, 1000);
  EXPECT_EQ(record.icon, 5000);
}

TEST(NotifyIconRecords, TipTextsStayInsideTheirField) {
  std::string seventy(70, 't');
  Program run(Code()
                  .append(declareObject(KindNotifyIconData, 1))
                  .append(showQuoted(icon(0, 6)))
                  .append(setMemberE(KindNotifyIconData, 0, 6, {text("ten chars!")}))
                  .append(showQuoted(icon(0, 6)))
                  .append(setMemberE(KindNotifyIconData, 0, 6, {text(seventy)}))
                  .append(show(sys::call(FnLen, {icon(0, 6)})))
                  .append(setMemberE(KindNotifyIconData, 0, 6, {text(std::string("a\0b", 3))}))
                  .append(showQuoted(icon(0, 6)))
                  .append(show(icon(1, 0))));
  EXPECT_EQ(run.out(), "[]\r\n[ten chars!]\r\n63\r\n[a]\r\n88\r\n") << run.err();
  const NotifyIconRecord& record = notifyIconRecord(run.rt, 0);
  EXPECT_EQ(record.tip[63], '\0');
  // A tip filled to the last byte by external code reads all 64 bytes.
  NotifyIconRecord& filled = notifyIconRecord(run.rt, 2);
  std::memset(filled.tip, 'x', sizeof filled.tip);
  Runtime& rt = run.rt;
  Code main = Code().print(icon(2, 6)).byte(OpEndBlock).byte(0);
  ASSERT_TRUE(loadPayload(rt, Payload().main(main).build()));
  runLoadedProgram(rt, true);
  rt.flushOutput();
  EXPECT_EQ(run.out().substr(run.out().size() - 66), std::string(64, 'x') + "\r\n");
}

TEST(Win32Records, AddressesAreTheRecordsBytes) {
#ifdef CARRIER_SANITIZED
  GTEST_SKIP() << "program-visible addresses need heap blocks below 2 GiB; the sanitizer build's "
                  "heap lies above";
#endif
  Program run(setMemberE(KindRect, 3, 2, {number(77)}));
  int32_t first = rectRecordAddress(run.rt, 0);
  EXPECT_EQ(rectRecordAddress(run.rt, 1) - first, 16);
  int32_t right = 0;
  std::memcpy(
      &right,
      reinterpret_cast<const void*>(static_cast<uintptr_t>(rectRecordAddress(run.rt, 3) + 8)), 4);
  EXPECT_EQ(right, 77);
  EXPECT_EQ(notifyIconRecordAddress(run.rt, 2) - notifyIconRecordAddress(run.rt, 1), 88);
  EXPECT_THROW(rectRecordAddress(run.rt, 51), EngineError);
}

}  // namespace
}  // namespace carrier::test
