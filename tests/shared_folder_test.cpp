// Several machines sharing one door folder (a network file system): the
// built door run under host names of its own (a UTS namespace each, made
// with unshare -u as root), over one folder. A door sweeps only the
// temporaries its own machine left: another machine's writer is judged by
// nobody here, since its pid means nothing on this machine.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/door_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/visit_steps.h"

using testing_support::DoorProcess;
using testing_support::TempDir;

namespace {

const char* const kHosts[] = {"node-a", "node-b"};
// The files a visit rewrites: the drop file, and the score store at the quit.
const char* const kRewritten[] = {"DOOR.SYS", "Trakka.BUL"};

// A temporary as a door of host with a pid that is alive nowhere here left it.
std::string DeadTemporary(const std::string& file, const std::string& host) {
  return "." + file + "." + host + ".999999999.0.1f.tmp";
}

bool UnshareAllowed() {
  return std::system("unshare -u true >/dev/null 2>&1") == 0;
}

TEST(SharedFolder, EachMachineSweepsOnlyItsOwnTemporaries) {
  if (!UnshareAllowed()) GTEST_SKIP() << "unshare -u (a UTS namespace of its own) is not permitted here: needs root";
  TempDir node, logs;
  testing_support::WriteNode(node, testing_support::Com1DoorSys());
  for (const char* host : kHosts) {
    SCOPED_TRACE(host);
    for (const char* file : kRewritten)
      for (const char* maker : kHosts) node.Write(DeadTemporary(file, maker), "a password");

    DoorProcess door;
    ASSERT_TRUE(door.Ready()) << "no pty";
    // The host name is set inside the namespace, then the door is exec'd as
    // a host starts it.
    const std::vector<std::string> arguments{
        "-u", "/bin/sh", "-c", "hostname \"$0\" && exec \"$@\"", host, TRAKKA_BINARY, "trakka.cfg"};
    ASSERT_TRUE(door.Start("/usr/bin/unshare", node.path(), arguments, logs / "stderr"));
    ASSERT_TRUE(testing_support::ToMainMenu(door)) << logs.Read("stderr");
    ASSERT_TRUE(testing_support::QuitWithoutTopTen(door)) << logs.Read("stderr");
    ASSERT_EQ(door.WaitExit(10), 0) << logs.Read("stderr");
    ASSERT_TRUE(node.Exists("Trakka.BUL")) << "the quit updates the score store";

    for (const char* file : kRewritten) {
      for (const char* maker : kHosts) {
        const bool own = std::string(maker) == host;
        EXPECT_EQ(node.Exists(DeadTemporary(file, maker)), !own)
            << file << ": " << maker << "'s temporary " << (own ? "is swept" : "is another machine's, kept");
      }
    }
  }
}

}  // namespace
