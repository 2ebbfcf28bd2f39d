// What the score-update benchmarks share: N processes released together by
// closing a pipe, each timing one update, for R rounds; and the report line
// bench/score_update.py reads.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <functional>
#include <vector>

namespace bench {

// prepare(round, process) runs in the child before the release and gives the
// update to time, which returns microseconds (negative: it failed). False
// when a process could not be made or an update failed.
inline bool TimeContended(int processes, int rounds,
                          const std::function<std::function<double()>(int, int)>& prepare,
                          std::vector<double>& us) {
  for (int round = 0; round < rounds; ++round) {
    int gate[2], results[2];
    if (pipe(gate) != 0 || pipe(results) != 0) return false;
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
      pid_t pid = fork();
      if (pid < 0) return false;
      if (pid == 0) {
        close(gate[1]);
        close(results[0]);
        std::function<double()> update = prepare(round, p);
        char c;
        while (read(gate[0], &c, 1) > 0) {
        }
        double took = update();
        _exit(write(results[1], &took, sizeof took) == sizeof took ? 0 : 1);
      }
      children.push_back(pid);
    }
    close(gate[0]);
    close(results[1]);
    close(gate[1]);  // releases every process at once
    double took;
    bool ok = true;
    while (read(results[0], &took, sizeof took) == sizeof took) {
      ok = ok && took >= 0;
      us.push_back(took);
    }
    close(results[0]);
    for (pid_t pid : children) waitpid(pid, nullptr, 0);
    if (!ok) return false;
  }
  return true;
}

// [processes] [rounds] [directory]: defaults 20, 10 and a fresh folder under
// $TMPDIR or /tmp named from prefix (made is then true: the caller removes
// it). The folder becomes the current one, and a line says what runs.
struct Setting {
  int processes = 20, rounds = 10;
  std::string dir;
  bool made = false;
};
inline bool SettingFrom(int argc, char** argv, const char* prefix, Setting& s) {
  if (argc > 1) s.processes = std::atoi(argv[1]);
  if (argc > 2) s.rounds = std::atoi(argv[2]);
  if (argc > 3) {
    s.dir = argv[3];
  } else {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(tmpl.data())) return false;
    s.dir = tmpl;
    s.made = true;
  }
  std::filesystem::current_path(s.dir);
  std::printf("store in %s, %d processes x %d rounds\n", s.dir.c_str(), s.processes, s.rounds);
  return true;
}

inline void Report(const char* what, std::vector<double> us) {
  std::sort(us.begin(), us.end());
  double median = us[us.size() / 2];
  if (us.size() % 2 == 0) median = (us[us.size() / 2 - 1] + median) / 2;
  std::printf("%-34s %5zu updates  median %9.1f us  p90 %9.1f us  worst %9.1f us\n", what, us.size(), median,
              us[us.size() * 9 / 10], us.back());
}

}  // namespace bench
