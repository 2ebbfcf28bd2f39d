#include "platform/linux_clock.h"

#include <cerrno>
#include <cmath>
#include <ctime>

namespace platform {

LinuxClock::LinuxClock(std::function<timespec()> source) : source_(std::move(source)) {}

ClockReading LinuxClock::Now() {
  timespec ts{};
  if (source_) ts = source_();
  else clock_gettime(CLOCK_REALTIME, &ts);
  if (!haveOffset_) {
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    offset_ = local.tm_gmtoff;
    haveOffset_ = true;
  }
  time_t shifted = ts.tv_sec + offset_;
  std::tm t{};
  gmtime_r(&shifted, &t);
  ClockReading r;
  r.year = t.tm_year + 1900;
  r.month = t.tm_mon + 1;
  r.day = t.tm_mday;
  r.hour = t.tm_hour;
  r.minute = t.tm_min;
  r.second = t.tm_sec > 59 ? 59 : t.tm_sec;  // a leap second reads as :59
  r.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return r;
}

void LinuxClock::Sleep(double seconds) {
  if (!(seconds > 0)) return;
  if (seconds > 1e9) seconds = 1e9;
  // To an absolute deadline, so an interrupted sleep resumes without drift.
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  double whole = std::floor(seconds);
  until.tv_sec += static_cast<time_t>(whole);
  until.tv_nsec += static_cast<long>((seconds - whole) * 1e9);
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

}  // namespace platform
