// trakka: the door program. Its whole command line is the path of the door
// configuration file; it plays one visit and exits 0 however the visit ends.
#include "door/door.h"
#include "door/platform_services.h"
#include "door/program_end.h"
#include "game/game.h"
#include "platform/linux_platform.h"

int main(int argc, char** argv) {
  platform::LinuxPlatform host(argc, argv);
  door::PlatformServices services{host.line(),  host.console(), host.keyboard(),
                                  host.clock(), host.waiter(),  host.shell(),
                                  host.random(), host.commandLine()};
  door::Door door(services);
  game::Game game(door);
  try {
    door.RunTrapped([&] { game.GameMain(); });
  } catch (const door::ProgramEnd&) {
  }
  return 0;
}
