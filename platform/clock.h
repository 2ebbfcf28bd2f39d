// The time-of-day clock and sleeping. Readings are local time.
#pragma once

#include <string>

namespace platform {

struct ClockReading {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;

  double SecondsSinceMidnight() const {
    return hour * 3600.0 + minute * 60.0 + second + hundredths / 100.0;
  }
  int MinutesSinceMidnight() const { return hour * 60 + minute; }
};

// "HH:MM:SS", "HH:MM" and "MM-DD-YYYY".
std::string TimeText(const ClockReading& r);
std::string HourMinuteText(const ClockReading& r);
std::string DateText(const ClockReading& r);
// "HH:MM" of minutes since midnight (under a day).
std::string HourMinuteText(int minutesSinceMidnight);

class Clock {
 public:
  virtual ~Clock() = default;
  virtual ClockReading Now() = 0;
  // Sleeps about that long (no events are served meanwhile).
  virtual void Sleep(double seconds) = 0;
};

}  // namespace platform
