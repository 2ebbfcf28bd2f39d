// The process's current folder as an absolute path, asked of the kernel in a
// buffer that grows only for a deep folder, so the common case costs the
// stack no page-sized buffer.
#pragma once

#include <string>

namespace platform {

// Empty when the kernel cannot say (the folder removed, or deeper than
// PATH_MAX).
std::string CurrentFolder();

}  // namespace platform
