#include "platform/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdio.h>

#include <algorithm>
#include <cerrno>

#include "platform/error_numbers.h"
#include "platform/file_reading.h"
#include "platform/in_place_write.h"
#include "platform/path_parts.h"
#include "platform/run_time_error.h"
#include "platform/temporaries.h"
#include "platform/write_all.h"

namespace platform {
namespace {

mode_t NewFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// What a temporary is made with. A new file's is private (a drop file may
// hold a password); for an old file whose group may read no more than
// anyone may, its own mode, which is then no more open than the file it
// replaces and, under the usual umask, needs no fchmod afterwards.
mode_t TemporaryMode(const LocatedFile& file) {
  if (!file.Exists()) return 0600;
  const mode_t mode = file.found.st_mode & 0666;
  return ((mode >> 3) & 07) == (mode & 07) ? (mode | 0600) : 0600;
}

int MakeTemporary(const std::string& name, mode_t mode) {
  return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
}

}  // namespace

ReplaceBatch::~ReplaceBatch() {
  DropUnusedTemporaries();
  held_.clear();
  for (const std::string& name : removals_) ::unlink(name.c_str());
  std::vector<std::string> folders, bases;
  for (const std::string& target : sweeps_) {
    const std::string folder = ParentOf(target);
    if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
    folders.push_back(folder);
    bases.clear();
    for (const std::string& other : sweeps_)
      if (ParentOf(other) == folder) bases.push_back(BaseOf(other));
    RemoveStaleTemporaries(folder, bases, folder == keptFolder_ ? keptFolderFd_.get() : -1);
  }
}

void ReplaceBatch::KeepFolder(const std::string& folder, UniqueFd fd) {
  keptFolder_ = folder;
  keptFolderFd_ = std::move(fd);
}

void ReplaceBatch::MakeTemporaryBeside(const LocatedFile& file) {
  // Nothing is made beside what ReplaceFile will refuse.
  if (file.Exists() && !S_ISREG(file.found.st_mode)) return;
  Temporary t{file.path, "", UniqueFd(), TemporaryMode(file), {}};
  for (int attempt = 0; attempt < 3 && t.fd.get() < 0; ++attempt) {
    t.name = TempNameBeside(t.target);
    t.fd = UniqueFd(MakeTemporary(t.name, t.mode));
  }
  if (t.fd.get() < 0) return;
  const std::string folder = ParentOf(t.target);
  for (const Temporary& other : ahead_)
    if (other.mode == t.mode && other.made.st_mode != 0 && ParentOf(other.target) == folder) t.made = other.made;
  if (t.made.st_mode == 0 && ::fstat(t.fd.get(), &t.made) != 0) t.made = {};
  ahead_.push_back(std::move(t));
}

void ReplaceBatch::Keep(UniqueFd fd, const struct stat& st) {
  heldFiles_.emplace_back(st.st_dev, st.st_ino);
  held_.push_back(std::move(fd));
}

bool ReplaceBatch::Holds(const struct stat& file) const {
  return std::find(heldFiles_.begin(), heldFiles_.end(), std::make_pair(file.st_dev, file.st_ino)) !=
         heldFiles_.end();
}

void ReplaceBatch::MakeTemporaryBeside(const std::string& path) {
  try {
    MakeTemporaryBeside(LocateFile(path));
  } catch (const RunTimeError&) {
    // ReplaceFile meets the same path and reports it.
  }
}

bool ReplaceBatch::TakeTemporary(const std::string& target, std::string& temp, int& fd, struct stat& made) {
  for (auto it = ahead_.begin(); it != ahead_.end(); ++it) {
    if (it->target != target) continue;
    temp = it->name;
    fd = it->fd.Release();
    made = it->made;
    ahead_.erase(it);
    return true;
  }
  return false;
}

void ReplaceBatch::DropUnusedTemporaries() {
  for (Temporary& t : ahead_) {
    t.fd.Close();
    ::unlink(t.name.c_str());
  }
  ahead_.clear();
}

void ReplaceBatch::SweepBeside(const std::string& target) {
  if (std::find(sweeps_.begin(), sweeps_.end(), target) == sweeps_.end()) sweeps_.push_back(target);
}

void ReplaceFile(const std::string& path, const std::string& bytes, Durability durability,
                 ReplaceBatch* batch) {
  ReplaceFile(LocateFile(path), bytes, durability, batch);
}

void ReplaceFile(const LocatedFile& file, const std::string& bytes, Durability durability,
                 ReplaceBatch* batch) {
  const std::string& target = file.path;
  RefuseIrregular(file);
  const bool existed = file.Exists();
  struct stat st = file.found;
  // The old file is opened (for writing, which asks the kernel whether the
  // door may) only where it must be: to write it in place, or to ask about
  // another user's file. Who the door is, the temporary's owner says.
  UniqueFd old;
  auto openOld = [&] {
    if (old.get() >= 0) return;
    old = UniqueFd(OpenRegular(target, O_WRONLY));
    if (::fstat(old.get(), &st) != 0) FailWith(errno, target);
  };
  if (batch != nullptr) {
    batch->SweepBeside(target);
  } else {
    RemoveStaleTemporaries(ParentOf(target), {BaseOf(target)});
  }
  auto inPlace = [&] {
    openOld();
    WriteInPlace(old, bytes, target);
  };

  std::string temp;
  int raw = -1;
  struct stat made {};
  if (batch != nullptr) batch->TakeTemporary(target, temp, raw, made);
  for (int attempt = 0; raw < 0; ++attempt) {
    temp = TempNameBeside(target);
    raw = MakeTemporary(temp, TemporaryMode(file));
    if (raw >= 0) break;
    if (existed && (errno == EACCES || errno == EPERM)) return inPlace();
    if (errno != EEXIST && errno != EINTR) FailWith(errno, target);
    if (attempt > 100) FailWith(EEXIST, target);
  }
  UniqueFd fd(raw);
  struct Unused {
    const std::string& name;
    bool armed = true;
    ~Unused() {
      if (armed) ::unlink(name.c_str());
    }
  } unused{temp};
  if (made.st_mode == 0 && ::fstat(fd.get(), &made) != 0) FailWith(errno, target);
  // A file the door may not write is 70, left as it was: its own file by
  // its mode (root may write any), another user's by asking the kernel.
  if (existed && made.st_uid != 0) {
    if (st.st_uid != made.st_uid) {
      openOld();
    } else if ((st.st_mode & S_IWUSR) == 0) {
      FailWith(EACCES, target);
    }
  }
  int error = WriteAll(fd.get(), bytes);
  if (error == 0 && durability != Durability::kUnsynced && ::fdatasync(fd.get()) != 0) error = errno;
  if (error == 0) {
    // The BBS's owner, group and mode come back with the file; where the
    // door may not give them, the file is written in place instead.
    const mode_t wanted = existed ? st.st_mode & 07777 : NewFileMode();
    bool keep = true;
    const bool chown = existed && (made.st_uid != st.st_uid || made.st_gid != st.st_gid);
    if (chown) keep = ::fchown(fd.get(), st.st_uid, st.st_gid) == 0;
    // fchown clears set-id bits, so the mode is given after it.
    if (keep && (chown || (made.st_mode & 07777) != wanted)) keep = ::fchmod(fd.get(), wanted) == 0;
    if (!keep && existed) {
      fd.Close();
      return inPlace();
    }
    if (!keep) error = errno;
  }
  if (error == 0 && fd.Close() != 0) error = errno;
  // In a batch an old file nothing holds open is swapped out under the
  // temporary's name, to be freed when the batch ends; where the file
  // system cannot swap, it is renamed over.
  bool swapped = false;
  if (error == 0 && batch != nullptr && existed && old.get() < 0 && !batch->Holds(st)) {
    swapped = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0;
    if (!swapped && errno != EINVAL && errno != ENOSYS && errno != ENOENT) error = errno;
  }
  if (error == 0 && !swapped && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) FailWith(error, target);
  unused.armed = false;
  if (swapped) batch->RemoveLater(temp);
  if (batch != nullptr && old.get() >= 0) batch->Keep(std::move(old), st);
  if (durability == Durability::kSynced) SyncFolderOf(file, batch);
}

bool ReadTextLinesToReplace(LocatedFile& file, size_t maxLines, std::vector<std::string>& lines,
                            ReplaceBatch& batch) {
  // Found before; opened without another look: a link swapped in is
  // refused by O_NOFOLLOW and then followed by a fresh look.
  RefuseIrregular(file);
  int raw;
  do {
    raw = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  } while (raw < 0 && errno == EINTR);
  if (raw < 0 && errno == ELOOP) {
    file = LocateFile(file.path);
    RefuseIrregular(file);
    if (!file.Exists()) return false;
    raw = OpenRegular(file.path, O_RDONLY);
  }
  if (raw < 0) {
    if (errno != ENOENT) FailWith(errno, file.path);
    file.found = {};
    return false;
  }
  UniqueFd fd(raw);
  if (::fstat(fd.get(), &file.found) != 0) FailWith(errno, file.path);
  RefuseIrregular(file);
  lines = ReadTextLinesFrom(fd.get(), file.path, 0, maxLines, static_cast<size_t>(file.found.st_size));
  batch.Keep(std::move(fd), file.found);
  return true;
}

void SyncFolderOf(const std::string& path) { SyncFolderOf(LocatedFile{Locate(path), {}}); }

void SyncFolderOf(const LocatedFile& file, ReplaceBatch* batch) {
  const std::string folder = ParentOf(file.path);
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return;
  ::fsync(dir.get());
  if (batch != nullptr) batch->KeepFolder(folder, std::move(dir));
}

}  // namespace platform
