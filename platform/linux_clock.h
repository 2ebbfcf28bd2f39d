// The machine's clock: local time of day with hundredths, and sleeping that
// a signal does not cut short.
//
// The local time keeps the UTC offset in force at the first reading for the
// whole run: a daylight-saving change during a visit would otherwise set the
// time of day back an hour, which the door's midnight rules take for a whole
// day gone (the caller's time used up, an idle timeout at once).
#pragma once

#include <ctime>
#include <functional>

#include "platform/clock.h"

namespace platform {

class LinuxClock : public Clock {
 public:
  // source gives the real time (CLOCK_REALTIME unless a test supplies it).
  explicit LinuxClock(std::function<timespec()> source = nullptr);
  ClockReading Now() override;
  void Sleep(double seconds) override;

 private:
  std::function<timespec()> source_;
  bool haveOffset_ = false;
  // Seconds east of UTC (less a right/ zone's leap seconds), fixed at the
  // first reading, when the zone is read.
  long offset_ = 0;
  // The local day of the last reading: its date, and its start in seconds
  // since the epoch shifted by offset_.
  bool haveDay_ = false;
  ClockReading day_;
  time_t dayStart_ = 0;
};

}  // namespace platform
