// What a door costs while it waits for a caller who types nothing: GetInput
// on the Linux serial line (COM1 -> a pty slave; this program holds the
// master as the caller), the machine's clock and the poll waiter, the 30 s
// timer running, a headless console. After the idle spell the "caller"
// presses Enter; the process's CPU time over the spell is printed.
//
//   bench_idle_get_input [seconds]      (default 30; 70 includes a reopen window)
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "door/door.h"
#include "platform/linux_clock.h"
#include "platform/linux_serial.h"
#include "platform/linux_waiter.h"
#include "terminal/console.h"
#include "tests/support/idle_services.h"

namespace {

// A stand-in for the generator an idle wait does not reach.
class Half : public platform::Random {
 public:
  void Seed(double) override {}
  double Next() override { return 0.5; }
};

// Counts how often the door blocked, and how often the line was reopened.
class CountingWaiter : public platform::Waiter {
 public:
  explicit CountingWaiter(platform::Waiter& inner) : inner_(inner) {}
  void WaitForInput(double maxSeconds) override {
    ++waits;
    inner_.WaitForInput(maxSeconds);
  }
  bool StopRequested() override { return inner_.StopRequested(); }
  long waits = 0;

 private:
  platform::Waiter& inner_;
};
class CountingLine : public platform::LinuxSerialLine {
 public:
  void Close() override {
    ++closes;
    LinuxSerialLine::Close();
  }
  long closes = 0;
};

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
  int master = -1, slave = -1;
  char name[128];
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    std::perror("openpty");
    return 1;
  }
  setenv("JAMBIX_COM1", name, 1);

  CountingLine line;
  testing_support::IdleKeyboard keyboard;
  platform::LinuxClock clock;
  platform::LinuxWaiter linuxWaiter(line, keyboard);
  CountingWaiter waiter(linuxWaiter);
  testing_support::IdleShell shell;
  Half random;
  terminal::Console console;  // headless
  door::Door door({line, line, console, keyboard, clock, waiter, shell, random, ""});

  door::DoorState& s = door.state;
  door::BuildFixedStrings(s);
  s.LocalMode = 0;
  s.LocalDisplay = -1;
  s.AnsiMode = -1;
  s.ComPort = 1;
  s.CurRow = 1;
  s.CurCol = 1;
  s.MinutesAtEntry = 600;
  s.StartMinutes = static_cast<int16_t>(clock.Now().MinutesSinceMidnight());
  line.Open(1, 8, 0, 0, 2);
  close(slave);
  door.ArmCarrierEvent(true);
  door.StartTimer();

  std::thread caller([&] {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    if (write(master, "\r", 1) != 1) std::perror("write");
  });

  const auto wallStart = std::chrono::steady_clock::now();
  const double cpuStart = CpuSeconds();
  door.GetInput(0);
  const double cpu = CpuSeconds() - cpuStart;
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  caller.join();

  std::printf("idle GetInput on a pty: %.1f s waited, CPU %.4f s (user+sys, goal < 0.1 s), "
              "%ld waits, %ld reopens\n",
              wall, cpu, waiter.waits, line.closes);
  line.Release();
  close(master);
  return cpu < 0.1 ? 0 : 1;
}
