// trakka-callterm [--cp437] DEVICE: be a remote caller of a door from this
// terminal. The door speaks UTF-8 (run with --charset utf-8); with --cp437 it
// speaks code page 437 and the bytes are shown as a PC shows them.
#include <cstdio>
#include <cstring>

#include "platform/call_terminal.h"

int main(int argc, char** argv) {
  platform::CallCharset charset = platform::CallCharset::kUtf8;
  int at = 1;
  if (argc == 3 && std::strcmp(argv[1], "--cp437") == 0) {
    charset = platform::CallCharset::kCp437;
    at = 2;
  }
  if (argc != at + 1 || argv[at][0] == '-') {
    std::fprintf(stderr, "usage: %s [--cp437] DEVICE\n(Ctrl-] ends the call)\n", argv[0]);
    return 2;
  }
  return platform::RunCallTerminal(argv[at], charset);
}
