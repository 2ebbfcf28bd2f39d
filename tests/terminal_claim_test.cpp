// Whether the door's controlling terminal becomes the sysop's screen, decided
// from the line actually opened. Each case runs in a child with a session of
// its own whose controlling terminal is a pty of the test's, and reports
// whether the claim took it; a terminal taken is put in the door's mode
// (the alternate screen written), one left alone is never written to.
#include "platform/terminal_claim.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "tests/support/pty_pair.h"

namespace {

using platform::TerminalClaim;
using testing_support::PtyPair;

enum class Stdio { kTerminal, kNull, kPipe };
enum class Line {
  kNotTried,        // a local visit: no line before the screen is needed
  kRefused,         // the line could not be opened
  kTerminalByPath,  // the controlling terminal opened anew by its path
  kStandardInput,   // a descriptor of its own on fd 0
  kStandardOutput,  // the same on fd 1
  kOtherTerminal,   // a second pty
  kDevTty,          // /dev/tty: the controlling terminal under another name
};

struct ClaimCase {
  const char* name;
  bool hasTty;  // the session has the pty as its controlling terminal
  Stdio stdio;
  Line line;
  bool taken;
  bool early = false;  // the screen was needed before the line was tried
};

void PrintTo(const ClaimCase& c, std::ostream* os) { *os << c.name; }

class ClaimTerminal : public ::testing::TestWithParam<ClaimCase> {};

TEST_P(ClaimTerminal, TakesTheControllingTerminalUnlessTheLineIsTheDoorsOwn) {
  const ClaimCase& c = GetParam();
  PtyPair pty(PtyPair::Options{.nonBlockingMaster = true});
  PtyPair other;
  ASSERT_TRUE(pty.ok() && other.ok());
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (setsid() < 0) _exit(10);
    if (c.hasTty && open(pty.path().c_str(), O_RDWR) < 0) _exit(11);  // a session leader's first tty
    int p[2] = {-1, -1};
    if (c.stdio == Stdio::kPipe && pipe(p) != 0) _exit(12);
    const int in = c.stdio == Stdio::kTerminal ? open(pty.path().c_str(), O_RDWR)
                   : c.stdio == Stdio::kPipe   ? p[0]
                                               : open("/dev/null", O_RDWR);
    const int out = c.stdio == Stdio::kPipe ? p[1] : in;
    dup2(in, 0);
    dup2(out, 1);
    bool told = false, released = false, taken = false;
    {
      TerminalClaim claim([&](platform::LocalTerminal&) { told = true; }, [&] { released = true; });
      if (c.early && claim.Get() == nullptr) _exit(22);
      int lineFd = -1;
      switch (c.line) {
        case Line::kNotTried:
          break;
        case Line::kRefused:
          claim.LineOpened(-1, -1);
          break;
        case Line::kTerminalByPath:
          lineFd = open(pty.path().c_str(), O_RDWR | O_NOCTTY);
          break;
        case Line::kStandardInput:
          lineFd = dup(0);
          break;
        case Line::kStandardOutput:
          lineFd = dup(1);
          break;
        case Line::kOtherTerminal:
          lineFd = open(other.path().c_str(), O_RDWR | O_NOCTTY);
          break;
        case Line::kDevTty:
          lineFd = open("/dev/tty", O_RDWR | O_NOCTTY);
          if (lineFd < 0) _exit(13);
          break;
      }
      if (lineFd >= 0) claim.LineOpened(lineFd, lineFd);
      taken = claim.Get() != nullptr;
    }  // the terminal given back
    if (c.early && released == taken) _exit(21);
    _exit((taken || released) != told ? 20 : taken ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), c.taken ? 1 : 0);
  char buf[4096];
  const ssize_t n = read(pty.master(), buf, sizeof buf);
  const std::string written = n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
  EXPECT_EQ(written.find("\x1b[?1049h") != std::string::npos, c.taken || c.early) << "the door's screen entered";
  if (c.early && !c.taken) {
    EXPECT_NE(written.find("\x1b[?1049l"), std::string::npos) << "and left again";
  }
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag) << "given back, or never set";
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClaimTerminal,
    ::testing::Values(
        ClaimCase{"LocalVisitTakesIt", true, Stdio::kTerminal, Line::kNotTried, true},
        ClaimCase{"RefusedLineLeavesIt", true, Stdio::kTerminal, Line::kRefused, false},
        ClaimCase{"LineIsTheTerminalByPath", true, Stdio::kNull, Line::kTerminalByPath, false},
        ClaimCase{"LineIsStandardInput", true, Stdio::kTerminal, Line::kStandardInput, false},
        ClaimCase{"LineIsStandardOutput", true, Stdio::kTerminal, Line::kStandardOutput, false},
        ClaimCase{"LineIsThePipeOnStandardInput", true, Stdio::kPipe, Line::kStandardInput, false},
        ClaimCase{"LineIsAnotherTerminal", true, Stdio::kTerminal, Line::kOtherTerminal, true},
        ClaimCase{"LineElsewhereStdioNull", true, Stdio::kNull, Line::kOtherTerminal, true},
        ClaimCase{"LineIsDevTty", true, Stdio::kNull, Line::kDevTty, false},
        ClaimCase{"LineIsDevTtyOnTheTerminal", true, Stdio::kTerminal, Line::kDevTty, false},
        ClaimCase{"TakenEarlyThenTheLineIsDevTty", true, Stdio::kNull, Line::kDevTty, false, true},
        ClaimCase{"NoControllingTerminal", false, Stdio::kNull, Line::kNotTried, false},
        // Nothing should need the screen before the line is tried; if something
        // did, the line being the terminal still wins.
        ClaimCase{"TakenEarlyThenTheLineIsTheTerminal", true, Stdio::kTerminal, Line::kStandardInput, false, true},
        ClaimCase{"TakenEarlyThenTheLineIsElsewhere", true, Stdio::kTerminal, Line::kOtherTerminal, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
