#include <string>

#include "door/door.h"
#include "door/time_of_day.h"
#include "platform/clock.h"
#include "terminal/keys.h"

namespace door {
namespace {

constexpr double kTimerPeriod = 30.0;
constexpr size_t kMaxQueuedKeys = 256;

bool SysopKeyOf(const std::string& key, SysopKey& out) {
  using namespace terminal::scan;
  switch (terminal::ScanCodeOf(key)) {
    case kF3: out = SysopKey::F3; return true;
    case kF4: out = SysopKey::F4; return true;
    case kF5: out = SysopKey::F5; return true;
    case kF7: out = SysopKey::F7; return true;
    case kF8: out = SysopKey::F8; return true;
    case kF9: out = SysopKey::F9; return true;
    case kF10: out = SysopKey::F10; return true;
    case kAltX: out = SysopKey::AltX; return true;
    case kAltN: out = SysopKey::AltN; return true;
    default: return false;
  }
}

}  // namespace

Door::Door(PlatformServices platform) : p_(platform) {}

void Door::EnableKeyEvent(SysopKey key, bool on) { events_.keyEnabled[static_cast<int>(key)] = on; }

void Door::EnableAllKeyEvents(bool on) {
  for (bool& k : events_.keyEnabled) k = on;
}

void Door::StartTimer() {
  events_.timerOn = true;
  events_.timerDue = TimeOfDayAfter(Now(), kTimerPeriod);
}

void Door::StopTimer() { events_.timerOn = false; }

void Door::ArmCarrierEvent(bool on) { events_.carrierArmed = on; }

double Door::SecondsToTimerTick(double now) const {
  if (!events_.timerOn) return -1;
  double d = SecondsUntil(events_.timerDue, now);
  return d < 0 ? 0 : d;
}

std::string Door::TakeLocalKey() {
  if (events_.localKeys.empty()) return {};
  std::string k = std::move(events_.localKeys.front());
  events_.localKeys.erase(events_.localKeys.begin());
  return k;
}

void Door::ServeEvents() { ServeEvents(p_.clock.Now()); }

bool Door::ServeEvents(const platform::ClockReading& reading) {
  if (ending_.exiting) return false;
  bool handled = false;
  // A hang-up or termination signal ends the visit as a lost carrier does.
  if (p_.waiter.StopRequested()) CarrierLost();
  if (events_.carrierArmed && p_.line.TakeCarrierLossEvent()) CarrierLost();

  for (std::string key = p_.keyboard.ReadKey(); !key.empty(); key = p_.keyboard.ReadKey()) {
    // The shell takes the node's own terminal; a console has none to lend it.
    if (p_.keyboard.LastKeyFromConsole() && terminal::ScanCodeOf(key) == terminal::scan::kF5) {
      p_.keyboard.TellConsole("F5: the sysop's shell runs only on the node's own terminal, not over a console.");
      continue;
    }
    SysopKey sk;
    if (SysopKeyOf(key, sk) && events_.keyEnabled[static_cast<int>(sk)]) {
      handled = true;
      switch (sk) {
        case SysopKey::F3: TogglePrinterFlag(); break;
        case SysopKey::F4: TogglePageBell(); break;
        case SysopKey::F5: SysopShell(); break;
        case SysopKey::F7: ToggleCallerAlarm(); break;
        case SysopKey::F8: DumpCaller();  // ends the visit: never returns
        case SysopKey::F9: ToggleLocalDisplay(); break;
        case SysopKey::F10: SysopChat(); break;
        case SysopKey::AltX: ToggleSysopExit(); break;
        case SysopKey::AltN: ToggleSysopNext(); break;
        case SysopKey::kCount: break;
      }
      if (ending_.exiting) return true;
    } else if (events_.localKeys.size() < kMaxQueuedKeys) {
      events_.localKeys.push_back(std::move(key));
    }
  }

  // The sysop who chats has gone and no keyboard remains: the chat ends as
  // the sysop's Esc would end it, not at the caller's idle timeout.
  if (state.ChatActive == 1 && events_.localKeys.empty() && !p_.keyboard.SysopPresent())
    events_.localKeys.push_back(state.EscChar);

  // After a handler the reading is stale: the tick waits for the next pass.
  if (events_.timerOn && !handled) {
    const double now = reading.SecondsSinceMidnight();
    if (SecondsUntil(events_.timerDue, now) <= 0) {
      events_.timerDue = TimeOfDayAfter(now, kTimerPeriod);
      StatusUpdate(reading);
    }
  }
  return handled;
}

void Door::WaitForInput(double maxSeconds, double now) {
  PublishStatus();
  Present();
  // A send that failed just now (EIO, a broken pipe) marked the line lost,
  // which no poll may ever show: the visit ends now, not at the next tick.
  if (events_.carrierArmed && !ending_.exiting && p_.line.TakeCarrierLossEvent()) CarrierLost();
  if (!events_.localKeys.empty()) return;
  double tick = SecondsToTimerTick(now);
  double wait = maxSeconds;
  if (tick >= 0 && tick < wait) wait = tick;
  for (double hint : {p_.keyboard.WaitHint(), p_.transport.WaitHint()})
    if (hint >= 0 && hint < wait) wait = hint;
  p_.waiter.WaitForInput(wait);
}

// What a list of the running nodes shows; a copy in memory, nothing written.
void Door::PublishStatus() {
  const DoorState& s = state;
  p_.console.Publish(
      {s.NodeNumber, s.CallerName, s.MinutesLeft, platform::HourMinuteText(s.StartMinutes), s.BbsTag});
}

void Door::Randomize() { p_.random.Seed(Now()); }

double Door::Rnd() { return p_.random.Next(); }

}  // namespace door
