// Rewriting a file through its own descriptor, for where a replacement could
// not give the new file the old one's owner: same inode, owner and mode.
#pragma once

#include <string>

#include "platform/unique_fd.h"

namespace platform {

// Writes bytes over the file open for writing in fd, cuts it to their
// length, syncs and closes it; a failure throws its error number for path.
void WriteInPlace(UniqueFd& fd, const std::string& bytes, const std::string& path);

}  // namespace platform
