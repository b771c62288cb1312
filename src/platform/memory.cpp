#include "platform/memory.h"

#include <dlfcn.h>
#include <malloc.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "support/errors.h"

namespace carrier {
namespace {

#ifdef CARRIER_SANITIZED
// The sanitizers' allocator does not use the heap, and their checks must not
// see the engine touch memory it does not own: every byte goes through the
// kernel.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

constexpr uint64_t kPage = 4096;
constexpr size_t kCheckIovecs = 256;    // pages per probing call
constexpr uint64_t kChunk = 64 * 1024;  // bytes per copying call

void* pointerOf(uint64_t address) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(address));
}

// True when address + count wraps around the address space.
bool wraps(uint64_t address, uint64_t count) {
  return address + count < address;
}

// The kernel cannot be asked (the calls are filtered or missing): the
// mapping table is read instead.
bool kernelRefused(int error) {
  return error == ENOSYS || error == EPERM;
}

// The first byte of the range that the mapping table does not show as
// readable (and writable when write is set); count bytes past address when
// every byte is.
uint64_t mappedPrefix(uint64_t address, uint64_t count, bool write) {
  FILE* maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) return 0;
  uint64_t reached = address, end = address + count;
  char line[512];
  // Mappings are listed in address order; follow them while they are
  // contiguous with the part already covered.
  while (reached < end && std::fgets(line, sizeof line, maps) != nullptr) {
    unsigned long long from = 0, to = 0;
    char perms[5] = {};
    if (std::sscanf(line, "%llx-%llx %4s", &from, &to, perms) != 3) continue;
    if (to <= reached) continue;
    if (from > reached) break;
    if (perms[0] != 'r' || (write && perms[1] != 'w')) break;
    reached = std::min<uint64_t>(to, end);
  }
  std::fclose(maps);
  return reached - address;
}

// Reads up to count bytes at address into `into`; returns how many could be
// read (from the start, page by page).
uint64_t kernelRead(uint64_t address, void* into, uint64_t count) {
  iovec local{into, static_cast<size_t>(count)};
  iovec remote{pointerOf(address), static_cast<size_t>(count)};
  ssize_t got = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
  if (got >= 0) return static_cast<uint64_t>(got);
  if (kernelRefused(errno)) {
    uint64_t readable = mappedPrefix(address, count, false);
    std::memcpy(into, pointerOf(address), readable);
    return readable;
  }
  return 0;
}

// Writes up to count bytes from `from` at address; returns how many were
// written. Used only on ranges already known to be writable.
uint64_t kernelWrite(uint64_t address, const void* from, uint64_t count) {
  iovec local{const_cast<void*>(from), static_cast<size_t>(count)};
  iovec remote{pointerOf(address), static_cast<size_t>(count)};
  ssize_t got = ::process_vm_writev(::getpid(), &local, 1, &remote, 1, 0);
  if (got >= 0) return static_cast<uint64_t>(got);
  if (kernelRefused(errno)) {
    uint64_t writable = mappedPrefix(address, count, true);
    std::memcpy(pointerOf(address), from, writable);
    return writable;
  }
  return 0;
}

[[noreturn]] void violation(uint64_t address, bool write) {
  errors::accessViolation(address, write);
}

}  // namespace

int32_t programAddress(const void* pointer, int64_t offset) {
  int64_t value = static_cast<int64_t>(reinterpret_cast<uintptr_t>(pointer)) + offset;
  if (reinterpret_cast<uintptr_t>(pointer) > 0x7FFFFFFFu || value < INT32_MIN || value > INT32_MAX)
    raiseError(ErrorText::AddressTooWide);
  return static_cast<int32_t>(value);
}

void returnFreedMemory() {
  ::malloc_trim(0);
}

bool CheckedMemory::insideHeap(uint64_t address, uint64_t count) {
  if (kSanitized) return false;
  if (!heapLooked_) {
    if (FILE* maps = std::fopen("/proc/self/maps", "r")) {
      char line[512];
      while (std::fgets(line, sizeof line, maps) != nullptr) {
        unsigned long long from = 0, to = 0;
        if (std::strstr(line, "[heap]") != nullptr &&
            std::sscanf(line, "%llx-%llx", &from, &to) == 2) {
          heapStart_ = from;
          heapLooked_ = true;  // found once for good: the heap never moves
          break;
        }
      }
      std::fclose(maps);
    }
  }
  if (heapStart_ == 0 || wraps(address, count)) return false;
  // The heap only grows while the program runs; its current end is the
  // program break.
  uint64_t heapEnd = reinterpret_cast<uintptr_t>(::sbrk(0));
  return address >= heapStart_ && address + count <= heapEnd;
}

uint64_t CheckedMemory::readablePrefix(uint64_t address, uint64_t count) {
  if (count == 0 || insideHeap(address, count)) return count;
  // One scratch page receives every probed page in turn.
  static_assert(kCheckIovecs * kPage <= 1 << 20);
  std::vector<char> scratch(kPage);
  iovec local[kCheckIovecs];
  for (iovec& slot : local) slot = {scratch.data(), kPage};
  uint64_t done = 0;
  while (done < count) {
    uint64_t step = std::min<uint64_t>(count - done, kCheckIovecs * kPage);
    if (wraps(address + done, step)) return done;
    iovec remote{pointerOf(address + done), static_cast<size_t>(step)};
    size_t slots = static_cast<size_t>((step + kPage - 1) / kPage);
    ssize_t got = ::process_vm_readv(::getpid(), local, slots, &remote, 1, 0);
    if (got < 0) {
      if (kernelRefused(errno)) return done + mappedPrefix(address + done, count - done, false);
      return done;
    }
    done += static_cast<uint64_t>(got);
    if (static_cast<uint64_t>(got) < step) return done;
  }
  return done;
}

std::optional<uint64_t> CheckedMemory::firstUnreadable(uint64_t address, uint64_t count) {
  uint64_t readable = readablePrefix(address, count);
  if (readable < count) return address + readable;
  return std::nullopt;
}

std::optional<uint64_t> CheckedMemory::firstUnwritable(uint64_t address, uint64_t count) {
  if (count == 0) return std::nullopt;
  if (writesRefused_) return address;
  if (visible_ != nullptr && !foreignWrites_) {
    // Memory of the program's own stores is live and writable.
    if (visible_->covers(address, count) || (probe_ && probe_(address, count))) return std::nullopt;
    return visible_->firstUncovered(address, count);
  }
  if (insideHeap(address, count)) return std::nullopt;
  if (std::optional<uint64_t> bad = firstUnreadable(address, count)) return bad;
  // Writing back the bytes that are there shows whether the pages take a
  // write without changing them.
  std::vector<char> buffer(static_cast<size_t>(std::min(count, kChunk)));
  for (uint64_t done = 0; done < count;) {
    uint64_t step = std::min<uint64_t>(count - done, kChunk);
    uint64_t got = kernelRead(address + done, buffer.data(), step);
    if (got < step) return address + done + got;
    uint64_t put = kernelWrite(address + done, buffer.data(), step);
    if (put < step) return address + done + put;
    done += step;
  }
  return std::nullopt;
}

bool CheckedMemory::readable(uint64_t address, uint64_t count) {
  return !firstUnreadable(address, count).has_value();
}

bool CheckedMemory::writable(uint64_t address, uint64_t count) {
  return !firstUnwritable(address, count).has_value();
}

void CheckedMemory::read(uint64_t address, void* into, uint64_t count) {
  if (count == 0) return;
  if (insideHeap(address, count)) {
    std::memcpy(into, pointerOf(address), static_cast<size_t>(count));
    return;
  }
  uint64_t got = kernelRead(address, into, count);
  if (got < count) violation(address + got, false);
}

void CheckedMemory::write(uint64_t address, const void* from, uint64_t count) {
  if (count == 0) return;
  if (std::optional<uint64_t> bad = firstUnwritable(address, count)) violation(*bad, true);
  if (insideHeap(address, count)) {
    std::memcpy(pointerOf(address), from, static_cast<size_t>(count));
    return;
  }
  kernelWrite(address, from, count);
}

void CheckedMemory::copy(uint64_t target, uint64_t source, uint64_t count) {
  if (count == 0) return;
  if (std::optional<uint64_t> bad = firstUnreadable(source, count)) violation(*bad, false);
  if (std::optional<uint64_t> bad = firstUnwritable(target, count)) violation(*bad, true);
  if (!kSanitized) {
    std::memmove(pointerOf(target), pointerOf(source), static_cast<size_t>(count));
    return;
  }
  // Chunk by chunk through a buffer, from the end when the target lies
  // above an overlapping source, so that overlapping ranges copy as a move.
  std::vector<char> buffer(static_cast<size_t>(std::min(count, kChunk)));
  bool backwards = target > source && target < source + count;
  for (uint64_t done = 0; done < count;) {
    uint64_t step = std::min<uint64_t>(count - done, kChunk);
    uint64_t offset = backwards ? count - done - step : done;
    kernelRead(source + offset, buffer.data(), step);
    kernelWrite(target + offset, buffer.data(), step);
    done += step;
  }
}

void CheckedMemory::fill(uint64_t address, uint8_t value, uint64_t count) {
  if (count == 0) return;
  if (std::optional<uint64_t> bad = firstUnwritable(address, count)) violation(*bad, true);
  if (!kSanitized) {
    std::memset(pointerOf(address), value, static_cast<size_t>(count));
    return;
  }
  std::vector<char> buffer(static_cast<size_t>(std::min(count, kChunk)), static_cast<char>(value));
  for (uint64_t done = 0; done < count;) {
    uint64_t step = std::min<uint64_t>(count - done, kChunk);
    kernelWrite(address + done, buffer.data(), step);
    done += step;
  }
}

bool CheckedMemory::equal(uint64_t first, uint64_t second, uint64_t count) {
  if (count == 0) return true;
  if (insideHeap(first, count) && insideHeap(second, count))
    return std::memcmp(pointerOf(first), pointerOf(second), static_cast<size_t>(count)) == 0;
  std::vector<char> a(kPage), b(kPage);
  for (uint64_t done = 0; done < count;) {
    uint64_t step = std::min<uint64_t>(count - done, kPage);
    uint64_t gotA = wraps(first + done, step) ? 0 : kernelRead(first + done, a.data(), step);
    uint64_t gotB = wraps(second + done, step) ? 0 : kernelRead(second + done, b.data(), step);
    uint64_t both = std::min(gotA, gotB);
    if (std::memcmp(a.data(), b.data(), static_cast<size_t>(both)) != 0) return false;
    if (both < step) {
      if (gotA <= gotB) violation(first + done + gotA, false);
      violation(second + done + gotB, false);
    }
    done += step;
  }
  return true;
}

std::string CheckedMemory::readZeroTerminated(uint64_t address) {
  std::string text;
  char page[kPage];
  for (;;) {
    // Up to the end of the page, so that a readable string that ends just
    // before an unreadable page is read whole.
    uint64_t step = kPage - address % kPage;
    uint64_t got = insideHeap(address, step) ? (std::memcpy(page, pointerOf(address), step), step)
                                             : kernelRead(address, page, step);
    const char* zero = static_cast<const char*>(std::memchr(page, 0, static_cast<size_t>(got)));
    if (zero != nullptr) {
      text.append(page, static_cast<size_t>(zero - page));
      return text;
    }
    text.append(page, static_cast<size_t>(got));
    if (got < step) violation(address + got, false);
    address += step;
    if (address == 0) violation(0, false);  // wrapped around the address space
  }
}

uintptr_t moduleBaseOf(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0) return 0;
  return reinterpret_cast<uintptr_t>(info.dli_fbase);
}

}  // namespace carrier
