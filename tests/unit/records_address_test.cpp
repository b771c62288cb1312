// The addresses of records' bytes and of their array fields' arrays, checked
// against the engine's own memory and through raw reads at those addresses.
#include <gtest/gtest.h>

#include <cstring>

#include "core/functions.h"
#include "platform/memory.h"
#include "records_support.h"

namespace carrier::test::records {
namespace {

// SubCopyMemory: target address, source address, count.
Code copyMemory(const Code& target, const Code& source, double count) {
  return Code().sub(SubCopyMemory).expr(target).expr(source).expr(n(count));
}
Code peekText(const Code& address) {
  return Code().fn(FnPeekText).expr(address);
}

TEST(RecordAddress, TokensGiveTheAddressOfTheRecordsFirstByte) {
  RECORDS_SKIP_WHERE_ADDRESSES_ARE_HIGH();
  RecordRun run(Code()
                    .append(declareRecord(1, {plain(7)}))
                    .append(declareRecords(0, {2}, {plain(3)}))
                    .append(show(recordAddress(1)))
                    .append(show(elementAddress(0, {n(1.5)})))  // 52.5 -> record 52
                    .append(show(recordAddress(0))));           // no bytes: 0
  ASSERT_EQ(run.status, 0) << run.err();
  const auto& instances = run.rt.records.instances;
  std::string expected = std::to_string(programAddress(instances.at(1).bytes.data())) + "\r\n" +
                         std::to_string(programAddress(instances.at(52).bytes.data())) +
                         "\r\n0\r\n";
  EXPECT_EQ(run.out(), expected);
  EXPECT_NE(instances.at(1).bytes.data(), nullptr);
}

TEST(RecordAddress, RawReadsAtTheAddressSeeTheFields) {
  RECORDS_SKIP_WHERE_ADDRESSES_ARE_HIGH();
  // Record 0's 13 bytes copied raw into record 1 read back field by field;
  // the fixed-length text of record 2 is read as zero-terminated text.
  RecordRun run(Code()
                    .append(declareRecord(0, {plain(1), plain(3), plain(7)}))
                    .append(declareRecord(1, {plain(1), plain(3), plain(7)}))
                    .append(declareRecord(2, {fixField(5), plain(1)}))
                    .append(storeField(0, 1, 0, n(200)))
                    .append(storeField(0, 3, 1, n(-123456)))
                    .append(storeField(0, 7, 2, n(2.75)))
                    .append(copyMemory(recordAddress(1), recordAddress(0), 13))
                    .append(show(field(1, 1, 0)))
                    .append(show(field(1, 3, 1)))
                    .append(show(field(1, 7, 2)))
                    .append(storeField(2, 8, 0, s("hi")))
                    .append(showQuoted(peekText(recordAddress(2))))
                    // Raw writes are seen by the field reads.
                    .append(copyMemory(recordAddress(2),
                                       Code().append(recordAddress(1)).num(1).tok(TokAdd), 4))
                    .append(show(field(2, 1, 1)))
                    .append(show(Code()
                                     .fn(FnCompareMemory)
                                     .expr(recordAddress(0))
                                     .expr(recordAddress(1))
                                     .expr(n(13)))));
  ASSERT_EQ(run.status, 0) << run.err();
  // -123456 is C0 1D FE FF: the 4 bytes land in the fixed text, and the
  // byte field after it is untouched (0).
  EXPECT_EQ(run.out(), "200\r\n-123456\r\n2.750000000\r\n[hi   ]\r\n0\r\n-1\r\n");
  int32_t value;
  std::memcpy(&value, run.rt.records.instances.at(2).bytes.data(), 4);
  EXPECT_EQ(value, -123456);
}

TEST(RecordAddress, ArrayFieldWordHoldsTheAddressOfElement0) {
  RECORDS_SKIP_WHERE_ADDRESSES_ARE_HIGH();
  RecordRun run(
      Code()
          .append(Code()
                      .sub(SubDeclare)
                      .byte(0)
                      .byte(3)
                      .expr(n(9))
                      .byte(0)
                      .byte(11)
                      .byte(TypeLong)
                      .word(0))
          .append(declareRecord(0, {plain(1), arrayField({4}, 16, 1), arrayField({2}, 21, 2, 3)}))
          .append(show(field(0, 3, 1)))
          .append(show(field(0, 3, 2))));
  ASSERT_EQ(run.status, 0) << run.err();
  const Stores& stores = run.rt.stores;
  int32_t base = stores.descriptors[TypeLong][1].base;
  EXPECT_EQ(base, 40);  // after long array 0's ten elements
  // The fixed-length string array field holds the entry number of element 0.
  EXPECT_EQ(
      run.out(),
      std::to_string(programAddress(stores.elements.numeric[TypeLong].data(), base)) + "\r\n0\r\n");
}

TEST(RecordAddress, FixedLengthArrayFieldWordIsAnEntryNumber) {
  // No addresses involved: the entry numbers of fixed-length string arrays.
  RecordRun run(
      Code()
          .append(Code()
                      .sub(SubDeclare)
                      .byte(0)
                      .byte(3)
                      .expr(n(3))
                      .byte(0)
                      .byte(11)
                      .byte(TypeFixString)
                      .word(0)
                      .expr(n(2)))
          .append(declareRecord(0, {arrayField({2}, 21, 1, 3), arrayField({1}, 21, 2, 3)}))
          .append(show(field(0, 3, 0)))
          .append(show(field(0, 3, 1))));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "4\r\n7\r\n");
}

TEST(RecordAddress, AddressWordsFollowTheElementStoreWhenItMoves) {
  RECORDS_SKIP_WHERE_ADDRESSES_ARE_HIGH();
  // A byte array field, then 60000 byte elements after it: the element
  // stream grows (and, as a rule, moves; it stays below the size that the
  // allocator would map high). The word read afterwards, and the raw read
  // through it, find the array where it is now.
  RecordRun run(Code()
                    .append(declareRecord(0, {arrayField({3}, 14, 0)}))
                    .append(declareRecord(1, {plain(1), plain(1), plain(1)}))
                    .append(storeField(0, 14, 0, n(77), {{n(2)}}))
                    .append(Code()
                                .sub(SubDeclare)
                                .byte(0)
                                .byte(3)
                                .expr(n(60000))
                                .byte(0)
                                .byte(11)
                                .byte(TypeByte)
                                .word(1))
                    .append(show(field(0, 3, 0)))
                    .append(copyMemory(recordAddress(1), field(0, 3, 0), 3))
                    .append(show(field(1, 1, 2)))
                    // A copy carries the current word along.
                    .append(declareRecord(2, {arrayField({3}, 14, 3)}))
                    .append(copyRecord(2, fromRecord(0)))
                    .append(show(field(2, 3, 0))));
  ASSERT_EQ(run.status, 0) << run.err();
  std::string address =
      std::to_string(programAddress(run.rt.stores.elements.numeric[TypeByte].data(), 0));
  EXPECT_EQ(run.out(), address + "\r\n77\r\n" + address + "\r\n");
}

TEST(RecordAddress, AWordTheProgramOverwroteKeepsItsValue) {
  RecordRun run(Code()
                    .append(declareRecord(0, {arrayField({3}, 14, 0)}))
                    .append(storeField(0, 3, 0, n(12345)))
                    .append(Code()
                                .sub(SubDeclare)
                                .byte(0)
                                .byte(3)
                                .expr(n(1 << 20))
                                .byte(0)
                                .byte(11)
                                .byte(TypeByte)
                                .word(1))
                    .append(show(field(0, 3, 0)))
                    // The array field itself still works: the word is only an address.
                    .append(storeField(0, 14, 0, n(5), {{n(1)}}))
                    .append(show(field(0, 14, 0, {{n(1)}}))));
  ASSERT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "12345\r\n5\r\n");
}

TEST(RecordAddress, RecordAddressStaysWhileTheRecordIsNotRedeclared) {
  RecordRun run(Code()
                    .append(declareRecord(0, {plain(7)}))
                    .append(declareRecords(0, {100}, {plain(7)}))
                    .append(declareRecord(5, {plain(3)})));
  ASSERT_EQ(run.status, 0) << run.err();
  // Record 0's block did not move while other records were appended.
  const uint8_t* before = run.rt.records.instances.at(0).bytes.data();
  for (int k = 0; k < 5000; ++k) run.rt.records.instances.emplace_back();
  EXPECT_EQ(run.rt.records.instances.at(0).bytes.data(), before);
}

}  // namespace
}  // namespace carrier::test::records
