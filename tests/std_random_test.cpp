// The standard generator under a game that re-seeds from the clock before
// every draw: a clock that has not moved on must not repeat the last draw,
// and the race's draw stays uniform over the five horses however the clock
// moves between draws.
#include <gtest/gtest.h>

#include <array>

#include "door/door.h"
#include "game/game.h"
#include "platform/random_std.h"
#include "tests/support/test_door.h"

namespace {

TEST(StdRandomTest, RepeatedSeedStillSpreadsOverFiveHorses) {
  platform::StdRandom r;
  std::array<int, 5> moves{};
  for (int i = 0; i < 1000; ++i) {
    r.Seed(37800.25);  // the same hundredth every time
    const double v = r.Next();
    ASSERT_GE(v, 0.0);
    ASSERT_LT(v, 1.0);
    ++moves[static_cast<size_t>(v * 5)];
  }
  for (int k = 0; k < 5; ++k) EXPECT_GT(moves[static_cast<size_t>(k)], 120) << "horse " << k + 1;
}

TEST(StdRandomTest, SeedsDifferingInTheFractionDiffer) {
  platform::StdRandom a, b;
  a.Seed(37800.25);
  b.Seed(37800.26);
  EXPECT_NE(a.Next(), b.Next());
}

// Pearson's statistic of counts against an even spread.
double ChiSquare(const int* counts, int bins, int total) {
  const double expected = static_cast<double>(total) / bins;
  double x = 0;
  for (int i = 0; i < bins; ++i) x += (counts[i] - expected) * (counts[i] - expected) / expected;
  return x;
}

// The game's own draw (Randomize from the clock, then Rnd) on the door's
// generator: each horse equally likely, and each pair of successive horses
// too, whether the clock stands still, moves a hundredth or a second a draw.
TEST(StdRandomTest, RaceDrawIsUniformOverOneToFive) {
  const double steps[] = {0, 0.01, 1};
  for (double step : steps) {
    testing_support::TestDoor t;
    platform::StdRandom generator;
    door::Door door(door::PlatformServices{t.line, t.line, t.console, t.keyboard, t.clock, t.waiter, t.shell,
                                           generator, ""});
    game::Game game(door);
    constexpr int kDraws = 25000;
    int single[5] = {}, pairs[25] = {};
    int last = -1;
    for (int i = 0; i < kDraws; ++i) {
      const double k = game.RollOneToFive();
      ASSERT_TRUE(k == 1 || k == 2 || k == 3 || k == 4 || k == 5) << k;
      const int h = static_cast<int>(k) - 1;
      ++single[h];
      if (last >= 0) ++pairs[last * 5 + h];
      last = h;
      t.clock.Advance(step);
    }
    // Above these a fair draw lands once in a thousand runs (4 and 24 degrees
    // of freedom); the draws are the same every run.
    EXPECT_LT(ChiSquare(single, 5, kDraws), 18.47) << "clock step " << step;
    EXPECT_LT(ChiSquare(pairs, 25, kDraws - 1), 51.18) << "clock step " << step;
  }
}

}  // namespace
