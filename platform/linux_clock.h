// The machine's clock: local time of day with hundredths, and sleeping that
// a signal does not cut short.
#pragma once

#include "platform/clock.h"

namespace platform {

class LinuxClock : public Clock {
 public:
  ClockReading Now() override;
  void Sleep(double seconds) override;
};

}  // namespace platform
