#include "platform/file_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/error_numbers.h"
#include "platform/monotonic.h"
#include "platform/regular_file.h"
#include "platform/run_time_error.h"

namespace platform {
namespace {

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
    // The kernel's calls themselves: the C library's static timer_create
    // brings its thread-notified timers along, and the threads' code with
    // them (some 35 kB that every node of a static door would map).
    if (::syscall(SYS_timer_create, CLOCK_MONOTONIC, &ev, &timer_) != 0) timer_ = -1;
    armed_ = timer_ >= 0;
    if (armed_) {
      struct itimerspec period {};
      period.it_value.tv_nsec = static_cast<long>(kLockCheckSeconds * 1e9);
      period.it_interval = period.it_value;
      armed_ = ::syscall(SYS_timer_settime, timer_, 0, &period, nullptr) == 0;
    }
  }
  ~LockCheckTicks() {
    // No tick comes after this, so the handler can go.
    if (timer_ >= 0) ::syscall(SYS_timer_delete, timer_);
    ::sigprocmask(SIG_SETMASK, &savedMask_, nullptr);
    ::sigaction(SIGALRM, &savedAction_, nullptr);
  }
  LockCheckTicks(const LockCheckTicks&) = delete;
  LockCheckTicks& operator=(const LockCheckTicks&) = delete;
  // Without a timer the wait tries without blocking and sleeps between tries.
  bool armed() const { return armed_; }

 private:
  int timer_ = -1;  // the kernel's timer id
  bool armed_ = false;
  struct sigaction savedAction_ {};
  sigset_t savedMask_{};
};

}  // namespace

FileLock::FileLock(const std::string& path, const std::function<bool()>& stop, double maxSeconds) {
  // The lock file is never removed: removing it would let a second process
  // lock a fresh file while a first still holds the old one.
  const LocatedFile lockFile = LocateFile(path + ".LCK");
  const std::string& lockPath = lockFile.path;
  RefuseIrregular(lockFile);
  // Looked at just now: O_NOFOLLOW refuses a link swapped in since, and
  // O_NONBLOCK a FIFO.
  int raw;
  do {
    raw = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0666);
  } while (raw < 0 && errno == EINTR);
  if (raw < 0) FailWith(errno, lockPath);
  UniqueFd fd(raw);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  // An open-file-description lock: held by this descriptor alone, so no
  // other close of the lock file in the process drops it, as it would a
  // POSIX record lock.
  if (::fcntl(fd.get(), F_OFD_SETLK, &lock) == 0) {
    fd_ = std::move(fd);
    return;
  }
  if (errno != EACCES && errno != EAGAIN && errno != EINTR) FailWith(errno, lockPath);

  // Held elsewhere: wait in the kernel, woken by the ticks (and by SIGTERM
  // and SIGHUP, whose handlers do not restart the call) to look again.
  const double deadline = MonotonicSeconds() + maxSeconds;
  LockCheckTicks ticks;
  for (;;) {
    if (stop && stop()) return;  // not held
    if (MonotonicSeconds() >= deadline) throw RunTimeError{err::kPermissionDenied};
    if (::fcntl(fd.get(), ticks.armed() ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) break;
    if (errno != EINTR && errno != EACCES && errno != EAGAIN) FailWith(errno, lockPath);
    if (!ticks.armed()) {
      struct timespec nap {0, static_cast<long>(kLockCheckSeconds * 1e9)};
      ::nanosleep(&nap, nullptr);
    }
  }
  fd_ = std::move(fd);
}


}  // namespace platform
