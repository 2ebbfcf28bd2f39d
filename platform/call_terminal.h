// A caller's terminal for a test call: joins this process's terminal to a
// serial device (a pty of a pair whose other end the door has as COM1).
// What the door sends reaches this (UTF-8) terminal either as it comes, the
// door speaking UTF-8 itself, so the call shows what a UTF-8 caller gets; or,
// for a door speaking code page 437, as a PC would show it: the controls a
// PC's ANSI driver acts on act, every other byte is its glyph. What is typed
// goes to the door unchanged, so the terminal's own answer to the door's
// cursor query reaches the door. Ends on Ctrl-] or when the door hangs up;
// the terminal is given back as found.
#pragma once

#include <string>

namespace platform {

enum class CallCharset { kUtf8, kCp437 };

// Returns a process exit status: 0 after a hang-up or Ctrl-], 1 on failure
// (the reason written to stderr).
int RunCallTerminal(const std::string& devicePath, CallCharset doorCharset);

}  // namespace platform
