// The node's console socket in-process, with raw clients on real sockets:
// a console that stops reading never holds the node and is painted whole
// when it reads again, the protocol's version, connections that never say
// what they want, a flood of keys, the room kept for the node's own user,
// the socket's name and mode, what it replaces at start and what it leaves
// alone, and its removal at the end, also by a fatal signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_server.h"
#include "platform/group_file.h"
#include "terminal/console.h"
#include "terminal/console_frames.h"
#include "tests/support/as_user.h"
#include "tests/support/caller_screen.h"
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

void SendAll(int fd, const std::string& bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const ssize_t n = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return;
    at += static_cast<size_t>(n);
  }
}

// A console of this build: its version, then what it asks for.
int Open(ConsoleMessage first = ConsoleMessage::kAttach) {
  const int fd = Connect();
  if (fd >= 0) SendAll(fd, terminal::EncodeVersion() + terminal::EncodeConsoleMessage(first, ""));
  return fd;
}

// One wait of the node, as the waiter runs it: the server's descriptors
// polled, then told. The wait is bounded by `bound` seconds before the
// server's say; what the server asked it to be bounded by goes to *asked.
void Pump(ConsoleServer& server, int ms = 0, double* asked = nullptr, double bound = 1000) {
  std::vector<platform::WaitFd> fds;
  double wait = bound;
  server.Watch(fds, wait);
  if (asked != nullptr) *asked = wait;
  std::vector<pollfd> p;
  for (const auto& w : fds) p.push_back({w.fd, static_cast<short>((w.read ? POLLIN : 0) | (w.write ? POLLOUT : 0)), 0});
  const int n = poll(p.data(), p.size(), ms);
  for (size_t i = 0; i < fds.size(); ++i) {
    fds[i].ready = n > 0 && (p[i].revents & (POLLIN | POLLOUT));
    fds[i].hungUp = n > 0 && (p[i].revents & (POLLHUP | POLLERR));
  }
  server.Ready(fds);
}

class ConsoleSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    alarm(30);  // a node held by a console ends the test
    saved_ = signal(SIGPIPE, SIG_IGN);  // as the node's waiter has it
  }
  void TearDown() override {
    alarm(0);
    signal(SIGPIPE, saved_);
  }
  // The server listening once the door has said its node.
  std::unique_ptr<ConsoleServer> Serve() {
    auto server = std::make_unique<ConsoleServer>(console);
    console.Publish({kNode, "JANE DOE", 42, "14:32"});
    Pump(*server);
    return server;
  }
  TempDir dir{true};
  Console console;

 private:
  sighandler_t saved_ = SIG_DFL;
};

// What the socket has now; a descriptor passed with it becomes *pipe.
ssize_t ReceiveKeepingPipe(int fd, char* buf, size_t size, int* pipe) {
  iovec part{buf, size};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  msghdr m{};
  m.msg_iov = &part;
  m.msg_iovlen = 1;
  m.msg_control = control;
  m.msg_controllen = sizeof control;
  const ssize_t n = recvmsg(fd, &m, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  const cmsghdr* h = n > 0 ? CMSG_FIRSTHDR(&m) : nullptr;
  if (h != nullptr && h->cmsg_type == SCM_RIGHTS) std::memcpy(pipe, CMSG_DATA(h), sizeof(int));
  return n;
}

// The messages a client has been sent, as they come: on the socket, and
// once attached on the pipe the node hands it.
struct Received {
  terminal::ConsoleReader socketReader, pipeReader;
  int pipe = -1;
  std::vector<std::pair<ConsoleMessage, std::string>> messages;
  std::vector<ConsoleMessage> onSocket;  // the types that came on the socket
  bool closed = false;
  size_t bytes = 0;
  ~Received() {
    if (pipe >= 0) close(pipe);
  }
  void Take(int fd) {
    char buf[65536];
    ssize_t n;
    while ((n = ReceiveKeepingPipe(fd, buf, sizeof buf, &pipe)) > 0) Feed(socketReader, buf, n);
    closed = closed || n == 0 || (n < 0 && errno != EAGAIN);  // a reset, when what it sent was never read
    while (pipe >= 0 && (n = read(pipe, buf, sizeof buf)) > 0) Feed(pipeReader, buf, n);
    closed = closed || (pipe >= 0 && n == 0);
    for (terminal::ConsoleReader* r : {&socketReader, &pipeReader}) {
      ConsoleMessage t;
      std::string p;
      while (r->Next(t, p)) {
        messages.emplace_back(t, p);
        if (r == &socketReader) onSocket.push_back(t);
      }
    }
  }
  void Feed(terminal::ConsoleReader& reader, const char* buf, ssize_t n) {
    bytes += static_cast<size_t>(n);
    reader.Feed(std::string_view(buf, static_cast<size_t>(n)));
  }
  bool Has(ConsoleMessage type, const std::string& part) const {
    for (const auto& [t, p] : messages)
      if (t == type && p.find(part) != std::string::npos) return true;
    return false;
  }
};

void PaintAll(Console& console, int i) {  // every cell changes each time: a full frame each
  terminal::Screen& s = console.screen();
  s.SetWindow(1, 25);
  s.SetColor(i % 16, (i / 16) % 8);
  for (int r = 1; r <= 25; ++r) s.PutText(r, 1, std::string(80, static_cast<char>('A' + i % 26)), s.Attr());
  console.Present();
}

// A console that stops reading never holds the node and is never cut off:
// what it has not taken is dropped, and once it reads again it is painted
// whole, so its screen ends as the model is.
TEST_F(ConsoleSocket, ASlowConsoleIsNeverDroppedAndIsPaintedWholeWhenItReadsAgain) {
  auto server = Serve();
  ASSERT_TRUE(server->Listening());
  const int stuck = Open(), reading = Open();
  ASSERT_GE(stuck, 0);
  ASSERT_GE(reading, 0);
  Pump(*server, 1000);
  Pump(*server);

  Received fast;
  for (int i = 0; i < 600; ++i) {
    PaintAll(console, i);
    Pump(*server);
    fast.Take(reading);
  }
  PaintAll(console, 7);  // the last screen: all 'H'
  Pump(*server);
  fast.Take(reading);
  EXPECT_FALSE(fast.closed) << "the console that reads stays";
  EXPECT_GT(fast.bytes, 600u * 1000);

  Received slow;
  testing_support::CallerScreen view(25, 80);
  for (int quiet = 0, i = 0; quiet < 20 && i < 2000; ++i) {  // until nothing more comes
    Pump(*server, 5);
    const size_t before = slow.messages.size();
    slow.Take(stuck);
    quiet = slow.messages.size() == before ? quiet + 1 : 0;
  }
  for (const auto& [t, p] : slow.messages)
    if (t == ConsoleMessage::kFrame) view.FeedUtf8(p);
  EXPECT_FALSE(slow.closed) << "the console that stopped reading was cut off";
  EXPECT_LT(slow.bytes, fast.bytes / 2) << "what it was sent was not bounded";
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(view.Row(r), std::string(80, 'H')) << "row " << r;
  close(stuck);
  close(reading);
}

// A race's frames are waits of 50 ms, most of them without the listening
// socket: a console that connects meanwhile is still let in.
TEST_F(ConsoleSocket, AConsoleConnectingDuringShortWaitsIsLetIn) {
  auto server = Serve();
  const int fd = Open();
  Received got;
  for (int i = 0; i < 400 && !got.Has(ConsoleMessage::kNotice, "You have the keyboard"); ++i) {
    Pump(*server, 50, nullptr, 0.05);
    got.Take(fd);
  }
  EXPECT_TRUE(got.Has(ConsoleMessage::kNotice, "You have the keyboard"));
  close(fd);
}

// Once attached, a console is handed a pipe with the node's kOutput, and
// everything the node says to it after comes on the pipe: a console reads
// it at its own pace, and the node's writes wake no one waiting on it.
TEST_F(ConsoleSocket, AnAttachedConsoleHearsTheNodeOnThePipeItIsHanded) {
  auto server = Serve();
  const int fd = Open();
  Received got;
  for (int i = 0; i < 200 && !got.Has(ConsoleMessage::kNotice, "You have the keyboard"); ++i) {
    Pump(*server, 5);
    got.Take(fd);
  }
  console.screen().PutText(3, 5, "WATCHED", 0x0E);
  console.Present();
  for (int i = 0; i < 200 && !got.Has(ConsoleMessage::kFrame, "WATCHED"); ++i) {
    Pump(*server, 5);
    got.Take(fd);
  }
  ASSERT_GE(got.pipe, 0) << "no pipe came with the answer to attach";
  struct stat st {};
  ASSERT_EQ(fstat(got.pipe, &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(got.onSocket, (std::vector<ConsoleMessage>{ConsoleMessage::kVersion, ConsoleMessage::kOutput}));
  EXPECT_TRUE(got.Has(ConsoleMessage::kNotice, "You have the keyboard"));
  EXPECT_TRUE(got.Has(ConsoleMessage::kFrame, "WATCHED"));
  EXPECT_FALSE(got.closed);

  // The keys still go on the socket.
  SendAll(fd, terminal::EncodeConsoleMessage(ConsoleMessage::kKey, "k"));
  std::string taken;
  for (int i = 0; i < 200 && taken.empty(); ++i) {
    Pump(*server, 5);
    taken = server->TakeKey();
  }
  EXPECT_EQ(taken, "k");

  // A console that closes its end of the pipe has gone: the node closes the
  // socket too, and is never stopped by the broken pipe.
  close(got.pipe);
  got.pipe = -1;
  for (int i = 0; i < 200 && !got.closed; ++i) {
    console.screen().PutText(4, 5, std::to_string(i), 0x0E);
    console.Present();
    Pump(*server, 5);
    got.Take(fd);
  }
  EXPECT_TRUE(got.closed) << "the node kept a console whose pipe was closed";
  close(fd);
}

// Both ends say their protocol's number first; a console of another build
// is told which end to upgrade and its stream ends, the node going on.
struct VersionCase {
  const char* name;
  std::string first;     // what the console sends first
  bool versionAnswered;  // the node's own version comes back
  std::string told;      // a part of what the node says, empty when it serves
};

class ConsoleVersion : public ::testing::TestWithParam<VersionCase> {
 protected:
  TempDir dir{true};
  Console console;
};

TEST_P(ConsoleVersion, AMismatchIsToldAndEndsTheStream) {
  ConsoleServer server(console);
  console.Publish({kNode, "JANE DOE", 42, "14:32"});
  Pump(server);
  const int fd = Connect();
  ASSERT_GE(fd, 0);
  SendAll(fd, GetParam().first + terminal::EncodeConsoleMessage(ConsoleMessage::kQuery, ""));
  Received got;
  for (int i = 0; i < 200 && !got.closed; ++i) {
    Pump(server, 5);
    got.Take(fd);
  }
  EXPECT_TRUE(got.closed);
  ASSERT_FALSE(got.messages.empty());
  EXPECT_EQ(got.messages.front().first == ConsoleMessage::kVersion, GetParam().versionAnswered);
  if (GetParam().versionAnswered) {
    EXPECT_EQ(terminal::DecodeVersion(got.messages.front().second), terminal::kConsoleProtocol);
  }
  if (GetParam().told.empty()) {
    EXPECT_TRUE(got.Has(ConsoleMessage::kStatus, "JANE DOE"));
  } else {
    EXPECT_FALSE(got.Has(ConsoleMessage::kStatus, "")) << "nothing served";
    EXPECT_TRUE(got.Has(ConsoleMessage::kNotice, GetParam().told));
    EXPECT_TRUE(got.Has(ConsoleMessage::kEnded, GetParam().told));
  }
  close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Consoles, ConsoleVersion,
    ::testing::Values(VersionCase{"Same", terminal::EncodeVersion(), true, ""},
                      VersionCase{"OlderConsole", terminal::EncodeVersion(1), true, "upgrade trakka-console"},
                      VersionCase{"NewerConsole", terminal::EncodeVersion(terminal::kConsoleProtocol + 1), true,
                                  "upgrade the node"},
                      VersionCase{"ConsoleFromBeforeVersions", "", false, "upgrade trakka-console"}),
    [](const auto& info) { return std::string(info.param.name); });

// Connections that never say what they want are closed after the few
// seconds a console has to say it; the places they held are free again.
TEST_F(ConsoleSocket, IdleConnectionsAreClosedAndTheirPlacesFreed) {
  ConsoleServer server(console, 0.3);
  console.Publish({kNode, "JANE DOE", 42, "14:32"});
  Pump(server);
  std::vector<int> idle;
  for (int i = 0; i < 16; ++i) {
    idle.push_back(Connect());
    Pump(server);
  }
  double asked = 0;
  Pump(server, 0, &asked);
  EXPECT_GT(asked, 0);
  EXPECT_LE(asked, 0.3) << "the wait ends when the first of them is due";
  const int late = Open();
  Pump(server);
  Received refused;
  refused.Take(late);
  EXPECT_TRUE(refused.closed) << "every place is taken";
  close(late);

  std::vector<bool> closed(idle.size(), false);
  for (int i = 0; i < 400 && std::count(closed.begin(), closed.end(), true) < 16; ++i) {
    Pump(server, 10);
    for (size_t k = 0; k < idle.size(); ++k) {
      Received r;
      r.Take(idle[k]);
      closed[k] = closed[k] || r.closed;
    }
  }
  EXPECT_EQ(std::count(closed.begin(), closed.end(), true), 16);
  const int fresh = Open();
  Received served;
  for (int i = 0; i < 200 && !served.Has(ConsoleMessage::kNotice, "You have the keyboard"); ++i) {
    Pump(server, 5);
    served.Take(fresh);
  }
  EXPECT_TRUE(served.Has(ConsoleMessage::kNotice, "You have the keyboard"));
  for (int fd : idle) close(fd);
  close(fresh);
}

// A console flooding keys: one wake-up reads a bounded amount, and what
// is kept of the keys is bounded too.
TEST_F(ConsoleSocket, AFloodOfKeysIsReadABoundedAmountPerWakeUp) {
  auto server = Serve();
  const int flood = Open();
  Pump(*server, 1000);
  Pump(*server);
  const std::string key = terminal::EncodeConsoleMessage(ConsoleMessage::kKey, std::string("\0<", 2));
  std::string lots;
  while (lots.size() < 4u * 1024 * 1024) lots += key;
  fcntl(flood, F_SETFL, O_NONBLOCK);
  size_t written = 0;
  for (ssize_t n; (n = send(flood, lots.data() + written, lots.size() - written, MSG_NOSIGNAL)) > 0;)
    written += static_cast<size_t>(n);
  ASSERT_GT(written, 64u * 1024) << "the socket holds a flood";
  Pump(*server, 100);
  int keys = 0;
  while (!server->TakeKey().empty()) ++keys;
  EXPECT_GT(keys, 0);
  EXPECT_LE(keys, 64);
  // The rest is still unread: the wake-up ended instead of reading it all.
  size_t left = 0;
  for (int i = 0; i < 2; ++i) {
    Pump(*server, 100);
    while (!server->TakeKey().empty()) {
    }
  }
  int pending = 0;
  ioctl(flood, TIOCOUTQ, &pending);
  left = static_cast<size_t>(pending);
  EXPECT_GT(left, 0u) << "three wake-ups read the whole flood";
  close(flood);
}

// The door answers the console a key came from: only that one is told, and
// a key whose console has gone since is still taken, with no one to tell.
TEST_F(ConsoleSocket, TheConsoleAKeyCameFromIsTheOneTold) {
  auto server = Serve();
  const int holder = Open();
  Pump(*server, 100);
  const int watcher = Open();
  Pump(*server, 100);
  const std::string key = terminal::EncodeConsoleMessage(ConsoleMessage::kKey, "k");
  SendAll(holder, key);
  std::string taken;
  for (int i = 0; i < 200 && taken.empty(); ++i) {
    Pump(*server, 5);
    taken = server->TakeKey();
  }
  ASSERT_EQ(taken, "k");
  server->TellKeySender("not acted on");
  Received held, watched;
  for (int i = 0; i < 200 && !held.Has(ConsoleMessage::kNotice, "not acted on"); ++i) {
    Pump(*server, 5);
    held.Take(holder);
  }
  EXPECT_TRUE(held.Has(ConsoleMessage::kNotice, "not acted on"));
  Pump(*server, 50);
  watched.Take(watcher);
  EXPECT_FALSE(watched.Has(ConsoleMessage::kNotice, "not acted on")) << "the watching console was told";

  SendAll(holder, key);
  for (int i = 0; i < 20; ++i) Pump(*server, 5);  // read, not taken
  close(holder);
  for (int i = 0; i < 200 && !watched.Has(ConsoleMessage::kNotice, "You have the keyboard now"); ++i) {
    Pump(*server, 5);
    watched.Take(watcher);
  }
  ASSERT_TRUE(watched.Has(ConsoleMessage::kNotice, "You have the keyboard now"))
      << "the first console's leaving was seen";
  EXPECT_EQ(server->TakeKey(), "k") << "the key of a console that left is still the door's";
  server->TellKeySender("gone");  // its console is gone: nothing to tell, nothing touched
  Pump(*server, 50);
  watched.Take(watcher);
  EXPECT_FALSE(watched.Has(ConsoleMessage::kNotice, "gone"));
  close(watcher);
}

// With a console group, other users share a bounded number of places; the
// node's own user always finds one.
TEST_F(ConsoleSocket, TheNodesOwnUserAlwaysFindsRoom) {
  if (!testing_support::CanSwitchUsers()) GTEST_SKIP() << "needs root to connect as another user";
  if (getgrnam("nogroup") == nullptr) GTEST_SKIP() << "no group nogroup";
  chmod(dir.path().c_str(), 0755);
  setenv("JAMBIX_CONSOLE_GROUP", "nogroup", 1);
  auto server = Serve();
  unsetenv("JAMBIX_CONSOLE_GROUP");
  int ready[2], count[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(count), 0);
  const std::string path = dir / kName;
  const pid_t child = testing_support::StartAs(testing_support::kNobody, testing_support::kNoGroup, {}, [&] {
    std::vector<int> mine;
    for (int i = 0; i < 9; ++i) {
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
      if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 100;
      mine.push_back(fd);
    }
    [[maybe_unused]] ssize_t w = write(ready[1], "r", 1);
    char go;
    if (read(count[0], &go, 1) != 1) return 101;
    int closedByNode = 0;
    for (int fd : mine) {
      char c;
      if (recv(fd, &c, 1, MSG_DONTWAIT) == 0) ++closedByNode;
    }
    return closedByNode;
  });
  ASSERT_GT(child, 0);
  close(ready[1]);
  char r = 0;
  for (int i = 0; i < 1000; ++i) {
    Pump(*server, 10);
    pollfd p{ready[0], POLLIN, 0};
    if (poll(&p, 1, 0) == 1 && read(ready[0], &r, 1) == 1) break;
  }
  ASSERT_EQ(r, 'r');
  Pump(*server, 10);
  const int own = Open();
  Received served;
  for (int i = 0; i < 200 && !served.Has(ConsoleMessage::kNotice, "keyboard"); ++i) {
    Pump(*server, 5);
    served.Take(own);
  }
  EXPECT_TRUE(served.Has(ConsoleMessage::kNotice, "keyboard")) << "the node's own user was locked out";
  ASSERT_EQ(write(count[1], "c", 1), 1);
  EXPECT_EQ(testing_support::WaitFor(child, 10), 1) << "eight places for the others, the ninth refused";
  close(own);
  for (int fd : {ready[0], count[0], count[1]}) close(fd);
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
