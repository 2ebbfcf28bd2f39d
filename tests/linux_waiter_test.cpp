// The Linux waiter on real descriptors and real signals. A wait that should
// end early is given a limit of days; a waiter that failed to wake is ended
// by the fixture's watchdog alarm (a crash of the test, not a pass).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/keyboard.h"
#include "platform/linux_waiter.h"
#include "platform/waited_line.h"

namespace {

constexpr double kLong = 1e6;
constexpr unsigned kWatchdogSeconds = 30;

class StubLine : public platform::WaitedLine {
 public:
  int DataWaiting() override { return held; }
  int PollFd() const override { return fd; }
  void WaitSaw(int, bool) override {}
  int fd = -1;
  int held = 0;  // bytes already in the line's own buffer
};

class StubKeyboard : public platform::Keyboard {
 public:
  std::string ReadKey() override { return {}; }
  int PollFd() const override { return fd; }
  int fd = -1;
};

struct Pipe {
  Pipe() { EXPECT_EQ(pipe(fd), 0); }
  ~Pipe() {
    close(fd[0]);
    close(fd[1]);
  }
  void Put() const { EXPECT_EQ(write(fd[1], "x", 1), 1); }
  void Take() const {
    char c;
    EXPECT_EQ(read(fd[0], &c, 1), 1);
  }
  int fd[2] = {-1, -1};
};

class LinuxWaiterTest : public ::testing::Test {
 protected:
  void SetUp() override { alarm(kWatchdogSeconds); }
  void TearDown() override { alarm(0); }
  StubLine line;
  StubKeyboard keyboard;
};

TEST_F(LinuxWaiterTest, InputOnLineOrKeyboardWakes) {
  platform::LinuxWaiter waiter(line, keyboard);
  Pipe a, b, k;
  line.fd = a.fd[0];
  keyboard.fd = k.fd[0];
  a.Put();
  waiter.WaitForInput(kLong);
  a.Take();
  // The line's descriptor is asked for at every wait: after a reopen it is another.
  line.fd = b.fd[0];
  b.Put();
  waiter.WaitForInput(kLong);
  b.Take();
  k.Put();
  waiter.WaitForInput(kLong);
  k.Take();
  // A byte the line already took in shows on no descriptor.
  line.held = 1;
  waiter.WaitForInput(kLong);
  EXPECT_FALSE(waiter.StopRequested());
}

TEST_F(LinuxWaiterTest, DeadlineReturns) {
  platform::LinuxWaiter waiter(line, keyboard);
  Pipe quiet;
  line.fd = quiet.fd[0];
  waiter.WaitForInput(0);
  waiter.WaitForInput(-1);
  waiter.WaitForInput(0.01);
  EXPECT_FALSE(waiter.StopRequested());
}

// A hang-up or termination signal, also from another process, asks the door
// to stop, stays asked, and no wait blocks after it.
TEST_F(LinuxWaiterTest, HangUpAndTerminateRequestStop) {
  for (int sig : {SIGHUP, SIGTERM}) {
    platform::LinuxWaiter waiter(line, keyboard);
    EXPECT_FALSE(waiter.StopRequested());
    pid_t child = fork();
    if (child == 0) {
      kill(getppid(), sig);
      _exit(0);
    }
    ASSERT_GT(child, 0);
    waiter.WaitForInput(kLong);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(waiter.StopRequested()) << strsignal(sig);
    waiter.WaitForInput(kLong);
    EXPECT_TRUE(waiter.StopRequested());
  }
}

// A race's frames are short waits, polled without the signal pipe: a stop
// signal from another process still ends a run of them, and the byte of a
// signal that came before a short wait is kept to end the next long one.
TEST_F(LinuxWaiterTest, ShortWaitsSeeSignalsAndLeaveTheirWakeUp) {
  platform::LinuxWaiter waiter(line, keyboard);
  Pipe quiet;
  line.fd = quiet.fd[0];
  raise(SIGWINCH);
  waiter.WaitForInput(0.02);
  waiter.WaitForInput(kLong);  // ends at once on the kept byte; a lost one is the watchdog's
  EXPECT_FALSE(waiter.StopRequested());

  pid_t child = fork();
  if (child == 0) {
    usleep(100 * 1000);
    kill(getppid(), SIGTERM);
    _exit(0);
  }
  ASSERT_GT(child, 0);
  for (int i = 0; i < 400 && !waiter.StopRequested(); ++i) waiter.WaitForInput(0.05);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(waiter.StopRequested());
}

// A window resize wakes the wait (through the self-pipe: no descriptor is
// ready and no stop is asked) so the display can repaint.
TEST_F(LinuxWaiterTest, ResizeOnlyWakes) {
  platform::LinuxWaiter waiter(line, keyboard);
  raise(SIGWINCH);
  waiter.WaitForInput(kLong);
  EXPECT_FALSE(waiter.StopRequested());
}

TEST_F(LinuxWaiterTest, BrokenPipeIsAFailedWriteNotTheEnd) {
  platform::LinuxWaiter waiter(line, keyboard);
  Pipe broken;
  close(broken.fd[0]);
  broken.fd[0] = -1;
  EXPECT_EQ(write(broken.fd[1], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
}

TEST_F(LinuxWaiterTest, OwnsSignalsWhileItLivesOnly) {
  struct sigaction before {}, during {}, after {};
  sigaction(SIGTERM, nullptr, &before);
  {
    platform::LinuxWaiter waiter(line, keyboard);
    EXPECT_THROW(platform::LinuxWaiter(line, keyboard), std::logic_error);
    sigaction(SIGTERM, nullptr, &during);
    EXPECT_NE(during.sa_handler, before.sa_handler);
    EXPECT_FALSE(during.sa_flags & SA_RESTART) << "a signal must end the poll";
  }
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  sigaction(SIGPIPE, nullptr, &after);
  EXPECT_NE(after.sa_handler, SIG_IGN);
}

}  // namespace

namespace {

// A source watching its own descriptors, recording what the wait found.
class PipeSource : public platform::WaitSource {
 public:
  void Watch(std::vector<platform::WaitFd>& fds, double& maxSeconds) override {
    for (int fd : watch) fds.push_back({fd, true, false});
    if (somethingWaiting) maxSeconds = 0;
  }
  void Ready(const std::vector<platform::WaitFd>& fds) override {
    found.clear();
    for (const platform::WaitFd& w : fds)
      if (w.ready) found.push_back(w.fd);
    ++told;
  }
  std::vector<int> watch;
  bool somethingWaiting = false;
  std::vector<int> found;
  int told = 0;
};

// Every source's descriptors are in the one wait: the one that is ready
// wakes it and only that one is reported ready, to its own source; a
// source with something already waiting keeps the wait from blocking.
TEST_F(LinuxWaiterTest, SourcesDescriptorsWakeTheWaitAndAreTold) {
  Pipe a, b, c;
  PipeSource first, second;
  first.watch = {a.fd[0], b.fd[0]};
  second.watch = {c.fd[0]};
  platform::LinuxWaiter waiter(line, keyboard);
  waiter.AddSource(&first);
  waiter.AddSource(&second);

  b.Put();
  waiter.WaitForInput(kLong);
  EXPECT_EQ(first.found, std::vector<int>{b.fd[0]});
  EXPECT_TRUE(second.found.empty());
  EXPECT_EQ(second.told, 1);
  b.Take();

  c.Put();
  waiter.WaitForInput(kLong);
  EXPECT_TRUE(first.found.empty());
  EXPECT_EQ(second.found, std::vector<int>{c.fd[0]});
  c.Take();

  second.somethingWaiting = true;
  waiter.WaitForInput(kLong);  // returns at once, or the watchdog ends the test
  EXPECT_EQ(first.told, 3);
}

}  // namespace
