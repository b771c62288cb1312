// The memory a program can see: the ranges raw writes may go to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

namespace carrier {

// An interval map of address ranges that do not overlap: the stores,
// blocks and records whose addresses a program is given. Owners add a
// block when they take it and remove it when they free or move it.
class VisibleMemory {
 public:
  // Lists the block [start, start + size); an empty block is not listed.
  // A block already listed at start is replaced.
  void add(const void* start, uint64_t size);
  // Forgets the block listed at start (nothing when there is none).
  void remove(const void* start);

  // True when one listed block holds the whole range.
  bool covers(uint64_t address, uint64_t count) const;
  // The first byte of the range that no listed block holds: address when
  // none holds its start, else the end of the block that does.
  uint64_t firstUncovered(uint64_t address, uint64_t count) const;

  size_t blockCount() const { return blocks_.size(); }

 private:
  // The listed block that holds address, or end().
  std::map<uint64_t, uint64_t>::const_iterator holding(uint64_t address) const;

  std::map<uint64_t, uint64_t> blocks_;  // start -> end (exclusive)
};

}  // namespace carrier
