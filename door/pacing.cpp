// Pacing an animation (the race): each frame lasts at least a fixed time,
// whatever the line's speed, so a fast line or the local screen shows every
// step. The pause is a checkpoint like GetInput's wait: a stop signal, a lost
// carrier or a sysop key is served within one frame. A frame whose drawing
// already took longer (a slow line holding the sends back) is not held at all.
#include "door/door.h"
#include "door/time_of_day.h"

namespace door {
namespace {

// Well under the clock's hundredth: the rounding of sums of readings.
constexpr double kSlack = 0.001;

}  // namespace

double Door::PaceFrame(double frameStart, double seconds) {
  p_.line.Flush();
  p_.console.Present();
  const double due = TimeOfDayAfter(frameStart, seconds);
  for (;;) {
    const platform::ClockReading reading = p_.clock.Now();
    if (ServeEvents(reading)) continue;  // a handler took time: read again
    if (state.LocalMode == 0 && p_.line.CarrierLost() != 0) CarrierLost();
    const double now = reading.SecondsSinceMidnight();
    const double left = SecondsUntil(due, now);
    // Up to a frame late keeps the schedule, so the clock's hundredths and
    // the wake-up's overshoot do not add up; later than that (a slow line),
    // or a clock set back, starts the schedule again now.
    if (left < kSlack) return left > -seconds ? due : now;
    if (left > seconds + kSlack) return now;
    // Bytes the caller typed ahead make the line ready at once: sleep
    // instead, which is never longer than the frame.
    if (p_.line.DataWaiting() != 0) {
      p_.clock.Sleep(left);
    } else {
      p_.waiter.WaitForInput(left);
    }
  }
}

}  // namespace door
