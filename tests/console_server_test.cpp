// The node's console socket in-process, with raw clients on real sockets:
// a console that stops reading is dropped and never holds the node, the
// socket's name and mode, what it replaces at start and what it leaves
// alone, and its removal at the end, also by a fatal signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_server.h"
#include "platform/group_file.h"
#include "terminal/console.h"
#include "terminal/console_frames.h"
#include "tests/support/temp_dir.h"

using terminal::Console;
using platform::ConsoleServer;
using terminal::ConsoleMessage;
using testing_support::TempDir;

namespace {

constexpr int kNode = 5;
const std::string kName = "jambix-node5.sock";

sockaddr_un Address() {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, kName.c_str(), kName.size() + 1);
  return a;
}

int Connect() {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a = Address();
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// One wait of the node, as the waiter runs it: the server's descriptors polled, then told.
void Pump(ConsoleServer& server, int ms = 0) {
  std::vector<platform::WaitFd> fds;
  double wait = 1;
  server.Watch(fds, wait);
  std::vector<pollfd> p;
  for (const auto& w : fds) p.push_back({w.fd, static_cast<short>((w.read ? POLLIN : 0) | (w.write ? POLLOUT : 0)), 0});
  const int n = poll(p.data(), p.size(), ms);
  for (size_t i = 0; i < fds.size(); ++i) {
    fds[i].ready = n > 0 && (p[i].revents & (POLLIN | POLLOUT));
    fds[i].hungUp = n > 0 && (p[i].revents & (POLLHUP | POLLERR));
  }
  server.Ready(fds);
}

// Bytes the client can read now, and whether the node closed it.
size_t ReadNow(int fd, bool& closed) {
  size_t total = 0;
  char buf[65536];
  for (;;) {
    const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      total += static_cast<size_t>(n);
      continue;
    }
    closed = n == 0;
    return total;
  }
}

class ConsoleSocket : public ::testing::Test {
 protected:
  void SetUp() override { alarm(30); }  // a node held by a console ends the test
  void TearDown() override { alarm(0); }
  // The server listening once the door has said its node.
  std::unique_ptr<ConsoleServer> Serve() {
    auto server = std::make_unique<ConsoleServer>(console);
    console.Publish({kNode, "JANE DOE", 42, "14:32"});
    Pump(*server);
    return server;
  }
  TempDir dir{true};
  Console console;
};

TEST_F(ConsoleSocket, AConsoleThatStopsReadingIsDroppedAndNeverHoldsTheNode) {
  auto server = Serve();
  ASSERT_TRUE(server->Listening());
  const int stuck = Connect(), reading = Connect();
  ASSERT_GE(stuck, 0);
  ASSERT_GE(reading, 0);
  const std::string attach = terminal::EncodeConsoleMessage(ConsoleMessage::kAttach, "");
  ASSERT_EQ(send(stuck, attach.data(), attach.size(), 0), static_cast<ssize_t>(attach.size()));
  ASSERT_EQ(send(reading, attach.data(), attach.size(), 0), static_cast<ssize_t>(attach.size()));
  Pump(*server, 1000);
  Pump(*server);

  bool readingClosed = false;
  size_t readingGot = 0;
  for (int i = 0; i < 600; ++i) {  // every cell changes each time: a full frame each
    terminal::Screen& s = console.screen();
    s.SetWindow(1, 25);
    s.SetColor(i % 16, (i / 16) % 8);
    for (int r = 1; r <= 25; ++r) s.PutText(r, 1, std::string(80, static_cast<char>('A' + i % 26)), s.Attr());
    console.Present();
    Pump(*server);
    readingGot += ReadNow(reading, readingClosed);
  }
  bool stuckClosed = false;
  size_t stuckGot = 0;
  for (int i = 0; i < 50 && !stuckClosed; ++i) {
    Pump(*server, 10);
    stuckGot += ReadNow(stuck, stuckClosed);
  }
  EXPECT_TRUE(stuckClosed) << "the console that stopped reading was dropped";
  EXPECT_LT(stuckGot, 2u * 1024 * 1024) << "what it was sent was bounded";
  EXPECT_FALSE(readingClosed) << "the console that reads stays";
  EXPECT_GT(readingGot, 600u * 1000);
  close(stuck);
  close(reading);
}

// A dead node's socket is replaced; a live node's socket and anything
// that is not a socket are left as they are (this node then serves none).
TEST_F(ConsoleSocket, WhatIsFoundAtTheNameAtStart) {
  {
    const int dead = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a = Address();
    ASSERT_EQ(bind(dead, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    close(dead);  // left behind, as by a SIGKILLed node
    auto server = Serve();
    EXPECT_TRUE(server->Listening());
    const int c = Connect();
    EXPECT_GE(c, 0);
    close(c);
  }
  EXPECT_FALSE(dir.Exists(kName)) << "removed at the end";

  dir.Write(kName, "the sysop's notes");
  {
    auto server = Serve();
    EXPECT_FALSE(server->Listening());
  }
  EXPECT_EQ(dir.Read(kName), "the sysop's notes");
  unlink(kName.c_str());

  const int live = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a = Address();
  ASSERT_EQ(bind(live, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(live, 4), 0);
  {
    auto server = Serve();
    EXPECT_FALSE(server->Listening()) << "another live node has this number";
  }
  const int c = Connect();
  EXPECT_GE(c, 0) << "the live node's socket is still there";
  close(c);
  close(live);
}

TEST_F(ConsoleSocket, OnlyTheDoorsUserOrTheNamedGroup) {
  {
    auto server = Serve();
    struct stat st {};
    ASSERT_EQ(stat(kName.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  if (geteuid() != 0) GTEST_SKIP() << "naming a group other than one's own needs root";
  const group* g = getgrnam("nogroup");
  if (g == nullptr) GTEST_SKIP() << "no group nogroup";
  setenv("JAMBIX_CONSOLE_GROUP", "nogroup", 1);
  auto server = Serve();
  unsetenv("JAMBIX_CONSOLE_GROUP");
  struct stat st {};
  ASSERT_EQ(stat(kName.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  EXPECT_EQ(st.st_gid, g->gr_gid);
}

TEST_F(ConsoleSocket, AFatalSignalRemovesTheSocket) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    auto server = Serve();
    if (!server->Listening()) _exit(2);
    raise(SIGSEGV);
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_FALSE(dir.Exists(kName));
}

}  // namespace

// The group's name is looked up in the group file's own text, so a door
// linked statically never loads the C library's name-service modules.
TEST(ConsoleGroup, NamesAndNumbersFromTheGroupFile) {
  const std::string file =
      "root:x:0:\n"
      "sysops:x:1001:ann,bob\n"
      "broken:x\n"
      "badgid:x:12a:\n"
      "last:x:77";
  const struct {
    const char* name;
    std::optional<gid_t> gid;
  } cases[] = {
      {"sysops", 1001}, {"root", 0},         {"last", 77},          {"555", 555},
      {"sys", std::nullopt}, {"broken", std::nullopt}, {"badgid", std::nullopt},
      {"", std::nullopt},    {"99999999999", std::nullopt}, {"ann", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::GroupIdIn(file, c.name), c.gid) << c.name;
  // This host's own file agrees with the C library on a group it has.
  if (const group* g = getgrnam("root")) {
    EXPECT_EQ(platform::GroupIdOf("root"), g->gr_gid);
  }
}
