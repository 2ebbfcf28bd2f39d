// Platform services that do nothing, for programs that run a door without a
// caller, a sysop or a terminal (benchmarks, fuzz targets): a line that is
// never open, a keyboard without keys, a clock that stands still, a wait that
// returns at once, no shell and a generator that always gives 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "platform/serial_line.h"
#include "platform/shell.h"
#include "platform/waiter.h"

namespace testing_support {

struct IdleLine : platform::SerialLine {
  void Open(int, int, int, int32_t, int) override {}
  void Close() override {}
  void FlushInput() override {}
  int DataWaiting() override { return 0; }
  int ReadByte() override { return 0; }
  int CarrierLost() override { return 0; }
  void Send(std::string_view) override {}
  bool TakeCarrierLossEvent() override { return false; }
};

struct IdleKeyboard : platform::Keyboard {
  std::string ReadKey() override { return {}; }
};

// Always the reading it was given; a sleep returns at once.
struct FixedClock : platform::Clock {
  explicit FixedClock(const platform::ClockReading& at) : reading(at) {}
  platform::ClockReading Now() override { return reading; }
  void Sleep(double) override {}
  platform::ClockReading reading;
};

struct IdleWaiter : platform::Waiter {
  void WaitForInput(double) override {}
  bool StopRequested() override { return false; }
};

struct IdleShell : platform::Shell {
  void RunInteractive() override {}
};

struct ZeroRandom : platform::Random {
  void Seed(double) override {}
  double Next() override { return 0; }
};

}  // namespace testing_support
