// How long one UpdateTopTen takes when many nodes finish at the same moment:
// N processes (default 20) wait on a pipe, are released together, and each
// times its own UpdateTopTen on one shared store; repeated for R rounds
// (default 10). A single process updating alone gives the baseline.
//
//   bench_top_ten_contention [processes] [rounds] [directory]
//
// The directory (default: a fresh one under $TMPDIR or /tmp) decides the file
// system, and with it the cost of each update's two syncs (the store's
// contents inside the lock, its folder after) and of making and freeing files.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "door/door.h"
#include "terminal/console.h"
#include "tests/support/idle_services.h"

namespace {

// One node's door, as the game leaves it when the caller goes.
struct Node {
  testing_support::IdleLine line;
  terminal::Console console;
  testing_support::IdleKeyboard keys;
  testing_support::FixedClock clock{{1990, 12, 21, 16, 8, 0, 0}};
  testing_support::IdleWaiter waiter;
  testing_support::IdleShell shell;
  testing_support::ZeroRandom random;
  door::Door door{door::PlatformServices{line, console, keys, clock, waiter, shell, random, ""}};
  explicit Node(int n) {
    door.state.ProgramName = door.state.ProgramTitle = "Trakka";
    door.state.CallerName = "CALLER " + std::to_string(n);
  }
};

double MicrosecondsOfOneUpdate(Node& node, double score) {
  auto start = std::chrono::steady_clock::now();
  node.door.UpdateTopTen(score);
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void Report(const char* what, std::vector<double> us) {
  std::sort(us.begin(), us.end());
  double median = us[us.size() / 2];
  if (us.size() % 2 == 0) median = (us[us.size() / 2 - 1] + median) / 2;
  std::printf("%-34s %5zu updates  median %9.1f us  p90 %9.1f us  worst %9.1f us\n", what,
              us.size(), median, us[us.size() * 9 / 10], us.back());
}

}  // namespace

int main(int argc, char** argv) {
  const int processes = argc > 1 ? std::atoi(argv[1]) : 20;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 10;
  std::string dir;
  if (argc > 3) {
    dir = argv[3];
  } else {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp ? tmp : "/tmp") + "/top-ten-bench-XXXXXX";
    if (!mkdtemp(tmpl.data())) return 1;
    dir = tmpl;
  }
  std::filesystem::current_path(dir);
  std::printf("store in %s, %d processes x %d rounds\n", dir.c_str(), processes, rounds);

  {
    Node alone(0);
    std::vector<double> us;
    for (int i = 0; i < processes * rounds; ++i) us.push_back(MicrosecondsOfOneUpdate(alone, i));
    Report("one node alone", us);
  }

  std::vector<double> contended;
  for (int round = 0; round < rounds; ++round) {
    int gate[2], results[2];
    if (pipe(gate) != 0 || pipe(results) != 0) return 1;
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
      pid_t pid = fork();
      if (pid < 0) return 1;
      if (pid == 0) {
        close(gate[1]);
        close(results[0]);
        Node node(p + 1);
        char c;
        while (read(gate[0], &c, 1) > 0) {
        }
        double us = -1;
        try {
          us = MicrosecondsOfOneUpdate(node, 1000.0 * round + p);
        } catch (...) {
        }
        ssize_t n = write(results[1], &us, sizeof us);
        _exit(n == sizeof us ? 0 : 1);
      }
      children.push_back(pid);
    }
    close(gate[0]);
    close(results[1]);
    close(gate[1]);  // releases every node at once
    double us;
    while (read(results[0], &us, sizeof us) == sizeof us) {
      if (us < 0) {
        std::fprintf(stderr, "an update failed\n");
        return 1;
      }
      contended.push_back(us);
    }
    close(results[0]);
    for (pid_t pid : children) waitpid(pid, nullptr, 0);
  }
  Report("all nodes released together", contended);

  if (argc <= 3) std::filesystem::remove_all(dir);
  return 0;
}
