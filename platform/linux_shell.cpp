#include "platform/linux_shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  execvp(argv[0], argv);
  int e = errno;
  ssize_t ignored = write(reportFd, &e, sizeof e);
  (void)ignored;
  _exit(127);
}

}  // namespace

std::string LinuxShell::ShellPath() {
  const char* shell = std::getenv("SHELL");
  return shell != nullptr && *shell != '\0' ? shell : "/bin/sh";
}

void LinuxShell::RunAndWait(const std::string& program, int terminalFd) {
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
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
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
  RunAndWait(ShellPath(), terminal_->Fd());
}

}  // namespace platform
