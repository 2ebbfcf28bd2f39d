// Replacing a file whole: the new bytes are written beside it (a temporary
// named as temporaries.h says) and renamed into place, keeping the old
// file's owner, group and mode, so the file is either the old one or the
// whole new one. A failed replacement leaves the old file whole and no
// temporary behind. Where the door must write in place instead, see
// in_place_write.h.
#pragma once

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/regular_file.h"
#include "platform/unique_fd.h"

namespace platform {

enum class Durability {
  kSynced,          // contents on disk before the rename, the folder synced after
  kContentsSynced,  // contents on disk before the rename; the caller syncs the folder
  kUnsynced,        // renamed into place, left to the kernel to write out
};

// A caller replacing several files under a lock, so that little of the
// file system's costly work is done while other nodes wait: temporaries
// made ahead, before the lock (ReplaceFile takes the one made for its
// file; temporaries made alike in one folder come out alike, so the first
// one's owner, group and mode stand for the rest), and what may wait until
// after it: freeing the old files (kept open, or swapped out under the
// temporary's name: freeing a file on a journalled file system costs about
// as much as writing the new one), and the sweep of dead doors'
// temporaries, one look at each folder for all its files. Unused
// temporaries go at DropUnusedTemporaries; the rest when this ends.
class ReplaceBatch {
 public:
  ReplaceBatch() = default;
  ReplaceBatch(const ReplaceBatch&) = delete;
  ReplaceBatch& operator=(const ReplaceBatch&) = delete;
  ~ReplaceBatch();
  // Never fails: a temporary that cannot be made now is made by ReplaceFile
  // (which also says why not).
  void MakeTemporaryBeside(const LocatedFile& file);
  void MakeTemporaryBeside(const std::string& path);
  void DropUnusedTemporaries();

  // For ReplaceFile and ReadTextLinesToReplace. made: what the temporary
  // came out as (owner, group, mode), or st_mode 0 when not known.
  bool TakeTemporary(const std::string& target, std::string& temp, int& fd, struct stat& made);
  // st: what fstat said of fd.
  void Keep(UniqueFd fd, const struct stat& st);
  bool Holds(const struct stat& file) const;
  // An old file swapped out under a temporary's name, removed (and so
  // freed) when the batch ends.
  void RemoveLater(const std::string& name) { removals_.push_back(name); }
  void SweepBeside(const std::string& target);
  // A folder opened for its sync, kept for the sweep's look at it.
  void KeepFolder(const std::string& folder, UniqueFd fd);

 private:
  struct Temporary {
    std::string target, name;
    UniqueFd fd;
    mode_t mode;
    struct stat made;
  };
  std::vector<Temporary> ahead_;
  std::vector<UniqueFd> held_;
  std::vector<std::pair<dev_t, ino_t>> heldFiles_;
  std::vector<std::string> removals_;
  std::vector<std::string> sweeps_;
  std::string keptFolder_;
  UniqueFd keptFolderFd_;
};

// A file the door's user may not write is RunTimeError 70, left as it was.
// Where the temporary cannot be made (a folder the door may not write) or
// the owner cannot be kept, the file is written in place instead and synced.
// Temporaries this machine's killed doors left are removed on the way.
// With a batch, its temporary made ahead is used, an old file renamed over
// stays open there instead of being freed on the way out, and the sweep of
// stale temporaries waits there too. The LocatedFile form takes what was
// found of the file as it stands (it looks again only where it must).
void ReplaceFile(const std::string& path, const std::string& bytes,
                 Durability durability = Durability::kSynced, ReplaceBatch* batch = nullptr);
void ReplaceFile(const LocatedFile& file, const std::string& bytes, Durability durability,
                 ReplaceBatch* batch = nullptr);

// The first maxLines lines of a file about to be replaced (as ReadTextLines
// reads them), opened once: file's facts are refreshed from that open, and
// the open is kept in batch, so the old file is freed when the batch ends.
// False when the file is not there.
bool ReadTextLinesToReplace(LocatedFile& file, size_t maxLines, std::vector<std::string>& lines,
                            ReplaceBatch& batch);

// Makes the renames into the folder holding path durable (a folder that cannot
// be synced, on some file systems, still holds its files).
void SyncFolderOf(const std::string& path);
// With a batch, the folder stays open there for its sweep.
void SyncFolderOf(const LocatedFile& file, ReplaceBatch* batch = nullptr);

}  // namespace platform
