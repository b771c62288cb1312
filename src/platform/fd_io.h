// Reads and writes on file descriptors that survive signals: every call
// retries when a signal interrupts it, and a write goes on until every byte
// is out. The one place where the engine loops over read(2) and write(2).
#pragma once

#include <cstddef>
#include <cstdint>

namespace carrier {

// What a transfer moved before it stopped: the byte count, and the errno of
// the call that failed (0 when none did; a read that ends at the end of
// input has no error).
struct IoResult {
  size_t count = 0;
  int error = 0;

  bool failed() const { return error != 0; }
};

// One read of up to size bytes, retried when interrupted: the count read,
// 0 at the end of input, or -1 with errno set.
long readSome(int fd, void* into, size_t size);

// Reads until size bytes are in, the input ends or a read fails.
IoResult readFully(int fd, void* into, size_t size);

// Reads size bytes at offset without moving the file position, until all
// are in, the file ends or a read fails.
IoResult readFullyAt(int fd, uint64_t offset, void* into, size_t size);

// Writes every byte, going on after partial writes. A failure leaves errno
// set to its error as well; a write that makes no progress fails with EIO.
// Uses only write(2), so a signal handler may call it (saving errno).
IoResult writeAll(int fd, const void* from, size_t size);

}  // namespace carrier
