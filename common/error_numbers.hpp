// The error numbers that a failing console or file operation stands for; the ErrorDialog shows
// the number with its message (the table in run.cpp). The programs meet no other numbers.
#pragma once

namespace duver {

inline constexpr int kErrIllegalFunctionCall = 5;   // a character code of an empty text, a code outside 0 to 255
inline constexpr int kErrSubscriptOutOfRange = 9;   // a table index outside its bounds
inline constexpr int kErrBadFileNumber = 52;        // a file number not open, or below 1
inline constexpr int kErrFileNotFound = 53;         // a missing file, and every other cause at open
inline constexpr int kErrBadFileMode = 54;          // an operation the file's mode does not allow
inline constexpr int kErrFileAlreadyOpen = 55;      // a file number already in use
inline constexpr int kErrBadRecordNumber = 63;      // a position below 1
inline constexpr int kErrDeviceUnavailable = 68;    // an invalid drive, a drive not ready
inline constexpr int kErrPermissionDenied = 70;     // access denied, write-protected, locked, in use
inline constexpr int kErrPathFileAccess = 75;       // any other failed transfer; a folder that exists
inline constexpr int kErrPathNotFound = 76;         // a folder in the name is missing

}  // namespace duver
