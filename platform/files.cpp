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
// Reader conditions: fewer lines than required 62, record number below 1 63.
// 61 and 67 keep their traditional meanings; the trap shows "Undefined error"
// for both, which says less than a wrong message would.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/run_time_error.h"

namespace platform {
namespace {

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
    case EISDIR: number = err::kPathFileAccess; break;
    case EMFILE:
    case ENFILE: number = err::kTooManyFiles; break;
    default: number = err::kDeviceIoError; break;
  }
  throw RunTimeError{number};
}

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

int OpenOrFail(const std::string& path, int flags, mode_t mode = 0666) {
  for (;;) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EINTR) Fail(errno, path);
  }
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
  // Closes now so a failing close (NFS reports write errors there) is seen.
  int Close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

// Returns 0 or the errno of the failure.
int WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

std::string ReadAll(int fd, const std::string& path) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno, path);
    }
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

int OpenForReading(const std::string& path) {
  int fd = OpenOrFail(path, O_RDONLY);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    Fail(EISDIR, path);
  }
  return fd;
}

std::string TempNameBeside(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  struct timespec ts {};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".%ld.%u.%lx.tmp", static_cast<long>(::getpid()),
                counter.fetch_add(1), static_cast<unsigned long>(ts.tv_nsec));
  std::string dir = ParentOf(path);
  return (dir == "/" ? "/" : dir + "/") + "." + BaseOf(path) + suffix;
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

std::string ReadWholeFile(const std::string& path) {
  std::string resolved = ResolveDosPath(path);
  Fd fd(OpenForReading(resolved));
  return ReadAll(fd.get(), resolved);
}

std::vector<std::string> ReadTextLines(const std::string& path, size_t minLines) {
  std::string bytes = ReadWholeFile(path);
  // A DOS text file ends at its first Ctrl-Z: what follows (an art file's
  // trailer record, a drop file's end marker) is not text.
  if (size_t eof = bytes.find('\x1a'); eof != std::string::npos) bytes.resize(eof);
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < bytes.size()) {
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
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  if (lines.size() < minLines) throw RunTimeError{err::kInputPastEnd};
  return lines;
}

std::string ReadRecord(const std::string& path, int64_t recordNumber, size_t size) {
  if (recordNumber < 1) throw RunTimeError{err::kBadRecordNumber};
  std::string resolved = ResolveDosPath(path);
  Fd fd(OpenForReading(resolved));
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

void ReplaceFile(const std::string& path, const std::string& bytes) {
  std::string target = ResolveDosPath(path);
  struct stat st {};
  bool existed = false;
  if (::lstat(target.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      // Replace the file the link names and keep the link.
      char* real = ::realpath(target.c_str(), nullptr);
      if (real != nullptr) {
        target = real;
        std::free(real);
      }
      existed = ::stat(target.c_str(), &st) == 0;
    } else {
      existed = true;
    }
    if (existed && S_ISDIR(st.st_mode)) Fail(EISDIR, target);
  }
  mode_t mode = existed ? (st.st_mode & 07777) : 0666;

  std::string temp;
  int raw = -1;
  for (int attempt = 0; raw < 0; ++attempt) {
    temp = TempNameBeside(target);
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existed ? 0600 : mode);
    if (raw < 0 && errno != EEXIST && errno != EINTR) Fail(errno, target);
    if (raw < 0 && attempt > 100) Fail(EEXIST, target);
  }
  Fd fd(raw);
  int error = WriteAll(fd.get(), bytes);
  if (error == 0 && existed && ::fchmod(fd.get(), mode) != 0) error = errno;
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  if (error == 0 && fd.Close() != 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    Fail(error, target);
  }
  // The rename is durable once the directory is; a directory that cannot be
  // synced (some file systems) still holds the new file.
  int dir = ::open(ParentOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void PatchFile(const std::string& path, int64_t offset, const std::string& bytes) {
  if (offset < 0) throw RunTimeError{err::kBadRecordNumber};
  std::string resolved = ResolveDosPath(path);
  Fd fd(OpenOrFail(resolved, O_WRONLY | O_CREAT));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd.get(), bytes.data() + done, bytes.size() - done,
                         static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno, resolved);
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd.get()) != 0 && errno != EINVAL) Fail(errno, resolved);
  if (fd.Close() != 0) Fail(errno, resolved);
}

void AppendToFile(const std::string& path, const std::string& bytes) {
  std::string resolved = ResolveDosPath(path);
  Fd fd(OpenOrFail(resolved, O_WRONLY | O_CREAT | O_APPEND));
  if (int error = WriteAll(fd.get(), bytes)) Fail(error, resolved);
  if (fd.Close() != 0) Fail(errno, resolved);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(ResolveDosPath(path).c_str(), &st) == 0;
}

int64_t FileLength(const std::string& path) {
  std::string resolved = ResolveDosPath(path);
  struct stat st {};
  if (::stat(resolved.c_str(), &st) != 0) Fail(errno, resolved);
  if (S_ISDIR(st.st_mode)) Fail(EISDIR, resolved);
  return static_cast<int64_t>(st.st_size);
}

void DeleteFile(const std::string& path) {
  std::string resolved = ResolveDosPath(path);
  if (::unlink(resolved.c_str()) != 0) Fail(errno, resolved);
}

FileLock::FileLock(const std::string& path) {
  // The lock file is never removed: removing it would let a second process
  // lock a fresh file while a first still holds the old one.
  std::string lockPath = ResolveDosPath(path + ".LCK");
  fd_ = OpenOrFail(lockPath, O_RDWR | O_CREAT);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  while (::fcntl(fd_, F_SETLKW, &lock) != 0) {
    if (errno == EINTR) continue;
    int error = errno;
    ::close(fd_);
    fd_ = -1;
    Fail(error, lockPath);
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace platform
