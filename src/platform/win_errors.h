// Windows system error numbers for the errno of a failed host call, in one
// table, so that every file, directory and process failure reports the
// number (and text) a Windows program expects: "I/O error 3", say.
#pragma once

namespace carrier {

// The Windows error numbers the engine reports.
namespace winerror {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kNotEnoughMemory = 8;
inline constexpr int kNotSameDevice = 17;
inline constexpr int kWriteProtect = 19;
inline constexpr int kGeneralFailure = 31;
inline constexpr int kSharingViolation = 32;
inline constexpr int kFileExists = 80;
inline constexpr int kInvalidParameter = 87;
inline constexpr int kDiskFull = 112;
inline constexpr int kInvalidName = 123;
inline constexpr int kDirectoryNotEmpty = 145;
inline constexpr int kAlreadyExists = 183;
inline constexpr int kBadExeFormat = 193;
inline constexpr int kFilenameTooLong = 206;
inline constexpr int kDirectoryInvalid = 267;
inline constexpr int kIoDevice = 1117;
inline constexpr int kCannotResolveName = 1921;
}  // namespace winerror

// What the failed call named: a missing file is "file not found" (2), a
// missing directory "path not found" (3).
enum class PathRole { File, Directory };

// The Windows error number for errno of a failed file-system or process
// call; errno values without a counterpart give "general failure" (31).
int windowsError(int errnoValue, PathRole role = PathRole::File);

// The system's message for a Windows error number ("The system cannot find
// the file specified."); an empty text for numbers not in the table.
const char* windowsErrorText(int code);

// The Windows Sockets error number (WSAECONNREFUSED 10061, WSAETIMEDOUT
// 10060, ...) for errno of a failed socket call; 0 for 0, and errno values
// without a counterpart give WSAEINVAL (10022).
int windowsSocketError(int errnoValue);

}  // namespace carrier
