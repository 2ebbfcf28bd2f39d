// An idle node's stack stays a few pages: the built door, started under a
// small stack limit (prlimit, as a sysop may start every node), shows the
// welcome box, waits, and answers the caller's key. A page-sized buffer in a
// frame on the start-up or idle path (a read buffer, a path buffer, the C
// library's formatter) grows every idle node's stack for good, and here ends
// the door with SIGSEGV instead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/door_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/visit_steps.h"

using testing_support::DoorProcess;
using testing_support::TempDir;

namespace {

// An idle node reaches about 20 kB below the top of its stack with the
// kernel's random offset of up to 8 kB; a 64 kB frame or several page-sized
// ones go past this.
constexpr int kStackLimit = 32 * 1024;

TEST(IdleStack, StartsAndWaitsWithinASmallStack) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' frames are many times the size";
#endif
  TempDir node, logs;
  testing_support::WriteNode(node, testing_support::Com1DoorSys());
  DoorProcess door;
  ASSERT_TRUE(door.Ready()) << "no pty";
  door.launcher = {"/usr/bin/prlimit", "--stack=" + std::to_string(kStackLimit)};  // util-linux
  ASSERT_TRUE(door.Start(TRAKKA_BINARY, node.path(), "trakka.cfg", logs / "stderr"));
  ASSERT_TRUE(door.WaitForText("to Continue")) << "ended with " << door.WaitExit(0) << "; "
                                               << logs.Read("stderr");
  door.Drain(0.2);  // the idle wait, its first pass and the console's socket made
  door.Type("\r");
  EXPECT_TRUE(door.WaitForText("Would you like instructions"))
      << "ended with " << door.WaitExit(0) << "; " << logs.Read("stderr");
}

}  // namespace
