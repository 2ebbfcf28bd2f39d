// Small fakes: the shell and the random generator.
#pragma once

#include <functional>
#include <vector>

#include "platform/random.h"
#include "platform/shell.h"

namespace testing_support {

class FakeShell : public platform::Shell {
 public:
  void RunInteractive() override {
    ++runs;
    if (during) during();
  }
  int runs = 0;
  std::function<void()> during;  // what the "sysop" does in the shell (may throw)
};

// Returns the scripted values in turn (cycling), 0 when none are given.
class FakeRandom : public platform::Random {
 public:
  void Seed(double s) override {
    ++seeds;
    lastSeed = s;
  }
  double Next() override {
    if (values.empty()) return 0;
    double v = values[next % values.size()];
    ++next;
    return v;
  }
  std::vector<double> values;
  size_t next = 0;
  int seeds = 0;
  double lastSeed = 0;
};

}  // namespace testing_support
