// What one DisplayText piece and one whole static screen cost on the Linux
// serial line: a door on a real pty (COM1 -> the slave), a thread draining
// the master as a caller's terminal would, and the system calls (writes
// among them) and CPU time per piece and per screen. A run ends as the door
// would before it waits for a key.
//
//   bench_display_text_pty [pieces]
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "door/door.h"
#include "platform/linux_serial.h"
#include "terminal/console.h"
#include "tests/support/idle_services.h"

namespace {

// Counts what the door hands the line, to check that the caller got it all.
class CountedLine : public platform::LinuxSerialLine {
 public:
  void Send(std::string_view bytes) override {
    handed += static_cast<long long>(bytes.size());
    LinuxSerialLine::Send(bytes);
  }
  long long handed = 0;
};

// The kernel's exact run time: getrusage's per-thread split is sampled and
// held monotonic, so a short run can read as no time at all.
double CpuSeconds(clockid_t which) {
  timespec t{};
  clock_gettime(which, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Run {
  const char* name;
  int16_t blink, newLine;
};

}  // namespace

int main(int argc, char** argv) {
  const int pieces = argc > 1 ? std::atoi(argv[1]) : 5000;
  int master = -1, slave = -1;
  char name[128];
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    std::perror("openpty");
    return 1;
  }
  close(slave);  // the door's line is the only holder of the caller's side
  setenv("JAMBIX_COM1", name, 1);

  CountedLine line;
  terminal::Console console;  // headless: the model is kept, nothing painted
  testing_support::IdleKeyboard keyboard;
  testing_support::FixedClock clock({2024, 5, 1, 12, 0, 0, 0});
  testing_support::IdleWaiter waiter;
  testing_support::IdleShell shell;
  testing_support::ZeroRandom random;
  door::Door d(door::PlatformServices{line, line, console, keyboard, clock, waiter, shell, random, ""});
  door::BuildFixedStrings(d.state);
  d.state.LocalMode = 0;
  d.state.LocalDisplay = -1;
  d.state.AnsiMode = -1;
  d.state.ComPort = 1;
  // The status update at each ClearScreen must not end the visit.
  d.state.MinutesAtEntry = 60;
  d.state.StartMinutes = d.state.LogonMinutes = 12 * 60;
  d.state.CurRow = 1;
  d.state.CurCol = 1;
  console.screen().SetWindow(1, 23);
  line.Open(1, 8, 0, 0, 2);

  // Started once the door holds the slave: before that the master reads EIO.
  std::atomic<long long> drained{0};
  std::thread caller([&] {
    char buf[65536];
    for (;;) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;  // EIO once the door lets the line go
      drained += n;
    }
  });


  static const char* const kTexts[] = {"Thunder", "Silver", "Trigger", "Flash", "Quickie",
                                       "Your balance is $100.00", "Place your bet (2, 5, 10, 20)"};
  const Run runs[] = {{"piece + NUL", 0, 0}, {"piece + CR LF", 0, 1}, {"blinking piece", 1, 0}};
  std::printf("%d pieces per run, pty %s\n", pieces, name);
  std::printf("%-16s %10s %10s %10s %12s %12s\n", "run", "sys/piece", "writes", "polls",
              "door us/pc", "proc us/pc");
  for (const Run& run : runs) {
    line.ResetCounters();
    double thread0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID), proc0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    for (int i = 0; i < pieces; ++i) {
      d.DisplayText(kTexts[i % 7], static_cast<int16_t>(i % 16), static_cast<int16_t>(i % 8),
                    run.blink, 0, static_cast<int16_t>(1 + i % 23), static_cast<int16_t>(1 + i % 40),
                    run.newLine, 0, 0);
    }
    double thread1 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID), proc1 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const platform::SerialCounters& c = line.Counters();
    std::printf("%-16s %10.3f %10llu %10llu %12.2f %12.2f\n", run.name,
                static_cast<double>(c.Total()) / pieces, static_cast<unsigned long long>(c.writes),
                static_cast<unsigned long long>(c.polls), (thread1 - thread0) * 1e6 / pieces,
                (proc1 - proc0) * 1e6 / pieces);
    if (line.TakeCarrierLossEvent()) {
      std::printf("carrier lost during the run\n");
      break;
    }
  }
  // A screen like the main menu: cleared, a box, seven lines, then the wait
  // for the answer.
  const int screens = pieces / 50 > 0 ? pieces / 50 : 1;
  line.ResetCounters();
  double thread0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  for (int i = 0; i < screens; ++i) {
    d.ClearScreen();
    d.DrawFrame(6, 27, 15, 56, 2, 14, 1, 1, 1, 32, 0, "Main Menu");
    for (int row = 8; row < 14; ++row) d.DisplayText(kTexts[row % 7], 15, 1, 0, 0, static_cast<int16_t>(row), 32, 0, 0, 0);
    d.DisplayText("Please make a selection? ", 13, 0, 0, 0, 17, 29, 0, 0, 0);
    d.WaitForInput(0, 0);
  }
  double thread1 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  const platform::SerialCounters& c = line.Counters();
  std::printf("%d screens: %.1f writes and %.1f system calls per screen, %.1f door us per screen\n", screens,
              static_cast<double>(c.writes) / screens, static_cast<double>(c.Total()) / screens,
              (thread1 - thread0) * 1e6 / screens);
  line.Release();
  caller.join();
  close(master);
  std::printf("door sent %lld bytes, caller received %lld\n", line.handed, drained.load());
  return line.handed == drained.load() ? 0 : 1;
}
