// Waiting on the fake clock: a wait returns at once when the fake line or
// keyboard has input; otherwise the clock moves on by the whole wait, or up
// to the next scripted action if that comes first. A door that would wait
// for ever fails the test instead of hanging it.
#pragma once

#include "platform/waiter.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_keyboard.h"
#include "tests/support/fake_line.h"

namespace testing_support {

class FakeWaiter : public platform::Waiter {
 public:
  FakeWaiter(FakeClock& clock, FakeLine& line, FakeKeyboard& keyboard)
      : clock_(clock), line_(line), keyboard_(keyboard) {}

  void WaitForInput(double maxSeconds) override;
  bool StopRequested() override { return stop; }

  bool stop = false;
  int waits = 0;
  double waited = 0;
  double limit = 3 * 86400.0;  // total waiting after which the test fails

 private:
  FakeClock& clock_;
  FakeLine& line_;
  FakeKeyboard& keyboard_;
};

}  // namespace testing_support
