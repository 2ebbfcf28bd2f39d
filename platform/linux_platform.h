// Every service the door runs on, on Linux, made once by main():
//
//   platform::LinuxPlatform os(argc, argv);
//   door::Door door({os.line(), os.transport(), os.console(), os.keyboard(),
//                    os.clock(), os.waiter(), os.shell(), os.random(), os.commandLine()});
//
// The sysop's terminal is decided after the line is open
// (platform/terminal_claim.h): until then nothing is written to it or set
// on it. Without a terminal of its own (no controlling tty, the caller's
// terminal, another node's screen) the console has no local viewer, the
// local keyboard no keys and the shell runs nothing; in every case the
// console is also served on the node's socket (platform/console_server.h),
// whose keys join the local keyboard's. Teardown, whatever ended the program:
// the console's last frame is painted, the serial line is released (its
// settings given back as found), and only then is the sysop's terminal given
// back; the signal handlers stay until the very end, so a SIGTERM during
// teardown cannot cut a restore short.
#pragma once

#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/line_transport.h"
#include "platform/linux_serial.h"
#include "platform/random.h"
#include "platform/shell.h"
#include "platform/waiter.h"
#include "terminal/console.h"

namespace platform {

class TerminalClaim;
class ConsoleServer;
class LinuxClock;
class LinuxWaiter;
class LinuxShell;
class StdRandom;

class LinuxPlatform {
 public:
  LinuxPlatform(int argc, char** argv);
  ~LinuxPlatform();
  LinuxPlatform(const LinuxPlatform&) = delete;
  LinuxPlatform& operator=(const LinuxPlatform&) = delete;

  LinuxSerialLine& line();
  LineTransport& transport();
  terminal::Console& console() { return *console_; }
  Keyboard& keyboard();
  Clock& clock();
  Waiter& waiter();
  Shell& shell();
  Random& random();
  // The whole argument text: argv[1] ... joined by single blanks.
  const std::string& commandLine() const { return commandLine_; }
  // Decides, as for no line, when the line has not.
  bool Headless();

 private:
  // Destroyed in reverse: the waiter last, the terminal just before it.
  std::unique_ptr<LinuxWaiter> waiter_;
  class LocalDisplay;
  class LocalKeys;
  std::unique_ptr<TerminalClaim> claim_;
  std::unique_ptr<terminal::Console> console_;
  LocalDisplay* display_ = nullptr;  // owned by the console
  std::unique_ptr<LinuxSerialLine> line_;
  std::unique_ptr<LocalKeys> keyboard_;
  std::unique_ptr<ConsoleServer> server_;
  std::unique_ptr<Keyboard> keys_;  // the local keyboard's, then the console holder's
  std::unique_ptr<LinuxClock> clock_;
  std::unique_ptr<LinuxShell> shell_;
  std::unique_ptr<StdRandom> random_;
  std::string commandLine_;
};

}  // namespace platform
