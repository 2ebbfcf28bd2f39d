// trakka-console [-d FOLDER] [NODE]: list the running nodes of a door folder
// (the current one unless -d names another), or attach to one node's console.
#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console_client.h"
#include "terminal/printable.h"

namespace {

constexpr char kHelp[] =
    "Usage: trakka-console [-d FOLDER]        list the running nodes\n"
    "   or: trakka-console [-d FOLDER] NODE   attach to node NODE's console\n"
    "The sysop's console of a running trakka node: its screen, both status\n"
    "lines and the sysop keys, from any terminal, as the door's user (or a\n"
    "member of the door's JAMBIX_CONSOLE_GROUP).\n"
    "\n"
    "  -d, --dir FOLDER  the door's folder (where the nodes' jambix-nodeN.sock\n"
    "                    sockets are); the current folder by default\n"
    "  -h, --help        this text\n"
    "\n"
    "Attached, Ctrl-] detaches (the node goes on). See trakka-console(6).\n";

constexpr char kUsage[] = "usage: trakka-console [-d FOLDER] [NODE]\nTry 'trakka-console --help' for more.\n";

}  // namespace

// Help goes to stdout with status 0, bad usage to stderr with status 2; otherwise the status is
// whatever the listing or the attached console returns.
int main(int argc, char** argv) {
  static const option kLong[] = {{"dir", required_argument, nullptr, 'd'},
                                 {"help", no_argument, nullptr, 'h'},
                                 {nullptr, 0, nullptr, 0}};
  std::string folder = ".";
  opterr = 0;  // its message would echo the option's control bytes
  int opt;
  // Options are taken in order: a later -d replaces an earlier one, and --help ends the run as
  // soon as it is reached.
  while ((opt = getopt_long(argc, argv, "d:h", kLong, nullptr)) != -1) {
    if (opt == 'd') {
      folder = optarg;
    } else if (opt == 'h') {
      std::fputs(kHelp, stdout);
      return 0;
    } else {
      // For -x getopt_long leaves the letter in optopt; for an unknown long option optopt is 0,
      // and the whole word is the argument just passed.
      const std::string given = optopt != 0 ? std::string("-") + static_cast<char>(optopt) : argv[optind - 1];
      // A missing folder also comes back as '?', because the option string does not begin with a
      // colon, so optopt == 'd' tells it from an unknown option.
      std::fprintf(stderr, "trakka-console: %s option '%s'\n", opt == ':' || optopt == 'd' ? "incomplete" : "unknown",
                   terminal::PrintableText(given).c_str());
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (optind == argc) return platform::ListConsoles(folder);
  char* end = nullptr;
  const long node = std::strtol(argv[optind], &end, 10);
  // No digits, trailing text (3x) or a second operand are refused. A number too big for long comes
  // back as LONG_MAX and fails the upper bound, so the cast to int below cannot lose digits.
  if (optind + 1 != argc || end == argv[optind] || *end != '\0' || node < 1 || node > 32767) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  return platform::AttachConsole(folder, static_cast<int>(node));
}
