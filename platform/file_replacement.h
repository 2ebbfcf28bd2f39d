// Replacing a file whole: the new bytes are written beside it (a temporary
// of mode 0600) and renamed into place, keeping the old file's owner, group
// and mode, so the file is either the old one or the whole new one. A failed
// replacement leaves the old file whole and no temporary behind.
#pragma once

#include <string>
#include <vector>

namespace platform {

enum class Durability {
  kSynced,          // contents on disk before the rename, the folder synced after
  kContentsSynced,  // contents on disk before the rename; the caller syncs the folder
  kUnsynced,        // renamed into place, left to the kernel to write out
};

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

// A file the door's user may not write is RunTimeError 70, left as it was.
// Where the temporary cannot be made (a folder the door may not write) or
// the owner cannot be kept, the file is written in place instead and synced.
// Temporaries left by a door that was killed are removed on the way.
// With a batch, its temporary made ahead is used, an old file renamed over
// stays open there instead of being freed on the way out, and the sweep of
// stale temporaries waits there too.
void ReplaceFile(const std::string& path, const std::string& bytes,
                 Durability durability = Durability::kSynced, ReplaceBatch* batch = nullptr);

// Makes the renames into the folder holding path durable (a folder that cannot
// be synced, on some file systems, still holds its files).
void SyncFolderOf(const std::string& path);

}  // namespace platform
