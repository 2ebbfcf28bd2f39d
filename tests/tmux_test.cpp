// The door in real terminals: tmux panes on a private server, read back with
// capture-pane. The local console at 100 x 30 (the 80 x 25 screen in the
// top-left corner) and at 60 x 20 (one line saying it is too small, the full
// screen again after a resize), keys from the pane reaching the door, and
// the terminal given back as found; and scripts/test-call, whose caller's
// terminal shows the door's screen in UTF-8 glyphs and sends keys back.
// And the system's telnet client calling the door behind socat acting as inetd.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/door_process.h"
#include "tests/support/drop_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/visit_steps.h"

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command; stdout (and stderr) in out; true on exit status 0.
bool Shell(const std::string& command, std::string* out = nullptr) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return false;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  int status = pclose(p);
  if (out != nullptr) *out = text;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool HaveTmux() { return Shell("command -v tmux >/dev/null"); }

// A pane's screen as capture-pane gives it: one row of glyphs (UTF-8) per
// line, rows and columns counted from 1 like the door's.
class Capture {
 public:
  explicit Capture(const std::string& text) {
    size_t at = 0, end;
    while ((end = text.find('\n', at)) != std::string::npos) {
      rows_.push_back(Glyphs(text.substr(at, end - at)));
      at = end + 1;
    }
  }
  int Rows() const { return static_cast<int>(rows_.size()); }
  // Width of a row with its trailing blanks removed.
  int Width(int row) const {
    const auto& r = At(row);
    int w = static_cast<int>(r.size());
    while (w > 0 && r[static_cast<size_t>(w - 1)] == " ") --w;
    return w;
  }
  std::string Text(int row, int col, int len) const {
    const auto& r = At(row);
    std::string out;
    for (int c = col; c < col + len; ++c) out += c - 1 < static_cast<int>(r.size()) ? r[static_cast<size_t>(c - 1)] : " ";
    return out;
  }
  std::string Row(int row) const { return Text(row, 1, Width(row)); }
  bool Shows(const std::string& text) const {
    for (int r = 1; r <= Rows(); ++r)
      if (Row(r).find(text) != std::string::npos) return true;
    return false;
  }
  std::string All() const {
    std::string out;
    for (int r = 1; r <= Rows(); ++r) out += Row(r) + "\n";
    return out;
  }

 private:
  static std::vector<std::string> Glyphs(const std::string& line) {
    std::vector<std::string> glyphs;
    for (unsigned char c : line) {
      if ((c & 0xC0) != 0x80 || glyphs.empty()) glyphs.emplace_back();
      glyphs.back() += static_cast<char>(c);
    }
    return glyphs;
  }
  const std::vector<std::string>& At(int row) const {
    static const std::vector<std::string> kEmpty;
    return row >= 1 && row <= Rows() ? rows_[static_cast<size_t>(row - 1)] : kEmpty;
  }
  std::vector<std::vector<std::string>> rows_;
};

// The end of the caller's allowance as the sysop's row 25 shows it: the
// minutes left (columns 71-73) plus the clock's HH:MM (columns 75-79), one
// reading of the clock, so a minute passing leaves it as it was and only
// the sysop's Up and Down move it.
int AllowanceShown(const Capture& c) {
  const std::string clock = c.Text(25, 75, 5);
  const int ofDay = std::atoi(clock.c_str()) * 60 + std::atoi(clock.c_str() + 3);
  return (std::atoi(c.Text(25, 71, 3).c_str()) + ofDay) % 1440;
}

// A tmux server of the test's own (a private -L socket, no configuration
// file, UTF-8 forced), killed with everything in it when the test ends.
class Tmux {
 public:
  Tmux() {
    static int count = 0;
    base_ = "tmux -u -f /dev/null -L " + Quoted("trakka-test-" + std::to_string(getpid()) + "-" + std::to_string(++count));
    unsetenv("TMUX");  // a test run from inside tmux still uses only its own server
  }
  // The server another program started at this socket.
  explicit Tmux(const fs::path& socket) : base_("tmux -u -S " + Quoted(socket)) {}
  ~Tmux() { Shell(Base() + " kill-server"); }

  // A detached session "t" of one window running command in dir.
  bool Start(int cols, int rows, const std::string& dir, const std::string& command) {
    std::string out;
    bool ok = Shell(Base() + " new-session -d -s t -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
                        " -c " + Quoted(dir) + " " + Quoted(command),
                    &out);
    EXPECT_TRUE(ok) << out;
    return ok;
  }
  bool Command(const std::string& args) {
    std::string out;
    bool ok = Shell(Base() + " " + args, &out);
    EXPECT_TRUE(ok) << args << ": " << out;
    return ok;
  }
  bool Running() { return Shell(Base() + " list-sessions"); }
  // The first session's name.
  std::string FirstSession() {
    std::string out;
    Shell(Base() + " list-sessions -F '#{session_name}'", &out);
    return out.substr(0, out.find('\n'));
  }
  Capture Pane(const std::string& target = "t") {
    std::string out;
    Shell(Base() + " capture-pane -p -t " + Quoted(target), &out);
    return Capture(out);
  }
  std::string Format(const std::string& format, const std::string& target = "t") {
    std::string out;
    Shell(Base() + " display-message -p -t " + Quoted(target) + " " + Quoted(format), &out);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // Text typed into a pane, then Enter if asked.
  void Type(const std::string& text, bool enter, const std::string& target = "t") {
    if (!text.empty()) Command("send-keys -t " + Quoted(target) + " -l " + Quoted(text));
    if (enter) Command("send-keys -t " + Quoted(target) + " Enter");
  }
  // Polls the pane until it shows text; false at the deadline.
  bool WaitFor(const std::string& text, const std::string& target = "t", int seconds = 10) {
    return WaitUntil([&] { return Pane(target).Shows(text); }, seconds);
  }
  static bool WaitUntil(const std::function<bool()>& done, int seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return true;
  }

 private:
  const std::string& Base() const { return base_; }
  std::string base_;
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  while (n-- > 0) out += s;
  return out;
}

std::string ReadFile(const fs::path& p) {
  FILE* f = std::fopen(p.c_str(), "rb");
  if (f == nullptr) return "(missing)";
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  return text;
}

// The welcome screen of the local example, where the door stands at 1,1.
void ExpectWelcome(const Capture& c) {
  EXPECT_EQ(c.Text(6, 25, 30), "╓" + Repeat("─", 28) + "╖") << c.All();
  EXPECT_EQ(c.Text(8, 25, 30), "║ Welcome to the Trakka Game!║");
  EXPECT_EQ(c.Text(10, 25, 30), "╙" + Repeat("─", 28) + "╜");
  EXPECT_EQ(c.Text(17, 32, 17), "Sysop: John Sysop");
}

// ---- the local console --------------------------------------------------

// The local example in a pane running `stty -g` before and after the door.
struct LocalConsole : ::testing::Test {
  TempDir node;
  Tmux tmux;
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    fs::copy(std::string(TRAKKA_SOURCE_DIR) + "/examples/local", node.path(), fs::copy_options::recursive);
  }
  bool Start(int cols, int rows) {
    return tmux.Start(cols, rows, node.path(),
                      "stty -g >stty.before; " + Quoted(TRAKKA_BINARY) +
                          " trakka.cfg; stty -g >stty.after; echo door-ended; exec sleep 600");
  }
};

TEST_F(LocalConsole, LargeTerminalShowsTheScreenTopLeftAndTakesKeys) {
  ASSERT_TRUE(Start(100, 30));
  ASSERT_TRUE(tmux.WaitFor("to Continue")) << tmux.Pane().All();
  Capture c = tmux.Pane();
  ExpectWelcome(c);
  EXPECT_EQ(c.Text(23, 28, 25), "Press <ENTER> to Continue");
  EXPECT_EQ(c.Text(24, 1, 23), "1 (LOCAL) SAMPLE CALLER") << "status lines on rows 24-25";
  EXPECT_EQ(c.Text(25, 60, 9), "HOME=Help");
  for (int row = 1; row <= 30; ++row) EXPECT_LE(c.Width(row), 80) << "row " << row << " beyond column 80";
  for (int row = 26; row <= 30; ++row) EXPECT_EQ(c.Width(row), 0) << "row " << row << " below the screen";
  EXPECT_EQ(tmux.Format("#{alternate_on}"), "1") << "the door paints on the alternate screen";

  tmux.Type("", true);  // Enter at the pause
  ASSERT_TRUE(tmux.WaitFor("Would you like instructions")) << tmux.Pane().All();
  EXPECT_FALSE(tmux.Pane().Shows("Welcome to the Trakka Game!")) << "the screen was cleared";
  tmux.Type("n", true);
  ASSERT_TRUE(tmux.WaitFor("Please make a selection?")) << tmux.Pane().All();
  EXPECT_TRUE(tmux.Pane().Shows("Main Menu"));
  tmux.Type("q", true);
  ASSERT_TRUE(tmux.WaitFor("Would you like to see the Top Ten List?")) << tmux.Pane().All();
  tmux.Type("n", false);
  ASSERT_TRUE(tmux.WaitFor("door-ended")) << tmux.Pane().All();

  // Given back as found: modes, the main screen, the cursor shown, no keypad mode.
  EXPECT_EQ(ReadFile(node / "stty.after"), ReadFile(node / "stty.before"));
  EXPECT_EQ(tmux.Format("#{alternate_on} #{cursor_flag} #{keypad_flag}"), "0 1 0");
  EXPECT_FALSE(tmux.Pane().Shows("Trakka")) << "the door's screen is gone with the alternate screen";
  EXPECT_NE(ReadFile(node / "DOOR.SYS"), ReadFile(std::string(TRAKKA_SOURCE_DIR) + "/examples/local/DOOR.SYS"))
      << "the drop file is written back";
}

// A door with a terminal of its own keeps its local console, and a console
// attached from elsewhere shows the same screen; the console's keys and the
// local keyboard both reach the node.
TEST_F(LocalConsole, AConsoleWatchesBesideTheLocalOne) {
  ASSERT_TRUE(Start(100, 30));
  ASSERT_TRUE(tmux.WaitFor("to Continue")) << tmux.Pane().All();
  tmux.Type("", true);
  ASSERT_TRUE(tmux.WaitFor("Would you like instructions")) << tmux.Pane().All();

  Tmux watcher;
  ASSERT_TRUE(watcher.Start(100, 30, node.path(),
                            Quoted(TRAKKA_CONSOLE_BINARY) + " 1; echo console-ended; exec sleep 600"));
  ASSERT_TRUE(watcher.WaitFor("Would you like instructions")) << watcher.Pane().All();
  ASSERT_TRUE(watcher.WaitFor("HOME=Help")) << watcher.Pane().All();
  // The status lines carry the clock: a minute may pass between the two
  // captures, and the next pair agrees again.
  Capture local = tmux.Pane(), seen = watcher.Pane();
  Tmux::WaitUntil([&] {
    local = tmux.Pane();
    seen = watcher.Pane();
    for (int row = 1; row <= 25; ++row)
      if (seen.Row(row) != local.Row(row)) return false;
    return true;
  });
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(seen.Row(row), local.Row(row)) << "row " << row;

  const int allowance = AllowanceShown(local);
  watcher.Command("send-keys -t t Up");
  ASSERT_TRUE(Tmux::WaitUntil([&] { return AllowanceShown(tmux.Pane()) == (allowance + 5) % 1440; })) << tmux.Pane().All();
  tmux.Type("n", true);  // the local keyboard still plays
  ASSERT_TRUE(watcher.WaitFor("Please make a selection?")) << watcher.Pane().All();
  watcher.Command("send-keys -t t C-]");
  ASSERT_TRUE(watcher.WaitFor("console-ended")) << watcher.Pane().All();
  tmux.Type("q", true);
  ASSERT_TRUE(tmux.WaitFor("Would you like to see the Top Ten List?")) << tmux.Pane().All();
  tmux.Type("n", false);
  ASSERT_TRUE(tmux.WaitFor("door-ended")) << tmux.Pane().All();
  EXPECT_EQ(ReadFile(node / "stty.after"), ReadFile(node / "stty.before"));
}

TEST_F(LocalConsole, SmallTerminalSaysSoUntilResized) {
  ASSERT_TRUE(Start(60, 20));
  ASSERT_TRUE(tmux.WaitFor("80 x 25")) << tmux.Pane().All();
  Capture small = tmux.Pane();
  int lines = 0;
  for (int row = 1; row <= small.Rows(); ++row) lines += small.Width(row) > 0;
  EXPECT_EQ(lines, 1) << small.All();
  EXPECT_LE(small.Width(1), 60) << "the line fits the terminal";
  EXPECT_FALSE(small.Shows("Welcome")) << "no part of the screen is painted";

  tmux.Command("resize-window -t t -x 100 -y 30");
  ASSERT_TRUE(tmux.WaitFor("to Continue")) << tmux.Pane().All();
  Capture c = tmux.Pane();
  ExpectWelcome(c);
  EXPECT_EQ(c.Text(24, 1, 23), "1 (LOCAL) SAMPLE CALLER");
  EXPECT_FALSE(c.Shows("80 x 25")) << "the message is gone";

  tmux.Command("resize-window -t t -x 79 -y 25");
  ASSERT_TRUE(tmux.WaitFor("80 x 25")) << "one column short is too small: " << tmux.Pane().All();
}

// ---- scripts/test-call ----------------------------------------------------

// The script in pane t:0 (the caller's side) of a 100 x 30 session. Inside
// tmux it puts the door's local screen in window t:trakka-local; outside
// (parameter false) in a session of its own on the tmux server the script
// finds, here one under a private TMUX_TMPDIR. Second parameter: the code
// page 437 way (--cp437) instead of the door speaking UTF-8.
class TestCall : public ::testing::TestWithParam<std::tuple<bool, bool>> {
 protected:
  TempDir tmp;  // the script's temporary files, and stty before and after
  TempDir own;  // TMUX_TMPDIR of the script's own server
  Tmux tmux;
  std::unique_ptr<Tmux> ownServer;
  const std::string caller = "t:0";

  bool Inside() const { return std::get<0>(GetParam()); }
  bool Cp437Way() const { return std::get<1>(GetParam()); }

  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    if (!Shell("command -v socat >/dev/null")) GTEST_SKIP() << "socat is not installed";
    std::string where;
    if (!Inside()) {
      where = "unset TMUX; TMUX_TMPDIR=" + Quoted(own.path()) + " ";
      ownServer = std::make_unique<Tmux>(fs::path(own.path()) / ("tmux-" + std::to_string(getuid())) / "default");
    }
    const std::string script = std::string(TRAKKA_SOURCE_DIR) + "/scripts/test-call";
    ASSERT_TRUE(tmux.Start(100, 30, tmp.path(),
                           "stty -g >stty.before; " + where + "TMPDIR=" + Quoted(tmp.path()) + " TRAKKA_BIN=" +
                               Quoted(TRAKKA_BINARY) + " TRAKKA_CALLTERM=" + Quoted(TRAKKA_CALLTERM_BINARY) +
                               " sh " + Quoted(script) + (Cp437Way() ? " --cp437" : "") + "; rc=$?; stty -g >stty.after; echo call-ended $rc; exec sleep 600"));
    ASSERT_TRUE(tmux.WaitFor("to Continue", caller)) << tmux.Pane(caller).All();
  }
  // The door's local screen.
  Capture Local() {
    return Inside() ? tmux.Pane("t:trakka-local") : ownServer->Pane(ownServer->FirstSession());
  }
  bool LocalShows(const std::string& text) {
    return Tmux::WaitUntil([&] { return Local().Shows(text); });
  }
  void Answer(const std::string& prompt, const std::string& keys, bool enter) {
    ASSERT_TRUE(tmux.WaitFor(prompt, caller)) << tmux.Pane(caller).All();
    tmux.Type(keys, enter, caller);
  }
  // The call is over, the caller's terminal as found, the door ended (its
  // window says so, or its own session is gone), and the script's folder too.
  void ExpectCallOver() {
    ASSERT_TRUE(tmux.WaitFor("call-ended 0", caller)) << tmux.Pane(caller).All();
    EXPECT_EQ(ReadFile(tmp / "stty.after"), ReadFile(tmp / "stty.before"));
    if (Inside()) {
      EXPECT_TRUE(LocalShows("(door ended")) << Local().All();
    } else {
      EXPECT_TRUE(Tmux::WaitUntil([&] { return !ownServer->Running(); })) << "the door's session is closed";
    }
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(tmp.path()))
      if (e.path().filename().string().rfind("stty.", 0) != 0) left.push_back(e.path().filename());
    EXPECT_TRUE(left.empty()) << "the script leaves nothing behind: " << left.front();
  }
};

TEST_P(TestCall, CallerSeesTheDoorInGlyphsKeysReachItAndItsEndEndsTheCall) {
  ExpectWelcome(tmux.Pane(caller));
  ASSERT_TRUE(LocalShows("JANE CALLER")) << Local().All();
  EXPECT_EQ(Local().Text(24, 1, 21), "1 (38400) JANE CALLER") << "the door's local status line";

  tmux.Type("", true, caller);
  Answer("Would you like instructions", "n", true);
  Answer("Please make a selection?", "q", true);
  Answer("Would you like to see the Top Ten List?", "n", false);
  ExpectCallOver();
}

TEST_P(TestCall, CtrlBracketHangsUpAndTheDoorEndsItsVisit) {
  ASSERT_TRUE(LocalShows("JANE CALLER")) << Local().All();
  tmux.Command("send-keys -t " + Quoted(caller) + " C-]");
  ExpectCallOver();
}

// The race as the caller's terminal shows it: the horses (byte 21, a control
// to a UTF-8 terminal when sent raw) are section signs in the lanes, the
// winner's over the finish line beside its marker.
TEST_P(TestCall, CallerSeesTheHorsesRace) {
  tmux.Type("", true, caller);
  Answer("Would you like instructions", "n", true);
  Answer("Please make a selection?", "1", true);
  Answer("Enter Amount to bet", "10", true);
  Answer("to Continue or <E> to Exit", "", true);
  Answer("What Horse will win?", "3", false);
  Answer("Want to change your horse?", "", true);
  Answer("to Continue", "", true);
  int winner = 0;
  ASSERT_TRUE(Tmux::WaitUntil(
      [&] {
        const Capture c = tmux.Pane(caller);
        for (int k = 1; k <= 5; ++k)
          if (c.Text(2 * k + 5, 67, 3) == "*" + std::to_string(k) + "*") winner = k;
        return winner != 0;
      },
      20))
      << tmux.Pane(caller).All();
  EXPECT_EQ(tmux.Pane(caller).Text(2 * winner + 5, 66, 1), "§") << tmux.Pane(caller).All();
  tmux.Command("send-keys -t " + Quoted(caller) + " C-]");
  ExpectCallOver();
}

INSTANTIATE_TEST_SUITE_P(Script, TestCall, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "InsideTmux" : "OwnSession") +
                                  (std::get<1>(info.param) ? "Cp437" : "Utf8");
                         });

// ---- trakka-console ---------------------------------------------------------

// A node run as a host runs a native door (the caller's pty on its standard
// input and output, no other terminal), watched from a tmux pane: the pane
// shows the caller's screen row for row and both status lines where the
// local console draws them, Up gives five minutes, Ctrl-] detaches and
// gives the pane back as found, and the node goes on to its end.
TEST(NodeConsoleInTmux, ShowsTheNodeTakesKeysAndDetaches) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir node, logs;
  testing_support::WriteNode(node, testing_support::Com1DoorSys());
  testing_support::DoorProcess door;
  door.onStdio = true;
  ASSERT_TRUE(door.Start(TRAKKA_BINARY, node.path(), "trakka.cfg", logs / "stderr"));
  ASSERT_TRUE(testing_support::ToMainMenu(door));

  Tmux tmux;
  ASSERT_TRUE(tmux.Start(100, 30, logs.path(),
                         "stty -g >stty.before; " + Quoted(TRAKKA_CONSOLE_BINARY) + " -d " + Quoted(node.path()) +
                             " 3; stty -g >stty.after; echo console-ended; exec sleep 600"));
  ASSERT_TRUE(tmux.WaitFor("HOME=Help")) << tmux.Pane().All();
  ASSERT_TRUE(tmux.WaitFor("Please make a selection?")) << tmux.Pane().All();
  Capture c = tmux.Pane();
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(c.Row(row), door.screen.Row(row)) << "row " << row;
  EXPECT_EQ(c.Text(24, 1, 18), "3 (2400E) JANE DOE") << c.All();
  EXPECT_EQ(c.Text(25, 60, 9), "HOME=Help");
  EXPECT_EQ(tmux.Format("#{alternate_on}"), "1");
  const int allowance = AllowanceShown(c);

  tmux.Command("send-keys -t t Up");
  ASSERT_TRUE(Tmux::WaitUntil([&] { return AllowanceShown(tmux.Pane()) == (allowance + 5) % 1440; })) << tmux.Pane().All();
  tmux.Command("send-keys -t t C-]");
  ASSERT_TRUE(tmux.WaitFor("console-ended")) << tmux.Pane().All();
  EXPECT_EQ(ReadFile(fs::path(logs.path()) / "stty.after"), ReadFile(fs::path(logs.path()) / "stty.before"));
  EXPECT_EQ(tmux.Format("#{alternate_on} #{cursor_flag} #{keypad_flag}"), "0 1 0");
  EXPECT_TRUE(tmux.Pane().Shows("detached from node 3"));

  EXPECT_FALSE(door.Ended()) << "the node goes on";
  ASSERT_TRUE(testing_support::QuitWithoutTopTen(door));
  EXPECT_EQ(door.WaitExit(), 0);
}

// ---- the Debian telnet client, socat as inetd --------------------------

// A caller with the system's telnet client in a tmux pane, the door behind
// socat as inetd would run it (the accepted connection its standard input
// and output, JAMBIX_COM1=telnet), in UTF-8 so the pane shows glyphs. The
// client is started the way that makes it negotiate as it would with a
// telnet server (port given as -PORT): it offers its window size among
// others, and reports it again when the pane is resized.
// socat listens on a port the kernel picks (port 0) and, at -d -d, logs
// "listening on AF=2 127.0.0.1:PORT": the port is read back from its log,
// so no other job can take it between choosing and binding.
int ListeningPort(const std::string& log) {
  const std::string mark = "listening on AF=2 127.0.0.1:";
  const size_t at = log.find(mark);
  return at == std::string::npos ? 0 : std::atoi(log.c_str() + at + mark.size());
}

struct TelnetCaller : ::testing::Test {
  void SetUp() override {
    if (!HaveTmux() || !Shell("command -v socat >/dev/null && command -v telnet >/dev/null"))
      GTEST_SKIP() << "needs tmux, socat and telnet";
    fs::copy(std::string(TRAKKA_SOURCE_DIR) + "/examples/local", node.path(), fs::copy_options::recursive);
    std::string drop = ReadFile(node / "DOOR.SYS");
    drop.replace(0, drop.find("\r\n"), "COM1:");
    node.Write("DOOR.SYS", drop);
    original = drop;
    // A code page 437 blank (0xFF) in the BBS's name.
    std::string cfg = ReadFile(node / "trakka.cfg");
    const size_t line2 = cfg.find("\r\n") + 2;
    cfg.replace(line2, cfg.find("\r\n", line2) - line2, "Harbour\xFFLights");
    node.Write("trakka.cfg", cfg);

    socat = fork();
    if (socat == 0) {
      setsid();
      if (chdir(node.path().c_str()) != 0) _exit(127);
      setenv("JAMBIX_COM1", "telnet", 1);
      const std::string listen = "TCP-LISTEN:0,bind=127.0.0.1,reuseaddr";
      const std::string exec = std::string("EXEC:") + TRAKKA_BINARY + " --charset utf-8 trakka.cfg";
      // -x: the traffic in hex on standard error, to see the client's reports.
      const int log = open("socat.log", O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(log, 2);
      execlp("socat", "socat", "-d", "-d", "-x", listen.c_str(), exec.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int port = 0;
    ASSERT_TRUE(Tmux::WaitUntil([&] { return (port = ListeningPort(ReadFile(node / "socat.log"))) > 0; }, 5))
        << "socat listens: " << ReadFile(node / "socat.log");
    ASSERT_TRUE(tmux.Start(80, 25, node.path(), "telnet -- 127.0.0.1 -" + std::to_string(port) + "; sleep 60"));
  }
  void TearDown() override {
    if (socat > 0) {
      kill(socat, SIGTERM);
      waitpid(socat, nullptr, 0);
    }
  }
  // The door's end: socat leaves once the door has.
  bool DoorEnded(int seconds) {
    return Tmux::WaitUntil([&] { return waitpid(socat, nullptr, WNOHANG) == socat; }, seconds) && (socat = -1, true);
  }
  TempDir node;
  Tmux tmux;
  pid_t socat = -1;
  std::string original;
};

TEST_F(TelnetCaller, CharacterModeKeysOneByOneAndTheNameBlank) {
  ASSERT_TRUE(tmux.WaitFor("Welcome to the Trakka Game!")) << tmux.Pane().All();
  ExpectWelcome(tmux.Pane());
  tmux.Type("", true);
  ASSERT_TRUE(tmux.WaitFor("Would you like instructions"));
  tmux.Type("n", true);
  ASSERT_TRUE(tmux.WaitFor("Please make a selection?"));
  // The answer typed, the window resized (a size report goes to the door)
  // before Enter: the answer is still "2".
  tmux.Type("2", false);
  ASSERT_TRUE(tmux.WaitFor("Please make a selection? 2")) << "echoed by the door: " << tmux.Pane().All();
  tmux.Command("resize-window -t t -x 90 -y 28");
  EXPECT_TRUE(Tmux::WaitUntil(
      [&] { return ReadFile(node / "socat.log").find("ff fa 1f 00 5a 00 1c ff f0") != std::string::npos; }, 5))
      << "the client reported 90 x 28";
  tmux.Type("", true);
  ASSERT_TRUE(tmux.WaitFor("What Horse will win?")) << tmux.Pane().All();
  // One key, no Enter: it reaches the door at once (character mode).
  tmux.Type("3", false);
  ASSERT_TRUE(tmux.WaitFor("Want to change your horse?")) << tmux.Pane().All();
  tmux.Type("", true);  // keep the horse
  ASSERT_TRUE(tmux.WaitFor("Press <ENTER> to Continue")) << tmux.Pane().All();
  tmux.Type("", true);  // the race runs to a winner's marker
  ASSERT_TRUE(Tmux::WaitUntil(
      [&] {
        const Capture c = tmux.Pane();
        for (int k = 1; k <= 5; ++k)
          if (c.Text(2 * k + 5, 67, 3) == "*" + std::to_string(k) + "*") return true;
        return false;
      },
      20))
      << tmux.Pane().All();
  tmux.Type("", true);
  ASSERT_TRUE(tmux.WaitFor("Your balance is")) << tmux.Pane().All();
  tmux.Type("", true);
  ASSERT_TRUE(tmux.WaitFor("Please make a selection?")) << tmux.Pane().All();
  tmux.Type("q", true);
  ASSERT_TRUE(tmux.WaitFor("Would you like to see the Top Ten List?"));
  tmux.Type("n", false);
  ASSERT_TRUE(tmux.WaitFor("Thank you for playing the races!")) << tmux.Pane().All();
  const Capture end = tmux.Pane();
  EXPECT_TRUE(end.Shows("Harbour\xC2\xA0Lights") || end.Shows("Harbour Lights")) << end.All();
  EXPECT_TRUE(DoorEnded(10));
  EXPECT_NE(ReadFile(node / "DOOR.SYS"), original) << "written back";
  EXPECT_FALSE(fs::exists(node / "JAMBIX.ERR")) << ReadFile(node / "JAMBIX.ERR");
}

TEST_F(TelnetCaller, HangingUpEndsTheVisitWithTheDropFileWrittenBack) {
  ASSERT_TRUE(tmux.WaitFor("Welcome to the Trakka Game!")) << tmux.Pane().All();
  tmux.Type("", true);
  ASSERT_TRUE(tmux.WaitFor("Would you like instructions"));
  tmux.Command("send-keys -t t C-]");
  ASSERT_TRUE(tmux.WaitFor("telnet>"));
  tmux.Type("quit", true);
  EXPECT_TRUE(DoorEnded(10)) << "the door ends once the caller has gone";
  const std::string back = ReadFile(node / "DOOR.SYS");
  EXPECT_NE(back, original) << "written back";
  EXPECT_NE(back.find("03-14-90"), std::string::npos) << back;
}

}  // namespace
