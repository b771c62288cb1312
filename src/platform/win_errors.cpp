#include "platform/win_errors.h"

#include <cerrno>

namespace carrier {
namespace {

struct ErrnoRow {
  int errnoValue;
  int fileCode;       // the number when the call named a file
  int directoryCode;  // the number when it named a directory
};

// errno to Windows error numbers: the single mapping of the engine.
constexpr ErrnoRow kErrnoRows[] = {
    {ENOENT, winerror::kFileNotFound, winerror::kPathNotFound},
    {ENOTDIR, winerror::kPathNotFound, winerror::kPathNotFound},
    {EACCES, winerror::kAccessDenied, winerror::kAccessDenied},
    {EPERM, winerror::kAccessDenied, winerror::kAccessDenied},
    {EISDIR, winerror::kAccessDenied, winerror::kAccessDenied},
    {EROFS, winerror::kWriteProtect, winerror::kWriteProtect},
    {EBUSY, winerror::kSharingViolation, winerror::kSharingViolation},
    {ETXTBSY, winerror::kSharingViolation, winerror::kSharingViolation},
    {EEXIST, winerror::kFileExists, winerror::kAlreadyExists},
    {ENOTEMPTY, winerror::kDirectoryNotEmpty, winerror::kDirectoryNotEmpty},
    {EMFILE, winerror::kTooManyOpenFiles, winerror::kTooManyOpenFiles},
    {ENFILE, winerror::kTooManyOpenFiles, winerror::kTooManyOpenFiles},
    {EBADF, winerror::kInvalidHandle, winerror::kInvalidHandle},
    {ENOMEM, winerror::kNotEnoughMemory, winerror::kNotEnoughMemory},
    {EINVAL, winerror::kInvalidParameter, winerror::kInvalidParameter},
    {EXDEV, winerror::kNotSameDevice, winerror::kNotSameDevice},
    {ENOSPC, winerror::kDiskFull, winerror::kDiskFull},
    {EDQUOT, winerror::kDiskFull, winerror::kDiskFull},
    {EFBIG, winerror::kDiskFull, winerror::kDiskFull},
    {ENAMETOOLONG, winerror::kFilenameTooLong, winerror::kFilenameTooLong},
    {ELOOP, winerror::kCannotResolveName, winerror::kCannotResolveName},
    {EIO, winerror::kIoDevice, winerror::kIoDevice},
    {ENOEXEC, winerror::kBadExeFormat, winerror::kBadExeFormat},
    {E2BIG, winerror::kFilenameTooLong, winerror::kFilenameTooLong},
};

struct TextRow {
  int code;
  const char* text;
};

constexpr TextRow kTextRows[] = {
    {winerror::kFileNotFound, "The system cannot find the file specified."},
    {winerror::kPathNotFound, "The system cannot find the path specified."},
    {winerror::kTooManyOpenFiles, "The system cannot open the file."},
    {winerror::kAccessDenied, "Access is denied."},
    {winerror::kInvalidHandle, "The handle is invalid."},
    {winerror::kNotEnoughMemory, "Not enough storage is available to process this command."},
    {winerror::kNotSameDevice, "The system cannot move the file to a different disk drive."},
    {winerror::kWriteProtect, "The media is write protected."},
    {winerror::kGeneralFailure, "A device attached to the system is not functioning."},
    {winerror::kSharingViolation,
     "The process cannot access the file because it is being used by another process."},
    {winerror::kFileExists, "The file exists."},
    {winerror::kInvalidParameter, "The parameter is incorrect."},
    {winerror::kDiskFull, "There is not enough space on the disk."},
    {winerror::kInvalidName, "The filename, directory name, or volume label syntax is incorrect."},
    {winerror::kDirectoryNotEmpty, "The directory is not empty."},
    {winerror::kAlreadyExists, "Cannot create a file when that file already exists."},
    {winerror::kBadExeFormat, "%1 is not a valid Win32 application."},
    {winerror::kFilenameTooLong, "The filename or extension is too long."},
    {winerror::kDirectoryInvalid, "The directory name is invalid."},
    {winerror::kIoDevice, "The request could not be performed because of an I/O device error."},
    {winerror::kCannotResolveName, "The name of the file cannot be resolved by the system."},
};

}  // namespace

int windowsError(int errnoValue, PathRole role) {
  for (const ErrnoRow& row : kErrnoRows)
    if (row.errnoValue == errnoValue)
      return role == PathRole::Directory ? row.directoryCode : row.fileCode;
  return winerror::kGeneralFailure;
}

const char* windowsErrorText(int code) {
  for (const TextRow& row : kTextRows)
    if (row.code == code) return row.text;
  return "";
}

}  // namespace carrier
