// GetInput on the Linux serial line, COM1 mapped to a real pty whose master
// plays the caller: the idle check's close and reopen keep the caller's side
// up and raw, and a hang-up during the wait ends the visit. Time is the fake
// clock's; the waiter below advances it instead of sleeping.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "door/door.h"
#include "platform/linux_serial.h"
#include "terminal/console.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_keyboard.h"
#include "tests/support/fake_services.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_door.h"

using testing_support::EndsProgram;
using testing_support::FakeClock;

namespace {

constexpr int kGuardMs = 5000;  // against a hung test, not a measurement

bool Readable(int fd, int ms = kGuardMs) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) > 0 && (p.revents & POLLIN) != 0;
}

std::string Drain(int fd) {
  std::string got;
  char buf[4096];
  while (Readable(fd, 0)) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

// Up to want bytes, waiting while more come.
std::string Receive(int fd, size_t want) {
  std::string got;
  char buf[4096];
  while (got.size() < want && Readable(fd)) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

// Returns at once when the line holds a byte; otherwise moves the fake clock
// on by the wait, or up to the next scripted action.
class ClockWaiter : public platform::Waiter {
 public:
  ClockWaiter(FakeClock& clock, platform::SerialLine& line) : clock_(clock), line_(line) {}
  void WaitForInput(double maxSeconds) override {
    ++waits;
    if (line_.DataWaiting() != 0) return;
    double step = maxSeconds < 0.01 ? 0.01 : maxSeconds;
    double next = clock_.NextActionIn();
    if (next >= 0 && next < step) step = next;
    clock_.Advance(step);
    waited += step;
    if (waited > 3600) throw std::runtime_error("the door waited without end");
  }
  bool StopRequested() override { return false; }
  int waits = 0;
  double waited = 0;

 private:
  FakeClock& clock_;
  platform::SerialLine& line_;
};

class CountedLine : public platform::LinuxSerialLine {
 public:
  void Close() override {
    ++closes;
    LinuxSerialLine::Close();
  }
  int closes = 0;
};

class GetInputOnPty : public ::testing::Test {
 protected:
  GetInputOnPty() {
    EXPECT_TRUE(pty.ok());
    setenv("JAMBIX_COM1", pty.path().c_str(), 1);
  }
  ~GetInputOnPty() override { unsetenv("JAMBIX_COM1"); }

  void Start() {
    door::DoorState& s = door.state;
    door::BuildFixedStrings(s);
    s.LocalMode = 0;
    s.LocalDisplay = -1;
    s.AnsiMode = -1;
    s.ComPort = 1;
    s.CurRow = 1;
    s.CurCol = 1;
    s.BbsName = "Pty BBS";
    s.MinutesAtEntry = 60;
    s.StartMinutes = static_cast<int16_t>(clock.Now().MinutesSinceMidnight());
    s.DropFilePath = dir / "DOOR.SYS";
    line.Open(1, 8, 0, 0, 2);
    door.ArmCarrierEvent(true);
    console.screen().SetWindow(1, 23);
    // Only the door's line then holds the caller's side: a reopen that let
    // go of it would show on the master as a hang-up.
    pty.CloseSlave();
  }

  // The caller types bytes at a time of the fake clock; the action returns
  // once the door's side of the pty can read them.
  void TypeAt(double seconds, const std::string& bytes) {
    clock.At(seconds, [this, bytes] {
      ASSERT_EQ(write(pty.master(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      ASSERT_TRUE(Readable(line.PollFd()));
    });
  }

  testing_support::PtyPair pty;
  testing_support::TempDir dir;
  FakeClock clock;
  CountedLine line;
  testing_support::FakeKeyboard keyboard{clock};
  ClockWaiter waiter{clock, line};
  testing_support::FakeShell shell;
  testing_support::FakeRandom random;
  terminal::Console console;
  door::Door door{door::PlatformServices{line, line, console, keyboard, clock, waiter, shell, random, ""}};
};

// On a pty the idle check's reopen could tell nothing a poll does not: the
// line stays open and raw through the window, and a key typed inside it is
// taken when it comes and echoed once (a cooked second would have the tty
// echo it too, and the door's echo wait for the reopen).
TEST_F(GetInputOnPty, AWindowLeavesThePtyOpenAndRaw) {
  Start();
  std::string beforeKey;
  short masterEvents = 0;
  tcflag_t lflagInWindow = ~0u;
  clock.At(62.0, [&] {
    beforeKey = Drain(pty.master());
    pollfd p{pty.master(), POLLIN, 0};
    poll(&p, 1, 0);
    masterEvents = p.revents;
    termios t{};
    if (tcgetattr(pty.master(), &t) == 0) lflagInWindow = t.c_lflag;
  });
  TypeAt(62.3, "o");
  TypeAt(62.6, "k\r");
  door.GetInput(0);
  door.Present();  // as the door does before its next wait

  EXPECT_EQ(door.state.InputText, "ok");
  EXPECT_EQ(line.closes, 0) << "nothing closed in the window";
  EXPECT_LT(clock.Elapsed(), 62.7) << "each key taken when it came";
  EXPECT_EQ(beforeKey, "") << "the caller's side saw nothing of the window";
  EXPECT_EQ(masterEvents & POLLHUP, 0);
  EXPECT_EQ(lflagInWindow & (ICANON | ECHO), 0u) << "raw inside the window";
  const std::string e = "\x1b";
  const std::string echo = e + "[1;1f" + e + "[1;32;40mo" + '\0' + e + "[1;2f" + e + "[1;32;40mk" +
                           '\0' + "\r\n";
  EXPECT_EQ(Receive(pty.master(), echo.size()), echo) << "each key echoed once, by the door";
  EXPECT_FALSE(Readable(pty.master(), 50)) << "and nothing more";
  EXPECT_TRUE(door.CarrierEventArmed());
  EXPECT_EQ(line.CarrierLost(), 0);
}

TEST_F(GetInputOnPty, HangUpDuringTheWaitEndsTheVisit) {
  Start();
  clock.At(30, [this] {
    pty.CloseMaster();
  });
  EXPECT_TRUE(EndsProgram([this] { door.GetInput(0); }));
  EXPECT_LT(clock.Elapsed(), 31) << "noticed at once, not at the next reopen";
  EXPECT_EQ(console.screen().Read(10, 20).ch, 'C') << "Carrier lost ... on the local screen";
}

TEST_F(GetInputOnPty, HangUpInsideAWindowEndsTheVisit) {
  Start();
  clock.At(60.5, [this] {
    pty.CloseMaster();
  });
  EXPECT_TRUE(EndsProgram([this] { door.GetInput(0); }));
  EXPECT_LT(clock.Elapsed(), 60.6) << "noticed at once";
  EXPECT_EQ(console.screen().Read(10, 20).ch, 'C') << "Carrier lost ... on the local screen";
}

}  // namespace
