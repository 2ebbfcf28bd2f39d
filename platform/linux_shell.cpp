#include "platform/linux_shell.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/error_numbers.h"
#include "platform/run_time_error.h"

namespace platform {
namespace {

// The door ignores the keyboard's interrupt and quit while the shell has
// the terminal, as system() does; the shell gets the dispositions found.
class IgnoreInterrupts {
 public:
  IgnoreInterrupts() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &int_);
    sigaction(SIGQUIT, &ignore, &quit_);
  }
  ~IgnoreInterrupts() { Restore(); }
  void Restore() const {
    sigaction(SIGINT, &int_, nullptr);
    sigaction(SIGQUIT, &quit_, nullptr);
  }

 private:
  struct sigaction int_ {}, quit_ {};
};

// Everything above the standard three closes at exec: the shell and what
// it leaves running must not hold the caller's connection, a host's files
// or the door's own. Close-on-exec rather than close, so the exec report
// pipe still works until the exec itself.
void CloseAboveStandardOnExec() {
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  // Kernels before 5.11: each open descriptor, as /proc lists them.
  if (DIR* d = opendir("/proc/self/fd")) {
    const int own = dirfd(d);
    while (dirent* e = readdir(d)) {
      const int fd = std::atoi(e->d_name);
      if (fd > 2 && fd != own) fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    closedir(d);
    return;
  }
  rlimit limit{};
  const int top = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536 ? static_cast<int>(limit.rlim_cur)
                                                                                  : 65536;
  for (int fd = 3; fd < top; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

[[noreturn]] void ExecChild(const std::string& program, int terminalFd, int reportFd,
                            const IgnoreInterrupts& interrupts) {
  interrupts.Restore();
  signal(SIGPIPE, SIG_DFL);  // an ignored disposition would survive exec
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (terminalFd >= 0) {
    for (int std = 0; std <= 2; ++std) {
      if (terminalFd == std) {
        fcntl(std, F_SETFD, 0);
      } else {
        dup2(terminalFd, std);
      }
    }
  }
  CloseAboveStandardOnExec();
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  execvp(argv[0], argv);
  int e = errno;
  ssize_t ignored = write(reportFd, &e, sizeof e);
  (void)ignored;
  _exit(127);
}

// How long a shell hung up by the host's stop may take to go before it is killed.
constexpr int kHangUpMillis = 3000;
// How often a wait without the stop's wake-up (a signal landing just before
// the wait began) looks at the stop again.
constexpr int kStopLookMillis = 1000;

// As a terminal hang-up would: the shell, and the job-control group it made its own.
void HangUp(pid_t pid) {
  if (getpgid(pid) == pid) kill(-pid, SIGHUP);
  kill(pid, SIGHUP);
  kill(pid, SIGCONT);  // a stopped shell must run to take it
}

// Waits for the child; when stop() turns true (the host's SIGTERM or SIGHUP)
// the shell is hung up and given kHangUpMillis, then killed: the door must end
// for its host whatever the sysop left running.
void WaitForChild(pid_t pid, int& status, const std::function<bool()>& stop) {
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  bool hungUp = false;
  int left = kHangUpMillis;
  for (;;) {
    if (!hungUp && stop && stop()) {
      HangUp(pid);
      hungUp = true;
    }
    const pid_t got = waitpid(pid, &status, pidfd >= 0 || hungUp ? WNOHANG : 0);
    if (got == pid || (got < 0 && errno != EINTR)) break;
    if (got == 0 && hungUp && left <= 0) {
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    if (got == 0) {
      const int slice = hungUp ? std::min(left, 100) : kStopLookMillis;
      if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        poll(&p, 1, slice);  // a signal cuts it short, so the stop is seen at once
      } else {
        timespec nap{0, static_cast<long>(std::min(slice, 100)) * 1000000L};
        nanosleep(&nap, nullptr);
      }
      if (hungUp) left -= std::min(left, 100);
    }
  }
  if (pidfd >= 0) close(pidfd);
}

}  // namespace

std::string LinuxShell::ShellPath() {
  const char* shell = std::getenv("SHELL");
  return shell != nullptr && *shell != '\0' ? shell : "/bin/sh";
}

void LinuxShell::RunAndWait(const std::string& program, int terminalFd, const std::function<bool()>& stop) {
  // The child reports a failed exec through this pipe; a successful exec
  // closes it (close-on-exec), which the parent reads as end of file.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) FailWith(errno, program);
  pid_t foreground = terminalFd >= 0 ? tcgetpgrp(terminalFd) : -1;
  IgnoreInterrupts interrupts;
  pid_t pid = fork();
  if (pid == 0) ExecChild(program, terminalFd, report[1], interrupts);
  int forkErrno = errno;
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    FailWith(forkErrno, program);
  }
  int execErrno = 0;
  ssize_t got;
  do {
    got = read(report[0], &execErrno, sizeof execErrno);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  int status = 0;
  WaitForChild(pid, status, stop);
  // A job-control shell moves the terminal to its own process group; if it
  // left it there, the door would be stopped at its next write.
  if (foreground >= 0 && foreground == getpgrp() && tcgetpgrp(terminalFd) != foreground) {
    struct sigaction ignore {}, saved {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGTTOU, &ignore, &saved);
    tcsetpgrp(terminalFd, foreground);
    sigaction(SIGTTOU, &saved, nullptr);
  }
  if (got == static_cast<ssize_t>(sizeof execErrno)) FailWith(execErrno, program);
}

void LinuxShell::RunInteractive() {
  if (terminal_ == nullptr) return;
  terminal_->Suspend();
  struct Resume {
    LocalTerminal* terminal;
    ~Resume() { terminal->Resume(); }
  } resume{terminal_};
  RunAndWait(ShellPath(), terminal_->Fd(), stop_);
}

}  // namespace platform
