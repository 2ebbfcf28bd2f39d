#include "tests/support/fake_clock.h"

#include <cmath>

namespace testing_support {

platform::ClockReading FakeClock::Now() {
  platform::ClockReading r;
  r.year = year_;
  r.month = month_;
  r.day = day_;
  long long c = centis_;
  r.hour = static_cast<int>(c / 360000);
  r.minute = static_cast<int>(c / 6000 % 60);
  r.second = static_cast<int>(c / 100 % 60);
  r.hundredths = static_cast<int>(c % 100);
  return r;
}

void FakeClock::Set(int hour, int minute, int second, int hundredths) {
  centis_ = hour * 360000LL + minute * 6000LL + second * 100LL + hundredths;
}

void FakeClock::SetDate(int year, int month, int day) {
  year_ = year;
  month_ = month;
  day_ = day;
}

void FakeClock::Step(long long centis) {
  centis_ += centis;
  elapsed_ += centis;
  while (centis_ >= 8640000) {
    centis_ -= 8640000;
    ++day_;  // good enough for tests: no month ends are crossed
  }
}

void FakeClock::Advance(double seconds) {
  if (seconds <= 0) return;
  long long target = elapsed_ + std::llround(std::ceil(seconds * 100.0 - 1e-6));
  while (!script_.empty() && script_.begin()->first <= target) {
    auto it = script_.begin();
    if (it->first > elapsed_) Step(it->first - elapsed_);
    auto action = std::move(it->second);
    script_.erase(it);
    action();
  }
  if (target > elapsed_) Step(target - elapsed_);
}

void FakeClock::At(double afterSeconds, std::function<void()> action) {
  script_.emplace(elapsed_ + std::llround(afterSeconds * 100.0), std::move(action));
}

double FakeClock::NextActionIn() const {
  if (script_.empty()) return -1;
  double d = (script_.begin()->first - elapsed_) / 100.0;
  return d < 0 ? 0 : d;
}

}  // namespace testing_support
