// Raw writes (fill, copy, the memory stream's read-to-address) reach only
// memory the program can see: its variables, elements, strings and
// memory-stream blocks. Any other address, the engine's own heap and
// globals included, raises the access violation before a byte changes;
// foreign writes allowed (CARRIER_UNSAFE_MEMORY=1) restore the old rule.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "objects_support.h"
#include "platform/memory.h"

namespace carrier::test {
namespace {

#ifdef CARRIER_SANITIZED
#define SKIP_WHERE_ADDRESSES_ARE_HIGH() GTEST_SKIP() << "store addresses lie above 2 GiB here"
#else
#define SKIP_WHERE_ADDRESSES_ARE_HIGH() (void)0
#endif

using sys::number;
using sys::statement;

Code addressOf(uint8_t form, uint16_t number, uint8_t type, const Code& subscripts = Code()) {
  return Code().fn(FnAddressOf).byte(form).word(number).byte(type).append(subscripts);
}
// The address of long element i of array 0.
Code elementAddress(double index) {
  return addressOf(3, 0, TypeLong, Code().byte(1).expr(Code().num(index)));
}
Code streamAddress() {
  return obj::member(KindMemoryStream, 0, 17);
}
Code plus(const Code& address, double by) {
  return Code().append(address).num(by).tok(TokAdd);
}
Code fill(const Code& address, double value, double count) {
  return statement(SubFillMemory, {address, number(value), number(count)});
}

// Long array 0 of 4 elements, string 0 = "abcdef", memory stream 0 of 16
// zero bytes.
Code setUp() {
  return Code()
      .append(declareArray(TypeLong, 0, {Dim(3)}))
      .append(declare(TypeString, 0))
      .append(assignGlobal(TypeString, 0, Code().str("abcdef")))
      .append(obj::declareObject(KindMemoryStream, 1))
      .append(obj::setMemberE(KindMemoryStream, 0, 0, {number(16)}));
}

std::string hex(uint64_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%08llX", static_cast<unsigned long long>(address));
  return text;
}
std::string writeViolation(uint64_t address) {
  return "Exception EAccessViolation: Access violation at address 00000000. Write of address " +
         hex(address) + "\n";
}

TEST(VisibleMemoryMap, CoversOnlyWholeRangesInsideOneBlock) {
  VisibleMemory map;
  alignas(16) static char area[256];
  map.add(area, 64);       // [0, 64)
  map.add(area + 64, 32);  // [64, 96): adjacent, but a block of its own
  map.add(area + 128, 0);  // empty: not listed
  uint64_t base = reinterpret_cast<uintptr_t>(area);
  struct Case {
    uint64_t offset, count;
    bool covered;
    uint64_t firstUncovered;  // offset
  } cases[] = {
      {0, 64, true, 64},  {10, 1, true, 11},  {63, 1, true, 64},    {60, 8, false, 64},
      {64, 32, true, 96}, {96, 1, false, 96}, {128, 1, false, 128}, {200, 0, true, 200},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map.covers(base + c.offset, c.count), c.covered) << c.offset << "+" << c.count;
    if (c.count > 0) {
      EXPECT_EQ(map.firstUncovered(base + c.offset, c.count), base + c.firstUncovered) << c.offset;
    }
  }
  EXPECT_FALSE(map.covers(~uint64_t{0} - 2, 8));  // wraps around
  map.remove(area);
  EXPECT_FALSE(map.covers(base, 1));
  EXPECT_TRUE(map.covers(base + 64, 32));
  map.add(area + 64, 16);  // a block listed again at its start takes the new size
  EXPECT_FALSE(map.covers(base + 64, 32));
  EXPECT_EQ(map.blockCount(), 1u);
}

TEST(RawWrites, ReachTheProgramsOwnMemory) {
  SKIP_WHERE_ADDRESSES_ARE_HIGH();
  Code f = Code()
               .append(declare(TypeLong, 0))
               .append(fill(addressOf(42, 0, TypeLong), 7, 1))
               .append(show(local(TypeLong, 0)));
  Code statements =
      setUp()
          .append(fill(elementAddress(2), 0x41, 4))
          .append(show(element(TypeLong, 0, {Code().num(2)})))
          .append(show(element(TypeLong, 0, {Code().num(3)})))
          .append(fill(plus(addressOf(1, 0, TypeString), 1), 0x5A, 3))
          .append(show(var(TypeString, 0)))
          // From the string into the stream's block, then from there into element 0.
          .append(statement(SubCopyMemory,
                            {plus(streamAddress(), 8), addressOf(1, 0, TypeString), number(4)}))
          .append(show(obj::member(KindMemoryStream, 0, 3, {number(12)})))
          .append(obj::setMemberE(KindMemoryStream, 0, 8, {number(8)}))
          .append(obj::setMemberE(KindMemoryStream, 0, 23, {elementAddress(0), number(4)}))
          .append(show(element(TypeLong, 0, {Code().num(0)})))
          .append(call("f"));
  sys::Program run(program(statements, body("f", f)));
  EXPECT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(),
            "1094795585\r\n0\r\naZZZef\r\n" + std::string(8, '\0') + "aZZZ\r\n1515870817\r\n7\r\n");
}

TEST(RawWrites, OtherAddressesRaiseBeforeAByteIsWritten) {
  SKIP_WHERE_ADDRESSES_ARE_HIGH();
  // An engine heap block that the program was never given.
  auto engineBlock = std::make_unique<char[]>(64);
  std::memset(engineBlock.get(), 'e', 64);
  double block = programAddress(engineBlock.get());
  struct Case {
    const char* name;
    Code statement;
    bool foreignFits;  // allowed foreign writes reach it
  } cases[] = {
      // The engine's heap just below a memory stream's block, and a range
      // that starts below it and runs into it.
      {"below the stream", fill(plus(streamAddress(), -65536), 0, 65536 + 16), false},
      {"into the stream", fill(plus(streamAddress(), -8), 0, 16), false},
      {"past the stream", fill(plus(streamAddress(), 8192), 0, 8), false},
      {"past a string", fill(plus(addressOf(1, 0, TypeString), 6), 0x5A, 1), false},
      {"beyond the array's block", fill(elementAddress(0), 0, 65536), false},
      {"engine block", fill(number(block), 0x21, 8), true},
      {"engine block by copy",
       statement(SubCopyMemory, {number(block), addressOf(1, 0, TypeString), number(4)}), true},
      {"engine block from a stream",
       obj::setMemberE(KindMemoryStream, 0, 23, {number(block), number(4)}), true},
  };
  for (const Case& c : cases) {
    sys::Program run(setUp().append(c.statement).append(show(Code().str("after"))));
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_NE(run.err().find("Exception EAccessViolation: Access violation at address 00000000. "
                             "Write of address "),
              std::string::npos)
        << c.name << ": " << run.err();
    EXPECT_EQ(std::string(engineBlock.get(), 64), std::string(64, 'e')) << c.name;
    EXPECT_EQ(run.rt.stores.globals.strings.at(0), "abcdef") << c.name;
  }
  // The violation names the first byte outside the program's memory.
  sys::Program past(setUp().append(fill(plus(addressOf(1, 0, TypeString), 2), 0x5A, 8)));
  const std::string& text = past.rt.stores.globals.strings.at(0);
  EXPECT_EQ(past.err(), writeViolation(reinterpret_cast<uintptr_t>(text.data()) + 2));

  // With foreign writes allowed, writable memory anywhere takes them.
  sys::RunSettings foreign;
  foreign.foreignWrites = true;
  for (const Case& c : cases) {
    if (!c.foreignFits) continue;
    std::memset(engineBlock.get(), 'e', 64);
    sys::Program run(setUp().append(c.statement).append(show(Code().str("after"))), foreign);
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.err();
    EXPECT_NE(std::string(engineBlock.get(), 64), std::string(64, 'e')) << c.name;
  }
}

}  // namespace
}  // namespace carrier::test
