#include "tests/support/as_user.h"

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>

namespace testing_support {

bool CanSwitchUsers() { return geteuid() == 0; }

pid_t StartAs(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const std::function<int()>& body) {
  const bool switching = uid != geteuid() || gid != getegid() || !groups.empty();
  pid_t child = fork();
  if (child == 0) {
    if (switching && (setgroups(groups.size(), groups.data()) != 0 || setresgid(gid, gid, gid) != 0 ||
                      setresuid(uid, uid, uid) != 0))
      _exit(255);
    _exit(body() & 0xff);
  }
  return child;
}

int RunAs(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const std::function<int()>& body,
          double timeoutSeconds) {
  return WaitFor(StartAs(uid, gid, groups, body), timeoutSeconds);
}

int WaitFor(pid_t child, double timeoutSeconds) {
  if (child < 0) return -1;
  // Bounded: a child that hangs is killed and counts as a failure.
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(std::ceil(timeoutSeconds * 1000)));
    close(pidfd);
    if (ready == 0) kill(child, SIGKILL);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support
