// The files a door writes beside another while it changes it: temporaries
// (".tmp") renamed over the file when whole, and kept copies (".old") of a
// file's old bytes while it is written in place. Both are named
// ".NAME.<host>.<pid>.<n>.<hex>.<kind>", so the machine and the process that
// made one can be read from its name on a folder several machines share.
// Only temporaries are ever swept; a kept copy stays for the sysop.
#pragma once

#include <string>
#include <vector>

namespace platform {

// A fresh temporary's name beside the file at path.
std::string TempNameBeside(const std::string& path);

// A fresh name in folder dir for a copy of the file at path's old bytes.
std::string KeptCopyName(const std::string& dir, const std::string& path);

// Removes the temporaries beside the files named bases in folder that this
// machine made, whose door is no longer alive and that are this user's
// files: one look at the folder for them all. A temporary of another
// machine is never judged here: its pid means nothing on this one.
// folderFd: the folder already open (read from its start), or -1.
void RemoveStaleTemporaries(const std::string& folder, const std::vector<std::string>& bases,
                            int folderFd = -1);

// This machine's name as the names above carry it: its host name with every
// byte but letters, digits, '-' and '_' made '_'.
const std::string& HostForNames();

}  // namespace platform
