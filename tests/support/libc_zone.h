// The C library's local time, the yardstick for the clock's own zone code:
// TZ and TZDIR set for a scope (tzset called, as localtime_r alone would
// not read them again), and wall-clock readings to compare.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

class ZoneVariables {
 public:
  // nullopt unsets the variable. libcReads false leaves the C library on the
  // old zone (its tzset blocks on a FIFO, for one).
  ZoneVariables(std::optional<std::string> tz, std::optional<std::string> tzdir, bool libcReads = true);
  ~ZoneVariables();
  ZoneVariables(const ZoneVariables&) = delete;
  ZoneVariables& operator=(const ZoneVariables&) = delete;

 private:
  std::optional<std::string> oldTz_, oldTzdir_;
};

struct WallClock {
  int64_t year = 0;
  int month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool operator==(const WallClock&) const = default;
};
std::ostream& operator<<(std::ostream& os, const WallClock& w);

// localtime_r's reading of t. An inserted leap second (:60) reads as a
// second :59, as the door's clock shows it.
WallClock LibcWallClock(int64_t t);
// localtime_r's UTC offset at t.
int64_t LibcUtcOffset(int64_t t);
// The wall clock of seconds since the epoch already shifted into local time.
WallClock WallClockOf(int64_t localSeconds);

// The instants in [from, to) where f changes, found in steps of step
// seconds and each narrowed to the second (f(t - 1) != f(t)).
std::vector<int64_t> ChangesOf(const std::function<int64_t(int64_t)>& f, int64_t from, int64_t to, int64_t step);

}  // namespace testing_support
