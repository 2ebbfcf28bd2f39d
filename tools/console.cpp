// trakka-console [-d FOLDER] [NODE]: list the running nodes of a door folder
// (the current one unless -d names another), or attach to one node's console.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console_client.h"

int main(int argc, char** argv) {
  std::string folder = ".";
  int opt;
  while ((opt = getopt(argc, argv, "d:h")) != -1) {
    if (opt == 'd') {
      folder = optarg;
    } else {
      std::fprintf(stderr, "usage: %s [-d FOLDER] [NODE]\n(Ctrl-] detaches from a node)\n", argv[0]);
      return 2;
    }
  }
  if (optind == argc) return platform::ListConsoles(folder);
  char* end = nullptr;
  const long node = std::strtol(argv[optind], &end, 10);
  if (optind + 1 != argc || end == argv[optind] || *end != '\0' || node < 1 || node > 32767) {
    std::fprintf(stderr, "usage: %s [-d FOLDER] [NODE]\n", argv[0]);
    return 2;
  }
  return platform::AttachConsole(folder, static_cast<int>(node));
}
