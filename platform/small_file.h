// A small file the door reads whole and only looks at (a terminfo entry, a
// zone file): nothing unless it is a regular file of at most `most` bytes
// that reads whole. What is not a regular file is never opened (a device is
// acted on by its open alone), and the open does not wait, so a FIFO swapped
// in after the look never blocks the read; a file that grows while read is
// no file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

std::optional<std::string> ReadSmallFile(const std::string& path, size_t most);

}  // namespace platform
