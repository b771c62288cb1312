/*
 * Carries bytes between the engine and file descriptors or strings, and turns a failed buffered
 * write into an I/O error chosen from errno.
 */
#include "platform/stdio.h"

#include <poll.h>

#include <cerrno>

#include "platform/fd_io.h"
#include "platform/terminal/tty.h"
#include "support/errors.h"

namespace carrier {

bool FdSink::writeBytes(const char* data, size_t size) {
  return !writeAll(fd_, data, size).failed();
}

bool FdSink::isTerminal() const {
  return isTerminalFd(fd_);
}

long FdSource::readBytes(char* data, size_t size) {
  return readSome(fd_, data, size);
}

bool FdSource::ready() {
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

long StringSource::readBytes(char* data, size_t size) {
  size_t count = std::min(size, text.size() - position);
  text.copy(data, count, position);
  position += count;
  return static_cast<long>(count);
}

void BufferedOutput::flush() {
  if (buffer_.empty()) return;
  std::string pending;
  // The buffer is emptied before the write, so text whose write raised an error is not sent again
  // by a later flush.
  pending.swap(buffer_);
  writeThrough(pending);
}

void BufferedOutput::writeThrough(std::string_view text) {
  if (sink_ == nullptr) return;
  if (!sink_->writeBytes(text.data(), text.size())) {
    // Saved at once, because later calls could change errno.
    int code = errno;
    // EPIPE and friends: the run time reports its I/O error with the OS code.
    errors::ioError(code == EPIPE ? 232 : (code == ENOSPC ? 112 : 29));
  }
}

}  // namespace carrier
