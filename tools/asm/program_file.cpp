#include "asm/program_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace carrier::tools {
namespace {

std::string systemError(const std::string& what, const std::string& path) {
  return what + " '" + path + "': " + std::strerror(errno);
}

}  // namespace

std::vector<uint8_t> readWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ToolError(systemError("cannot open", path));
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      std::string message = systemError("cannot read", path);
      ::close(fd);
      throw ToolError(message);
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  ::close(fd);
  return bytes;
}

std::vector<uint8_t> payloadOf(const std::vector<uint8_t>& file, const std::string& path) {
  if (file.size() < 4) throw ToolError("'" + path + "' is too short to end with a payload trailer");
  size_t end = file.size() - 4;
  uint32_t length = file[end] | (file[end + 1] << 8) | (file[end + 2] << 16) |
                    (static_cast<uint32_t>(file[end + 3]) << 24);
  if (length > end)
    throw ToolError("'" + path + "': the trailer names a payload of " + std::to_string(length) +
                    " bytes, but only " + std::to_string(end) + " bytes precede it");
  return std::vector<uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(end - length),
                              file.begin() + static_cast<std::ptrdiff_t>(end));
}

std::vector<uint8_t> withTrailer(const std::vector<uint8_t>& payload) {
  if (payload.size() > UINT32_MAX) throw ToolError("the payload is larger than 4 GiB");
  std::vector<uint8_t> bytes = payload;
  auto length = static_cast<uint32_t>(payload.size());
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(length >> (8 * i)));
  return bytes;
}

std::vector<uint8_t> bindProgram(const std::vector<uint8_t>& engine, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> bytes = engine;
  std::vector<uint8_t> tail = withTrailer(payload);
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

void writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, bool executable) {
  std::string temporary = path + ".tmp" + std::to_string(::getpid());
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                  executable ? 0777 : 0666);  // the umask takes its share
  if (fd < 0) throw ToolError(systemError("cannot create", temporary));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      std::string message = systemError("cannot write", temporary);
      ::close(fd);
      ::unlink(temporary.c_str());
      throw ToolError(message);
    }
    done += static_cast<size_t>(put);
  }
  if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
    std::string message = systemError("cannot write", path);
    ::unlink(temporary.c_str());
    throw ToolError(message);
  }
}

std::string ownDirectory() {
  char buffer[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return ".";
  std::string path(buffer, static_cast<size_t>(length));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace carrier::tools
