// The one map from a failed system call's errno to the door's run-time error
// number, for the files and the shell alike (the error trap shows and logs
// the number):
//   ENOENT, the file itself missing                 53  File not found
//   ENOENT on a folder of the path, ENOTDIR         76  Path not found
//   EACCES, EPERM, EROFS, ETXTBSY, ENOEXEC          70  Permission denied
//   ENOSPC, EDQUOT, EFBIG                           61  (disk full)
//   ENAMETOOLONG, EINVAL, ELOOP                     64  Bad file name
//   EISDIR, ENXIO (a FIFO with no reader)           75  Path/File access error
//   EMFILE, ENFILE                                  67  (too many files)
//   ENOMEM, E2BIG, EAGAIN (a resource ran short)     7  Out of memory
//   EIO and anything else                           57  Device I/O Error
// 61 and 67 keep their traditional meanings; the trap shows "Undefined error"
// for both, which says less than a wrong message would.
#pragma once

#include <string>

namespace platform {

// path is what the call named (links followed): ENOENT is 53 where its
// folder exists and 76 where it does not.
int ErrorNumberOf(int error, const std::string& path);

// Throws RunTimeError with ErrorNumberOf(error, path).
[[noreturn]] void FailWith(int error, const std::string& path);

}  // namespace platform
