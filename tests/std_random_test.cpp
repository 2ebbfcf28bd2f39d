// The standard generator under a game that re-seeds from the clock before
// every draw: a clock that has not moved on must not repeat the last draw.
#include <gtest/gtest.h>

#include <array>

#include "platform/random_std.h"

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

}  // namespace
