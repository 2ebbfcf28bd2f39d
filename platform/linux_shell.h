// The sysop's interactive shell: the local terminal is given back in its
// normal mode, $SHELL (else /bin/sh) runs on it while the door waits, and
// the door's mode comes back afterwards, also when the shell fails to start
// (RunTimeError 53 when the program is missing, 70 when it may not be run).
// The shell gets the terminal as descriptors 0-2 and no other descriptor.
// Without a local terminal (headless, or the terminal is the caller's line)
// nothing is run: there is no sysop at a keyboard to use it. A stop asked of
// the door meanwhile (the host's SIGTERM or SIGHUP) hangs the shell up, and
// kills it when it has not gone within a few seconds: the door ends for its
// host, with the drop file written back, whatever the sysop left running.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/local_terminal.h"
#include "platform/shell.h"

namespace platform {

class LinuxShell : public Shell {
 public:
  // stop: whether the door has been asked to stop (empty: never asked).
  explicit LinuxShell(LocalTerminal* terminal, std::function<bool()> stop = {})
      : terminal_(terminal), stop_(std::move(stop)) {}
  void RunInteractive() override;
  // The terminal the shell runs on, once the door has one.
  void SetTerminal(LocalTerminal* terminal) { terminal_ = terminal; }

  // $SHELL when set and not empty, else /bin/sh.
  static std::string ShellPath();
  // Runs program with its standard descriptors on terminalFd (-1: the
  // door's own) and nothing else open (the caller's connection and files a
  // host leaked stay the door's), and waits for it. SIGINT and SIGQUIT are ignored by the door
  // meanwhile and have their found dispositions in the program.
  static void RunAndWait(const std::string& program, int terminalFd, const std::function<bool()>& stop = {});

 private:
  LocalTerminal* terminal_;
  std::function<bool()> stop_;
};

}  // namespace platform
