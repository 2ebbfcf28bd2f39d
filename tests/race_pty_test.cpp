// The race as a caller sees it: the built door on a real pty, the caller's
// screen judged by libvterm and sampled as the bytes arrive. The race is
// shown frame by frame over seconds, not sent as one burst, and the pause
// between frames is a checkpoint the host's SIGTERM reaches mid-race.
#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/door_process.h"
#include "tests/support/drop_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/visit_steps.h"

using testing_support::CallerCharset;
using testing_support::CallerScreen;
using testing_support::CrLfText;
using testing_support::DoorProcess;
using testing_support::TempDir;

namespace {

using Clock = std::chrono::steady_clock;
// Each step of the race lasts at least this long on the caller's screen.
constexpr double kStepSeconds = 0.05;
// Where a lane's horse shows before its first step; each step is two columns.
constexpr int kStartGlyphColumn = 14;
// Column of each lane's horse (0 while its lane is undrawn).
using Lanes = std::array<int, 5>;

Lanes HorseColumns(const CallerScreen& screen, const std::string& horse = "§") {
  Lanes at{};
  for (int k = 1; k <= 5; ++k)
    for (int col = 12; col <= 66; ++col)
      if (screen.Text(2 * k + 5, col, 1) == horse) at[static_cast<size_t>(k - 1)] = col;
  return at;
}

bool Marked(const CallerScreen& screen) {
  for (int k = 1; k <= 5; ++k)
    if (screen.Text(2 * k + 5, 67, 3) == "*" + std::to_string(k) + "*") return true;
  return false;
}

// The caller's terminal and what the door is told of it.
struct RaceTerminal {
  const char* name;
  std::vector<std::string> options;  // before the configuration file
  CallerCharset charset;
  bool answers;       // libvterm answers the probe itself (else a canned report)
  const char* horse;  // what the caller sees for a horse
  bool rawHorse;      // byte 21 goes out as it is
};

void PrintTo(const RaceTerminal& t, std::ostream* os) { *os << t.name; }

const RaceTerminal kPcTerminal{"Cp437", {}, CallerCharset::kCp437, false, "§", true};

class RaceOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(door.Ready()) << "no pty";
    testing_support::WriteNode(node, testing_support::Com1DoorSys());
    std::vector<std::string> arguments = Terminal().options;
    arguments.push_back("trakka.cfg");
    door.terminalAnswers = Terminal().answers;
    door.screen.SetCharset(Terminal().charset);
    ASSERT_TRUE(door.Start(TRAKKA_BINARY, node.path(), arguments, logs / "stderr"));
  }
  virtual const RaceTerminal& Terminal() const { return kPcTerminal; }

  // From the welcome to the start of a race on horse 3 (the $2 default stake).
  void ToTheStart() {
    ASSERT_TRUE(testing_support::ToMainMenu(door)) << logs.Read("stderr");
    ASSERT_TRUE(testing_support::ToRaceStart(door, '3')) << logs.Read("stderr");
  }

  TempDir node, logs;
  DoorProcess door;
};

class RaceInCharset : public RaceOnPty, public ::testing::WithParamInterface<RaceTerminal> {
 protected:
  const RaceTerminal& Terminal() const override { return GetParam(); }
};

// Sampled as it arrives, the track changes by one horse's step at a time,
// no horse ever goes back, and the race from the first step to the winner's
// marker lasts its steps' frames (an average race is about five seconds). The horse is the
// PC's glyph 21: the character U+00A7 to a UTF-8 terminal, the byte itself
// to a code page 437 one that draws it, and its stand-in, the horseshoe's
// Omega, to one that takes bytes below 32 as controls (found by the probe).
TEST_P(RaceInCharset, TheCallerSeesTheHorsesRunFrameByFrame) {
  ToTheStart();
  const Clock::time_point go = Clock::now();
  door.Type("\r");
  std::vector<Lanes> frames;
  Clock::time_point first{}, last{};
  ASSERT_TRUE(door.WaitUntil(
      [&] {
        const Lanes now = HorseColumns(door.screen, GetParam().horse);
        if (now != Lanes{} && (frames.empty() || now != frames.back())) {
          if (frames.empty()) first = Clock::now();
          frames.push_back(now);
        }
        if (!Marked(door.screen)) return false;
        last = Clock::now();
        return true;
      },
      15))
      << "no winner within 15 s";

  // The race's length is chance (26 to 126 steps), so its time is judged
  // against the steps it had, read off the last picture: each step after the
  // first waits out its frame, and the Enter that started the race came
  // before the first, so no late read of the test's makes this shorter.
  int steps = 0;
  for (const int col : frames.back())
    if (col != 0) steps += (col - kStartGlyphColumn) / 2;
  ASSERT_GE(steps, 26) << "the winner alone took 26";
  const double sinceEnter = std::chrono::duration<double>(last - go).count();
  EXPECT_GE(sinceEnter, (steps - 1) * kStepSeconds - 0.05) << steps << " steps, " << frames.size() << " frames";
  const double seconds = std::chrono::duration<double>(last - first).count();
  EXPECT_LE(seconds, 10.0) << frames.size() << " frames";
  // A race has at least 26 steps; a burst would show one or two pictures.
  ASSERT_GE(frames.size(), 20u);
  size_t singleSteps = 0;
  for (size_t i = 1; i < frames.size(); ++i) {
    int moved = 0;
    for (size_t k = 0; k < 5; ++k) {
      const int was = frames[i - 1][k], is = frames[i][k];
      ASSERT_GE(is, was) << "lane " << k + 1 << " went back at frame " << i;
      // A lane first drawn shows its horse where it stood; a step is two columns.
      if (is != was) moved += (was == 0 || is == was + 2) ? 1 : 2;
    }
    if (moved == 1) ++singleSteps;
  }
  // Nearly every sample is the next frame; a slow read may join two.
  EXPECT_GE(singleSteps * 10, (frames.size() - 1) * 8) << singleSteps << " of " << frames.size() - 1;
  const bool rawHorse = door.Received().find("  \x15") != std::string::npos;
  EXPECT_EQ(rawHorse, GetParam().rawHorse) << "byte 21 goes out only to a terminal that draws it";
  door.Type("\r");
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, RaceInCharset,
    ::testing::Values(kPcTerminal,
                      RaceTerminal{"Utf8", {"--charset", "utf-8"}, CallerCharset::kUtf8, true, "§", false},
                      RaceTerminal{"AutoOnPcWithoutGlyphs", {"--charset", "auto"}, CallerCharset::kCp437LowControls,
                                   true, "Ω", false},
                      RaceTerminal{"AutoBehindTranslatingHost", {"--charset", "auto"},
                                   CallerCharset::kBehindTranslatingHost, true, "Ω", false}),
    [](const auto& info) { return std::string(info.param.name); });

// SIGTERM a second into the race: the pause serves it, and the door ends at
// once without finishing the race, the drop file given back.
TEST_F(RaceOnPty, SigtermMidRaceEndsTheVisitWithinAFrame) {
  ToTheStart();
  door.Type("\r");
  ASSERT_TRUE(door.WaitUntil([&] { return HorseColumns(door.screen) != Lanes{}; }));
  door.Drain(1.0);
  ASSERT_FALSE(Marked(door.screen)) << "the race was over within a second";
  const Clock::time_point sent = Clock::now();
  ASSERT_EQ(kill(door.Pid(), SIGTERM), 0);
  ASSERT_EQ(door.WaitExit(5), 0) << logs.Read("stderr");
  const double took = std::chrono::duration<double>(Clock::now() - sent).count();
  EXPECT_LT(took, 1.0) << "the door's end took " << took << " s";
  EXPECT_FALSE(Marked(door.screen)) << "the race went on after the signal";
  EXPECT_EQ(logs.Read("stderr"), "");
  const std::string drop = node.Read("DOOR.SYS");
  EXPECT_EQ(std::count(drop.begin(), drop.end(), '\n'), 52) << "the drop file written back whole";
}

}  // namespace
