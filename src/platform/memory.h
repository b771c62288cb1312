// Raw memory at addresses that programs give: every range is checked before
// a byte of it is touched, so a wrong address raises the access-violation
// error and never brings the engine down.
//
// Program-visible addresses are 32-bit numbers (the engine is linked low, and
// its heap lies below 2 GiB). A range is first checked by arithmetic against
// the engine's heap, where every store lives; any other range is asked of
// the kernel (process_vm_readv / process_vm_writev on this process, which
// answer EFAULT for unmapped, inaccessible and, for writes, read-only pages).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/visible_memory.h"

namespace carrier {

// The engine address a program's 32-bit address names.
inline uint64_t hostAddress(int32_t programAddress) {
  return static_cast<uint32_t>(programAddress);
}

// The number a program sees for the engine address pointer + offset. An
// address that does not fit a signed 32-bit number is never handed out
// truncated: it raises EOutOfResources.
int32_t programAddress(const void* pointer, int64_t offset = 0);

// The load address of the executable or shared library that holds address
// (code or data of this process); 0 when the system cannot tell.
uintptr_t moduleBaseOf(const void* address);
// Gives the heap's free pages back to the system, after a large block is
// freed, so a long-running program's memory returns to its base.
void returnFreedMemory();

class CheckedMemory {
 public:
  // True when every byte of the range can be read (written).
  bool readable(uint64_t address, uint64_t count);
  bool writable(uint64_t address, uint64_t count);

  // Each raises the access-violation error naming the first bad address,
  // before anything is read or written.
  void read(uint64_t address, void* into, uint64_t count);
  void write(uint64_t address, const void* from, uint64_t count);
  // Copies count bytes; the two ranges may overlap.
  void copy(uint64_t target, uint64_t source, uint64_t count);
  void fill(uint64_t address, uint8_t value, uint64_t count);
  // Compares byte by byte up to the first difference: a bad address that
  // lies beyond a difference is never reached.
  bool equal(uint64_t first, uint64_t second, uint64_t count);
  // The bytes from address up to its first zero byte.
  std::string readZeroTerminated(uint64_t address);

  // Refuses every raw write with the access-violation error.
  void refuseWrites(bool refuse) { writesRefused_ = refuse; }

  // Raw writes then go only into memory the program can see: a block of
  // the map, or a range the probe (the engine's other stores) vouches for.
  // Any other address, the engine's own heap and globals included, raises
  // the access-violation error before a byte is written. Without a map
  // every writable address may be written.
  using Probe = std::function<bool(uint64_t address, uint64_t count)>;
  void limitWritesTo(const VisibleMemory* visible, Probe probe) {
    visible_ = visible;
    probe_ = std::move(probe);
  }
  // Lifts the limit (CARRIER_UNSAFE_MEMORY=1): for a program that writes
  // into memory it got from elsewhere, such as a library.
  void allowForeignWrites(bool allow) { foreignWrites_ = allow; }

 private:
  // The first byte of the range that cannot be read (written), if any.
  std::optional<uint64_t> firstUnreadable(uint64_t address, uint64_t count);
  std::optional<uint64_t> firstUnwritable(uint64_t address, uint64_t count);
  // How many bytes from address can be read, up to count.
  uint64_t readablePrefix(uint64_t address, uint64_t count);
  // True when the range lies inside the engine's heap (readable and writable).
  bool insideHeap(uint64_t address, uint64_t count);

  uint64_t heapStart_ = 0;                  // start of the heap, found once; 0 until then
  bool heapLooked_ = false;                 // true once the heap's start is known
  bool writesRefused_ = false;              // every write raises
  bool foreignWrites_ = false;              // the map does not limit writes
  const VisibleMemory* visible_ = nullptr;  // where writes may go; null: anywhere writable
  Probe probe_;                             // the stores the map does not list
};

}  // namespace carrier
