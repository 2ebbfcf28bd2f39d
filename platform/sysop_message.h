// A message for the sysop before the door has a screen (a wrong command
// line). Standard error is the sysop's, unless it is the caller's line: a
// host that runs the door on a pty or a socket hands it the same terminal or
// connection as standard input and output, and anything written there is
// the caller's to see. Then the message goes to JAMBIX.ERR in the current
// folder, where the door logs its errors; a failure to write it leaves
// nothing behind.
#pragma once

#include <string>

namespace platform {

// Standard error is a terminal or a socket that is also standard input or
// standard output (the same device or the same open file).
bool StandardErrorIsTheCallersLine();

// Writes text (one or more lines, each ended by '\n') to standard error, or
// when that is the caller's line, its first line to JAMBIX.ERR with the date
// and time, ended by CR LF as the log's other lines.
void SysopMessage(const std::string& text);

}  // namespace platform
