// A caller's terminal for a test call: joins this process's terminal to a
// serial device (a pty of a pair whose other end the door has as COM1).
// What the door sends is shown as UTF-8 glyphs of code page 437; what is
// typed goes to the door unchanged, so the terminal's own answer to the
// door's cursor query reaches the door. Ends on Ctrl-] or when the door
// hangs up; the terminal is given back as found.
#pragma once

#include <string>

namespace platform {

// Returns a process exit status: 0 after a hang-up or Ctrl-], 1 on failure
// (the reason written to stderr).
int RunCallTerminal(const std::string& devicePath);

}  // namespace platform
