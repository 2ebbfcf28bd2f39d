#include "platform/in_place_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/current_folder.h"
#include "platform/error_numbers.h"
#include "platform/path_parts.h"
#include "platform/run_time_error.h"
#include "platform/temporaries.h"
#include "platform/write_all.h"

namespace platform {
namespace {

// The old bytes of the file open in fd, read through a descriptor of their
// own (fd may be write-only); false when they cannot be read whole.
bool ReadOldBytes(int fd, const std::string& path, std::string& old) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  UniqueFd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat same {};
  if (in.get() < 0 || ::fstat(in.get(), &same) != 0 || same.st_ino != st.st_ino || same.st_dev != st.st_dev)
    return false;
  old.assign(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  while (done < old.size()) {
    const ssize_t n = ::pread(in.get(), old.data() + done, old.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // changed under us, or unreadable: no copy to trust
    done += static_cast<size_t>(n);
  }
  return true;
}

// The copy of the old bytes, made beside the file or in the door's folder;
// empty when it could be made nowhere.
std::string KeepCopy(const std::string& path, const std::string& old) {
  std::string doorFolder = CurrentFolder();
  if (doorFolder.empty()) doorFolder = ".";
  for (const std::string& dir : {ParentOf(path), doorFolder}) {
    const std::string name = KeptCopyName(dir, path);
    UniqueFd out(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (out.get() < 0) continue;
    if (WriteAll(out.get(), old) == 0 && ::fdatasync(out.get()) == 0 && out.Close() == 0) {
      UniqueFd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (folder.get() >= 0) ::fsync(folder.get());
      return name;
    }
    ::unlink(name.c_str());
  }
  return {};
}

// Writes the old bytes back over whatever the failed write left.
bool PutBack(int fd, const std::string& old) {
  struct stat st {};
  if (WriteAllAt(fd, old, 0) != 0 || ::fstat(fd, &st) != 0) return false;
  if (st.st_size != static_cast<off_t>(old.size()) && ::ftruncate(fd, static_cast<off_t>(old.size())) != 0)
    return false;
  return ::fsync(fd) == 0;
}

}  // namespace

void WriteInPlace(UniqueFd& fd, const std::string& bytes, const std::string& path) {
  std::string old;
  const bool haveOld = ReadOldBytes(fd.get(), path, old);
  const std::string copy = haveOld ? KeepCopy(path, old) : "";

  int error = WriteAllAt(fd.get(), bytes, 0);
  if (error == 0 && ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0) error = errno;
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  if (error == 0 && fd.Close() != 0) error = errno;  // NFS reports write errors here
  if (error == 0) {
    if (!copy.empty()) ::unlink(copy.c_str());
    return;
  }
  if (haveOld && fd.get() >= 0 && PutBack(fd.get(), old)) {
    if (!copy.empty()) ::unlink(copy.c_str());
    FailWith(error, path);
  }
  if (copy.empty()) FailWith(error, path);
  throw RunTimeError{ErrorNumberOf(error, path),
                     path + " could not be written whole; its old contents are kept in " + copy};
}

}  // namespace platform
