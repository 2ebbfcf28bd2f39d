// The door's run-time error: a failure of a file, number or device operation,
// carried by its error number. The operation that throws leaves its target as
// it was (a file being replaced keeps its old contents); where it could not,
// note says what it left and where, for the error log.
#pragma once

#include <string>

namespace platform {

struct RunTimeError {
  int number;
  std::string note = {};
};

// Numbers used by the platform layer (the messages live with the error trap).
namespace err {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kOverflow = 6;
inline constexpr int kBadFileName = 52;  // reserved: bad file name or number
inline constexpr int kFileNotFound = 53;
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kDeviceFault = 25;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kBadFileNameSyntax = 64;  // "Bad file name": too long, invalid
inline constexpr int kTooManyFiles = 67;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadRecordNumber = 63;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kPathFileAccess = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace err

}  // namespace platform
