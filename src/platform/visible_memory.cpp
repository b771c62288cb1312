/*
 * Keeps the listed blocks as start and end pairs sorted by address, so both range queries look up
 * the one candidate block the same way. Blocks that touch are not joined: a range running from one
 * into the next is not covered.
 */
#include "platform/visible_memory.h"

#include <iterator>

namespace carrier {
namespace {

uint64_t numberOf(const void* pointer) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
}

}  // namespace

void VisibleMemory::add(const void* start, uint64_t size) {
  if (start == nullptr || size == 0) return;
  uint64_t from = numberOf(start);
  blocks_[from] = from + size;
}

void VisibleMemory::remove(const void* start) {
  if (start != nullptr) blocks_.erase(numberOf(start));
}

std::map<uint64_t, uint64_t>::const_iterator VisibleMemory::holding(uint64_t address) const {
  // This finds the first block starting above address, so only its predecessor can hold it: with
  // [100, 110) listed, 109 is held and 110 is not.
  auto after = blocks_.upper_bound(address);
  if (after == blocks_.begin()) return blocks_.end();
  auto block = std::prev(after);
  return address < block->second ? block : blocks_.end();
}

bool VisibleMemory::covers(uint64_t address, uint64_t count) const {
  if (count == 0) return true;
  // A sum that wraps past 2^64 would come out small and pass the end test below.
  if (address + count < address) return false;
  auto block = holding(address);
  return block != blocks_.end() && address + count <= block->second;
}

uint64_t VisibleMemory::firstUncovered(uint64_t address, uint64_t count) const {
  auto block = holding(address);
  if (block == blocks_.end()) return address;
  return block->second < address + count ? block->second : address + count;
}

}  // namespace carrier
