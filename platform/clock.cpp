#include "platform/clock.h"

#include <cstdio>

namespace platform {

std::string TimeText(const ClockReading& r) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", r.hour % 100, r.minute % 100, r.second % 100);
  return buf;
}

std::string HourMinuteText(const ClockReading& r) { return HourMinuteText(r.hour * 60 + r.minute); }

std::string HourMinuteText(int minutesSinceMidnight) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", minutesSinceMidnight / 60 % 100, minutesSinceMidnight % 60);
  return buf;
}

std::string DateText(const ClockReading& r) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", r.month % 100, r.day % 100, r.year % 10000);
  return buf;
}

}  // namespace platform
