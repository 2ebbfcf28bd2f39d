// A whole visit on a socket, as today's hosts hand one over: the built door
// started with the caller's connection as an inherited descriptor named in
// DOOR32.SYS (a socket pair, and a TCP connection on 127.0.0.1), no
// terminal of its own. The caller here is a small telnet peer: it takes the
// commands out of what arrives, answers the cursor query through libvterm,
// and judges the screen there.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/as_user.h"
#include "tests/support/caller_connection.h"
#include "tests/support/caller_screen.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::CallerConnection;
using testing_support::CallerScreen;
using testing_support::PtyPair;
using testing_support::TempDir;

constexpr int kHandle = 7;  // the descriptor number the host gives the door

std::string CrLf(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) s += std::string(l) + "\r\n";
  return s;
}

// The caller's side of the connection.
class TelnetPeer {
 public:
  explicit TelnetPeer(int fd) : fd_(fd) {}

  // Reads until done() holds, the door closes, or the deadline.
  bool Until(const std::function<bool()>& done, double seconds = 5) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[4096];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return done();
      Take(std::string_view(buf, static_cast<size_t>(n)));
    }
    return true;
  }
  bool WaitForText(const std::string& utf8, double seconds = 5) {
    return Until([&] { return screen.Shows(utf8); }, seconds);
  }
  void Type(const std::string& keys) { ASSERT_EQ(write(fd_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

  CallerScreen screen;
  std::string data;      // the door's bytes, commands taken out
  std::string commands;  // the commands, as they came
  int iacInData = 0;     // 0xFF bytes in the data (each sent doubled)

 private:
  // A telnet peer's reading, written here from the protocol's rules.
  void Take(std::string_view bytes) {
    std::string text;
    for (char c : bytes) {
      const auto b = static_cast<unsigned char>(c);
      switch (state_) {
        case 0:
          if (b == 255) state_ = 1;
          else text += c;
          break;
        case 1:
          if (b == 255) {
            text += c;
            ++iacInData;
            state_ = 0;
          } else {
            commands += '\xFF';
            commands += c;
            verb_ = b;
            state_ = b >= 251 ? 2 : (b == 250 ? 3 : 0);
          }
          break;
        case 2:
          commands += c;
          state_ = 0;
          if (answers) Answer(verb_, b);
          break;
        default:  // inside a subnegotiation until IAC SE
          commands += c;
          if (b == 240 && commands.size() >= 2 && static_cast<unsigned char>(commands[commands.size() - 2]) == 255)
            state_ = 0;
          break;
      }
    }
    data += text;
    screen.Feed(text);
    const std::string answer = screen.TakeAnswer();
    if (!answer.empty()) Type(answer);
  }
  // A client's side of the option rules: it takes the door's ECHO,
  // SUPPRESS-GO-AHEAD and BINARY, performs BINARY itself, refuses the rest,
  // and answers only a change.
  void Answer(unsigned char verb, unsigned char option) {
    auto say = [&](int v) { Type(std::string{'\xFF', static_cast<char>(v), static_cast<char>(option)}); };
    const bool wanted = option == 0 || option == 1 || option == 3;
    if (verb == 251 && wanted && !doorDoes[option]) doorDoes[option] = true, say(253);
    else if (verb == 251 && !wanted) say(254);
    else if (verb == 252 && doorDoes[option]) doorDoes[option] = false, say(254);
    else if (verb == 253 && option == 0 && !clientDoes[option]) clientDoes[option] = true, say(251);
    else if (verb == 253 && option != 0) say(252);
    else if (verb == 254 && clientDoes[option]) clientDoes[option] = false, say(252);
  }

 public:
  bool answers = false;
  bool doorDoes[256] = {};    // options the client takes the door's side to perform
  bool clientDoes[256] = {};  // options the client performs

 private:
  int fd_;
  int state_ = 0;
  unsigned char verb_ = 0;
};

// The door as a host starts it: the connection on kHandle, no terminal
// (a session of its own), standard input and output on /dev/null.
pid_t StartDoor(const TempDir& node, int host, int caller) {
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    close(caller);  // the caller's end is not the door's
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    int err = open((node / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, 2);
    dup2(host, kHandle);
    if (chdir(node.path().c_str()) != 0) _exit(127);
    execl(TRAKKA_BINARY, TRAKKA_BINARY, "trakka.cfg", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// The door's exit status, 0-255; -1 when it was killed or had to be, not
// ended within the bound.
int WaitExit(pid_t pid, double seconds) { return testing_support::WaitFor(pid, seconds); }

class SocketVisit : public ::testing::TestWithParam<bool> {};  // TCP rather than a socket pair

TEST_P(SocketVisit, WelcomeToGoodbyeWithDoor32SysLeftAsItWas) {
  TempDir node;
  const std::string door32 = CrLf({"2", "7", "38400", "Harbour BBS 2.1", "12", "Jane Doe", "Jane", "100", "45",
                                   "1", "3"});
  node.Write("DOOR32.SYS", door32);
  // The BBS's name holds a code page 437 blank (0xFF), which telnet must double.
  node.Write("trakka.cfg", "DOOR32.SYS\r\nHarbour\xFFLights\r\nSam\r\nSysop\r\n");
  CallerConnection connection(GetParam() ? CallerConnection::kTcp : CallerConnection::kSocketPair);
  ASSERT_TRUE(connection.ok());
  const int host = connection.host, caller = connection.caller;
  const int hostFlags = fcntl(host, F_GETFL);
  pid_t pid = StartDoor(node, host, caller);
  ASSERT_GT(pid, 0);
  TelnetPeer peer(caller);

  ASSERT_TRUE(peer.WaitForText("to Continue")) << node.Read("stderr");
  EXPECT_EQ(peer.commands.substr(0, 12), std::string("\xFF\xFB\x01\xFF\xFB\x03\xFF\xFB\x00\xFF\xFD\x00", 12))
      << "the offer first";
  peer.Type("\r");
  ASSERT_TRUE(peer.WaitForText("Would you like instructions"));
  peer.Type("n\r");
  ASSERT_TRUE(peer.WaitForText("Please make a selection?"));
  EXPECT_TRUE(peer.screen.Shows("Main Menu"));
  // A window-size report and a refused option's request mid-game change nothing.
  peer.Type("\xFF\xFA\x1F" + std::string("\0\x64\0\x28", 4) + "\xFF\xF0" + "\xFF\xFD\x18" + "q\r\nn");
  ASSERT_TRUE(peer.Until([&] { return peer.data.find("reloads") != std::string::npos; }, 10)) << peer.data;
  EXPECT_EQ(WaitExit(pid, 10), 0) << node.Read("stderr");
  peer.Until([] { return false; }, 0.2);

  EXPECT_NE(peer.data.find("Harbour\xFFLights"), std::string::npos) << "one blank, sent doubled";
  EXPECT_GE(peer.iacInData, 1);
  EXPECT_TRUE(peer.screen.Shows("Harbour\xC2\xA0Lights"));
  EXPECT_NE(peer.commands.find("\xFF\xFC\x18"), std::string::npos) << "the refused option answered";
  EXPECT_EQ(node.Read("DOOR32.SYS"), door32) << "hosts do not read it back: left byte for byte";
  EXPECT_EQ(node.Read("stderr"), "");
  // The connection is the host's again, as it handed it over.
  EXPECT_EQ(fcntl(host, F_GETFL), hostFlags);
  ASSERT_EQ(write(caller, "!", 1), 1);
  char c = 0;
  pollfd p{host, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 2000), 1);
  EXPECT_EQ(read(host, &c, 1), 1);
  EXPECT_EQ(c, '!');
}

INSTANTIATE_TEST_SUITE_P(Connections, SocketVisit, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tcp" : "SocketPair"; });

// The caller hangs up mid-game: the visit ends as a lost carrier and the
// door is gone within seconds, DOOR32.SYS untouched.
TEST(SocketVisitHangUp, EndsTheVisit) {
  TempDir node;
  const std::string door32 = CrLf({"2", "7", "38400", "Harbour BBS 2.1", "12", "Jane Doe", "", "100", "45", "1", "3"});
  node.Write("DOOR32.SYS", door32);
  node.Write("trakka.cfg", "DOOR32.SYS\r\nHarbour Lights\r\nSam\r\nSysop\r\n");
  CallerConnection connection(CallerConnection::kTcp);
  ASSERT_TRUE(connection.ok());
  pid_t pid = StartDoor(node, connection.host, connection.caller);
  connection.CloseHost();  // only the door holds the host's side now
  TelnetPeer peer(connection.caller);
  ASSERT_TRUE(peer.WaitForText("to Continue"));
  connection.CloseCaller();
  EXPECT_EQ(WaitExit(pid, 5), 0) << node.Read("stderr");
  EXPECT_EQ(node.Read("DOOR32.SYS"), door32);
}

// The caller's side stops taking bytes while its keys still come (its
// reading half shut): the door's next send fails, and the line marked lost
// ends the visit then, not at the next 30-second tick.
TEST(SocketVisitSendFails, EndsTheVisitAtOnce) {
  TempDir node;
  const std::string door32 = CrLf({"2", "7", "38400", "Harbour BBS 2.1", "12", "Jane Doe", "", "100", "45", "1", "3"});
  node.Write("DOOR32.SYS", door32);
  node.Write("trakka.cfg", "DOOR32.SYS\r\nHarbour Lights\r\nSam\r\nSysop\r\n");
  CallerConnection connection(CallerConnection::kSocketPair);
  ASSERT_TRUE(connection.ok());
  pid_t pid = StartDoor(node, connection.host, connection.caller);
  connection.CloseHost();
  TelnetPeer peer(connection.caller);
  ASSERT_TRUE(peer.WaitForText("to Continue"));
  peer.Type("\r");
  ASSERT_TRUE(peer.WaitForText("Would you like instructions"));
  ASSERT_EQ(shutdown(connection.caller, SHUT_RD), 0);
  peer.Type("n\r");  // the menu that follows cannot be sent
  EXPECT_EQ(WaitExit(pid, 10), 0) << "still waiting on a line it knows is lost";
  EXPECT_EQ(node.Read("DOOR32.SYS"), door32);
}

// The door as a host started from the sysop's terminal starts it: 0-2 the
// host's console pty (its controlling terminal, the door's local screen),
// 4 the caller's socket left open across exec, 5-7 files the host leaked,
// nothing else.
pid_t StartUnderConsole(const TempDir& node, const PtyPair& console, const CallerConnection& connection,
                        const std::string& shell) {
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    close(connection.caller);
    const int tty = open(console.path().c_str(), O_RDWR);
    if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0) _exit(125);
    for (int fd = 0; fd <= 2; ++fd) dup2(tty, fd);
    dup2(connection.host, 4);
    for (int fd = 5; fd <= 7; ++fd) dup2(open("/dev/null", O_RDONLY), fd);
    close_range(8, ~0U, 0);  // nothing of the test's own
    setenv("TERM", "xterm", 1);
    setenv("SHELL", shell.c_str(), 1);
    unsetenv("JAMBIX_COM1");
    if (chdir(node.path().c_str()) != 0) _exit(126);
    execl(TRAKKA_BINARY, TRAKKA_BINARY, "trakka.cfg", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// The sysop's terminal, read all along while it lives.
class SysopTerminal {
 public:
  explicit SysopTerminal(int master) : thread_([this, master] {
      char buf[4096];
      while (!stop_) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 50) > 0 && read(master, buf, sizeof buf) <= 0) poll(nullptr, 0, 50);
      }
    }) {}
  ~SysopTerminal() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A host started from the sysop's terminal: the door's descriptors 0-2 are
// the host's console pty (its controlling terminal, the door's local
// screen), 4 the caller's socket left open across exec, 5-7 files the host
// leaked. The sysop's F5 shell gets the terminal and nothing else, so a job
// it leaves running cannot hold the caller's connection after the visit.
TEST(SocketDoorUnderAHostsConsole, SysopsShellGetsOnlyItsTerminal) {
  TempDir node;
  node.Write("DOOR32.SYS", CrLf({"2", "4", "38400", "Harbour BBS 2.1", "12", "Jane Doe", "Jane", "100", "45", "1",
                                 "3"}));
  node.Write("trakka.cfg", "DOOR32.SYS\r\nHarbour Lights\r\nSam\r\nSysop\r\n");
  // The marker shell records which descriptors it holds, then leaves a job
  // running behind it in a process group of its own, as a job-control
  // shell's `sleep 45 &` would be (so the door's end does not hang it up).
  node.Write("shell.py", "#!/usr/bin/python3\nimport os\n"
                         "def is_open(fd):\n"
                         "    try:\n        os.fstat(fd)\n        return True\n"
                         "    except OSError:\n        return False\n"
                         "found = ' '.join(str(fd) for fd in range(1024) if is_open(fd))\n"
                         "job = os.posix_spawn('/bin/sleep', ['sleep', '30'], os.environ, setpgroup=0)\n"
                         "open('job', 'w').write(str(job))\n"
                         "open('fds', 'w').write(found)\n");
  chmod((node / "shell.py").c_str(), 0755);
  PtyPair console(PtyPair::Options{false, true, 25, 80});
  ASSERT_TRUE(console.ok());
  CallerConnection connection(CallerConnection::kTcp);
  ASSERT_TRUE(connection.ok());
  const pid_t pid = StartUnderConsole(node, console, connection, node / "shell.py");
  ASSERT_GT(pid, 0);
  connection.CloseHost();  // the connection is the door's alone now
  console.CloseSlave();
  auto sysopTerminal = std::make_unique<SysopTerminal>(console.master());
  TelnetPeer peer(connection.caller);
  EXPECT_TRUE(peer.WaitForText("to Continue"));
  ASSERT_EQ(write(console.master(), "\x1b[15~", 5), 5);  // F5 on the sysop's keyboard
  EXPECT_TRUE(peer.WaitForText("Press ENTER to continue", 10));
  EXPECT_EQ(node.Read("fds"), "0 1 2") << "the shell held more than its terminal";
  peer.Type("\r");
  EXPECT_TRUE(peer.WaitForText("Would you like instructions"));
  peer.Type("n\r");
  EXPECT_TRUE(peer.WaitForText("Please make a selection?"));
  peer.Type("q\r\nn");
  EXPECT_EQ(WaitExit(pid, 10), 0) << node.Read("JAMBIX.ERR");
  // The door has gone while the shell's job runs on: the caller's connection
  // closes all the same.
  bool closed = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  while (!closed && std::chrono::steady_clock::now() < deadline) {
    pollfd p{connection.caller, POLLIN, 0};
    char buf[4096];
    closed = poll(&p, 1, 100) == 1 && recv(connection.caller, buf, sizeof buf, MSG_DONTWAIT) == 0;
  }
  EXPECT_TRUE(closed) << "the connection is held open after the visit";
  sysopTerminal.reset();
  const std::string job = node.Read("job");
  if (!job.empty()) kill(std::stoi(job), SIGKILL);
}

// The host stops the door (SIGTERM) while the sysop's F5 shell runs: the
// shell is hung up as a terminal hang-up would, or killed when it will not
// go, and the door ends for its host instead of waiting on the shell.
struct ShellAtStop {
  const char* name;
  const char* script;  // the marker shell; writes its pid to "shell" once running
  const char* mark;    // what it leaves in "hup" when hung up, empty when it ignores it
};

void PrintTo(const ShellAtStop& shell, std::ostream* out) { *out << shell.name; }

class SysopsShellAtTheHostsStop : public ::testing::TestWithParam<ShellAtStop> {};

TEST_P(SysopsShellAtTheHostsStop, EndsTheShellAndTheVisit) {
  TempDir node;
  const std::string door32 =
      CrLf({"2", "4", "38400", "Harbour BBS 2.1", "12", "Jane Doe", "Jane", "100", "45", "1", "3"});
  node.Write("DOOR32.SYS", door32);
  node.Write("trakka.cfg", "DOOR32.SYS\r\nHarbour Lights\r\nSam\r\nSysop\r\n");
  node.Write("shell.sh", GetParam().script);
  chmod((node / "shell.sh").c_str(), 0755);
  PtyPair console(PtyPair::Options{false, true, 25, 80});
  ASSERT_TRUE(console.ok());
  CallerConnection connection(CallerConnection::kTcp);
  ASSERT_TRUE(connection.ok());
  const pid_t pid = StartUnderConsole(node, console, connection, node / "shell.sh");
  ASSERT_GT(pid, 0);
  connection.CloseHost();
  console.CloseSlave();
  auto sysopTerminal = std::make_unique<SysopTerminal>(console.master());
  TelnetPeer peer(connection.caller);
  ASSERT_TRUE(peer.WaitForText("to Continue"));
  ASSERT_EQ(write(console.master(), "\x1b[15~", 5), 5);  // F5 on the sysop's keyboard
  bool running = false;
  for (int i = 0; i < 200 && !running; ++i) {
    running = !node.Read("shell").empty();
    if (!running) poll(nullptr, 0, 50);
  }
  ASSERT_TRUE(running) << "the shell never started";
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitExit(pid, 12), 0) << "the door waited on the sysop's shell after the host's stop";
  EXPECT_EQ(node.Read("hup"), GetParam().mark);
  EXPECT_EQ(node.Read("DOOR32.SYS"), door32);
  sysopTerminal.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Shells, SysopsShellAtTheHostsStop,
    ::testing::Values(
        ShellAtStop{"GoesWhenHungUp",
                    "#!/bin/sh\ntrap 'echo hup > hup; exit 0' HUP\necho $$ > shell\nwhile :; do sleep 1; done\n",
                    "hup\n"},
        ShellAtStop{"IgnoresTheHangUpAndIsKilled",
                    "#!/bin/sh\ntrap '' HUP TERM\necho $$ > shell\nwhile :; do sleep 1; done\n", ""}),
    [](const ::testing::TestParamInfo<ShellAtStop>& info) { return std::string(info.param.name); });

// The telnet state goes back to the host as the door found it: what the
// door's negotiation turned on is off again after the visit; what the host
// had negotiated before (here ECHO and SUPPRESS-GO-AHEAD, so the client does
// not answer the door's offer of them) stays on.
struct TelnetStateCase {
  const char* name;
  bool hostHadEchoOn;
};

class SocketTelnetState : public ::testing::TestWithParam<TelnetStateCase> {};

TEST_P(SocketTelnetState, OptionsGoBackAsFound) {
  TempDir node;
  node.Write("DOOR32.SYS", CrLf({"2", "7", "38400", "Harbour BBS 2.1", "12", "Jane Doe", "", "100", "45", "1", "3"}));
  node.Write("trakka.cfg", "DOOR32.SYS\r\nHarbour Lights\r\nSam\r\nSysop\r\n");
  CallerConnection connection(CallerConnection::kTcp);
  ASSERT_TRUE(connection.ok());
  TelnetPeer peer(connection.caller);
  peer.answers = true;
  peer.doorDoes[1] = peer.doorDoes[3] = GetParam().hostHadEchoOn;
  bool before[2][256];
  std::copy(std::begin(peer.doorDoes), std::end(peer.doorDoes), before[0]);
  std::copy(std::begin(peer.clientDoes), std::end(peer.clientDoes), before[1]);
  pid_t pid = StartDoor(node, connection.host, connection.caller);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(peer.WaitForText("to Continue")) << node.Read("stderr");
  EXPECT_TRUE(peer.doorDoes[0] && peer.clientDoes[0]) << "BINARY both ways during the visit";
  EXPECT_TRUE(peer.doorDoes[1] && peer.doorDoes[3]) << "the door echoes, in character mode";
  peer.Type("\r");
  ASSERT_TRUE(peer.WaitForText("Would you like instructions"));
  peer.Type("n\r");
  ASSERT_TRUE(peer.WaitForText("Please make a selection?"));
  peer.Type("q\r\nn");
  EXPECT_EQ(WaitExit(pid, 10), 0) << node.Read("stderr");
  peer.Until([] { return false; }, 0.3);  // what the door said last
  for (int option : {0, 1, 3, 31}) {
    EXPECT_EQ(peer.doorDoes[option], before[0][option]) << "the door's side of option " << option;
    EXPECT_EQ(peer.clientDoes[option], before[1][option]) << "the client's side of option " << option;
  }
  // The client's acknowledgements reach the host, whose line it is again.
  std::string acks;
  char buf[64];
  for (ssize_t n; (n = recv(connection.host, buf, sizeof buf, MSG_DONTWAIT)) > 0;) acks.append(buf, static_cast<size_t>(n));
  EXPECT_NE(acks.find("\xFF\xFE\x00"), std::string::npos) << "DONT BINARY for the door's WONT";
}

INSTANTIATE_TEST_SUITE_P(Hosts, SocketTelnetState,
                         ::testing::Values(TelnetStateCase{"FreshConnection", false},
                                           TelnetStateCase{"HostNegotiatedEchoBefore", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A caller who stops reading holds the door's sends, not the sysop: F8 on
// the local keyboard throws them out at once instead of at the end of the
// stall bound (a minute), DOOR32.SYS left as the host wrote it.
TEST(SocketDoorUnderAHostsConsole, F8ThrowsOutACallerWhoStoppedReading) {
  TempDir node;
  const std::string door32 = CrLf({"2", "4", "38400", "Harbour BBS 2.1", "12", "Jane Doe", "", "100", "45", "1", "3"});
  node.Write("DOOR32.SYS", door32);
  node.Write("trakka.cfg", "DOOR32.SYS\r\nHarbour Lights\r\nSam\r\nSysop\r\n");
  PtyPair console(PtyPair::Options{false, true, 25, 80});
  ASSERT_TRUE(console.ok());
  CallerConnection connection(CallerConnection::kSocketPair);
  ASSERT_TRUE(connection.ok());
  const pid_t pid = StartUnderConsole(node, console, connection, "/bin/true");
  ASSERT_GT(pid, 0);
  console.CloseSlave();
  SysopTerminal sysopTerminal(console.master());
  TelnetPeer peer(connection.caller);
  ASSERT_TRUE(peer.WaitForText("to Continue"));
  // The caller's side stops taking bytes: its receive queue is filled
  // through the host's own descriptor on the same socket.
  const int flags = fcntl(connection.host, F_GETFL);
  fcntl(connection.host, F_SETFL, flags | O_NONBLOCK);
  const std::string fill(65536, '\0');
  while (send(connection.host, fill.data(), fill.size(), MSG_NOSIGNAL) > 0) {
  }
  fcntl(connection.host, F_SETFL, flags);
  peer.Type("\r");  // the next screen's sends are held
  poll(nullptr, 0, 300);
  ASSERT_EQ(write(console.master(), "\x1b[19~", 5), 5);  // F8 on the sysop's keyboard
  EXPECT_EQ(WaitExit(pid, 15), 0) << "the door waited for the caller it was told to throw out";
  EXPECT_EQ(node.Read("DOOR32.SYS"), door32);
}

}  // namespace
