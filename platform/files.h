// Files as the door uses them: text lines, fixed-size records, appends,
// whole-file replacement and cross-process locks. Paths are resolved the
// DOS way (see ResolveDosPath), then their links are followed under the
// rule of sticky world-writable folders (see FollowLinks). Only regular
// files are read or written: a device, FIFO, socket or directory where a
// file was named is RunTimeError 75 and is never opened for writing. Every
// failure throws RunTimeError with the number of its meaning (mapping in
// files.cpp); a failed replacement leaves the old file whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace platform {

// A path that does not exist as written is looked up component by component
// without regard to case (an exact match wins; among case variants the first
// in byte order). Components not found stay as written, so a new file is
// created under the name given.
std::string ResolveDosPath(const std::string& path);

// The path with every symbolic link in it replaced by what it names. A link
// in a sticky world-writable folder (such as /tmp) is followed only when its
// owner is the door's user or the folder's owner, as the kernel's
// protected_symlinks rule does; any other is RunTimeError 70. Elsewhere links
// are followed, so a sysop's link to a file kept elsewhere still works.
// What does not exist yet stays as written.
std::string FollowLinks(const std::string& path);

// The whole file as bytes.
std::string ReadWholeFile(const std::string& path);
// Lines ended by CR LF or LF (a lone CR ends a line too); the last line may
// lack its end. The text ends at the first Ctrl-Z (byte 26), as on DOS.
// Fewer than minLines lines is RunTimeError 62. With maxLines set only the
// first maxLines lines are read (and at most kLongestLineRead bytes for each),
// however large the file.
inline constexpr size_t kAllLines = std::numeric_limits<size_t>::max();
inline constexpr size_t kLongestLineRead = 65536;
std::vector<std::string> ReadTextLines(const std::string& path, size_t minLines = 0,
                                       size_t maxLines = kAllLines);
// Record recordNumber (1-based) of size bytes, padded with NULs when the
// file ends inside it; a record number below 1 is RunTimeError 63.
std::string ReadRecord(const std::string& path, int64_t recordNumber, size_t size);

enum class Durability {
  kSynced,          // contents on disk before the rename, the folder synced after
  kContentsSynced,  // contents on disk before the rename; the caller syncs the folder
  kUnsynced,        // renamed into place, left to the kernel to write out
};

// Writes bytes beside the file (a temporary of mode 0600) and renames it into
// place, keeping the old file's owner, group and mode; the file is either
// the old one or the whole new one. A file the door's user may not write is
// RunTimeError 70, left as it was. Where the temporary cannot be made (a
// folder the door may not write) or the owner cannot be kept, the file is
// written in place instead and synced. Temporaries left by a door that was
// killed (its pid no longer alive) are removed on the way.
// A caller replacing several files under a lock, so that little of the
// file system's costly work is done while other nodes wait: temporaries
// made ahead, before the lock (ReplaceFile takes the one made for its
// file), and what may wait until after it: the old files put out of place,
// kept open (the last close of a replaced file frees it, which on a
// journalled file system costs about as much as writing the new one), and
// the sweep of dead doors' temporaries beside each file. Unused temporaries
// go at DropUnusedTemporaries; the rest when this ends.
class ReplaceBatch {
 public:
  ReplaceBatch() = default;
  ReplaceBatch(const ReplaceBatch&) = delete;
  ReplaceBatch& operator=(const ReplaceBatch&) = delete;
  ~ReplaceBatch();
  // Never fails: a temporary that cannot be made now is made by ReplaceFile
  // (which also says why not).
  void MakeTemporaryBeside(const std::string& path);
  void DropUnusedTemporaries();

  // For ReplaceFile.
  bool TakeTemporary(const std::string& target, std::string& temp, int& fd);
  void Keep(int fd) { fds_.push_back(fd); }
  void SweepBeside(const std::string& target);

 private:
  struct Temporary {
    std::string target, name;
    int fd;
  };
  std::vector<Temporary> ahead_;
  std::vector<int> fds_;
  std::vector<std::string> sweeps_;
};
// With a batch, its temporary made ahead is used, an old file renamed over
// stays open there instead of being freed on the way out, and the sweep of
// stale temporaries waits there too.
void ReplaceFile(const std::string& path, const std::string& bytes,
                 Durability durability = Durability::kSynced, ReplaceBatch* batch = nullptr);
// Makes the renames into the folder holding path durable (a folder that cannot
// be synced, on some file systems, still holds its files).
void SyncFolderOf(const std::string& path);
// Overwrites size bytes at byte offset in place (creating the file if missing).
void PatchFile(const std::string& path, int64_t offset, const std::string& bytes);
void AppendToFile(const std::string& path, const std::string& bytes);

bool FileExists(const std::string& path);
// Length in bytes; RunTimeError 53 when missing.
int64_t FileLength(const std::string& path);
void DeleteFile(const std::string& path);

// An exclusive lock across processes (POSIX record lock on a lock file beside
// the named file, its name with ".LCK" added). The wait blocks in the kernel,
// never spins; it wakes every kLockCheckSeconds to ask stop, and ends without
// the lock (Held() false) when stop says so, or with RunTimeError 70 after
// maxSeconds. The lock file stays behind: removing it would let two holders in.
inline constexpr double kLockCheckSeconds = 0.1;
class FileLock {
 public:
  explicit FileLock(const std::string& path, const std::function<bool()>& stop = {},
                    double maxSeconds = 30);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace platform
