// The door server's folder: the server file's own, made the current
// directory before anything else is opened, so the score store, the
// bulletins, the console sockets, the node locks and JAMBIX.ERR are found
// there however the server was started.
#pragma once

#include <string>

namespace platform {

// Changes to the folder holding file (a bare name: the current folder).
// False, with the reason in error, when it cannot.
bool EnterFolderOf(const std::string& file, std::string& error);

}  // namespace platform
