// Files as the door uses them: text lines, fixed-size records, appends,
// whole-file replacement and cross-process locks. Paths are resolved the
// DOS way (see ResolveDosPath). Every failure throws RunTimeError with the
// number of its meaning (mapping in files.cpp); a failed replacement leaves
// the old file whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A path that does not exist as written is looked up component by component
// without regard to case (an exact match wins; among case variants the first
// in byte order). Components not found stay as written, so a new file is
// created under the name given.
std::string ResolveDosPath(const std::string& path);

// The whole file as bytes.
std::string ReadWholeFile(const std::string& path);
// Lines ended by CR LF or LF (a lone CR ends a line too); the last line may
// lack its end. The text ends at the first Ctrl-Z (byte 26), as on DOS. Fewer than minLines lines is RunTimeError 62.
std::vector<std::string> ReadTextLines(const std::string& path, size_t minLines = 0);
// Record recordNumber (1-based) of size bytes, padded with NULs when the
// file ends inside it; a record number below 1 is RunTimeError 63.
std::string ReadRecord(const std::string& path, int64_t recordNumber, size_t size);

// Writes bytes beside the file and renames it into place (keeping the old
// file's mode); the file is either the old one or the whole new one.
void ReplaceFile(const std::string& path, const std::string& bytes);
// Overwrites size bytes at byte offset in place (creating the file if missing).
void PatchFile(const std::string& path, int64_t offset, const std::string& bytes);
void AppendToFile(const std::string& path, const std::string& bytes);

bool FileExists(const std::string& path);
// Length in bytes; RunTimeError 53 when missing.
int64_t FileLength(const std::string& path);
void DeleteFile(const std::string& path);

// An exclusive lock across processes (POSIX record lock on a lock file beside
// the named file, its name with ".LCK" added); waiting blocks in the kernel,
// never spins. The lock file stays behind: removing it would let two holders in.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace platform
