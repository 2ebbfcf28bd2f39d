// Runs a piece of a test in a child process under another, unprivileged
// user, where file permissions are what is tested (root passes every check).
// The parent's own user and files are never changed.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace testing_support {

inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNoGroup = 65534;

// Whether the tests run as root and so can switch users (else skip).
bool CanSwitchUsers();

// Forks, becomes uid:gid with the supplementary groups given (the same user
// and no groups: no switch), runs body and returns what it returned (0-255),
// or -1 when the child did not end normally (killed, or it did not finish
// within timeoutSeconds).
int RunAs(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const std::function<int()>& body,
          double timeoutSeconds = 10);
// The two halves of RunAs, for a test that acts on the child (a signal)
// while it runs.
pid_t StartAs(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const std::function<int()>& body);
int WaitFor(pid_t child, double timeoutSeconds);

// body in a child of the same user, bounded as RunAs: for a step that might
// block for ever or take the process's memory.
inline int InChild(const std::function<int()>& body, double timeoutSeconds = 10) {
  return RunAs(geteuid(), getegid(), {}, body, timeoutSeconds);
}

}  // namespace testing_support
