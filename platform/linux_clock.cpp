#include "platform/linux_clock.h"

#include <cerrno>
#include <cmath>
#include <ctime>

#include "platform/civil_date.h"
#include "platform/local_zone.h"

namespace platform {

LinuxClock::LinuxClock(std::function<timespec()> source) : source_(std::move(source)) {}

ClockReading LinuxClock::Now() {
  timespec ts{};
  if (source_) ts = source_();
  else clock_gettime(CLOCK_REALTIME, &ts);
  if (!haveOffset_) {
    offset_ = LocalClockShift(ts.tv_sec);
    haveOffset_ = true;
  }
  const time_t shifted = ts.tv_sec + offset_;
  // The date is worked out once a day; within it the time of day is the
  // seconds since the day began (a POSIX time has no leap seconds).
  if (!haveDay_ || shifted < dayStart_ || shifted - dayStart_ >= 86400) {
    haveDay_ = true;
    const int64_t days = FloorDiv(shifted, 86400);
    const CivilDate date = CivilFromDays(days);
    day_.year = static_cast<int>(date.year);
    day_.month = date.month;
    day_.day = date.day;
    dayStart_ = days * 86400;
  }
  const long inDay = static_cast<long>(shifted - dayStart_);
  ClockReading r = day_;
  r.hour = static_cast<int>(inDay / 3600);
  r.minute = static_cast<int>(inDay / 60 % 60);
  r.second = static_cast<int>(inDay % 60);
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
