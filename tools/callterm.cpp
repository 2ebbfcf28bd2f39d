// trakka-callterm DEVICE: be a remote caller of a door from this terminal.
#include <cstdio>

#include "platform/call_terminal.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DEVICE\n(Ctrl-] ends the call)\n", argv[0]);
    return 2;
  }
  return platform::RunCallTerminal(argv[1]);
}
