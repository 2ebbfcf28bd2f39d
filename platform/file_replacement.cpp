#include "platform/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/error_numbers.h"
#include "platform/in_place_write.h"
#include "platform/path_parts.h"
#include "platform/regular_file.h"
#include "platform/run_time_error.h"
#include "platform/temporaries.h"
#include "platform/unique_fd.h"
#include "platform/write_all.h"

namespace platform {
namespace {

mode_t NewFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

ReplaceBatch::~ReplaceBatch() {
  DropUnusedTemporaries();
  for (int fd : fds_) ::close(fd);
  for (const std::string& target : sweeps_) RemoveStaleTemporaries(target);
}

void ReplaceBatch::MakeTemporaryBeside(const std::string& path) {
  try {
    Temporary t{Locate(path), "", -1};
    // Nothing is made beside what ReplaceFile will refuse.
    struct stat st {};
    if (::lstat(t.target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return;
    for (int attempt = 0; attempt < 3 && t.fd < 0; ++attempt) {
      t.name = TempNameBeside(t.target);
      t.fd = ::open(t.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    if (t.fd >= 0) ahead_.push_back(std::move(t));
  } catch (const RunTimeError&) {
    // ReplaceFile meets the same path and reports it.
  }
}

bool ReplaceBatch::TakeTemporary(const std::string& target, std::string& temp, int& fd) {
  for (auto it = ahead_.begin(); it != ahead_.end(); ++it) {
    if (it->target != target) continue;
    temp = it->name;
    fd = it->fd;
    ahead_.erase(it);
    return true;
  }
  return false;
}

void ReplaceBatch::DropUnusedTemporaries() {
  for (const Temporary& t : ahead_) {
    ::close(t.fd);
    ::unlink(t.name.c_str());
  }
  ahead_.clear();
}

void ReplaceBatch::SweepBeside(const std::string& target) {
  if (std::find(sweeps_.begin(), sweeps_.end(), target) == sweeps_.end()) sweeps_.push_back(target);
}

void ReplaceFile(const std::string& path, const std::string& bytes, Durability durability,
                 ReplaceBatch* batch) {
  const std::string target = Locate(path);
  // The old file opened for writing: a file the door may not write is 70
  // here, before anything changes; a folder it may not write is written
  // through this descriptor.
  struct stat st {};
  int oldRaw = -1;
  if (::lstat(target.c_str(), &st) == 0) {
    oldRaw = OpenRegular(target, O_WRONLY);
    if (::fstat(oldRaw, &st) != 0) {
      int error = errno;
      ::close(oldRaw);
      FailWith(error, target);
    }
  }
  UniqueFd old(oldRaw);
  const bool existed = oldRaw >= 0;
  if (batch != nullptr) {
    batch->SweepBeside(target);
  } else {
    RemoveStaleTemporaries(target);
  }

  std::string temp;
  int raw = -1;
  if (batch != nullptr) batch->TakeTemporary(target, temp, raw);
  for (int attempt = 0; raw < 0; ++attempt) {
    temp = TempNameBeside(target);
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (raw >= 0) break;
    if (existed && (errno == EACCES || errno == EPERM)) return WriteInPlace(old, bytes, target);
    if (errno != EEXIST && errno != EINTR) FailWith(errno, target);
    if (attempt > 100) FailWith(EEXIST, target);
  }
  UniqueFd fd(raw);
  int error = WriteAll(fd.get(), bytes);
  if (error == 0 && durability != Durability::kUnsynced && ::fdatasync(fd.get()) != 0) error = errno;
  if (error == 0 && existed) {
    // The BBS's owner, group and mode come back with the file; where the
    // door may not give them, the file is written in place instead.
    struct stat made {};
    bool keep = ::fstat(fd.get(), &made) == 0;
    if (keep && (made.st_uid != st.st_uid || made.st_gid != st.st_gid))
      keep = ::fchown(fd.get(), st.st_uid, st.st_gid) == 0;
    if (keep) keep = ::fchmod(fd.get(), st.st_mode & 07777) == 0;
    if (!keep) {
      fd.Close();
      ::unlink(temp.c_str());
      return WriteInPlace(old, bytes, target);
    }
  } else if (error == 0 && ::fchmod(fd.get(), NewFileMode()) != 0) {
    error = errno;
  }
  if (error == 0 && fd.Close() != 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    FailWith(error, target);
  }
  if (batch != nullptr && old.get() >= 0) batch->Keep(old.Release());
  if (durability == Durability::kSynced) SyncFolderOf(target);
}

void SyncFolderOf(const std::string& path) {
  int dir = ::open(ParentOf(Locate(path)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace platform
