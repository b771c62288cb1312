#include "statements/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "expr/evaluator.h"
#include "core/numeric.h"
#include "platform/file_replace.h"
#include "platform/paths.h"
#include "platform/win_errors.h"
#include "support/errors.h"

namespace carrier {
namespace {

// The string output of the statement's next operand.
std::string textOperand(Runtime& rt) {
  evaluateScratch(rt);
  return rt.scratch.text;
}

// True when the directory that would hold the last part of the path exists.
bool parentExists(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  size_t slash = path.rfind('/');
  std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat info {};
  return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Changes the current directory or raises the I/O error with the Windows
// number of the failure: 2 when only the last part is missing, 3 when the
// path to it is, 267 for a file.
void changeDirectory(const std::string& path) {
  std::string host = hostPath(path);
  if (::chdir(host.c_str()) == 0) return;
  int error = errno;
  int code = windowsError(error, PathRole::Directory);
  struct stat info {};
  if (error == ENOTDIR && ::stat(host.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
    code = winerror::kDirectoryInvalid;
  if (error == ENOENT && !host.empty() && parentExists(host)) code = winerror::kFileNotFound;
  errors::ioError(code);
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

// Copies a regular file to a new file (never over an existing one) with its
// mode and times; a failed copy leaves no target behind.
bool copyFile(const std::string& from, const std::string& to) {
  int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return false;
  struct stat info {};
  if (::fstat(source, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(source);
    return false;
  }
  int target = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777);
  if (target < 0) {
    ::close(source);
    return false;
  }
  bool ok = true;
  uint8_t buffer[64 * 1024];
  for (;;) {
    ssize_t got = ::read(source, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    if (!writeAll(target, buffer, static_cast<size_t>(got))) {
      ok = false;
      break;
    }
  }
  timespec times[2] = {info.st_atim, info.st_mtim};
  ::futimens(target, times);
  if (::close(target) != 0) ok = false;
  ::close(source);
  if (!ok) ::unlink(to.c_str());
  return ok;
}

// Renames or moves a file or directory the way Windows does: never over an
// existing name; a file is copied and deleted when it moves to another
// file system.
bool moveFile(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  int error = errno;
  if (error == EINVAL || error == ENOSYS) {
    // The file system cannot rename without replacing: look first.
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0) return false;
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    error = errno;
  }
  if (error != EXDEV) return false;
  struct stat info {};
  if (::lstat(from.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (!copyFile(from, to)) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace

void execChangeDir(Runtime& rt) {
  changeDirectory(textOperand(rt));
}

void execChangeDrive(Runtime& rt) {
  changeDirectory(textOperand(rt).substr(0, 2));
}

void execMakeDir(Runtime& rt) {
  ::mkdir(hostPath(textOperand(rt)).c_str(), 0777);
}

void execRemoveDir(Runtime& rt) {
  ::rmdir(hostPath(textOperand(rt)).c_str());
}

void execDeleteFile(Runtime& rt) {
  // Deletes files only: a directory stays, as it does for DeleteFile.
  ::unlink(hostPath(textOperand(rt)).c_str());
}

void execRenameFile(Runtime& rt) {
  std::string oldName = textOperand(rt);
  evaluateScratch(rt);
  moveFile(hostPath(oldName), hostPath(rt.scratch.text));
}

void execSaveResource(Runtime& rt) {
  evaluateScratch(rt);
  int32_t position = truncToInt(rt.scratch.number);
  std::string name = textOperand(rt);

  // The blob is read where the position points, without moving the cursor:
  // a 4-byte length, then that many bytes, all inside the payload.
  const CodeStream& code = rt.code;
  int64_t size = code.size();
  if (position < 0 || position + int64_t{4} > size) errors::readError();
  int32_t length = 0;
  std::memcpy(&length, code.data() + position, 4);
  int64_t body = position + int64_t{4};
  if (length < 0 || body + length > size) errors::readError();

  // Written beside the target and renamed over it: a failed save leaves the
  // old file as it was.
  switch (replaceFile(hostPath(name), code.data() + body, static_cast<size_t>(length))) {
    case ReplaceResult::Replaced: return;
    case ReplaceResult::CannotCreate:
      raiseError(ErrorClass::EFCreateError, "Cannot create file " + name);
    case ReplaceResult::WriteFailed: raiseError(ErrorClass::EWriteError, "Stream write error");
  }
}

}  // namespace carrier
