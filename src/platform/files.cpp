/*
 * Wraps the host's file calls so that callers get owned handles, plain results and saved error
 * numbers. Openings go through openFile, whose FileHandle closes the descriptor on every way out;
 * whole-file reads and copies then loop over readSome from fd_io. Most directory operations hand
 * back errno, while changeDirectory looks at the path again after a failure to pick a Windows
 * number. moveFile tries a rename first and falls back to copying and deleting only between file
 * systems.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/win_errors.h"

namespace carrier {
namespace {

// True when the directory that would hold the last part of the path exists.
bool parentExists(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  size_t slash = path.rfind('/');
  // A bare "name" has the parent ".", "/name" has "/", and "/a/b" has "/a".
  std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  return pathKind(parent) == PathKind::Directory;
}

// Copies a regular file to a new file (never over an existing one) with its
// mode and times; a failed copy leaves no target behind.
bool copyFile(const std::string& from, const std::string& to) {
  FileHandle source = openFile(from, FileAccess::Read);
  if (!source.isOpen()) return false;
  struct stat info {};
  if (::fstat(source.fd(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // O_EXCL makes the open fail when the name exists, so the unlink further down can only hit a
  // file this call created.
  FileHandle target(
      ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777));
  if (!target.isOpen()) return false;
  bool ok = true;
  uint8_t buffer[64 * 1024];
  for (;;) {
    long got = readSome(source.fd(), buffer, sizeof buffer);
    if (got < 0) ok = false;
    if (got <= 0) break;
    if (writeAll(target.fd(), buffer, static_cast<size_t>(got)).failed()) {
      ok = false;
      break;
    }
  }
  // Set after the last write, since writing would move the modification time again.
  timespec times[2] = {info.st_atim, info.st_mtim};
  ::futimens(target.fd(), times);
  // Closed by hand because the destructor drops the result, and a write error may show up only at
  // close.
  if (target.close() != 0) ok = false;
  if (!ok) ::unlink(to.c_str());
  return ok;
}

// The argument is evaluated before the body runs, so errno is still that of the call just made.
int errorOf(int result) {
  return result == 0 ? 0 : errno;
}

}  // namespace

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  // Without this check, assigning a handle to itself would close its own descriptor.
  if (this != &other) {
    close();
    fd_ = other.fd_;
    error_ = other.error_;
    // The source gives up the descriptor; otherwise both destructors would close the same number.
    other.fd_ = -1;
  }
  return *this;
}

int FileHandle::close() {
  if (fd_ < 0) return 0;
  int result = ::close(fd_);
  fd_ = -1;
  // Never retried: the descriptor is released even when close fails.
  return result == 0 ? 0 : errno;
}

FileHandle openFile(const std::string& path, FileAccess access, OpenOptions options) {
  int flags = access == FileAccess::Read    ? O_RDONLY
              : access == FileAccess::Write ? O_WRONLY
                                            : O_RDWR;
  flags |= O_CLOEXEC;
  if (options.create) flags |= O_CREAT | O_TRUNC;
  if (options.noWait) flags |= O_NONBLOCK;
  int fd = ::open(path.c_str(), flags, options.permissions);
  if (fd < 0) return FileHandle(-1, errno);
  FileHandle file(fd);
  if (options.refuseDirectory) {
    struct stat info {};
    // The result takes errno before the destructor of file closes the descriptor, so that close
    // cannot change the reported error.
    if (::fstat(fd, &info) != 0) return FileHandle(-1, errno);
    if (S_ISDIR(info.st_mode)) return FileHandle(-1, EISDIR);
  }
  // The flag was needed only for the open; the other status flags are read back and kept.
  if (options.noWait) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return file;
}

int64_t fileSize(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return -1;
  return info.st_size;
}

int64_t seekFile(int fd, int64_t offset, SeekOrigin origin) {
  int whence = origin == SeekOrigin::Begin     ? SEEK_SET
               : origin == SeekOrigin::Current ? SEEK_CUR
                                               : SEEK_END;
  off_t moved = ::lseek(fd, static_cast<off_t>(offset), whence);
  return moved >= 0 ? moved : -1;
}

FileBytes readWholeFile(const std::string& path) {
  FileBytes result;
  FileHandle file = openFile(path, FileAccess::Read);
  if (!file.isOpen()) {
    result.error = file.error();
    result.openFailed = true;
    return result;
  }
  uint8_t buffer[64 * 1024];
  for (;;) {
    long got = readSome(file.fd(), buffer, sizeof buffer);
    if (got < 0) {
      result.error = errno;
      // Bytes read before the failure are dropped, so a caller never sees part of a file beside an
      // error.
      result.bytes.clear();
      break;
    }
    if (got == 0) break;
    result.bytes.insert(result.bytes.end(), buffer, buffer + got);
  }
  return result;
}

PathKind pathKind(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links: a link to a directory counts as a directory, and one whose target
  // is gone as missing.
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return PathKind::Missing;
  if (S_ISDIR(info.st_mode)) return PathKind::Directory;
  return S_ISREG(info.st_mode) ? PathKind::RegularFile : PathKind::Other;
}

std::string currentDirectory() {
  // Given a null buffer and size 0, getcwd allocates one that fits, which has to be freed here;
  // freeing null after a failure does nothing.
  char* directory = ::getcwd(nullptr, 0);
  std::string path = directory != nullptr ? std::string(directory) : std::string();
  std::free(directory);
  return path;
}

int changeDirectory(const std::string& path) {
  if (::chdir(path.c_str()) == 0) return 0;
  // Saved at once, because the pathKind lookups below make system calls that can overwrite errno.
  int error = errno;
  int code = windowsError(error, PathRole::Directory);
  // ENOTDIR covers two cases: for "/a/f" with f a file, the path itself exists and the code
  // becomes 267; for "/a/f/x" the lookup finds nothing and the mapped code stays.
  if (error == ENOTDIR) {
    PathKind kind = pathKind(path);
    if (kind != PathKind::Missing && kind != PathKind::Directory)
      code = winerror::kDirectoryInvalid;
  }
  // An empty path is left out because parentExists would take "." as its parent and find it.
  if (error == ENOENT && !path.empty() && parentExists(path)) code = winerror::kFileNotFound;
  return code;
}

int makeDirectory(const std::string& path) {
  return errorOf(::mkdir(path.c_str(), 0777));
}

int removeDirectory(const std::string& path) {
  return errorOf(::rmdir(path.c_str()));
}

int deleteFile(const std::string& path) {
  return errorOf(::unlink(path.c_str()));
}

int replaceFile(const std::string& from, const std::string& to) {
  return errorOf(::rename(from.c_str(), to.c_str()));
}

bool moveFile(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  int error = errno;
  if (error == EINVAL || error == ENOSYS) {
    // The file system cannot rename without replacing: look first.
    struct stat info {};
    // lstat, unlike stat, also sees a symbolic link whose target is gone, so such a name counts as
    // taken.
    if (::lstat(to.c_str(), &info) == 0) return false;
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    error = errno;
  }
  // Only a move between file systems goes on to the copy; any other failure, such as an existing
  // target, ends here.
  if (error != EXDEV) return false;
  struct stat info {};
  // Directories and symbolic links are not copied across, so moving them to another file system
  // fails.
  if (::lstat(from.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (!copyFile(from, to)) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace carrier
