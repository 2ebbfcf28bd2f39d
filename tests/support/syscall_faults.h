// Faults injected by the kernel itself: a seccomp filter that makes chosen
// system calls of the calling process fail with an errno, or kills the
// process at them. A filter cannot be taken back, so install one only in a
// child process (RunAs, InChild); it also holds across exec.
#pragma once

#include <vector>

namespace testing_support {

struct SyscallFault {
  long number;    // SYS_ftruncate, SYS_fsync ...
  int error = 0;  // the errno the call fails with; 0 kills the process there (SIGSYS)
};

// False when the filter could not be installed.
bool InjectSyscallFaults(const std::vector<SyscallFault>& faults);

}  // namespace testing_support
