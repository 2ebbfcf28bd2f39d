// trakka: the door program. Its command line is `[OPTIONS] [CONFIG]`
// (door/command_line.h): the one-argument form names the configuration file;
// options name the drop file, the node and the caller's character set. It
// plays one visit and exits 0 however the visit ends. --help and --version
// print to standard output and exit 0; a wrong command line is a message on
// standard error (in JAMBIX.ERR when standard error is the caller's line) and
// exit status 2, before the terminal, the line or any other file is touched.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "door/command_line.h"
#include "door/door.h"
#include "door/platform_services.h"
#include "door/program_end.h"
#include "door/server_file.h"
#include "game/game.h"
#include "game/version.h"
#include "platform/door_folder.h"
#include "platform/linux_platform.h"
#include "platform/node_pool.h"
#include "platform/sysop_message.h"

namespace {

constexpr char kHelp[] =
    "Usage: trakka CONFIG\n"
    "   or: trakka [OPTIONS] CONFIG\n"
    "   or: trakka --server FILE\n"
    "A horse-race betting door for BBS callers. CONFIG is the door's\n"
    "configuration file: the drop file's path, the BBS's name, the sysop's\n"
    "first and last name, one a line. Without options the whole command line\n"
    "is CONFIG's path.\n"
    "\n"
    "  -D, --dropfile PATH  the drop file (DOOR32.SYS, DOOR.SYS, PCBOARD.SYS or\n"
    "                       CALLINFO.BBS) in place of CONFIG's first line\n"
    "  -N, --node N         the node number (1-32767) where the drop file has none\n"
    "      --charset SET    the caller's character set: auto (asked of the\n"
    "                       caller's terminal: give this one), utf-8, or cp437\n"
    "                       (the default: the bytes as they are, for a code\n"
    "                       page 437 terminal that draws the PC's glyphs)\n"
    "      --server FILE    serve one RLogin caller of the BBSes FILE names, on\n"
    "                       standard input and output (a door server started\n"
    "                       by systemd or inetd); FILE replaces CONFIG\n"
    "      --connect ADDRESS:PORT  the caller's line is a connection the door\n"
    "                       makes there, raw (a host that listens for its doors)\n"
    "      --local          a DOOR32.SYS of comm type 0 is the sysop's local\n"
    "                       visit (without it, the caller is on standard input\n"
    "                       and output)\n"
    "      --help           this text\n"
    "      --version        the version\n"
    "\n"
    "Examples:\n"
    "  trakka --charset auto /bbs/doors/trakka/node1.cfg\n"
    "  trakka -D /bbs/node1/door32.sys -N 1 --charset auto /bbs/doors/trakka/trakka.cfg\n"
    "\n"
    "The environment variables JAMBIX_COM1 .. JAMBIX_COM4 map COM ports to\n"
    "devices or to stdio. See trakka(6).\n";


}  // namespace

int main(int argc, char** argv) {
  const door::CommandLine commandLine = door::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (commandLine.action) {
    case door::CommandLine::Action::kHelp: std::fputs(kHelp, stdout); return 0;
    case door::CommandLine::Action::kVersion:
      std::printf("trakka (Trakka) %s\nA door built on Jambix, its door library.\n", game::kVersion);
      return 0;
    case door::CommandLine::Action::kError:
      platform::SysopMessage("trakka: " + commandLine.error + "\nTry 'trakka --help' for the options.\n");
      return 2;
    case door::CommandLine::Action::kRun: break;
  }
  // The door server's file is read whole before anything else is touched,
  // and its folder becomes the door's.
  std::optional<door::ServerFile> server;
  if (!commandLine.serverFile.empty()) {
    const door::ServerFileResult read = door::LoadServerFile(commandLine.serverFile);
    std::string error = read.error;
    // Entered even for a wrong file: its message may have to go to JAMBIX.ERR there.
    if (platform::EnterFolderOf(commandLine.serverFile, error) && read.file) server = read.file;
    if (!server) {
      platform::SysopMessage("trakka: server file '" + commandLine.serverFile + "': " + error + "\n");
      return 2;
    }
  }
  platform::NodeLease lease;  // outlives the platform: the node is free only once the visit is gone

  platform::LinuxPlatform host(argc, argv);
  door::PlatformServices services{host.line(),  host.transport(), host.console(),
                                  host.keyboard(), host.clock(), host.waiter(),
                                  host.shell(), host.random(), host.commandLine()};
  door::Door door(services);
  door.UseCommandLine(commandLine);
  if (server) door.UseServer(*server, lease);
  game::Game game(door);
  try {
    door.RunTrapped([&] { game.GameMain(); });
  } catch (const door::ProgramEnd&) {
  }
  return 0;
}
