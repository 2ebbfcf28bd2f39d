// Rewriting a file through its own descriptor, for where a replacement could
// not give the new file the old one's owner: same inode, owner and mode.
// Before anything changes, the old bytes are copied (a kept copy, mode 0600,
// named as temporaries.h says) beside the file, or into the door's own
// folder where the file's folder may not be written, and synced. A failure
// on the way writes the old bytes back, so the file is old or new, and the
// copy goes; where even that fails the copy stays and the RunTimeError's
// note names it. A door killed on the way leaves the copy beside a file that
// may be neither. A file the door may write but not read, or whose copy
// cannot be made anywhere, is written without one.
#pragma once

#include <string>

#include "platform/unique_fd.h"

namespace platform {

// fd: the file at path (already located), open for writing.
void WriteInPlace(UniqueFd& fd, const std::string& bytes, const std::string& path);

}  // namespace platform
