// POSIX implementation of the door's files.
//
// errno -> run-time error number (the door's error trap shows and logs it):
//   ENOENT, the file itself missing                 53  File not found
//   ENOENT on a directory of the path, ENOTDIR       76  Path not found
//   EACCES, EPERM, EROFS, ETXTBSY                    70  Permission denied
//   ENOSPC, EDQUOT, EFBIG                            61  (disk full)
//   ENAMETOOLONG, EINVAL, ELOOP                      64  Bad file name
//   EISDIR (a directory where a file was named)      75  Path/File access error
//   EMFILE, ENFILE                                   67  (too many files)
//   EIO and anything else                            57  Device I/O Error
// The door's own conditions:
//   a device, FIFO, socket or directory where a file  75  Path/File access error
//     was named (ENXIO: a FIFO with no reader)
//   a link refused by the sticky-folder rule          70  Permission denied
//   a lock another process held past the bound        70  Permission denied
// Reader conditions: fewer lines than required 62, record number below 1 63.
// 61 and 67 keep their traditional meanings; the trap shows "Undefined error"
// for both, which says less than a wrong message would.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/run_time_error.h"
#include "platform/write_all.h"

namespace platform {
namespace {

constexpr int kMostLinks = 40;  // the kernel's own bound on links in one path

std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The error number for a failed operation on path (already resolved).
[[noreturn]] void Fail(int error, const std::string& path) {
  int number;
  switch (error) {
    case ENOENT:
      number = IsDirectory(ParentOf(path)) ? err::kFileNotFound : err::kPathNotFound;
      break;
    case ENOTDIR: number = err::kPathNotFound; break;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: number = err::kPermissionDenied; break;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG: number = err::kDiskFull; break;
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP: number = err::kBadFileNameSyntax; break;
    case EISDIR:
    case ENXIO: number = err::kPathFileAccess; break;
    case EMFILE:
    case ENFILE: number = err::kTooManyFiles; break;
    default: number = err::kDeviceIoError; break;
  }
  throw RunTimeError{number};
}

[[noreturn]] void NotARegularFile() { throw RunTimeError{err::kPathFileAccess}; }

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    if (b[i] == '\0' || FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return b[i] == '\0';
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of directory dir matching name without regard to case, the first
// in byte order; empty when there is none or the directory cannot be read.
std::string FindCaseVariant(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::string best;
  while (struct dirent* e = ::readdir(d)) {
    if (SameIgnoringCase(name, e->d_name)) {
      std::string candidate = e->d_name;
      if (best.empty() || candidate < best) best = candidate;
    }
  }
  ::closedir(d);
  return best;
}

// The kernel's protected_symlinks rule: in a sticky world-writable folder
// anyone may plant a link, so one is followed only when the door's user or
// the folder's owner made it.
bool MayFollowLinkIn(const std::string& dir, uid_t linkOwner) {
  struct stat d {};
  if (::stat(dir.empty() ? "." : dir.c_str(), &d) != 0) return false;
  const bool shared = (d.st_mode & S_ISVTX) != 0 && (d.st_mode & S_IWOTH) != 0;
  return !shared || linkOwner == ::geteuid() || linkOwner == d.st_uid;
}

// Closes fd on every path out of a scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now so a failing close (NFS reports write errors there) is seen.
  int Close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

// Opens the regular file at path (links already followed). Anything else is
// 75 and a device is never opened (opening a serial port alone moves its
// modem lines). O_NONBLOCK keeps a FIFO swapped in after the check from
// holding the open; O_NOFOLLOW keeps a link swapped in from being followed
// around the sticky-folder rule.
int OpenRegular(const std::string& path, int flags, mode_t mode = 0666) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) Fail(EISDIR, path);
    NotARegularFile();
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) Fail(errno, path);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    NotARegularFile();
  }
  return fd;
}

// The path as the door opens it: DOS names resolved, then links followed.
std::string Locate(const std::string& path) { return FollowLinks(ResolveDosPath(path)); }

// Reads until the end, or until stop says the bytes so far are enough.
template <typename Enough>
std::string ReadUntil(int fd, const std::string& path, size_t limit, Enough enough) {
  std::string bytes;
  char buffer[65536];
  while (bytes.size() < limit) {
    size_t want = limit - bytes.size() < sizeof buffer ? limit - bytes.size() : sizeof buffer;
    ssize_t n = ::read(fd, buffer, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno, path);
    }
    if (n == 0) break;
    size_t from = bytes.size();
    bytes.append(buffer, static_cast<size_t>(n));
    if (enough(bytes, from)) break;
  }
  return bytes;
}

std::string ReadAll(int fd, const std::string& path) {
  return ReadUntil(fd, path, std::string().max_size(), [](const std::string&, size_t) { return false; });
}

mode_t NewFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// ".NAME.<pid>.<n>.<hex>.tmp" beside NAME: the pattern ReplaceFile uses, and
// the only one RemoveStaleTemporaries removes.
std::string TempNameBeside(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  struct timespec ts {};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".%ld.%u.%lx.tmp", static_cast<long>(::getpid()),
                counter.fetch_add(1), static_cast<unsigned long>(ts.tv_nsec));
  return JoinPath(ParentOf(path), "." + BaseOf(path) + suffix);
}

// The pid in one of ReplaceFile's temporary names for base, or 0.
long TempOwner(const std::string& entry, const std::string& base) {
  const std::string prefix = "." + base + ".";
  if (entry.compare(0, prefix.size(), prefix) != 0) return 0;
  const char* p = entry.c_str() + prefix.size();
  auto digits = [&p](int (*is)(int)) {
    const char* start = p;
    while (*p != '\0' && is(static_cast<unsigned char>(*p))) ++p;
    return p > start;
  };
  const long pid = std::strtol(p, nullptr, 10);
  if (!digits(::isdigit) || *p++ != '.' || !digits(::isdigit) || *p++ != '.' || !digits(::isxdigit))
    return 0;
  return std::string(p) == ".tmp" ? pid : 0;
}

// A door killed while writing path leaves its temporary behind; it may hold
// a password. Removed only when its pid is gone and it is this user's file.
void RemoveStaleTemporaries(const std::string& path) {
  const std::string dir = ParentOf(path), base = BaseOf(path);
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  while (struct dirent* e = ::readdir(d)) {
    const long pid = TempOwner(e->d_name, base);
    if (pid <= 0 || pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    const std::string stale = JoinPath(dir, e->d_name);
    if (::lstat(stale.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
      ::unlink(stale.c_str());
  }
  ::closedir(d);
}

// The file rewritten through its own descriptor: same inode, owner and mode.
void WriteInPlace(Fd& fd, const std::string& bytes, const std::string& path) {
  if (int error = WriteAllAt(fd.get(), bytes, 0)) Fail(error, path);
  if (::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0) Fail(errno, path);
  if (::fsync(fd.get()) != 0) Fail(errno, path);
  if (fd.Close() != 0) Fail(errno, path);
}

// Wakes a blocked lock wait every kLockCheckSeconds (SIGALRM from a timer of
// its own) while it lives, so the wait can look at the clock and ask whether
// to stop. The handler does nothing: the interruption (EINTR) is the point.
extern "C" void OnLockCheck(int) {}

class LockCheckTicks {
 public:
  LockCheckTicks() {
    struct sigaction sa {};
    sa.sa_handler = OnLockCheck;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: the tick must end the blocked fcntl
    ::sigaction(SIGALRM, &sa, &savedAction_);
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    ::sigprocmask(SIG_UNBLOCK, &alarm, &savedMask_);
    struct sigevent ev {};
    ev.sigev_notify = SIGEV_SIGNAL;
    ev.sigev_signo = SIGALRM;
    armed_ = ::timer_create(CLOCK_MONOTONIC, &ev, &timer_) == 0;
    if (armed_) {
      struct itimerspec period {};
      period.it_value.tv_nsec = static_cast<long>(kLockCheckSeconds * 1e9);
      period.it_interval = period.it_value;
      armed_ = ::timer_settime(timer_, 0, &period, nullptr) == 0;
    }
  }
  ~LockCheckTicks() {
    ::timer_delete(timer_);  // no tick comes after this, so the handler can go
    ::sigprocmask(SIG_SETMASK, &savedMask_, nullptr);
    ::sigaction(SIGALRM, &savedAction_, nullptr);
  }
  LockCheckTicks(const LockCheckTicks&) = delete;
  LockCheckTicks& operator=(const LockCheckTicks&) = delete;
  // Without a timer the wait tries without blocking and sleeps between tries.
  bool armed() const { return armed_; }

 private:
  timer_t timer_{};
  bool armed_ = false;
  struct sigaction savedAction_ {};
  sigset_t savedMask_{};
};

double MonotonicSeconds() {
  struct timespec ts {};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

std::string ResolveDosPath(const std::string& path) {
  if (path.empty() || Exists(path)) return path;
  std::string out;
  size_t pos = 0;
  if (path[0] == '/') {
    out = "/";
    pos = 1;
  }
  bool resolving = true;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    size_t end = slash == std::string::npos ? path.size() : slash;
    std::string component = path.substr(pos, end - pos);
    if (resolving && !component.empty() && component != "." && component != "..") {
      std::string candidate = out + component;
      if (!Exists(candidate)) {
        std::string variant = FindCaseVariant(out, component);
        if (variant.empty()) {
          resolving = false;  // nothing below a missing name can be found
        } else {
          component = variant;
        }
      }
    }
    out += component;
    if (slash == std::string::npos) break;
    out += '/';
    pos = slash + 1;
  }
  return out;
}

std::string FollowLinks(const std::string& path) {
  std::vector<std::string> rest;  // components still to walk, the next one last
  auto push = [&rest](const std::string& p) {
    std::vector<std::string> parts;
    for (size_t start = 0; start <= p.size();) {
      size_t slash = p.find('/', start);
      if (slash == std::string::npos) slash = p.size();
      if (slash > start) parts.push_back(p.substr(start, slash - start));
      start = slash + 1;
    }
    rest.insert(rest.end(), parts.rbegin(), parts.rend());
  };
  std::string out = !path.empty() && path[0] == '/' ? "/" : "";
  push(path);
  int links = 0;
  while (!rest.empty()) {
    std::string part = std::move(rest.back());
    rest.pop_back();
    if (part == ".") continue;
    if (part == "..") {
      // What is walked already holds no link, so its parent is found by name.
      const bool climbable = !out.empty() && out != ".." &&
                             !(out.size() >= 3 && out.compare(out.size() - 3, 3, "/..") == 0);
      if (out == "/") continue;
      out = climbable ? (out.find('/') == std::string::npos ? "" : ParentOf(out)) : JoinPath(out, "..");
      continue;
    }
    const std::string candidate = JoinPath(out, part);
    struct stat st {};
    if (::lstat(candidate.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      out = candidate;
      continue;
    }
    if (++links > kMostLinks) Fail(ELOOP, path);
    if (!MayFollowLinkIn(out, st.st_uid)) Fail(EACCES, candidate);
    char target[4096];
    ssize_t n = ::readlink(candidate.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof target) Fail(n < 0 ? errno : ENAMETOOLONG, candidate);
    const std::string to(target, static_cast<size_t>(n));
    if (to[0] == '/') out = "/";
    push(to);
  }
  return out.empty() ? "." : out;
}

std::string ReadWholeFile(const std::string& path) {
  std::string resolved = Locate(path);
  Fd fd(OpenRegular(resolved, O_RDONLY));
  return ReadAll(fd.get(), resolved);
}

std::vector<std::string> ReadTextLines(const std::string& path, size_t minLines, size_t maxLines) {
  const std::string resolved = Locate(path);
  Fd fd(OpenRegular(resolved, O_RDONLY));
  std::string bytes;
  if (maxLines == kAllLines) {
    bytes = ReadAll(fd.get(), resolved);
  } else {
    // Enough once the wanted lines have ended or the text has (Ctrl-Z).
    size_t ends = 0;
    const size_t limit = maxLines < SIZE_MAX / kLongestLineRead ? maxLines * kLongestLineRead : SIZE_MAX;
    bytes = ReadUntil(fd.get(), resolved, limit, [&](const std::string& b, size_t from) {
      for (size_t i = from; i < b.size(); ++i) {
        if (b[i] == '\x1a') return true;
        if (b[i] == '\r' || (b[i] == '\n' && (i == 0 || b[i - 1] != '\r'))) ++ends;
      }
      return ends >= maxLines;
    });
  }
  // A DOS text file ends at its first Ctrl-Z: what follows (an art file's
  // trailer record, a drop file's end marker) is not text.
  if (size_t eof = bytes.find('\x1a'); eof != std::string::npos) bytes.resize(eof);
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < bytes.size() && lines.size() < maxLines) {
    char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(bytes.substr(start, i - start));
      ++i;
      if (c == '\r' && i < bytes.size() && bytes[i] == '\n') ++i;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < bytes.size() && lines.size() < maxLines) lines.push_back(bytes.substr(start));
  if (lines.size() < minLines) throw RunTimeError{err::kInputPastEnd};
  return lines;
}

std::string ReadRecord(const std::string& path, int64_t recordNumber, size_t size) {
  if (recordNumber < 1) throw RunTimeError{err::kBadRecordNumber};
  std::string resolved = Locate(path);
  Fd fd(OpenRegular(resolved, O_RDONLY));
  std::string record(size, '\0');
  // An offset beyond what off_t holds is no record at all.
  if (static_cast<uint64_t>(recordNumber - 1) > static_cast<uint64_t>(INT64_MAX) / (size ? size : 1)) {
    throw RunTimeError{err::kBadRecordNumber};
  }
  off_t offset = static_cast<off_t>((recordNumber - 1) * static_cast<int64_t>(size));
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd.get(), record.data() + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno, resolved);
    }
    if (n == 0) break;  // the rest stays NUL
    done += static_cast<size_t>(n);
  }
  return record;
}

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
      Fail(error, target);
    }
  }
  Fd old(oldRaw);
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
    if (errno != EEXIST && errno != EINTR) Fail(errno, target);
    if (attempt > 100) Fail(EEXIST, target);
  }
  Fd fd(raw);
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
    Fail(error, target);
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

void PatchFile(const std::string& path, int64_t offset, const std::string& bytes) {
  if (offset < 0) throw RunTimeError{err::kBadRecordNumber};
  std::string resolved = Locate(path);
  Fd fd(OpenRegular(resolved, O_WRONLY | O_CREAT));
  if (int error = WriteAllAt(fd.get(), bytes, static_cast<off_t>(offset))) Fail(error, resolved);
  if (::fsync(fd.get()) != 0 && errno != EINVAL) Fail(errno, resolved);
  if (fd.Close() != 0) Fail(errno, resolved);
}

void AppendToFile(const std::string& path, const std::string& bytes) {
  std::string resolved = Locate(path);
  Fd fd(OpenRegular(resolved, O_WRONLY | O_CREAT | O_APPEND));
  if (int error = WriteAll(fd.get(), bytes)) Fail(error, resolved);
  if (fd.Close() != 0) Fail(errno, resolved);
}

bool FileExists(const std::string& path) {
  std::string resolved = ResolveDosPath(path);
  try {
    resolved = FollowLinks(resolved);
  } catch (const RunTimeError&) {
    return true;  // a link the rule refuses: the next step reports it
  }
  struct stat st {};
  return ::stat(resolved.c_str(), &st) == 0;
}

int64_t FileLength(const std::string& path) {
  std::string resolved = Locate(path);
  struct stat st {};
  if (::stat(resolved.c_str(), &st) != 0) Fail(errno, resolved);
  if (S_ISDIR(st.st_mode)) Fail(EISDIR, resolved);
  if (!S_ISREG(st.st_mode)) NotARegularFile();
  return static_cast<int64_t>(st.st_size);
}

void DeleteFile(const std::string& path) {
  std::string resolved = ResolveDosPath(path);
  if (::unlink(resolved.c_str()) != 0) Fail(errno, resolved);
}

FileLock::FileLock(const std::string& path, const std::function<bool()>& stop, double maxSeconds) {
  // The lock file is never removed: removing it would let a second process
  // lock a fresh file while a first still holds the old one.
  const std::string lockPath = Locate(path + ".LCK");
  Fd fd(OpenRegular(lockPath, O_RDWR | O_CREAT));
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  if (::fcntl(fd.get(), F_SETLK, &lock) == 0) {
    fd_ = fd.Release();
    return;
  }
  if (errno != EACCES && errno != EAGAIN && errno != EINTR) Fail(errno, lockPath);

  // Held elsewhere: wait in the kernel, woken by the ticks (and by SIGTERM
  // and SIGHUP, whose handlers do not restart the call) to look again.
  const double deadline = MonotonicSeconds() + maxSeconds;
  LockCheckTicks ticks;
  for (;;) {
    if (stop && stop()) return;  // not held
    if (MonotonicSeconds() >= deadline) throw RunTimeError{err::kPermissionDenied};
    if (::fcntl(fd.get(), ticks.armed() ? F_SETLKW : F_SETLK, &lock) == 0) break;
    if (errno != EINTR && errno != EACCES && errno != EAGAIN) Fail(errno, lockPath);
    if (!ticks.armed()) {
      struct timespec nap {0, static_cast<long>(kLockCheckSeconds * 1e9)};
      ::nanosleep(&nap, nullptr);
    }
  }
  fd_ = fd.Release();
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace platform
