// Finding a file the way DOS would on a case-sensitive disk: a BBS names its
// files in upper case while the files on disk may be in any case. Looks up
// names only; nothing is opened or changed.
#pragma once

#include <string>

namespace platform {

// A path that does not exist as written is looked up component by component
// without regard to case (an exact match wins; among case variants the first
// in byte order). Components not found stay as written, so a new file is
// created under the name given.
std::string ResolveDosPath(const std::string& path);

}  // namespace platform
