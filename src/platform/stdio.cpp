#include "platform/stdio.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "support/errors.h"

namespace carrier {

bool FdSink::writeBytes(const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd_, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

long FdSource::readBytes(char* data, size_t size) {
  for (;;) {
    ssize_t got = ::read(fd_, data, size);
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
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
  pending.swap(buffer_);
  writeThrough(pending);
}

void BufferedOutput::writeThrough(std::string_view text) {
  if (sink_ == nullptr) return;
  if (!sink_->writeBytes(text.data(), text.size())) {
    int code = errno;
    // EPIPE and friends: the run time reports its I/O error with the OS code.
    errors::ioError(code == EPIPE ? 232 : (code == ENOSPC ? 112 : 29));
  }
}

}  // namespace carrier
