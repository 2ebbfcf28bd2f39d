#include "tests/support/rlogin_caller.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left + 1);
}

Clock::time_point After(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

RloginServer::RloginServer(const std::vector<std::string>& lines) {
  std::string text = "# a test server\nbbs_name = Harbour Games\nsysop = Sam Sysop\n";
  for (const std::string& l : lines) text += l + "\n";
  dir_.Write("server.conf", text);
}

RloginServer::~RloginServer() {
  if (pid_ > 0) {
    // The launcher and every door it started.
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (listen_ >= 0) close(listen_);
}

bool RloginServer::Start() {
  listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listen_, 128) != 0 ||
      getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
    return false;
  port_ = ntohs(a.sin_port);
  const std::string log = dir_ / "launcher.log";
  const std::string file = ServerFile();
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);
    // dup2 clears close-on-exec, except onto itself.
    if (listen_ == 3 ? fcntl(3, F_SETFD, 0) != 0 : dup2(listen_, 3) != 3) _exit(126);
    const int null = open("/dev/null", O_RDWR);
    const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err, 2);
    char pid[32];
    snprintf(pid, sizeof pid, "%d", static_cast<int>(getpid()));
    setenv("LISTEN_FDS", "1", 1);
    setenv("LISTEN_PID", pid, 1);
    unsetenv("LISTEN_FDNAMES");
    execlp("systemd-socket-activate", "systemd-socket-activate", "--inetd", "-a", TRAKKA_BINARY, "--server",
           file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid_ > 0;
}

std::vector<pid_t> RloginServer::Doors() const {
  std::vector<pid_t> doors;
  std::ifstream children("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children");
  pid_t p;
  while (children >> p) doors.push_back(p);
  return doors;
}

std::string RloginServer::ConsoleList() const {
  const std::string command = std::string("'") + TRAKKA_CONSOLE_BINARY + "' -d '" + dir_.path() + "' 2>&1";
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

std::string RloginServer::ConsoleListOnce(const std::function<bool(const std::string&)>& done,
                                          double seconds) const {
  const Clock::time_point deadline = After(seconds);
  std::string list = ConsoleList();
  while (!done(list) && MillisecondsLeft(deadline) > 0) {
    poll(nullptr, 0, 100);
    list = ConsoleList();
  }
  return list;
}

RloginCaller::~RloginCaller() { Close(); }

bool RloginCaller::Connect(int port) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

void RloginCaller::Handshake(const std::string& client, const std::string& server, const std::string& terminal) {
  const std::string nul(1, '\0');
  Type(nul + client + nul + server + nul + terminal + nul);
}

void RloginCaller::Type(const std::string& bytes) {
  if (fd_ < 0) return;
  size_t at = 0;
  while (at < bytes.size()) {
    ssize_t n = send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return;
    at += static_cast<size_t>(n);
  }
}

void RloginCaller::Take(const char* data, size_t size) {
  const bool first = received_.empty();
  received_.append(data, size);
  // The server's answer is a protocol byte, not the screen's.
  std::string_view screenBytes(data, size);
  if (first && !screenBytes.empty() && screenBytes[0] == '\0') screenBytes.remove_prefix(1);
  screen.Feed(screenBytes);
  const std::string answer = screen.TakeAnswer();
  if (!answer.empty()) Type(answer);
}

void RloginCaller::ReadNow() {
  while (fd_ >= 0 && !hungUp_) {
    char buf[8192];
    ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      Take(buf, static_cast<size_t>(n));
      continue;
    }
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) hungUp_ = true;
    if (n < 0 && errno == EINTR) continue;
    return;
  }
}

bool RloginCaller::Until(const std::function<bool()>& done, double seconds) {
  const Clock::time_point deadline = After(seconds);
  for (;;) {
    ReadNow();
    if (done()) return true;
    if (hungUp_ || fd_ < 0) return false;
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    pollfd p{fd_, POLLIN, 0};
    poll(&p, 1, left);
  }
}

bool RloginCaller::WaitForText(const std::string& utf8, double seconds) {
  return Until([&] { return screen.Shows(utf8); }, seconds);
}

bool RloginCaller::WaitForHangUp(double seconds) {
  Until([&] { return hungUp_; }, seconds);
  return hungUp_;
}

void RloginCaller::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void RloginCaller::Reset() {
  if (fd_ < 0) return;
  linger l{1, 0};
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  Close();
}

::testing::AssertionResult CallerSteps(RloginCaller& caller,
                                       const std::vector<std::pair<std::string, std::string>>& steps,
                                       double seconds) {
  for (const auto& [keys, prompt] : steps) {
    caller.Type(keys);
    if (!caller.WaitForText(prompt, seconds)) return ::testing::AssertionFailure() << "no \"" << prompt << "\"";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace testing_support
