#include "tests/support/libc_zone.h"

#include <cstdlib>
#include <ctime>

#include "platform/civil_date.h"

namespace testing_support {
namespace {

std::optional<std::string> Get(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

void Set(const char* name, const std::optional<std::string>& value) {
  if (value) setenv(name, value->c_str(), 1);
  else unsetenv(name);
}

}  // namespace

ZoneVariables::ZoneVariables(std::optional<std::string> tz, std::optional<std::string> tzdir, bool libcReads)
    : oldTz_(Get("TZ")), oldTzdir_(Get("TZDIR")) {
  Set("TZ", tz);
  Set("TZDIR", tzdir);
  if (libcReads) tzset();
}

ZoneVariables::~ZoneVariables() {
  Set("TZ", oldTz_);
  Set("TZDIR", oldTzdir_);
  tzset();
}

std::ostream& operator<<(std::ostream& os, const WallClock& w) {
  return os << w.year << "-" << w.month << "-" << w.day << " " << w.hour << ":" << w.minute << ":" << w.second;
}

WallClock LibcWallClock(int64_t t) {
  const time_t tt = static_cast<time_t>(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  return WallClock{tm.tm_year + int64_t{1900}, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                   tm.tm_sec > 59 ? 59 : tm.tm_sec};
}

int64_t LibcUtcOffset(int64_t t) {
  const time_t tt = static_cast<time_t>(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  return tm.tm_gmtoff;
}

WallClock WallClockOf(int64_t localSeconds) {
  const int64_t days = platform::FloorDiv(localSeconds, 86400);
  const int64_t inDay = localSeconds - days * 86400;
  const platform::CivilDate d = platform::CivilFromDays(days);
  return WallClock{d.year, d.month, d.day, static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60),
                   static_cast<int>(inDay % 60)};
}

std::vector<int64_t> ChangesOf(const std::function<int64_t(int64_t)>& f, int64_t from, int64_t to, int64_t step) {
  std::vector<int64_t> changes;
  int64_t before = f(from);
  for (int64_t t = from; t < to;) {
    const int64_t next = t + step < to ? t + step : to;
    const int64_t after = f(next);
    if (after != before) {
      int64_t lo = t, hi = next;  // f(lo) == before, f(hi) != before
      while (hi - lo > 1) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (f(mid) == before) lo = mid;
        else hi = mid;
      }
      changes.push_back(hi);
      // Another change may follow within the step: go on from the one found.
      t = hi;
      before = f(hi);
      continue;
    }
    t = next;
  }
  return changes;
}

}  // namespace testing_support
