// trakka-callterm [--cp437] DEVICE: be a remote caller of a door from this
// terminal. The door speaks UTF-8 (run with --charset utf-8); with --cp437 it
// speaks code page 437 and the bytes are shown as a PC shows them.
#include <cstdio>
#include <cstring>

#include "platform/call_terminal.h"

namespace {

constexpr char kHelp[] =
    "Usage: trakka-callterm [--cp437] DEVICE\n"
    "Calls a door from this terminal as a remote caller would: joins this\n"
    "terminal to DEVICE, the door's end of a pty pair (its COM port), until\n"
    "Ctrl-] hangs up or the door ends. scripts/test-call sets it all up.\n"
    "\n"
    "      --cp437  the door sends code page 437 (its default): shown as a PC\n"
    "               shows it, the glyphs below 32 (the horses) included;\n"
    "               without it the door is to run with --charset utf-8 (or\n"
    "               auto) and its bytes reach this terminal as they come\n"
    "  -h, --help   this text\n";

constexpr char kUsage[] = "usage: trakka-callterm [--cp437] DEVICE\n(Ctrl-] ends the call)\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  platform::CallCharset charset = platform::CallCharset::kUtf8;
  int at = 1;
  if (argc == 3 && std::strcmp(argv[1], "--cp437") == 0) {
    charset = platform::CallCharset::kCp437;
    at = 2;
  }
  if (argc != at + 1 || argv[at][0] == '-') {
    std::fputs(kUsage, stderr);
    return 2;
  }
  return platform::RunCallTerminal(argv[at], charset);
}
