// The sysop's terminal: what the painted frames show on a terminal model
// (libvterm), what a Paint sends when little or nothing changed, the 80 x 25
// screen on larger and smaller terminals, and the terminal's modes given back
// exactly as found on a real pty, also when a fatal signal ends the program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/local_terminal.h"
#include "terminal/screen.h"
#include "platform/terminal_display.h"
#include "terminal/render_diff.h"
#include "tests/support/caller_screen.h"
#include "tests/support/pty_pair.h"

using platform::LocalTerminal;
using terminal::MakeAttr;
using terminal::RenderDiff;
using terminal::Screen;
using platform::TerminalDisplay;
using testing_support::CallerScreen;

namespace {

// A door-like frame: status rows in black on grey, coloured text, the
// horses' section sign, the arrows, box drawing, a blinking cell.
Screen FrameA() {
  Screen s;
  s.SetWindow(1, 25);
  s.SetColor(7, 0);
  s.ClearWindow();
  s.PutText(24, 1, std::string(80, ' '), MakeAttr(0, 7));
  s.PutText(25, 1, std::string(80, ' '), MakeAttr(0, 7));
  s.PutText(24, 1, "7 ", MakeAttr(14, 4));
  s.PutText(24, 3, "(28800) Jo Caller", MakeAttr(0, 7));
  s.PutText(25, 60, "HOME=Help", MakeAttr(0, 7));
  s.PutText(24, 74, "X", MakeAttr(16, 7));
  s.PutText(2, 10, "\xc9\xcd\xcd\xbb", MakeAttr(11, 1));
  s.PutText(5, 1, "\x15 Thunder", MakeAttr(12, 0));
  s.PutText(6, 1, "\x18\x19\x1a\x1b", MakeAttr(15, 2));
  s.PutText(7, 70, "blinking", MakeAttr(14 + 16, 1));
  s.PutText(8, 1, "\xb0\xb1\xb2\xdb\x7f", MakeAttr(8, 0));
  s.SetWindow(1, 23);
  s.Locate(23, 1);
  return s;
}

::testing::AssertionResult Shows(const CallerScreen& term, const Screen& s) {
  int wrong = 0;
  std::string report;
  for (int r = 1; r <= Screen::kRows; ++r) {
    for (int c = 1; c <= Screen::kCols; ++c) {
      const terminal::Cell want = s.Read(r, c);
      const auto got = term.Cell(r, c);
      const bool same = got.glyph == testing_support::Cp437Glyph(want.ch) && got.fg == testing_support::PcColourIndex(want.attr & 15) &&
                        got.bg == testing_support::PcColourIndex((want.attr >> 4) & 7) && got.blink == ((want.attr & 0x80) != 0);
      if (!same && ++wrong <= 5) {
        report += " (" + std::to_string(r) + "," + std::to_string(c) + ") shows '" + got.glyph + "' fg " +
                  std::to_string(got.fg) + " bg " + std::to_string(got.bg) + (got.blink ? " blink" : "") +
                  ", wants code " + std::to_string(want.ch) + " attr " + std::to_string(want.attr) + ";";
      }
    }
  }
  if (s.CursorVisible() && (term.CursorRow() != s.CursorRow() || term.CursorCol() != s.CursorCol())) {
    ++wrong;
    report += " cursor at " + std::to_string(term.CursorRow()) + "," + std::to_string(term.CursorCol());
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " cells wrong:" << report;
}

struct Change {
  const char* name;
  std::function<void(Screen&)> apply;
};

const std::vector<Change> kChanges = {
    {"OneCell", [](Screen& s) { s.PutCell(10, 40, {'Z', MakeAttr(10, 0)}); }},
    {"ColourOnly", [](Screen& s) { s.PutText(5, 1, "\x15 Thunder", MakeAttr(12, 3)); }},
    {"BrightToDark", [](Screen& s) { s.PutText(6, 1, "\x18\x19", MakeAttr(7, 2)); }},
    {"BlinkOnAndOff", [](Screen& s) {
       s.PutText(7, 70, "blinking", MakeAttr(14, 1));
       s.PutText(9, 1, "now", MakeAttr(4 + 16, 0));
     }},
    {"LastColumnThenNextRow", [](Screen& s) {
       s.PutCell(3, 80, {'\x15', MakeAttr(15, 4)});
       s.PutCell(4, 1, {'!', MakeAttr(15, 4)});
     }},
    {"SmallGapsBetweenChanges", [](Screen& s) {
       s.PutCell(12, 5, {'a', 7});
       s.PutCell(12, 8, {'b', 7});
       s.PutCell(12, 20, {'c', 7});
     }},
    {"NulAndHouse", [](Screen& s) {
       s.PutCell(8, 1, {0, MakeAttr(8, 0)});
       s.PutCell(13, 13, {0x7f, MakeAttr(3, 0)});
     }},
    {"WindowScrolled", [](Screen& s) {
       for (int i = 0; i < 3; ++i) s.ScrollWindowUp();
     }},
    {"WindowCleared", [](Screen& s) {
       s.SetColor(15, 1);
       s.ClearWindow();
     }},
    {"EverythingDifferent", [](Screen& s) {
       s.SetWindow(1, 25);
       s.SetColor(0, 7);
       s.ClearWindow();
       for (int r = 1; r <= 25; ++r) s.PutText(r, 1, std::string(80, '\xc4'), MakeAttr(r % 16, r % 8));
     }},
    {"CursorMovedOnly", [](Screen& s) { s.Locate(12, 33); }},
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class PaintedFrames : public ::testing::TestWithParam<Change> {};

TEST_P(PaintedFrames, DiffOverFullShowsExactlyTheNewFrame) {
  const Screen a = FrameA();
  Screen b = a;
  GetParam().apply(b);
  CallerScreen term(25, 80);
  term.FeedUtf8(RenderDiff(nullptr, a, 25, 80));
  ASSERT_TRUE(Shows(term, a));
  term.FeedUtf8(RenderDiff(&a, b, 25, 80));
  EXPECT_TRUE(Shows(term, b));
}

INSTANTIATE_TEST_SUITE_P(Changes, PaintedFrames, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PaintCost, UnchangedFrameSendsNothingAndSmallChangesLittle) {
  const Screen a = FrameA();
  EXPECT_EQ(RenderDiff(&a, a, 25, 80), "");
  Screen moved = a;
  moved.Locate(3, 4);
  EXPECT_LE(RenderDiff(&a, moved, 25, 80).size(), 8u) << "a cursor move is one sequence";
  Screen one = a;
  one.PutCell(10, 40, {'Z', MakeAttr(10, 0)});
  EXPECT_LE(RenderDiff(&a, one, 25, 80).size(), 40u);
  EXPECT_GT(RenderDiff(nullptr, a, 25, 80).size(), 2000u) << "a full paint paints every cell";
}

// The cursor's visibility as a terminal sees it (CallerScreen does not report it).
class CursorModel {
 public:
  CursorModel() : vt_(vterm_new(25, 80)) {
    vterm_set_utf8(vt_, 1);
    VTermState* state = vterm_obtain_state(vt_);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<CursorModel*>(user)->visible_ = val->boolean;
      return 1;
    };
    vterm_state_set_callbacks(state, &callbacks_, this);
    vterm_state_reset(state, 1);
  }
  ~CursorModel() { vterm_free(vt_); }
  void Feed(const std::string& s) { vterm_input_write(vt_, s.data(), s.size()); }
  bool visible() const { return visible_; }

 private:
  VTerm* vt_;
  VTermStateCallbacks callbacks_{};
  bool visible_ = true;
};

TEST(PaintCursor, VisibilityFollowsTheModel) {
  Screen a = FrameA();
  CursorModel term;
  term.Feed(RenderDiff(nullptr, a, 25, 80));
  EXPECT_TRUE(term.visible());

  Screen hidden = a;
  hidden.ShowCursor(false);
  term.Feed(RenderDiff(&a, hidden, 25, 80));
  EXPECT_FALSE(term.visible());

  Screen hiddenChanged = hidden;
  hiddenChanged.PutText(1, 1, "text", 7);
  term.Feed(RenderDiff(&hidden, hiddenChanged, 25, 80));
  EXPECT_FALSE(term.visible()) << "painting cells does not show a hidden cursor";

  term.Feed(RenderDiff(&hiddenChanged, a, 25, 80));
  EXPECT_TRUE(term.visible());

  CursorModel fresh;
  fresh.Feed(RenderDiff(nullptr, hidden, 25, 80));
  EXPECT_FALSE(fresh.visible()) << "a full paint sets the visibility itself";
}

TEST(PaintTerminalSize, LargerTerminalShowsTheScreenTopLeft) {
  const Screen a = FrameA();
  CallerScreen term(30, 100);
  for (int r = 0; r < 30; ++r) term.FeedUtf8(std::string(100, 'X'));  // whatever was there before
  term.FeedUtf8(RenderDiff(nullptr, a, 30, 100));
  EXPECT_TRUE(Shows(term, a));
  for (int r = 1; r <= 30; ++r) {
    const std::string outside = r <= 25 ? term.Text(r, 81, 20) : term.Row(r);
    EXPECT_EQ(outside.find('X'), std::string::npos) << "row " << r << ": " << outside;
  }
}

TEST(PaintTerminalSize, SmallerTerminalShowsOneLineSayingSo) {
  CallerScreen term(20, 60);
  term.FeedUtf8(RenderDiff(nullptr, FrameA(), 20, 60));
  EXPECT_EQ(term.Row(1), "The door needs an 80 x 25 terminal; this one is 60 x 20.");
  for (int r = 2; r <= 20; ++r) EXPECT_EQ(term.Row(r), "") << "row " << r;

  CallerScreen narrow(25, 40);
  narrow.FeedUtf8(RenderDiff(nullptr, FrameA(), 25, 40));
  EXPECT_EQ(narrow.Row(1), std::string("The door needs an 80 x 25 terminal; this one is 40 x 25.").substr(0, 40));
  EXPECT_EQ(narrow.Row(2), "") << "the line is cut, not wrapped";
}

// A pty standing for the sysop's terminal; what the door writes is read back
// up to a marker the test writes after it, so no read depends on timing.
class Pty : public testing_support::PtyPair {
 public:
  Pty() : PtyPair(Options{.nonBlockingMaster = true, .rows = 25, .cols = 80}) {}
  termios Modes() const {
    termios t{};
    tcgetattr(slave(), &t);
    return t;
  }
  // Reads what the terminal holds now, without a marker.
  void Drain() {
    char buf[4096];
    while (read(master(), buf, sizeof buf) > 0) {
    }
  }
  // Everything written to the terminal so far.
  std::string Take(LocalTerminal& terminal) {
    static const std::string kMarker = "\x1bP=end=\x1b\\";
    terminal.WriteAll(kMarker);
    std::string got;
    while (got.size() < kMarker.size() || got.compare(got.size() - kMarker.size(), kMarker.size(), kMarker) != 0) {
      pollfd p{master(), POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) break;  // a safety net only: the marker always comes
      char buf[4096];
      const ssize_t n = read(master(), buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
    if (got.size() >= kMarker.size()) got.resize(got.size() - kMarker.size());
    return got;
  }
};

// The display on a pty standing for the sysop's terminal.
class TerminalDisplayOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    terminal = LocalTerminal::Adopt(dup(pty.slave()));
    ASSERT_NE(terminal, nullptr);
    display.emplace(*terminal);
  }
  Pty pty;
  std::unique_ptr<LocalTerminal> terminal;
  std::optional<TerminalDisplay> display;
};

TEST_F(TerminalDisplayOnPty, PaintsDiffsAndRepaintsFullyAfterResizeAndResume) {
  const Screen a = FrameA();
  Screen b = a;
  b.PutText(10, 10, "changed", MakeAttr(13, 0));

  CallerScreen term(25, 80);
  display->Show(a, 0);
  term.FeedUtf8(pty.Take(*terminal));
  EXPECT_TRUE(Shows(term, a));
  display->Show(a, 0);
  EXPECT_EQ(pty.Take(*terminal), "") << "an unchanged screen is not painted again";
  display->Show(b, 0);
  term.FeedUtf8(pty.Take(*terminal));
  EXPECT_TRUE(Shows(term, b));

  pty.Resize(20, 60);
  display->Show(b, 0);
  CallerScreen small(20, 60);
  small.FeedUtf8(pty.Take(*terminal));
  EXPECT_EQ(small.Row(1), "The door needs an 80 x 25 terminal; this one is 60 x 20.");
  display->Show(a, 0);
  EXPECT_EQ(pty.Take(*terminal), "") << "the message is not repeated";

  pty.Resize(25, 80);
  display->Show(a, 0);
  CallerScreen grown(25, 80);
  grown.FeedUtf8(pty.Take(*terminal));
  EXPECT_TRUE(Shows(grown, a)) << "a terminal grown back is painted in full";

  terminal->Suspend();
  pty.Take(*terminal);
  display->Show(b, 0);
  display->Show(b, 1);
  EXPECT_EQ(pty.Take(*terminal), "") << "nothing is painted over the sysop's shell";

  terminal->Resume();
  display->Show(a, 0);
  CallerScreen resumed(25, 80);
  resumed.FeedUtf8(pty.Take(*terminal));
  EXPECT_TRUE(Shows(resumed, a)) << "after Resume the screen is painted in full";
}

// The bell is part of the frame: after the cells, once per ring, and not
// again for a ring already shown; a suspended terminal loses its rings.
TEST_F(TerminalDisplayOnPty, BellsFollowTheirFrameOncePerRing) {
  const Screen a = FrameA();
  Screen b = a;
  b.PutText(10, 10, "rung", MakeAttr(13, 0));
  display->Show(a, 0);
  pty.Take(*terminal);
  display->Show(b, 2);
  const std::string out = pty.Take(*terminal);
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(out.find('\a'), out.size() - 2) << "the frame first, then the two rings";
  EXPECT_NE(out.find("rung"), std::string::npos);
  display->Show(b, 2);
  EXPECT_EQ(pty.Take(*terminal), "");
  terminal->Suspend();
  display->Show(b, 3);
  terminal->Resume();
  pty.Take(*terminal);
  display->Show(b, 3);
  EXPECT_EQ(pty.Take(*terminal).find('\a'), std::string::npos) << "a ring over the shell is not kept";
}

// A sysop's terminal that stops reading never holds the door: every paint
// returns (the watchdog alarm ends the test otherwise), what it could not
// take is dropped, and once it reads again the next paint is a full one
// that shows exactly the model. The sysop's shell gets a blocking terminal.
TEST_F(TerminalDisplayOnPty, AFullTerminalDropsThePaintAndTheNextIsFull) {
  Screen frames[2] = {FrameA(), FrameA()};
  frames[1].SetWindow(1, 25);
  for (int r = 1; r <= 25; ++r) frames[1].PutText(r, 1, std::string(80, '\xc4'), MakeAttr(r % 16, r % 8));
  alarm(20);
  for (int i = 0; i < 400; ++i) display->Show(frames[i % 2], 0);  // megabytes into a pty nobody reads
  alarm(0);
  pty.Drain();  // the reader comes back: everything so far, cut pieces and all
  const Screen last = FrameA();
  display->Show(last, 0);
  CallerScreen fresh(25, 80);
  fresh.FeedUtf8(pty.Take(*terminal));
  EXPECT_TRUE(Shows(fresh, last));

  terminal->Suspend();
  EXPECT_EQ(fcntl(terminal->Fd(), F_GETFL) & O_NONBLOCK, 0) << "the shell's terminal blocks as a terminal does";
  terminal->Resume();
  EXPECT_NE(fcntl(terminal->Fd(), F_GETFL) & O_NONBLOCK, 0);
}

void ExpectSameModes(const termios& got, const termios& want) {
  EXPECT_EQ(got.c_iflag, want.c_iflag);
  EXPECT_EQ(got.c_oflag, want.c_oflag);
  EXPECT_EQ(got.c_cflag, want.c_cflag);
  EXPECT_EQ(got.c_lflag, want.c_lflag);
  for (int i = 0; i < NCCS; ++i) EXPECT_EQ(got.c_cc[i], want.c_cc[i]) << "c_cc[" << i << "]";
  EXPECT_EQ(cfgetispeed(&got), cfgetispeed(&want));
  EXPECT_EQ(cfgetospeed(&got), cfgetospeed(&want));
}

TEST(LocalTerminalModes, DoorModeAndBackExactlyAsFound) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  termios found = pty.Modes();
  found.c_cc[VERASE] = 8;  // something a sysop set, to be kept
  found.c_iflag |= IXOFF;
  tcsetattr(pty.slave(), TCSANOW, &found);
  found = pty.Modes();

  auto terminal = LocalTerminal::Adopt(dup(pty.slave()));
  ASSERT_NE(terminal, nullptr);
  const termios door = pty.Modes();
  EXPECT_EQ(door.c_lflag & (ECHO | ICANON | ISIG), 0u) << "no echo, no line editing, Ctrl-C is a key";
  EXPECT_EQ(door.c_iflag & (IXON | ICRNL), 0u) << "Ctrl-S and Enter arrive as typed";
  EXPECT_EQ(door.c_cc[VMIN], 0);
  EXPECT_EQ(door.c_cc[VTIME], 0);
  EXPECT_EQ(door.c_oflag, found.c_oflag) << "output processing as found";

  const unsigned generation = terminal->Generation();
  terminal->Suspend();
  EXPECT_TRUE(terminal->Suspended());
  ExpectSameModes(pty.Modes(), found);
  const std::string handedBack = pty.Take(*terminal);

  terminal->Resume();
  EXPECT_FALSE(terminal->Suspended());
  EXPECT_NE(terminal->Generation(), generation);
  EXPECT_EQ(pty.Modes().c_lflag & (ECHO | ICANON | ISIG), 0u);

  terminal.reset();
  ExpectSameModes(pty.Modes(), found);

  // The sysop's own screen comes back with the cursor shown and plain colours.
  const size_t enter = handedBack.find("\x1b[?1049h"), leave = handedBack.rfind("\x1b[?1049l");
  ASSERT_NE(enter, std::string::npos);
  ASSERT_NE(leave, std::string::npos);
  EXPECT_LT(enter, leave);
  EXPECT_GT(handedBack.rfind("\x1b[?25h"), handedBack.rfind("\x1b[?25l"));
  EXPECT_NE(handedBack.find("\x1b[0m", enter), std::string::npos);
}

int ChildExit(pid_t pid, int* signal = nullptr) {
  int status = 0;
  waitpid(pid, &status, 0);
  if (signal) *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FatalSignal : public ::testing::TestWithParam<int> {};

TEST_P(FatalSignal, GivesTheTerminalBackThenEndsByTheSignal) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const termios found = pty.Modes();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    auto terminal = LocalTerminal::Adopt(dup(pty.slave()));
    if (!terminal) _exit(2);
    raise(GetParam());
    _exit(3);
  }
  int signal = 0;
  ChildExit(pid, &signal);
  EXPECT_EQ(signal, GetParam());
  ExpectSameModes(pty.Modes(), found);
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignal, ::testing::Values(SIGSEGV, SIGABRT, SIGBUS, SIGFPE),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
