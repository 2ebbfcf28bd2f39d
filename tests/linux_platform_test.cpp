// The Linux platform as main() makes it, without a terminal to own (a new
// session has no controlling tty): everything is usable and headless, and a
// second platform can follow the first (the first gave the signals back).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/linux_platform.h"

namespace {

// Runs in a child without a controlling terminal; returns the step that failed, 0 when none.
int HeadlessRun() {
  if (setsid() < 0) return 1;
  for (int round = 0; round < 2; ++round) {
    char prog[] = "trakka", a[] = "/bbs/node 1/trakka.cfg", b[] = "x";
    char* argv[] = {prog, a, b, nullptr};
    platform::LinuxPlatform os(3, argv);
    if (!os.Headless()) return 2;
    if (os.commandLine() != "/bbs/node 1/trakka.cfg x") return 3;
    if (os.keyboard().PollFd() != -1 || !os.keyboard().ReadKey().empty()) return 4;
    if (os.line().PollFd() != -1 || os.waiter().StopRequested()) return 5;
    os.waiter().WaitForInput(0);
    os.shell().RunInteractive();  // no sysop at a keyboard: runs nothing
    os.console().screen().Write("painted nowhere");
    os.random().Seed(1);
    if (os.random().Next() >= 1) return 6;
    if (os.clock().Now().month < 1) return 7;
  }
  char prog[] = "trakka";
  char* argv[] = {prog, nullptr};
  platform::LinuxPlatform bare(1, argv);
  return bare.commandLine().empty() ? 0 : 8;
}

TEST(LinuxPlatform, HeadlessWiringAndTeardown) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(HeadlessRun());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "failed step";
}

}  // namespace
