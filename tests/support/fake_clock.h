// A settable clock: Sleep and waits advance it, nothing reads real time.
// Scripted actions run when the clock has moved on far enough, whether the
// door is waiting for input or sleeping.
#pragma once

#include <functional>
#include <map>

#include "platform/clock.h"

namespace testing_support {

class FakeClock : public platform::Clock {
 public:
  platform::ClockReading Now() override;
  void Sleep(double seconds) override {
    sleptSeconds += seconds;
    Advance(seconds);
  }

  // Sets the time of day on the current date.
  void Set(int hour, int minute, int second, int hundredths = 0);
  void SetDate(int year, int month, int day);
  // Moves the clock on (running due actions); passing midnight moves the date.
  void Advance(double seconds);
  double SecondsSinceMidnight() const { return centis_ / 100.0; }
  // Total time the clock has been moved on.
  double Elapsed() const { return elapsed_ / 100.0; }

  // Runs action once the clock has moved on by afterSeconds from now.
  void At(double afterSeconds, std::function<void()> action);
  // Seconds until the next scripted action, <0 when none.
  double NextActionIn() const;

  double sleptSeconds = 0;  // total of Sleep calls

 private:
  void Step(long long centis);

  long long centis_ = 10 * 360000;  // 10:00:00.00
  long long elapsed_ = 0;
  int year_ = 1990, month_ = 12, day_ = 21;
  std::multimap<long long, std::function<void()>> script_;  // by elapsed centis
};

}  // namespace testing_support
