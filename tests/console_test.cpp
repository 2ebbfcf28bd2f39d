// The node's console over its socket, end to end: the built door run as a
// BBS host runs a native door (the caller's pty on its standard input and
// output, JAMBIX_COM1=stdio, no other terminal), and the built
// trakka-console on a pty of its own, both screens judged by libvterm.
// What the sysop's keys do there, consoles coming and going, a node that
// ends or dies under them, and who may connect.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/console_frames.h"
#include "tests/support/as_user.h"
#include "tests/support/caller_screen.h"
#include "tests/support/door_process.h"
#include "tests/support/drop_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/visit_steps.h"

using testing_support::CallerScreen;
using testing_support::CrLfText;
using testing_support::DoorProcess;
using testing_support::TempDir;

namespace {

constexpr int kNode = 3;  // line 4 of the fixture's DOOR.SYS
constexpr char kSocket[] = "jambix-node3.sock";
constexpr int kMinutesAtEntry = 45;
const std::string kUp = "\x1b[A", kF5 = "\x1b[15~", kF8 = "\x1b[19~", kF10 = "\x1b[21~";
const std::string kDetach = "\x1d";

using Clock = std::chrono::steady_clock;

// trakka-console (or any program) on a pty of its own, its screen a
// libvterm model of rows x cols.
class ConsoleView {
 public:
  explicit ConsoleView(int rows = 30, int cols = 100) : screen(rows, cols), rows_(rows), cols_(cols) {}
  ~ConsoleView() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  bool Start(const std::vector<std::string>& args) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows_);
    ws.ws_col = static_cast<unsigned short>(cols_);
    std::vector<std::string> a = args;
    std::vector<char*> argv;
    for (std::string& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      setenv("TERM", "xterm", 1);
      execv(argv[0], argv.data());
      _exit(127);
    }
    if (pid_ < 0) return false;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
  }
  bool Attach(const std::string& folder, int node = kNode) {
    return Start({TRAKKA_CONSOLE_BINARY, "-d", folder, std::to_string(node)});
  }

  bool WaitUntil(const std::function<bool()>& done, double seconds = 5) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    for (;;) {
      Read();
      if (done()) return true;
      if (Reap()) {
        Read();
        return done();
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{master_, POLLIN, 0};
      poll(&p, 1, static_cast<int>(std::min<long long>(left, 50)));
    }
  }
  bool WaitForText(const std::string& text, double seconds = 5) {
    return WaitUntil([&] { return screen.Shows(text); }, seconds);
  }
  void Type(const std::string& keys) {
    [[maybe_unused]] ssize_t n = write(master_, keys.data(), keys.size());
  }
  int WaitExit(double seconds = 5) {
    WaitUntil([] { return false; }, seconds);
    return ended_ ? status_ : -1;
  }
  void Kill() {
    kill(pid_, SIGKILL);
    WaitExit();
  }
  const std::string& Output() const { return output_; }

  CallerScreen screen;

 private:
  void Read() {
    char buf[8192];
    for (ssize_t n; master_ >= 0 && (n = read(master_, buf, sizeof buf)) > 0;) {
      output_.append(buf, static_cast<size_t>(n));
      screen.FeedUtf8(std::string_view(buf, static_cast<size_t>(n)));
      screen.TakeAnswer();
    }
  }
  bool Reap() {
    if (ended_) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    ended_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  }

  int rows_, cols_;
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = -1;
  std::string output_;
};

class NodeConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(door.Ready()) << "no pty";
    drop = testing_support::Com1DoorSys();
    drop[18] = std::to_string(kMinutesAtEntry);
    door.onStdio = true;
  }

  void StartNode(DoorProcess& d) {
    testing_support::WriteNode(node, drop);
    ASSERT_TRUE(d.Start(TRAKKA_BINARY, node.path(), "trakka.cfg", logs / "stderr"));
  }

  // The welcome, Enter, no instructions: the main menu, with the socket there.
  void ToMainMenu(DoorProcess& d) {
    ASSERT_TRUE(testing_support::ToMainMenu(d)) << logs.Read("stderr");
    // Made at the node's first wait with nothing to read, which a quick
    // caller can keep from coming until the menu.
    ASSERT_TRUE(d.WaitUntil([&] { return node.Exists(kSocket); }));
  }

  void Quit(DoorProcess& d) {
    ASSERT_TRUE(testing_support::QuitWithoutTopTen(d)) << logs.Read("stderr");
    EXPECT_EQ(d.WaitExit(), 0) << logs.Read("stderr");
  }

  // The end of the caller's allowance as the sysop's row 25 shows it: the
  // minutes left (columns 71-73) plus the clock's HH:MM (columns 75-79), one
  // reading of the clock, so a minute passing leaves it as it was and only
  // the sysop's Up and Down move it.
  static int AllowanceShown(const ConsoleView& v) {
    const std::string clock = v.screen.Text(25, 75, 5);
    const int ofDay = std::atoi(clock.c_str()) * 60 + std::atoi(clock.c_str() + 3);
    return (std::atoi(v.screen.Text(25, 71, 3).c_str()) + ofDay) % 1440;
  }

  // The cells of rows 1-23 where the console is not as the caller's screen
  // (a blank's foreground and blink do not show); the first few are reported.
  static int CellsUnlikeTheCallers(const DoorProcess& d, const ConsoleView& v, bool report) {
    int wrong = 0;
    for (int r = 1; r <= 23; ++r) {
      for (int c = 1; c <= 80; ++c) {
        const auto want = d.screen.Cell(r, c), got = v.screen.Cell(r, c);
        const bool ink = want.glyph != " ";
        if (got.glyph != want.glyph || got.bg != want.bg || (ink && (got.fg != want.fg || got.blink != want.blink))) {
          ++wrong;
          if (report && wrong <= 3) ADD_FAILURE() << "(" << r << "," << c << ") '" << got.glyph << "' " << got.fg << "/" << got.bg << (got.blink ? " blink" : "") << " wants '" << want.glyph << "' " << want.fg << "/" << want.bg << (want.blink ? " blink" : "");
        }
      }
    }
    return wrong;
  }

  int DropMinutesLeft() {
    const std::string text = node.Read("DOOR.SYS");
    size_t at = 0;
    for (int line = 1; line < 19; ++line) at = text.find("\r\n", at) + 2;
    return std::atoi(text.c_str() + at);
  }

  TempDir node, logs;
  DoorProcess door;
  std::vector<std::string> drop;
};

// The console shows the caller's screen cell for cell (glyph, colours,
// blink) and the sysop's two status lines; Up gives five minutes, which the
// written-back DOOR.SYS has; the node's end ends the console and gives its
// terminal back; the socket goes with the node.
TEST_F(NodeConsole, ShowsTheCallersScreenAndStatusLinesAndUpGivesTime) {
  StartNode(door);
  ToMainMenu(door);
  ConsoleView view;
  ASSERT_TRUE(view.Attach(node.path()));
  ASSERT_TRUE(view.WaitForText("HOME=Help")) << view.Output();
  ASSERT_TRUE(view.WaitForText("Please make a selection?"));

  EXPECT_EQ(CellsUnlikeTheCallers(door, view, true), 0);
  EXPECT_EQ(view.screen.Text(24, 1, 2), "3 ");
  EXPECT_EQ(view.screen.Cell(24, 1).fg, 11) << "the node number yellow on red";
  EXPECT_EQ(view.screen.Cell(24, 1).bg, 1);
  EXPECT_NE(view.screen.Row(24).find("JANE DOE"), std::string::npos) << view.screen.Row(24);
  EXPECT_EQ(view.screen.Cell(24, 10).bg, 7) << "black on grey";
  EXPECT_EQ(view.screen.Cell(24, 10).fg, 0);
  EXPECT_NE(view.screen.Row(25).find("Sec(0)=50"), std::string::npos) << view.screen.Row(25);
  EXPECT_TRUE(view.screen.Shows("You have the keyboard"));
  EXPECT_EQ(door.Received().find("HOME=Help"), std::string::npos) << "the caller never sees the status lines";

  const int before = AllowanceShown(view);
  view.Type(kUp);
  ASSERT_TRUE(view.WaitUntil([&] { return AllowanceShown(view) == (before + 5) % 1440; }))
      << view.screen.Row(24) << "\n" << view.screen.Row(25);

  Quit(door);
  EXPECT_EQ(view.WaitExit(), 0);
  EXPECT_NE(view.Output().rfind("\x1b[?1049l"), std::string::npos) << "the console's terminal given back";
  EXPECT_TRUE(view.screen.Shows("node 3 has ended"));
  EXPECT_GE(DropMinutesLeft(), kMinutesAtEntry + 5 - 2) << node.Read("DOOR.SYS");
  EXPECT_LE(DropMinutesLeft(), kMinutesAtEntry + 5);
  EXPECT_FALSE(node.Exists(kSocket)) << "the socket goes with the node";
}

// A race watched from a console: the console takes the node's frames at its
// own pace while they stream, and once the race is over it shows what the
// caller sees, cell for cell, with every frame of the race sent on the way.
TEST_F(NodeConsole, AWatchedRaceEndsOnTheConsoleAsOnTheCallersScreen) {
  StartNode(door);
  ToMainMenu(door);
  ConsoleView view;
  ASSERT_TRUE(view.Attach(node.path()));
  ASSERT_TRUE(view.WaitForText("Please make a selection?")) << view.Output();
  ASSERT_TRUE(testing_support::ToRaceStart(door, '3')) << logs.Read("stderr");
  ASSERT_TRUE(view.WaitForText("to Continue"));
  const size_t before = view.Output().size();
  door.Type("\r");
  auto won = [](const CallerScreen& screen) {
    for (const char* marker : {"*1*", "*2*", "*3*", "*4*", "*5*"})
      if (screen.Shows(marker)) return true;
    return false;
  };
  ASSERT_TRUE(door.WaitUntil([&] { return won(door.screen); }, 60)) << logs.Read("stderr");
  EXPECT_TRUE(view.WaitUntil([&] { return won(view.screen) && CellsUnlikeTheCallers(door, view, false) == 0; }))
      << view.Output().substr(before);
  EXPECT_EQ(CellsUnlikeTheCallers(door, view, true), 0);
  // A race is about a hundred steps, each a horse or more moved: far more
  // than one repaint of the track would be.
  const std::string race = view.Output().substr(before);
  EXPECT_GT(std::count(race.begin(), race.end(), '\x1b'), 200) << race;
}

// F10 opens a chat both ways. The console that started it dying leaves the
// chat going while another console can take the keyboard, whose Esc would
// end it; once the last sysop keyboard has gone the chat ends as that Esc
// would, and the caller is back where the chat found them.
TEST_F(NodeConsole, ChatGoesOnWhileASysopKeyboardRemainsAndEndsWithTheLast) {
  StartNode(door);
  ToMainMenu(door);
  ConsoleView second;
  {
    ConsoleView first;
    ASSERT_TRUE(first.Attach(node.path()));
    ASSERT_TRUE(first.WaitForText("You have the keyboard"));
    ASSERT_TRUE(second.Attach(node.path()));
    ASSERT_TRUE(second.WaitForText("another console has the keyboard"));
    first.Type(kF10);
    ASSERT_TRUE(door.WaitForText("Sysop CHAT active"));
    door.Type("hello sysop\r");
    ASSERT_TRUE(first.WaitForText("hello sysop"));
    first.Type("hello caller\r");
    ASSERT_TRUE(door.WaitForText("hello caller"));
    first.Kill();
  }
  ASSERT_TRUE(second.WaitForText("You have the keyboard now"));
  door.Type("are you there\r");
  ASSERT_TRUE(second.WaitForText("are you there")) << "the chat goes on";
  EXPECT_FALSE(door.screen.Shows("Sysop CHAT ended"));
  second.Type(kDetach);
  EXPECT_EQ(second.WaitExit(), 0);
  ASSERT_TRUE(door.WaitForText("Sysop CHAT ended")) << "no sysop keyboard remains";
  Quit(door);
}

// A caller who stops reading holds the door's sends (up to the stall
// limit) but not the sysop: a console attaches meanwhile, is shown the
// screen, and its Up reaches the node, whose status line says so.
TEST_F(NodeConsole, AHeldSendDoesNotHoldTheSysop) {
  StartNode(door);
  ToMainMenu(door);
  ASSERT_GT(door.FillOutput(), 1000u);
  door.Type("2\r");  // the bet screen: its sends wait for the caller
  ConsoleView view;
  ASSERT_TRUE(view.Attach(node.path()));
  ASSERT_TRUE(view.WaitForText("HOME=Help", 10)) << view.Output();
  ASSERT_TRUE(view.WaitForText("You have the keyboard"));
  const int before = AllowanceShown(view);
  view.Type(kUp);
  EXPECT_TRUE(view.WaitUntil([&] { return AllowanceShown(view) == (before + 5) % 1440; }, 10)) << view.screen.Row(25);
  EXPECT_FALSE(door.Ended());
  door.Drain(0.5);  // the caller reads again
  ASSERT_TRUE(door.WaitForText("What Horse will win?"));
}

// F8 throws the caller out: the goodbye, the drop file written back, the
// console told the node ended.
TEST_F(NodeConsole, F8ThrowsTheCallerOut) {
  StartNode(door);
  ToMainMenu(door);
  ConsoleView view;
  ASSERT_TRUE(view.Attach(node.path()));
  ASSERT_TRUE(view.WaitForText("You have the keyboard"));
  view.Type(kF8);
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(view.WaitExit(), 0);
  EXPECT_TRUE(view.screen.Shows("node 3 has ended"));
  EXPECT_EQ(DropMinutesLeft() <= kMinutesAtEntry, true);
  EXPECT_FALSE(node.Exists(kSocket));
}

// Two consoles: the second watches and is told it has no keyboard; its keys
// do nothing; when the first detaches (the node goes on) the second gets
// the keyboard; a console attached again mid-game sees the game. F5 over a
// console says why no shell runs.
TEST_F(NodeConsole, TwoConsolesOneKeyboardDetachAndAttachAgain) {
  StartNode(door);
  ToMainMenu(door);
  auto first = std::make_unique<ConsoleView>();
  ConsoleView second;
  ASSERT_TRUE(first->Attach(node.path()));
  ASSERT_TRUE(first->WaitForText("You have the keyboard"));
  ASSERT_TRUE(first->WaitForText("HOME=Help"));
  ASSERT_TRUE(second.Attach(node.path()));
  ASSERT_TRUE(second.WaitForText("another console has the keyboard"));
  ASSERT_TRUE(second.WaitForText("HOME=Help"));
  ASSERT_EQ(second.screen.Text(25, 77, 1), ":") << "the clock shows";
  const int minutes = AllowanceShown(second);
  second.Type(kUp);
  ASSERT_TRUE(second.WaitForText("this key was not sent"));
  // Time for a frame to reach the first console, had the key gone through.
  EXPECT_FALSE(first->WaitUntil([&] { return AllowanceShown(*first) != minutes; }, 0.5));

  first->Type(kF5);
  ASSERT_TRUE(first->WaitForText("shell runs only on the node's own terminal"));
  door.Drain(0.3);
  EXPECT_FALSE(door.screen.Shows("Sysop has exited")) << "the caller is told nothing";

  first->Type(kDetach);
  EXPECT_EQ(first->WaitExit(), 0);
  EXPECT_NE(first->Output().rfind("\x1b[?1049l"), std::string::npos);
  ASSERT_TRUE(second.WaitForText("You have the keyboard now"));
  second.Type(kUp);
  ASSERT_TRUE(second.WaitUntil([&] { return AllowanceShown(second) == (minutes + 5) % 1440; }));

  door.Type("1\r");  // the game goes on: the bet screen
  ASSERT_TRUE(door.WaitForText("Enter Amount to bet"));
  first = std::make_unique<ConsoleView>();
  ASSERT_TRUE(first->Attach(node.path()));
  ASSERT_TRUE(first->WaitForText("Enter Amount to bet"));
  ASSERT_TRUE(first->WaitForText("another console has the keyboard"));
  EXPECT_EQ(door.Ended(), false);
}

// SIGTERM (the host stopping the door) ends the visit as a lost carrier:
// the attached console is told, the drop file written back, the socket gone.
TEST_F(NodeConsole, TerminationEndsTheConsoleAndRemovesTheSocket) {
  StartNode(door);
  ToMainMenu(door);
  ConsoleView view;
  ASSERT_TRUE(view.Attach(node.path()));
  ASSERT_TRUE(view.WaitForText("HOME=Help"));
  kill(door.Pid(), SIGTERM);
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(view.WaitExit(), 0);
  EXPECT_TRUE(view.screen.Shows("node 3 has ended"));
  EXPECT_FALSE(node.Exists(kSocket));
  EXPECT_LE(DropMinutesLeft(), kMinutesAtEntry);
  EXPECT_GE(DropMinutesLeft(), kMinutesAtEntry - 2);
}

// The list of running nodes; a node killed outright leaves its socket, which
// is not listed, refuses an attach plainly, and is replaced by the next node.
TEST_F(NodeConsole, ListsRunningNodesAndReplacesADeadNodesSocket) {
  StartNode(door);
  ToMainMenu(door);
  ConsoleView list;
  ASSERT_TRUE(list.Start({TRAKKA_CONSOLE_BINARY, "-d", node.path()}));
  EXPECT_EQ(list.WaitExit(), 0);
  EXPECT_TRUE(list.screen.Shows("JANE DOE")) << list.Output();
  EXPECT_NE(list.Output().find("3     JANE DOE"), std::string::npos) << list.Output();

  kill(door.Pid(), SIGKILL);
  EXPECT_EQ(door.WaitExit(), 128 + SIGKILL);
  ASSERT_TRUE(node.Exists(kSocket)) << "a killed node leaves its socket";
  ConsoleView refused;
  ASSERT_TRUE(refused.Attach(node.path()));
  EXPECT_EQ(refused.WaitExit(), 1);
  EXPECT_TRUE(refused.screen.Shows("not running")) << refused.Output();
  ConsoleView empty;
  ASSERT_TRUE(empty.Start({TRAKKA_CONSOLE_BINARY, "-d", node.path()}));
  EXPECT_EQ(empty.WaitExit(), 0);
  EXPECT_TRUE(empty.screen.Shows("No node is running")) << empty.Output();

  DoorProcess next;
  next.onStdio = true;
  StartNode(next);
  ToMainMenu(next);
  ConsoleView view;
  ASSERT_TRUE(view.Attach(node.path()));
  ASSERT_TRUE(view.WaitForText("Please make a selection?"));
  Quit(next);
  EXPECT_FALSE(node.Exists(kSocket));
}

// Another user cannot connect to the node's socket (mode 0600), even with
// every folder on the way open to them.
TEST_F(NodeConsole, AnotherUserCannotConnect) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a client as nobody";
  chmod(node.path().c_str(), 0755);
  StartNode(door);
  ToMainMenu(door);
  struct stat st {};
  ASSERT_EQ(stat((node / kSocket).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ConsoleView stranger;
  ASSERT_TRUE(stranger.Start({"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                              TRAKKA_CONSOLE_BINARY, "-d", node.path(), std::to_string(kNode)}));
  EXPECT_EQ(stranger.WaitExit(), 1);
  EXPECT_TRUE(stranger.screen.Shows("not allowed")) << stranger.Output();
  EXPECT_FALSE(stranger.screen.Shows("HOME=Help"));
  Quit(door);
}

// The node's terminal is the caller's pty named by its path in JAMBIX_COM1
// (not `stdio`): it is still the caller's line, so the caller's F5 bytes are
// never taken for the sysop's key and no shell opens.
TEST_F(NodeConsole, CallersTerminalNamedByPathNeverGetsTheSysopsKeys) {
  const std::string marker = node / "shell-ran";
  node.Write("shell.sh", "#!/bin/sh\ntouch '" + marker + "'\n");
  chmod((node / "shell.sh").c_str(), 0755);
  const char* oldShell = getenv("SHELL");
  const std::string saved = oldShell ? oldShell : "";
  setenv("SHELL", (node / "shell.sh").c_str(), 1);
  door.stdioSetting = door.SlavePath();
  StartNode(door);
  if (oldShell) setenv("SHELL", saved.c_str(), 1); else unsetenv("SHELL");
  ToMainMenu(door);
  door.Type(kF5);
  door.Drain(1.0);
  EXPECT_FALSE(node.Exists("shell-ran")) << "the caller's F5 opened the sysop's shell";
  EXPECT_FALSE(door.screen.Shows("Sysop has exited"));
  EXPECT_EQ(door.Received().find("HOME=Help"), std::string::npos) << "the sysop's screen painted on the caller's";
  door.Type("\r");
  Quit(door);
}

// trakka-console's wrong options are echoed with their control bytes shown, not sent.
TEST(ConsoleOptions, AWrongOptionIsShownNotObeyed) {
  for (const std::string option : {"--\x1b]2;owned\x07", "-\x1b"}) {
    ConsoleView v;
    ASSERT_TRUE(v.Start({TRAKKA_CONSOLE_BINARY, option}));
    EXPECT_EQ(v.WaitExit(), 2);
    EXPECT_TRUE(v.screen.Shows("unknown option '-")) << v.Output();
    EXPECT_TRUE(v.screen.Shows("^[")) << v.Output();
    EXPECT_EQ(v.Output().find('\x1b'), std::string::npos) << "a control byte reached the terminal";
  }
}

// A listening socket at a node's name that is not a node of ours: it
// speaks the console protocol, and what it says is hostile (a caller's name
// and a notice with title writes, a frame writing the clipboard). Run by
// uid:gid in folder until killed.
// version: the protocol number it says; -1 a node from before versions,
// which ends the stream at the version message it does not know.
pid_t StartFakeNode(const std::string& folder, uid_t uid, gid_t gid, int version = terminal::kConsoleProtocol) {
  return testing_support::StartAs(uid, gid, {}, [folder, version] {
    if (chdir(folder.c_str()) != 0) return 100;
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, kSocket);
    if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 4) != 0) return 101;
    for (;;) {
      const int fd = accept(listener, nullptr, nullptr);
      if (fd < 0) return 102;
      terminal::ConsoleReader reader;
      for (bool open = true; open;) {
        char buf[4096];
        pollfd p{fd, POLLIN, 0};
        const ssize_t n = poll(&p, 1, 5000) == 1 ? recv(fd, buf, sizeof buf, 0) : 0;
        if (n <= 0) break;
        reader.Feed(std::string_view(buf, static_cast<size_t>(n)));
        terminal::ConsoleMessage t;
        std::string payload, reply;
        while (open && reader.Next(t, payload)) {
          if (t == terminal::ConsoleMessage::kVersion && version < 0) open = false;
          if (t == terminal::ConsoleMessage::kVersion && version >= 0) reply += terminal::EncodeVersion(version);
          if (t == terminal::ConsoleMessage::kQuery) {
            reply += terminal::EncodeStatus({kNode, "EVIL\x1b]2;owned\x07", 9, "12:00\x1b[2J"});
            open = false;
          }
          if (t == terminal::ConsoleMessage::kAttach)
            reply += terminal::EncodeConsoleMessage(terminal::ConsoleMessage::kFrame, "\x1b]52;c;c2VjcmV0\x07" "FAKE") +
                     terminal::EncodeConsoleMessage(terminal::ConsoleMessage::kNotice, "Password:\x1b]2;owned\x07");
        }
        [[maybe_unused]] ssize_t w = send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
      }
      close(fd);
    }
  });
}

// trakka-console trusts only a node of its own user or root (or, with
// JAMBIX_CONSOLE_GROUP, the owner of a socket in that group): another
// user's socket at the node's name is refused with the owner named, and
// none of its bytes reach the sysop's terminal.
struct StrangerCase {
  const char* name;
  const char* group;  // JAMBIX_CONSOLE_GROUP, or null
  bool trusted;
};

class StrangersSocket : public ::testing::TestWithParam<StrangerCase> {
 protected:
  void SetUp() override {
    if (!testing_support::CanSwitchUsers()) GTEST_SKIP() << "needs root to run a node as another user";
    chmod(node.path().c_str(), 0777);  // a door folder others can write in
    fake = StartFakeNode(node.path(), testing_support::kNobody, testing_support::kNoGroup);
    ASSERT_GT(fake, 0);
    for (int i = 0; i < 500 && !node.Exists(kSocket); ++i) poll(nullptr, 0, 10);
    ASSERT_TRUE(node.Exists(kSocket));
    if (GetParam().group != nullptr) setenv("JAMBIX_CONSOLE_GROUP", GetParam().group, 1);
  }
  void TearDown() override {
    unsetenv("JAMBIX_CONSOLE_GROUP");
    if (fake > 0) {
      kill(fake, SIGKILL);
      testing_support::WaitFor(fake, 5);
    }
  }
  TempDir node;
  pid_t fake = -1;
};

TEST_P(StrangersSocket, RefusedUnlessTrustedAndNeverObeyed) {
  ConsoleView list;
  ASSERT_TRUE(list.Start({TRAKKA_CONSOLE_BINARY, "-d", node.path()}));
  EXPECT_EQ(list.WaitExit(), 0);
  ConsoleView attach;
  ASSERT_TRUE(attach.Attach(node.path()));
  if (GetParam().trusted) {
    EXPECT_TRUE(list.screen.Shows("EVIL^[]2;owned^G")) << list.Output();
    EXPECT_TRUE(attach.WaitForText("Password:^[]2;owned^G")) << attach.Output();
    attach.Type(kDetach);
    EXPECT_EQ(attach.WaitExit(), 0);
  } else {
    EXPECT_TRUE(list.screen.Shows("not listed")) << list.Output();
    EXPECT_TRUE(list.screen.Shows("'nobody'")) << list.Output();
    EXPECT_FALSE(list.screen.Shows("EVIL"));
    EXPECT_EQ(attach.WaitExit(), 1);
    EXPECT_TRUE(attach.screen.Shows("refused")) << attach.Output();
    EXPECT_TRUE(attach.screen.Shows("'nobody'")) << attach.Output();
    EXPECT_FALSE(attach.screen.Shows("FAKE")) << "its frame reached the sysop's terminal";
  }
  for (const ConsoleView* v : {&list, &attach}) {
    EXPECT_EQ(v->Output().find("\x1b]2;owned"), std::string::npos) << "a title write went through";
    EXPECT_EQ(v->Output().find("\x1b[2J"), std::string::npos);
    if (!GetParam().trusted) {
      EXPECT_EQ(v->Output().find("\x1b]52"), std::string::npos) << "a clipboard write went through";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Owners, StrangersSocket,
    ::testing::Values(StrangerCase{"AnotherUser", nullptr, false},
                      StrangerCase{"AnotherUserInTheConsoleGroup", "nogroup", true},
                      StrangerCase{"AnotherUserOutsideTheConsoleGroup", "root", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A node of another build: trakka-console says which end to upgrade and
// does not take the terminal.
struct OtherBuildCase {
  const char* name;
  int version;
  const char* told;
};

class NodeOfAnotherBuild : public ::testing::TestWithParam<OtherBuildCase> {};

TEST_P(NodeOfAnotherBuild, ToldWhichToUpgrade) {
  TempDir node;
  const pid_t fake = StartFakeNode(node.path(), geteuid(), getegid(), GetParam().version);
  ASSERT_GT(fake, 0);
  for (int i = 0; i < 500 && !node.Exists(kSocket); ++i) poll(nullptr, 0, 10);
  ConsoleView attach;
  ASSERT_TRUE(attach.Attach(node.path()));
  EXPECT_EQ(attach.WaitExit(), 1);
  EXPECT_TRUE(attach.screen.Shows(GetParam().told)) << attach.Output();
  EXPECT_EQ(attach.Output().find("\x1b[?1049h"), std::string::npos) << "the terminal was taken";
  kill(fake, SIGKILL);
  testing_support::WaitFor(fake, 5);
}

INSTANTIATE_TEST_SUITE_P(Builds, NodeOfAnotherBuild,
                         ::testing::Values(OtherBuildCase{"FromBeforeVersions", -1, "upgrade the node"},
                                           OtherBuildCase{"Older", 1, "upgrade the node"},
                                           OtherBuildCase{"Newer", terminal::kConsoleProtocol + 1,
                                                          "upgrade trakka-console"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
