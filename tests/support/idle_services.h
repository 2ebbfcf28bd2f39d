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
#include "platform/line_transport.h"
#include "platform/random.h"
#include "platform/serial_line.h"
#include "platform/shell.h"
#include "platform/waiter.h"

namespace testing_support {

// Its own transport too, which opens nothing either.
struct IdleLine : platform::SerialLine, platform::LineTransport {
  void Open(int, int, int, int32_t, int) override {}
  void Close() override {}
  void FlushInput() override {}
  int DataWaiting() override { return 0; }
  int ReadByte() override { return 0; }
  int CarrierLost() override { return 0; }
  void Send(std::string_view) override {}
  void Flush() override {}
  bool TakeCarrierLossEvent() override { return false; }
  void DropHeldSend() override {}
  void Release() override {}

  void OpenHandle(int, int32_t, int, int32_t, int) override {}
  void OpenConnect(const std::string&, int32_t, int) override {}
  void OpenRlogin() override {}
  bool ReadRloginHandshake(double, terminal::RloginHandshake&) override { return false; }
  std::string PeerAddress() const override { return {}; }
  void SetUtf8(bool) override {}
  void SetGlyphStandIns(bool) override {}
  void FilterKeys(bool) override {}
  double WaitHint() const override { return -1; }
  bool ReopenTellsCarrier() const override { return true; }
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
