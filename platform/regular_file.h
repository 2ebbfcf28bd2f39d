// Where the door's file operations find and open a file: the name found the
// DOS way, then its links followed under the link rules; and only a regular
// file is opened. A device, FIFO, socket or directory where a file was named
// is RunTimeError 75 and is never opened for writing.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace platform {

// The path as the door opens it: DOS names resolved, then links followed.
std::string Locate(const std::string& path);

// A file located once, with what that look showed of it (lstat of the name
// reached), so that the steps after it need not look again.
struct LocatedFile {
  std::string path;  // as the door opens it
  struct stat found {};  // st_mode 0: nothing there (yet)
  bool Exists() const { return found.st_mode != 0; }
  long long Length() const { return static_cast<long long>(found.st_size); }
};
LocatedFile LocateFile(const std::string& path);

// Opens the regular file at path (already located) with flags, close-on-exec.
// Anything else is 75 and a device is never opened (opening a serial port
// alone moves its modem lines); a failed open throws its error number.
// opened, when given, receives what the check of the open file saw.
int OpenRegular(const std::string& path, int flags, mode_t mode = 0666, struct stat* opened = nullptr);

// RunTimeError 75 for what file found is not a regular file (EISDIR's 75
// for a folder); nothing when it is one or is missing.
void RefuseIrregular(const LocatedFile& file);

// RunTimeError 75, for what is not a regular file.
[[noreturn]] void NotARegularFile();

}  // namespace platform
