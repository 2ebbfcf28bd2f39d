// The sysop's side of a node's console socket (trakka-console). Listing
// asks every jambix-node<N>.sock in a door folder for its status record; a
// socket nobody answers on is a dead node's and is not listed. Attaching
// takes this terminal (given back exactly as found, whatever ends it), shows
// the node's frames as they come, puts the node's notices on the row under
// the screen (in the window title when there is no such row), reports the
// terminal's size on every change and sends each key, decoded as the door's
// local keyboard decodes it; Ctrl-] detaches and the node goes on. Before
// it shows or sends anything it checks who listens at the socket (its own
// user or root, or with JAMBIX_CONSOLE_GROUP the owner of a socket in that
// group) and that the node speaks its protocol's version; what the node
// says outside its frames (names, notices) is printed with its control
// characters made visible.
#pragma once

#include <string>

namespace platform {

// Exit statuses: 0 listed (also when none run), 1 the folder cannot be read.
int ListConsoles(const std::string& folder);
// 0 after a detach or the node's end, 1 when it could not attach (the
// reason written to stderr).
int AttachConsole(const std::string& folder, int node);

}  // namespace platform
