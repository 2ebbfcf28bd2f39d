// What a viewer of the console is sent from one look to the next: the whole
// screen when its own is unknown, only what changed after that, the
// too-small line once, and the bells rung since, at most eight.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/render_diff.h"
#include "terminal/screen.h"
#include "terminal/viewer_frame.h"

using terminal::RenderDiff;
using terminal::Screen;
using terminal::ViewerFrame;

namespace {

enum class Sent { kWhole, kChange, kNothing, kTooSmall };

struct Look {
  bool change;     // a cell changes before this look
  int rows, cols;  // the viewer's size
  uint64_t bells;  // the console's count of rings
  bool forget;     // the viewer's screen became unknown before this look
  Sent sent;
  size_t rings;  // BELs after the frame
};

struct FrameCase {
  const char* name;
  std::vector<Look> looks;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class ViewerFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ViewerFrames, SendWhatTheViewerLacks) {
  ViewerFrame frame;
  Screen screen, shown;
  int step = 0;
  for (const Look& look : GetParam().looks) {
    ++step;
    if (look.change) screen.PutText(1 + step % 20, 1 + step, "x" + std::to_string(step), 0x1E);
    if (look.forget) frame.Forget();
    const std::string got = frame.Next(screen, look.bells, look.rows, look.cols);
    std::string want;
    switch (look.sent) {
      case Sent::kWhole: want = RenderDiff(nullptr, screen, look.rows, look.cols); break;
      case Sent::kChange: want = RenderDiff(&shown, screen, look.rows, look.cols); break;
      case Sent::kTooSmall: want = RenderDiff(nullptr, screen, look.rows, look.cols); break;
      case Sent::kNothing: break;
    }
    want.append(look.rings, '\a');
    EXPECT_EQ(got, want) << "look " << step;
    if (look.rows >= Screen::kRows && look.cols >= Screen::kCols) shown = screen;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ViewerFrames,
    ::testing::Values(
        FrameCase{"WholeThenChangesThenNothing",
                  {{false, 25, 80, 0, false, Sent::kWhole, 0},
                   {true, 25, 80, 0, false, Sent::kChange, 0},
                   {false, 25, 80, 0, false, Sent::kNothing, 0}}},
        FrameCase{"ForgottenIsWholeAgain",
                  {{false, 30, 100, 0, false, Sent::kWhole, 0},
                   {true, 30, 100, 0, true, Sent::kWhole, 0},
                   {true, 30, 100, 0, false, Sent::kChange, 0}}},
        FrameCase{"TooSmallOnceThenWholeWhenGrown",
                  {{false, 25, 80, 0, false, Sent::kWhole, 0},
                   {false, 20, 60, 0, false, Sent::kTooSmall, 0},
                   {true, 20, 60, 0, false, Sent::kNothing, 0},
                   {false, 25, 80, 0, false, Sent::kWhole, 0}}},
        FrameCase{"BellsSinceTheLastLookAtMostEight",
                  {{false, 25, 80, 3, false, Sent::kWhole, 3},
                   {false, 25, 80, 3, false, Sent::kNothing, 0},
                   {false, 25, 80, 40, false, Sent::kNothing, 8},
                   {false, 20, 60, 41, false, Sent::kTooSmall, 1}}}),
    ::testing::PrintToStringParamName());

TEST(ViewerFrame, SkippedBellsAreNotRung) {
  ViewerFrame frame;
  Screen screen;
  frame.SkipBells(5);
  EXPECT_EQ(frame.Next(screen, 5, 25, 80), RenderDiff(nullptr, screen, 25, 80));
  EXPECT_EQ(frame.Next(screen, 6, 25, 80), "\a");
}

}  // namespace
