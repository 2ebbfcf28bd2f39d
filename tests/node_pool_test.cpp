// The server's node pool across processes: each visit its own lowest free
// node, none when all are held, and a node held by a process killed outright
// free again for the next.
#include "platform/node_pool.h"

#include <signal.h>
#include <sys/wait.h>
#include <linux/close_range.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

// A second process that takes a node of first..last, tells which (0: none)
// and holds it until killed.
struct Holder {
  pid_t pid = -1;
  int node = -1;
  Holder(int16_t first, int16_t last) {
    int p[2];
    if (pipe(p) != 0) return;
    pid = fork();
    if (pid == 0) {
      // Only the pipe: a lease of the test's inherited across fork would
      // hold its node in this process too (as in any forked child until exec).
      if (dup2(p[1], 3) != 3) _exit(1);
      close_range(4, ~0U, 0);
      platform::NodeLease lease;
      const char got = static_cast<char>(lease.Take(first, last) ? lease.Node() : 0);
      if (write(3, &got, 1) != 1) _exit(1);
      pause();
      _exit(0);
    }
    close(p[1]);
    char got = -1;
    if (read(p[0], &got, 1) == 1) node = got;
    close(p[0]);
  }
  void Kill() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    pid = -1;
  }
  ~Holder() { Kill(); }
};

TEST(NodePool, LowestFreeNodeAcrossProcesses) {
  testing_support::TempDir dir(true);
  platform::NodeLease mine;
  ASSERT_TRUE(mine.Take(5, 7));
  EXPECT_EQ(mine.Node(), 5);
  Holder second(5, 7), third(5, 7), fourth(5, 7);
  EXPECT_EQ(second.node, 6);
  EXPECT_EQ(third.node, 7);
  EXPECT_EQ(fourth.node, 0) << "all three held";

  second.Kill();
  Holder next(5, 7);
  EXPECT_EQ(next.node, 6) << "a killed holder's node is free at once";

  mine.Release();
  Holder after(5, 7);
  EXPECT_EQ(after.node, 5) << "a released node is the lowest free";
  EXPECT_TRUE(dir.Exists("jambix-node5.lock"));
}

TEST(NodePool, OneLeaseHoldsOneNode) {
  testing_support::TempDir dir(true);
  platform::NodeLease lease;
  ASSERT_TRUE(lease.Take(1, 2));
  ASSERT_TRUE(lease.Take(1, 2)) << "taking again gives up the first";
  EXPECT_EQ(lease.Node(), 1);
  Holder other(1, 2);
  EXPECT_EQ(other.node, 2);
}

}  // namespace
