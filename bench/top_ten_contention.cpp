// How long one UpdateTopTen takes when many nodes finish at the same moment:
// N processes (default 20) wait on a pipe, are released together, and each
// times its own UpdateTopTen on one shared store; repeated for R rounds
// (default 10). A single process updating alone gives the baseline.
//
//   bench_top_ten_contention [processes] [rounds] [directory]
//   bench_top_ten_contention --one directory
//
// --one makes one update in a process of its own, its node ended after it
// (the old store freed, the sweep), between two getppid() calls that mark
// it for a system-call trace (bench/score_update.py counts what lies between).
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
#include <memory>
#include <string>
#include <vector>

#include "bench/update_contention.h"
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
  door::Door door{door::PlatformServices{line, line, console, keys, clock, waiter, shell, random, ""}};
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

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--one") {
    std::filesystem::current_path(argv[2]);
    {
      auto node = std::make_unique<Node>(1);
      getppid();
      node->door.UpdateTopTen(1234);
      node.reset();
      getppid();
    }
    return 0;
  }
  bench::Setting setting;
  if (!bench::SettingFrom(argc, argv, "top-ten-bench", setting)) return 1;
  const int processes = setting.processes, rounds = setting.rounds;

  {
    Node alone(0);
    std::vector<double> us;
    for (int i = 0; i < processes * rounds; ++i) us.push_back(MicrosecondsOfOneUpdate(alone, i));
    bench::Report("one node alone", us);
  }

  std::vector<double> contended;
  const bool ok = bench::TimeContended(
      processes, rounds,
      [](int round, int p) -> std::function<double()> {
        auto node = std::make_shared<Node>(p + 1);
        return [node, round, p] {
          try {
            return MicrosecondsOfOneUpdate(*node, 1000.0 * round + p);
          } catch (...) {
            return -1.0;
          }
        };
      },
      contended);
  if (!ok) {
    std::fprintf(stderr, "an update failed\n");
    return 1;
  }
  bench::Report("all nodes released together", contended);

  if (setting.made) std::filesystem::remove_all(setting.dir);
  return 0;
}
