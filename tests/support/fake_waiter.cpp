#include "tests/support/fake_waiter.h"

#include <stdexcept>

namespace testing_support {

void FakeWaiter::WaitForInput(double maxSeconds) {
  ++waits;
  if ((line_.open && (!line_.rx.empty() || line_.carrierLost)) || keyboard_.Pending() || stop) return;
  if (maxSeconds < 0.01) maxSeconds = 0.01;
  double step = maxSeconds;
  double next = clock_.NextActionIn();
  if (next >= 0 && next < step) step = next;
  clock_.Advance(step);
  waited += step;
  if (waited > limit) throw std::runtime_error("FakeWaiter: the door waited without end");
}

}  // namespace testing_support
