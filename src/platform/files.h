// Files and directories of the host file system, by host path (see
// hostPath): open files owned by a handle, whole-file reads, and the
// directory operations with the Windows error numbers their callers report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fd_io.h"

namespace carrier {

// An open file descriptor, closed when the handle is destroyed. A handle
// whose open failed holds no descriptor and the errno of the failure.
class FileHandle {
 public:
  FileHandle() = default;
  // Takes over fd (or, when fd is negative, records error as the failure).
  explicit FileHandle(int fd, int error = 0) : fd_(fd), error_(fd < 0 ? error : 0) {}
  ~FileHandle() { close(); }
  FileHandle(FileHandle&& other) noexcept : fd_(other.fd_), error_(other.error_) { other.fd_ = -1; }
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // The errno of the failed open; 0 for an open handle.
  int error() const { return error_; }
  // Closes the descriptor: 0, or the errno of a failed close (whose data may
  // not have reached the file; the descriptor is gone all the same).
  // Closing a closed handle does nothing.
  int close();

 private:
  int fd_ = -1;
  int error_ = 0;
};

enum class FileAccess : uint8_t { Read, Write, ReadWrite };

// How openFile opens. Descriptors never pass to child processes.
struct OpenOptions {
  bool create = false;          // create the file when missing, and empty it
  unsigned permissions = 0666;  // of a created file, before the umask
  // Open without waiting for a partner of a named pipe (the open fails, or
  // reads find the end at once); later reads and writes block as usual.
  bool noWait = false;
  bool refuseDirectory = false;  // a directory fails with EISDIR
};

// Opens the file at a host path.
FileHandle openFile(const std::string& path, FileAccess access, OpenOptions options = {});

// The size in bytes of an open file; -1 when the system cannot tell.
int64_t fileSize(int fd);

// Where a seek counts from.
enum class SeekOrigin : uint8_t { Begin, Current, End };

// Moves the file position: the new position, or -1 when the move fails.
int64_t seekFile(int fd, int64_t offset, SeekOrigin origin);

// Every byte of the file at a host path, or empty bytes and the errno of
// the open or the read that failed (openFailed tells which).
struct FileBytes {
  std::vector<uint8_t> bytes;
  int error = 0;
  bool openFailed = false;
};
FileBytes readWholeFile(const std::string& path);

// What a host path names.
enum class PathKind : uint8_t { Missing, Directory, RegularFile, Other };
PathKind pathKind(const std::string& path);

// The current directory; empty when the system cannot tell.
std::string currentDirectory();

// Makes path the current directory: 0, or the Windows error number of the
// failure: file not found (2) when only the last part is missing, path not
// found (3) when the way to it is, directory invalid (267) for a file.
int changeDirectory(const std::string& path);

// Directory and file operations: 0, or the errno of the failure. Deleting
// takes files only; a directory stays.
int makeDirectory(const std::string& path);
int removeDirectory(const std::string& path);
int deleteFile(const std::string& path);

// Renames from to to within a file system, replacing a file of that name:
// 0, or the errno of the failure.
int replaceFile(const std::string& from, const std::string& to);

// Renames or moves a file or directory the way Windows does: never over an
// existing name; a file is copied and deleted when it moves to another
// file system. False when nothing moved.
bool moveFile(const std::string& from, const std::string& to);

}  // namespace carrier
