// Which symbolic links the door follows. Looks at links only; nothing is
// opened or changed, and a refused link is RunTimeError 70.
#pragma once

#include <sys/stat.h>

#include <string>

namespace platform {

// The path with every symbolic link in it replaced by what it names. A link
// in a sticky world-writable folder (such as /tmp) is followed only when its
// owner is the door's user or the folder's owner, as the kernel's
// protected_symlinks rule does; any other is RunTimeError 70. Elsewhere links
// are followed, so a sysop's link to a file kept elsewhere still works.
// What does not exist yet stays as written. With last, the lstat of the
// final name walked is left there (st_mode 0 when it does not exist, or when
// the path ends at "." or "..", which the walk does not look at).
std::string FollowLinks(const std::string& path, struct stat* last = nullptr);

}  // namespace platform
