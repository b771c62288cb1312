/*
 * Moves bytes through descriptors in loops that repeat interrupted calls and, except for the
 * single read, go on after partial transfers while the count so far sets where the next call
 * starts.
 */
#include "platform/fd_io.h"

#include <unistd.h>

#include <cerrno>

namespace carrier {

long readSome(int fd, void* into, size_t size) {
  for (;;) {
    ssize_t got = ::read(fd, into, size);
    if (got >= 0 || errno != EINTR) return static_cast<long>(got);
  }
}

IoResult readFully(int fd, void* into, size_t size) {
  IoResult result;
  auto* bytes = static_cast<char*>(into);
  while (result.count < size) {
    long got = readSome(fd, bytes + result.count, size - result.count);
    // Only a failure records errno; the end of input stops the loop with error 0 and a short
    // count.
    if (got < 0) result.error = errno;
    if (got <= 0) break;
    result.count += static_cast<size_t>(got);
  }
  return result;
}

IoResult readFullyAt(int fd, uint64_t offset, void* into, size_t size) {
  IoResult result;
  auto* bytes = static_cast<char*>(into);
  while (result.count < size) {
    // With 100 bytes in from offset 4096, the next call reads at 4196.
    ssize_t got = ::pread(fd, bytes + result.count, size - result.count,
                          static_cast<off_t>(offset + result.count));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) result.error = errno;
    if (got <= 0) break;
    result.count += static_cast<size_t>(got);
  }
  return result;
}

IoResult writeAll(int fd, const void* from, size_t size) {
  IoResult result;
  const auto* bytes = static_cast<const char*>(from);
  while (result.count < size) {
    ssize_t put = ::write(fd, bytes + result.count, size - result.count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A write that returns 0 sets no errno, so without this the result could carry 0 and pass
      // for success.
      if (put == 0) errno = EIO;
      result.error = errno;
      break;
    }
    result.count += static_cast<size_t>(put);
  }
  return result;
}

}  // namespace carrier
