// The console shows its screen to every viewer attached when Present starts,
// except one that left the list meanwhile (a viewer that fails detaches
// itself or another while it is shown), with few viewers or many.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "terminal/console.h"

namespace {

using terminal::Console;
using terminal::Display;
using terminal::Screen;

struct Viewer : Display {
  void Show(const Screen&, uint64_t) override {
    ++shown;
    if (onShow) onShow();
  }
  int shown = 0;
  std::function<void()> onShow;
};

struct Case {
  const char* name;
  int viewers;
  int detacher;  // the viewer whose Show detaches another
  int detached;  // the one it detaches (may be itself)
};

class ConsoleViewers : public ::testing::TestWithParam<Case> {};

TEST_P(ConsoleViewers, OneThatLeavesWhileShownIsSkippedTheRestShown) {
  const Case c = GetParam();
  Console console;
  std::vector<std::unique_ptr<Viewer>> viewers;
  for (int i = 0; i < c.viewers; ++i) {
    viewers.push_back(std::make_unique<Viewer>());
    console.Attach(viewers.back().get());
  }
  Viewer* gone = viewers[static_cast<size_t>(c.detached)].get();
  viewers[static_cast<size_t>(c.detacher)]->onShow = [&] { console.Detach(gone); };
  console.Present();
  for (int i = 0; i < c.viewers; ++i) {
    // A viewer after the detacher that was detached is not shown; every other is, once.
    const bool skipped = i == c.detached && c.detached > c.detacher;
    EXPECT_EQ(viewers[static_cast<size_t>(i)]->shown, skipped ? 0 : 1) << "viewer " << i;
  }
  console.Present();  // the one detached is gone for good
  EXPECT_EQ(gone->shown, c.detached > c.detacher ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ConsoleViewers,
    ::testing::Values(Case{"ItselfOfTwo", 2, 0, 0}, Case{"TheNextOfTwo", 2, 0, 1}, Case{"AnEarlierOfThree", 3, 2, 0},
                      Case{"TheLastOfTwelve", 12, 3, 11}, Case{"ItselfOfTwelve", 12, 9, 9}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
