// An exclusive lock across processes on a lock file beside the named file
// (its name with ".LCK" added): an open-file-description lock, which no other
// close of that file in the process drops, and which two locks of one
// process respect too. The wait blocks in the kernel, never spins;
// it wakes every kLockCheckSeconds (a timer of its own) to ask stop, and
// ends without the lock (Held() false) when stop says so, or with
// RunTimeError 70 after maxSeconds. The lock file stays behind: removing it
// would let two holders in.
#pragma once

#include <functional>
#include <string>

#include "platform/unique_fd.h"

namespace platform {

inline constexpr double kLockCheckSeconds = 0.1;

class FileLock {
 public:
  explicit FileLock(const std::string& path, const std::function<bool()>& stop = {},
                    double maxSeconds = 30);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Held() const { return fd_.get() >= 0; }

 private:
  UniqueFd fd_;  // closing it releases the lock
};

}  // namespace platform
