// The door's command line: `[OPTIONS] [CONFIG]`, or `--server FILE`. When the argument text
// (the arguments joined by blanks, trimmed) begins with '-' it is options;
// otherwise that whole text is the configuration file's path, as BBS setups
// written for the one-argument form expect (a path with blanks included).
// Pure parsing: nothing is opened or printed here; a wrong command line is
// an Action::kError with the message for the sysop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace door {

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kError };
  Action action = Action::kRun;
  std::string error;       // kError: what is wrong, one line
  std::string configPath;  // may be empty: DoorInit reports that (error 64)
  std::string dropFile;    // -D: in place of the configuration's line 1; empty: none
  int16_t node = 0;        // -N: 1..32767; 0: none given
  int16_t charset = 0;     // --charset: 0 cp437, 1 utf-8, 2 auto (DoorState::CharsetChoice)
  // --server: the door server's file; the visit is an RLogin caller's on
  // standard input and output, with no configuration or drop file.
  std::string serverFile;
  // --connect ADDRESS:PORT: the caller's line is a connection the door makes
  // there (raw), whatever the drop file names: a host that listens for its
  // doors and does telnet with the caller itself.
  std::string connect;
  bool local = false;      // --local: a DOOR32.SYS of comm type 0 is the sysop's local visit
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);
// The same from the whole argument text alone (the arguments joined by
// blanks): the one-argument form exactly as given, options split at blanks.
CommandLine ParseCommandLineText(const std::string& text);
std::vector<std::string> SplitAtBlanks(const std::string& text);

}  // namespace door
