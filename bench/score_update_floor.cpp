// The floor of a score update: only the system calls the update cannot do
// without, on files of the same sizes: the lock file opened and locked, the
// store opened and read, each of the three files written to a temporary and
// renamed into place (the store's contents synced first), the lock let go,
// the folder synced. The same command line and report as
// bench_top_ten_contention, so bench/score_update.py runs both alike.
//
//   bench_score_update_floor [processes] [rounds] [directory]
//   bench_score_update_floor --one directory
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/update_contention.h"

namespace {

const std::string kStore(147, 's'), kPlain(923, 'p'), kColour(745, 'c');

bool Put(const char* name, const std::string& bytes, bool sync) {
  char temp[64];
  static const int pid = static_cast<int>(getpid());
  std::snprintf(temp, sizeof temp, ".%s.%d.tmp", name, pid);
  int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  if (sync) ok = ok && fdatasync(fd) == 0;
  ok = close(fd) == 0 && ok;
  return ok && rename(temp, name) == 0;
}

bool Update() {
  int lock = open("Trakka.BUL.LCK", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  struct flock l {};
  l.l_type = F_WRLCK;
  if (lock < 0 || fcntl(lock, F_OFD_SETLKW, &l) != 0) return false;
  char buffer[4096];
  int store = open("Trakka.BUL", O_RDONLY | O_CLOEXEC);
  bool ok = store >= 0 ? read(store, buffer, sizeof buffer) >= 0 : errno == ENOENT;  // the first update
  if (store >= 0) close(store);
  ok = ok && Put("Trakka.BLT", kPlain, false) && Put("Trakka.BUL", kStore, true) && Put("TrakkaG.BLT", kColour, false);
  close(lock);
  int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ok = ok && dir >= 0 && fsync(dir) == 0;
  if (dir >= 0) close(dir);
  return ok;
}

double MicrosecondsOfOneUpdate() {
  auto start = std::chrono::steady_clock::now();
  if (!Update()) return -1;
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--one") {
    std::filesystem::current_path(argv[2]);
    getppid();
    const bool ok = Update();
    getppid();
    return ok ? 0 : 1;
  }
  bench::Setting setting;
  if (!bench::SettingFrom(argc, argv, "score-floor", setting)) return 1;
  const int processes = setting.processes, rounds = setting.rounds;
  std::vector<double> alone;
  for (int i = 0; i < processes * rounds; ++i) alone.push_back(MicrosecondsOfOneUpdate());
  if (std::find(alone.begin(), alone.end(), -1.0) != alone.end()) return 1;
  bench::Report("one node alone", alone);

  std::vector<double> contended;
  if (!bench::TimeContended(
          processes, rounds, [](int, int) -> std::function<double()> { return MicrosecondsOfOneUpdate; },
          contended))
    return 1;
  bench::Report("all nodes released together", contended);
  if (setting.made) std::filesystem::remove_all(setting.dir);
  return 0;
}
