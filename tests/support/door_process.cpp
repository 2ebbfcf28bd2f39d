#include "tests/support/door_process.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

extern char** environ;

namespace testing_support {
namespace {

constexpr char kProbe[] = "\x1b[6n";
constexpr size_t kProbeSize = sizeof kProbe - 1;
constexpr char kProbeAnswer[] = "\x1b[1;1R";

using Clock = std::chrono::steady_clock;

Clock::time_point After(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left + 1, 60000));
}

}  // namespace

// The slave raw, as a BBS host sets its line before the door runs.
DoorProcess::DoorProcess(int rows, int cols)
    : pty_(PtyPair::Options{.rawSlave = true, .nonBlockingMaster = true, .rows = rows, .cols = cols}) {}

DoorProcess::~DoorProcess() {
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (pidfd_ >= 0) close(pidfd_);
}

bool DoorProcess::Start(const std::string& program, const std::string& dir, const std::string& argument,
                        const std::string& errorLog) {
  return Start(program, dir, std::vector<std::string>{argument}, errorLog);
}

bool DoorProcess::Start(const std::string& program, const std::string& dir,
                        const std::vector<std::string>& arguments, const std::string& errorLog) {
  // Everything the child needs is made before the fork: it only execs.
  std::vector<std::string> env;
  auto given = [&](const char* entry) {
    for (const std::string& e : environment) {
      const size_t name = e.find('=') + 1;
      if (strncmp(entry, e.c_str(), name) == 0) return true;
    }
    return false;
  };
  if (!exactEnvironment)
    for (char** e = environ; *e != nullptr; ++e)
      if (strncmp(*e, "JAMBIX_COM", 10) != 0 && !given(*e)) env.emplace_back(*e);
  env.insert(env.end(), environment.begin(), environment.end());
  if (mapCom1) env.push_back("JAMBIX_COM1=" + (onStdio ? stdioSetting : pty_.path()));
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = launcher;
  args.push_back(program);
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::string prog = args.front();
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  const int err = errorLog.empty() ? -1 : open(errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (null < 0) return false;

  started_ = Clock::now();
  pid_ = fork();
  if (pid_ == 0) {
    setsid();  // no controlling terminal: the door's console is headless
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (onStdio) {
      // The caller's pty becomes the door's terminal and its stdio.
      int tty = open(pty_.path().c_str(), O_RDWR);
      if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0) _exit(125);
      dup2(tty, 0);
      dup2(tty, 1);
      if (stderrOnLine) dup2(tty, 2);
      if (tty > 2) close(tty);
    } else {
      dup2(null, 0);
      dup2(null, 1);
    }
    if (!(onStdio && stderrOnLine)) dup2(err >= 0 ? err : null, 2);
    if (slaveAt >= 0) {
      const int again = open(pty_.path().c_str(), O_RDWR | O_NOCTTY);
      if (again < 0 || dup2(again, slaveAt) != slaveAt) _exit(124);
      if (again != slaveAt) close(again);
    }
    if (onlyStandardDescriptors) close_range(3, ~0U, 0);
    if (user && (setgroups(0, nullptr) != 0 || setresgid(user->gid, user->gid, user->gid) != 0 ||
                 setresuid(user->uid, user->uid, user->uid) != 0))
      _exit(124);
    execve(prog.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(null);
  if (err >= 0) close(err);
  if (pid_ < 0) return false;
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  return true;
}

void DoorProcess::Write(const std::string& bytes) {
  // A door that stopped reading leaves the keys unsent after a while.
  const Clock::time_point deadline = After(5);
  for (size_t at = 0; at < bytes.size() && pty_.master() >= 0;) {
    ssize_t n = write(pty_.master(), bytes.data() + at, bytes.size() - at);
    if (n > 0) {
      at += static_cast<size_t>(n);
    } else if (errno == EAGAIN) {
      const int left = MillisecondsLeft(deadline);
      if (left == 0) return;
      pollfd p{pty_.master(), POLLOUT, 0};
      poll(&p, 1, left);
    } else if (errno != EINTR) {
      return;
    }
  }
}

void DoorProcess::Type(const std::string& keys) { Write(keys); }

bool DoorProcess::FloodUntil(const std::string& chunk, const std::function<bool()>& done, double seconds) {
  const Clock::time_point deadline = After(seconds);
  for (;;) {
    ReadAvailable();
    if (done()) return true;
    if (Reap()) {
      ReadAvailable();
      return done();
    }
    const int left = MillisecondsLeft(deadline);
    if (left == 0 || pty_.master() < 0) return false;
    if (write(pty_.master(), chunk.data(), chunk.size()) < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd fds[2] = {{pty_.master(), POLLIN | POLLOUT, 0}, {pidfd_, POLLIN, 0}};
    poll(fds, pidfd_ >= 0 ? 2 : 1, std::min(left, 20));
  }
}

void DoorProcess::ReadAvailable() {
  if (pty_.master() < 0) return;
  char buf[8192];
  for (;;) {
    ssize_t n = read(pty_.master(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    received_.append(buf, static_cast<size_t>(n));
    if (terminalAnswers) {
      screen.Feed(std::string_view(buf, static_cast<size_t>(n)));
      Write(screen.TakeAnswer());
    } else {
      screen.Feed(std::string_view(buf, static_cast<size_t>(n)));
      screen.TakeAnswer();  // the model's own answers are not the caller's
    }
    for (size_t at = received_.find(kProbe, scanFrom_); at != std::string::npos;
         at = received_.find(kProbe, scanFrom_)) {
      ++probes_;
      scanFrom_ = at + kProbeSize;
      if (answerCursorQuery && !terminalAnswers) Write(kProbeAnswer);
    }
    // A probe may be split across reads.
    scanFrom_ = std::max(scanFrom_, received_.size() >= kProbeSize ? received_.size() - (kProbeSize - 1) : 0);
  }
}

bool DoorProcess::Reap() {
  if (ended_) return true;
  if (pid_ <= 0) return false;
  int status = 0;
  if (wait4(pid_, &status, WNOHANG, &usage_) != pid_) return false;
  ended_ = true;
  endedAt_ = Clock::now();
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

bool DoorProcess::Ended() { return Reap(); }

bool DoorProcess::EndsUnread(double seconds) {
  const Clock::time_point deadline = After(seconds);
  for (;;) {
    if (Reap()) return true;
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    pollfd p{pidfd_, POLLIN, 0};
    // Without a pidfd the door's end is looked for every 20 ms.
    if (pidfd_ >= 0) poll(&p, 1, left);
    else poll(nullptr, 0, std::min(left, 20));
  }
}

bool DoorProcess::WaitUntil(const std::function<bool()>& done, double seconds) {
  const Clock::time_point deadline = After(seconds);
  for (;;) {
    ReadAvailable();
    if (done()) return true;
    if (Reap()) {
      ReadAvailable();  // what the door sent just before it ended
      return done();
    }
    int left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    pollfd fds[2];
    nfds_t n = 0;
    if (pty_.master() >= 0) fds[n++] = {pty_.master(), POLLIN, 0};
    if (pidfd_ >= 0) fds[n++] = {pidfd_, POLLIN, 0};
    // Without a pidfd the door's end is looked for every 20 ms.
    poll(fds, n, pidfd_ >= 0 ? left : std::min(left, 20));
  }
}

bool DoorProcess::WaitForText(const std::string& utf8, double seconds) {
  return WaitUntil([&] { return screen.Shows(utf8); }, seconds);
}

void DoorProcess::Drain(double seconds) {
  WaitUntil([] { return false; }, seconds);
}

size_t DoorProcess::ReadBytes(size_t count, double seconds) {
  const Clock::time_point deadline = After(seconds);
  size_t got = 0;
  char buf[4096];
  while (got < count && pty_.master() >= 0) {
    ssize_t n = read(pty_.master(), buf, std::min(sizeof buf, count - got));
    if (n > 0) {
      received_.append(buf, static_cast<size_t>(n));
      screen.Feed(std::string_view(buf, static_cast<size_t>(n)));
      screen.TakeAnswer();
      got += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    int left = MillisecondsLeft(deadline);
    if (left == 0) break;
    pollfd p{pty_.master(), POLLIN, 0};
    poll(&p, 1, left);
  }
  return got;
}

size_t DoorProcess::FillOutput() {
  if (pty_.slave() < 0) return 0;
  const int flags = fcntl(pty_.slave(), F_GETFL);
  fcntl(pty_.slave(), F_SETFL, flags | O_NONBLOCK);
  size_t total = 0;
  const std::string zeros(256, '\0');
  // Big pieces first, then single bytes into whatever room is left.
  for (size_t piece : {zeros.size(), size_t{1}}) {
    for (;;) {
      ssize_t n = write(pty_.slave(), zeros.data(), piece);
      if (n > 0) total += static_cast<size_t>(n);
      else if (n < 0 && errno == EINTR) continue;
      else break;
    }
  }
  fcntl(pty_.slave(), F_SETFL, flags);
  return total;
}

void DoorProcess::HangUp() { pty_.CloseMaster(); }

int DoorProcess::WaitExit(double seconds) {
  WaitUntil([] { return false; }, seconds);
  return ended_ ? status_ : -1;
}

double DoorProcess::RunSeconds() const {
  return std::chrono::duration<double>((ended_ ? endedAt_ : Clock::now()) - started_).count();
}

}  // namespace testing_support
