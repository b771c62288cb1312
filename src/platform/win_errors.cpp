/*
 * Translates errno values to Windows error numbers, and those numbers to message texts, by
 * searching constant tables from the top. A file or process failure goes through windowsError,
 * whose result can then be handed to windowsErrorText; socket failures take a separate path with
 * its own table, and their numbers have no texts here. Nothing here reads errno itself, so a
 * caller passes the value it kept from the failed call.
 */
#include "platform/win_errors.h"

#include <cerrno>

namespace carrier {
namespace {

// One errno with a number for each path role. The two numbers differ only for ENOENT (2 or 3) and
// EEXIST (80 or 183); the other rows repeat one number, so the role has no effect there.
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

// The text is a string literal, so the pointer handed out stays valid for the whole run and is not
// to be freed.
struct TextRow {
  int code;
  const char* text;
};

// Every number windowsError can return has a row, the fallback 31 included; a new number in the
// errno table needs one here too, or its message comes out empty. The %1 is handed out as it
// stands.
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

// Several errno values share a number (EACCES, EPERM and EISDIR all give 5), so the result cannot
// be turned back into the errno.
int windowsError(int errnoValue, PathRole role) {
  for (const ErrnoRow& row : kErrnoRows)
    if (row.errnoValue == errnoValue)
      return role == PathRole::Directory ? row.directoryCode : row.fileCode;
  // Zero has no row either and ends here as 31, so this is to be called only after a failure.
  return winerror::kGeneralFailure;
}

const char* windowsErrorText(int code) {
  for (const TextRow& row : kTextRows)
    if (row.code == code) return row.text;
  // An unlisted number, such as the socket error 10061, gives an empty string and not null, so the
  // result can be used as text without a test.
  return "";
}

namespace {

// Sockets need their own table because the same errno maps to another number here: EACCES is 10013
// and not 5, EINVAL 10022 and not 87.
struct SocketErrorRow {
  int errnoValue;
  int code;
};

// errno to Windows Sockets error numbers: the single mapping of the engine.
constexpr SocketErrorRow kSocketErrorRows[] = {
    {EINTR, 10004},        {EBADF, 10009},           {EACCES, 10013},
    {EPERM, 10013},        {EFAULT, 10014},          {EINVAL, 10022},
    {EMFILE, 10024},       {ENFILE, 10024},          {EAGAIN, 10035},
    {EINPROGRESS, 10036},  {EALREADY, 10037},        {ENOTSOCK, 10038},
    {EDESTADDRREQ, 10039}, {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},
    {ENOPROTOOPT, 10042},  {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044},
    {EOPNOTSUPP, 10045},   {EPFNOSUPPORT, 10046},    {EAFNOSUPPORT, 10047},
    {EADDRINUSE, 10048},   {EADDRNOTAVAIL, 10049},   {ENETDOWN, 10050},
    {ENETUNREACH, 10051},  {ENETRESET, 10052},       {ECONNABORTED, 10053},
    {ECONNRESET, 10054},   {EPIPE, 10054},           {ENOBUFS, 10055},
    {ENOMEM, 10055},       {EISCONN, 10056},         {ENOTCONN, 10057},
    {ESHUTDOWN, 10058},    {ETOOMANYREFS, 10059},    {ETIMEDOUT, 10060},
    {ECONNREFUSED, 10061}, {ELOOP, 10062},           {ENAMETOOLONG, 10063},
    {EHOSTDOWN, 10064},    {EHOSTUNREACH, 10065},
};

}  // namespace

int windowsSocketError(int errnoValue) {
  // Success has no row, so without this test it would fall through to 10022.
  if (errnoValue == 0) return 0;
  // POSIX lets EWOULDBLOCK differ from EAGAIN, and the table lists only EAGAIN; this test gives
  // both 10035 on either kind of host.
  if (errnoValue == EWOULDBLOCK) return 10035;
  for (const SocketErrorRow& row : kSocketErrorRows)
    if (row.errnoValue == errnoValue) return row.code;
  // EINVAL has a row with this same number, so 10022 alone does not tell an invalid argument from
  // an unlisted errno.
  return 10022;
}

}  // namespace carrier
