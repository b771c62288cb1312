#include "platform/file_replace.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace carrier {
namespace {

// The file a path finally names: a symbolic link is followed, so the rename
// replaces what it points to and the link stays.
std::string finalTarget(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return path.substr(0, slash + 1);
}

bool writeAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

// A new, empty file with a name of its own beside the target; its
// descriptor, or -1.
int createBeside(const std::string& target, std::string& name) {
  std::string base = target.substr(directoryOf(target).size());
  for (int attempt = 0; attempt < 100; ++attempt) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%d.%lx%x.tmp", static_cast<int>(::getpid()),
                  static_cast<unsigned long>(now.tv_nsec), static_cast<unsigned>(attempt));
    name = directoryOf(target) + "." + base + suffix;
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

ReplaceResult replaceFile(const std::string& path, const void* data, size_t size) {
  if (path.empty() || path.back() == '/') return ReplaceResult::CannotCreate;
  std::string target = finalTarget(path);
  struct stat existing {};
  bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return ReplaceResult::CannotCreate;

  std::string temporary;
  int fd = createBeside(target, temporary);
  if (fd < 0) return ReplaceResult::CannotCreate;
  // The new file keeps the old one's permission bits.
  if (exists) ::fchmod(fd, existing.st_mode & 07777);
  bool written = writeAll(fd, static_cast<const uint8_t*>(data), size) && ::fsync(fd) == 0;
  if (::close(fd) != 0) written = false;
  if (!written) {
    ::unlink(temporary.c_str());
    return ReplaceResult::WriteFailed;
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return ReplaceResult::CannotCreate;
  }
  return ReplaceResult::Replaced;
}

}  // namespace carrier
