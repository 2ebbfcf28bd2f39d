// The temporaries a replacement writes beside a file before renaming them
// over it, and the sweep of those a killed door left behind (they may hold a
// password). Only names of this pattern are ever removed.
#pragma once

#include <string>

namespace platform {

// A fresh name ".NAME.<pid>.<n>.<hex>.tmp" beside the file at path.
std::string TempNameBeside(const std::string& path);

// Removes the temporaries beside path whose door is no longer alive and that
// are this user's files; what cannot be looked at is left alone.
void RemoveStaleTemporaries(const std::string& path);

}  // namespace platform
