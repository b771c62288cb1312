// The fuzz target's guard on raw memory: with writes refused, every write
// form raises the access-violation error and leaves the bytes alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/memory.h"
#include "support/errors.h"

namespace carrier {
namespace {

TEST(CheckedMemoryGuard, RefusedWritesRaiseAndChangeNothing) {
  std::vector<uint8_t> block(16, 7);
  uint64_t address = reinterpret_cast<uintptr_t>(block.data());
  CheckedMemory memory;
  memory.refuseWrites(true);
  uint8_t source[4] = {1, 2, 3, 4};
  auto raises = [](auto&& action) {
    try {
      action();
    } catch (const EngineError& error) {
      return error.errorClass() == ErrorClass::EAccessViolation;
    }
    return false;
  };
  EXPECT_TRUE(raises([&] { memory.fill(address, 0, 4); }));
  EXPECT_TRUE(raises([&] { memory.write(address, source, 4); }));
  EXPECT_TRUE(raises([&] { memory.copy(address, address + 8, 4); }));
  EXPECT_EQ(block, std::vector<uint8_t>(16, 7));
  // Reads still work, and a count of 0 writes nothing and raises nothing.
  uint8_t into[2] = {};
  memory.read(address, into, 2);
  EXPECT_EQ(into[0], 7);
  memory.fill(address, 0, 0);
  memory.refuseWrites(false);
  memory.fill(address, 0, 4);
  EXPECT_EQ(block[0], 0);
}

}  // namespace
}  // namespace carrier
