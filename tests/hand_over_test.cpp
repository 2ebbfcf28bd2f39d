// What BBS hosts hand the door, each started as such a host starts it: the
// built door on a pty that is its controlling terminal, standard input and
// output, with a marker program as SHELL. Each row of the table says
// whether the caller is served (the welcome on the caller's screen, judged by
// libvterm), and what the drop file is afterwards; in every row the caller's
// F5 never opens the sysop's shell and the caller never sees the sysop's
// screen (its alternate screen, its status lines).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/door_process.h"
#include "tests/support/drop_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/visit_steps.h"

namespace {

using testing_support::CrLfText;
using testing_support::DoorProcess;
using testing_support::TempDir;

constexpr char kF5[] = "\x1b[15~";
constexpr char kF8[] = "\x1b[19~";
constexpr char kSysopsScreen[] = "\x1b[?1049h";
constexpr char kStatusLine[] = "HOME=Help";

enum class Drop { kDoor32, kDoorSys };
enum class After {
  kAsItWas,      // byte for byte
  kWrittenBack,  // DOOR.SYS with the door's own lines rewritten
};

struct HandOver {
  const char* name;
  Drop drop;
  int commType, handle;  // DOOR32.SYS lines 1 and 2
  const char* com1;      // JAMBIX_COM1; nullptr: not set; "LINK": a link in the door's folder to the pty
  int rows;              // the pty's, 80 columns
  int slaveAt;           // >= 0: the pty opened again at this descriptor
  bool served;
  After after;
};

void PrintTo(const HandOver& h, std::ostream* os) { *os << h.name; }

class HostHandOver : public ::testing::TestWithParam<HandOver> {};

TEST_P(HostHandOver, ServedOrRefusedAndNeverTheSysopsKeys) {
  const HandOver& h = GetParam();
  DoorProcess door(h.rows, 80);
  ASSERT_TRUE(door.Ready());
  TempDir node;
  const std::string marker = node / "shell-ran";
  node.Write("marker.sh", "#!/bin/sh\ntouch '" + marker + "'\n");
  chmod((node / "marker.sh").c_str(), 0755);

  std::string dropName, dropText;
  if (h.drop == Drop::kDoor32) {
    dropName = "DOOR32.SYS";
    dropText = CrLfText(testing_support::Door32Lines(h.commType, h.handle));
    node.Write("trakka.cfg", "DOOR32.SYS\r\nHarbour Lights\r\nSam\r\nSysop\r\n");
    node.Write(dropName, dropText);
  } else {
    dropName = "DOOR.SYS";
    testing_support::WriteNode(node, testing_support::Com1DoorSys());
    dropText = node.Read(dropName);
  }
  door.onStdio = true;
  door.mapCom1 = h.com1 != nullptr;
  if (h.com1 != nullptr && std::string(h.com1) == "LINK") {
    ASSERT_EQ(symlink(door.SlavePath().c_str(), (node / "caller-line").c_str()), 0);
    door.stdioSetting = "caller-line";  // relative: found from the door's folder
  } else if (h.com1 != nullptr) {
    door.stdioSetting = h.com1;
  }
  door.slaveAt = h.slaveAt;
  door.environment = {"SHELL=" + (node / "marker.sh")};
  termios before{};
  ASSERT_EQ(tcgetattr(door.SlaveFd(), &before), 0);
  ASSERT_TRUE(door.Start(TRAKKA_BINARY, node.path(), "trakka.cfg", node / "stderr"));

  if (h.served) {
    ASSERT_TRUE(door.WaitForText("Welcome to the Trakka Game!")) << node.Read("stderr") << door.Received();
    door.Type(kF5);
    ASSERT_TRUE(testing_support::ToMainMenu(door)) << node.Read("stderr");
    ASSERT_TRUE(testing_support::QuitWithoutTopTen(door)) << node.Read("stderr");
    EXPECT_EQ(door.WaitExit(), 0) << node.Read("stderr");
    EXPECT_FALSE(node.Exists("JAMBIX.ERR")) << node.Read("JAMBIX.ERR");
  } else {
    door.Type(kF5);
    EXPECT_EQ(door.WaitExit(), 0) << node.Read("stderr");
    EXPECT_EQ(door.Received(), "") << "no line: not a byte to the caller's terminal";
    EXPECT_NE(node.Read("JAMBIX.ERR").find("ERROR #  68 "), std::string::npos)
        << "Device unavailable, logged: " << node.Read("JAMBIX.ERR");
  }
  EXPECT_FALSE(node.Exists("shell-ran")) << "the caller's F5 opened the sysop's shell";
  EXPECT_EQ(door.Received().find(kSysopsScreen), std::string::npos) << "the sysop's screen on the caller's";
  EXPECT_EQ(door.Received().find(kStatusLine), std::string::npos) << "the status lines on the caller's";
  if (h.after == After::kAsItWas) {
    EXPECT_EQ(node.Read(dropName), dropText);
  } else {
    const std::string text = node.Read(dropName);
    EXPECT_NE(text, dropText);
    EXPECT_NE(text.find("\r\n03-14-90\r\n"), std::string::npos) << "the last call's date, as the door writes it";
  }
  termios after{};
  ASSERT_EQ(tcgetattr(door.SlaveFd(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag) << "the pty as the host left it";
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

constexpr bool kServed = true, kRefused = false;

INSTANTIATE_TEST_SUITE_P(
    Hosts, HostHandOver,
    ::testing::Values(
        // Linux hosts write comm type 0 for the caller on standard input and output.
        HandOver{"Door32CommType0On80x24", Drop::kDoor32, 0, 0, nullptr, 24, -1, kServed, After::kAsItWas},
        HandOver{"Door32CommType0On80x25", Drop::kDoor32, 0, 0, nullptr, 25, -1, kServed, After::kAsItWas},
        HandOver{"Door32CommType1HandleOpen", Drop::kDoor32, 1, 5, nullptr, 24, 5, kServed, After::kAsItWas},
        HandOver{"Door32CommType1HandleIsStandardOutput", Drop::kDoor32, 1, 1, nullptr, 25, -1, kServed,
                 After::kAsItWas},
        HandOver{"Door32CommType1HandleNotOpenNoPort", Drop::kDoor32, 1, 9, nullptr, 24, -1, kRefused, After::kAsItWas},
        HandOver{"Door32CommType2HandleOpen", Drop::kDoor32, 2, 5, nullptr, 24, 5, kServed, After::kAsItWas},
        HandOver{"Door32CommType2HandleNotOpen", Drop::kDoor32, 2, 9, nullptr, 25, -1, kServed, After::kAsItWas},
        HandOver{"Door32CommType2HandleIsStandardInput", Drop::kDoor32, 2, 0, nullptr, 24, -1, kServed,
                 After::kAsItWas},
        HandOver{"Door32CommType3", Drop::kDoor32, 3, 0, nullptr, 24, -1, kRefused, After::kAsItWas},
        HandOver{"DoorSysCom1OnStdio", Drop::kDoorSys, 0, 0, "stdio", 24, -1, kServed, After::kWrittenBack},
        HandOver{"DoorSysCom1OnStdio80x25", Drop::kDoorSys, 0, 0, "stdio", 25, -1, kServed, After::kWrittenBack},
        HandOver{"DoorSysCom1RelativeToTheDoorsFolder", Drop::kDoorSys, 0, 0, "LINK", 24, -1, kServed,
                 After::kWrittenBack},
        HandOver{"DoorSysCom1NamesAFile", Drop::kDoorSys, 0, 0, "stderr", 24, -1, kRefused, After::kWrittenBack}),
    [](const auto& info) { return std::string(info.param.name); });

// Comm type 0 names the door's standard input and output; where they are
// neither a terminal nor a socket (here /dev/null, no terminal at all)
// there is no caller to serve: error 68, logged, DOOR32.SYS untouched.
TEST(Door32CommType0, WithoutATerminalOrSocketOnStdioIsNoLine) {
  DoorProcess door;
  ASSERT_TRUE(door.Ready());
  TempDir node;
  const std::string door32 = CrLfText(testing_support::Door32Lines(0, 0));
  node.Write("DOOR32.SYS", door32);
  node.Write("trakka.cfg", "DOOR32.SYS\r\nHarbour Lights\r\nSam\r\nSysop\r\n");
  door.mapCom1 = false;
  ASSERT_TRUE(door.Start(TRAKKA_BINARY, node.path(), "trakka.cfg", node / "stderr"));
  EXPECT_EQ(door.WaitExit(), 0) << node.Read("stderr");
  EXPECT_NE(node.Read("JAMBIX.ERR").find("ERROR #  68 "), std::string::npos) << node.Read("JAMBIX.ERR");
  EXPECT_EQ(node.Read("DOOR32.SYS"), door32);
  EXPECT_EQ(door.Received(), "");
}

// ENiGMA½'s hand-over exactly: DOOR32.SYS comm type 2 with handle -1, a
// fresh pty with descriptors 0-2 only, and an environment of TERM and PWD
// alone (no PATH, HOME, LANG, SHELL, no port map). The caller is served on
// the pty, never sees the sysop's screen, and the sysop's F5 and F8 do
// nothing for the caller.
TEST(EnigmaHandOver, TheCallerIsServedAndHoldsNoSysopKeys) {
  DoorProcess door(25, 80);
  ASSERT_TRUE(door.Ready());
  TempDir node;
  const std::string door32 =
      CrLfText({"2", "-1", "115200", "Harbour Lights", "12", "Jane Doe", "jane", "20", "546", "1", "1"});
  node.Write("DOOR32.SYS", door32);
  node.Write("trakka.cfg", "DOOR32.SYS\r\nHarbour Lights\r\nSam\r\nSysop\r\n");
  door.onStdio = true;
  door.mapCom1 = false;
  door.exactEnvironment = true;
  door.environment = {"TERM=xterm", "PWD=" + node.path()};
  door.onlyStandardDescriptors = true;
  ASSERT_TRUE(door.Start(TRAKKA_BINARY, node.path(), "trakka.cfg", node / "stderr"));

  ASSERT_TRUE(door.WaitForText("Welcome to the Trakka Game!")) << node.Read("stderr") << door.Received();
  ASSERT_TRUE(testing_support::ToMainMenu(door)) << node.Read("stderr");
  door.Type(kF5);
  door.Type(kF8);
  // Still the caller's visit: Q and no to the top ten reach the goodbye.
  ASSERT_TRUE(testing_support::QuitWithoutTopTen(door)) << node.Read("stderr") << door.Received();
  EXPECT_EQ(door.WaitExit(), 0) << node.Read("stderr");
  EXPECT_TRUE(door.screen.Shows("reloads.")) << "the goodbye";
  EXPECT_EQ(door.Received().find(kSysopsScreen), std::string::npos);
  EXPECT_EQ(door.Received().find(kStatusLine), std::string::npos);
  EXPECT_FALSE(node.Exists("JAMBIX.ERR")) << node.Read("JAMBIX.ERR");
  EXPECT_EQ(node.Read("DOOR32.SYS"), door32);
}

}  // namespace

namespace {

// Before any drop file is read no line has been tried: a configuration
// error is the sysop's, shown on the door's own terminal, which is then
// given back as found.
TEST(ConfigurationError, IsShownOnTheDoorsOwnTerminal) {
  DoorProcess door(25, 80);
  ASSERT_TRUE(door.Ready());
  TempDir node;
  testing_support::WriteNode(node, testing_support::Com1DoorSys(), "C:\\BBS\\CALLINFO.BB");
  door.onStdio = true;
  door.mapCom1 = false;
  termios before{};
  ASSERT_EQ(tcgetattr(door.SlaveFd(), &before), 0);
  ASSERT_TRUE(door.Start(TRAKKA_BINARY, node.path(), "trakka.cfg", node / "stderr"));
  EXPECT_TRUE(door.WaitForText("Configuration error!")) << node.Read("stderr") << door.Received();
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_NE(door.Received().find("Must specify path to PCBOARD.SYS"), std::string::npos);
  termios after{};
  ASSERT_EQ(tcgetattr(door.SlaveFd(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

// Reads the terminal's master side into seen until done() holds; false at the deadline.
bool ReadUntil(int master, std::string& seen, const std::function<bool()>& done, double seconds = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  char buf[8192];
  for (;;) {
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) seen.append(buf, static_cast<size_t>(n));
    if (done()) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{master, POLLIN, 0};
    poll(&p, 1, static_cast<int>(std::min<long long>(left, 50)));
  }
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag;
}

// A host started from the sysop's terminal runs every node in its session:
// that one terminal is every door's controlling terminal and standard
// output, each caller on a line of its own. The first node takes the
// terminal as its screen; the second, started while the first holds it,
// runs headless: it never paints there, and it gives back nothing it did
// not set: the first leaves first, putting the terminal back as it began,
// and the second's end leaves it so.
TEST(SharedTerminal, OneNodePaintsTheOtherRunsHeadlessAndThePtyEndsAsItBegan) {
  testing_support::PtyPair console(
      testing_support::PtyPair::Options{.nonBlockingMaster = true, .rows = 25, .cols = 80});
  ASSERT_TRUE(console.ok());
  termios began{};
  ASSERT_EQ(tcgetattr(console.slave(), &began), 0);
  DoorProcess first, second;  // the callers' lines; the host starts the doors
  ASSERT_TRUE(first.Ready() && second.Ready());
  TempDir nodeA, nodeB, host;
  testing_support::WriteNode(nodeA, testing_support::Com1DoorSys());
  std::vector<std::string> dropB = testing_support::Com1DoorSys();
  dropB[9] = "BOB ROSS";
  testing_support::WriteNode(nodeB, dropB);
  const std::string gate = host / "gate";
  ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
  auto start = [&](const TempDir& node, const DoorProcess& line, const std::string& pidFile) {
    return "cd '" + node.path() + "' && JAMBIX_COM1='" + line.SlavePath() + "' '" TRAKKA_BINARY "' trakka.cfg &\n" +
           "echo $! > '" + (host / pidFile) + "'\n";
  };
  const std::string script =
      start(nodeA, first, "first.pid") + "read go < '" + gate + "'\n" + start(nodeB, second, "second.pid") + "wait\n";
  const std::string log = host / "stderr";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setsid();
    const int tty = open(console.path().c_str(), O_RDWR);  // the session's controlling terminal
    const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (tty < 0 || err < 0) _exit(125);
    dup2(tty, 0);
    dup2(tty, 1);
    dup2(err, 2);
    execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string painted;
  // Until the node whose pid the host wrote in the file has ended, teardown and all.
  auto awaitEnd = [&](const std::string& pidFile) {
    if (!ReadUntil(console.master(), painted, [&] { return host.Read(pidFile).find('\n') != std::string::npos; }))
      return false;
    const int end = static_cast<int>(syscall(SYS_pidfd_open, std::stoi(host.Read(pidFile)), 0));
    if (end < 0) return false;
    const bool ended = ReadUntil(console.master(), painted, [&] {
      pollfd p{end, POLLIN, 0};
      return poll(&p, 1, 0) == 1;
    });
    close(end);
    return ended;
  };

  ASSERT_TRUE(first.WaitForText("Welcome to the Trakka Game!")) << host.Read("stderr");
  ASSERT_TRUE(ReadUntil(console.master(), painted, [&] { return painted.find("JANE DOE") != std::string::npos; }))
      << "the first node paints its screen on the terminal";
  {
    const int go = open(gate.c_str(), O_WRONLY);
    ASSERT_GE(go, 0);
    ASSERT_EQ(write(go, "go\n", 3), 3);
    close(go);
  }
  ASSERT_TRUE(second.WaitForText("Welcome to the Trakka Game!")) << host.Read("stderr");
  ASSERT_TRUE(testing_support::ToMainMenu(second));

  ASSERT_TRUE(testing_support::ToMainMenu(first));
  ASSERT_TRUE(testing_support::QuitWithoutTopTen(first));
  ASSERT_TRUE(awaitEnd("first.pid"));
  termios afterFirst{};
  ASSERT_EQ(tcgetattr(console.slave(), &afterFirst), 0);

  ASSERT_TRUE(testing_support::QuitWithoutTopTen(second));
  int status = -1;
  ASSERT_TRUE(ReadUntil(console.master(), painted, [&] { return waitpid(pid, &status, WNOHANG) == pid; }))
      << host.Read("stderr");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_EQ(painted.find("BOB ROSS"), std::string::npos) << "the second node painted on the first's screen";
  EXPECT_EQ(Count(painted, "\x1b[?1049h"), 1u) << "one node entered the door's screen";
  EXPECT_EQ(Count(painted, "\x1b[?1049l"), 1u) << "and left it once";
  EXPECT_TRUE(SameModes(afterFirst, began)) << "the first node gave the terminal back as it began";
  termios ended{};
  ASSERT_EQ(tcgetattr(console.slave(), &ended), 0);
  EXPECT_TRUE(SameModes(ended, began)) << "the second node gave back what it never set";
  EXPECT_EQ(host.Read("stderr"), "");
}

}  // namespace
