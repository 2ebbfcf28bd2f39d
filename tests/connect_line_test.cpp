// The connect line: COM1 mapped to `tcp:127.0.0.1:PORT`, as a host that
// listens for its doors (and does telnet with the caller itself) is set up.
// The test is that host: it listens, the built door connects, and the
// bytes both ways are raw. A host that hangs up is a lost carrier; a port
// nobody listens on is the line that cannot be opened.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/as_user.h"
#include "tests/support/drop_fixtures.h"
#include "tests/support/rlogin_caller.h"
#include "tests/support/temp_dir.h"
#include "tests/support/visit_steps.h"

namespace {

using testing_support::TempDir;

// A socket on 127.0.0.1 bound to a port the kernel chose, listening unless
// told not to: a port held but never listened on refuses every connection,
// and no other job can start listening there while it is held.
struct Listener {
  int fd = -1, port = 0;
  explicit Listener(bool listening = true) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && (!listening || listen(fd, 4) == 0) &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
      port = ntohs(a.sin_port);
  }
  ~Listener() { close(fd); }
  // The door's connection, once it has made it.
  int Accept(double seconds) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(seconds * 1000)) != 1) return -1;
    return accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
  }
};

pid_t StartDoor(const TempDir& node, const std::string& com1, const std::vector<std::string>& arguments = {"trakka.cfg"}) {
  const std::string setting = "JAMBIX_COM1=" + com1;
  std::vector<std::string> args = arguments;
  std::vector<char*> argv{const_cast<char*>(TRAKKA_BINARY)};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(node.path().c_str()) != 0) _exit(126);
    if (!com1.empty()) putenv(const_cast<char*>(setting.c_str()));
    execv(TRAKKA_BINARY, argv.data());
    _exit(127);
  }
  return pid;
}

// The door's exit status, 0-255; -1 when it was killed or had to be, not
// ended within the bound.
int WaitExit(pid_t pid, double seconds) { return testing_support::WaitFor(pid, seconds); }

void WriteNode(const TempDir& node) {
  node.Write("trakka.cfg", testing_support::CrLfText({"DOOR.SYS", "Harbour\xFFLights", "Sam", "Sysop"}));
  node.Write("DOOR.SYS", testing_support::CrLfText(testing_support::Com1DoorSys()));
}

TEST(ConnectLine, AVisitOnAConnectionTheDoorMakes) {
  TempDir node;
  WriteNode(node);
  Listener host;
  ASSERT_GT(host.port, 0);
  const std::string before = node.Read("DOOR.SYS");
  const pid_t pid = StartDoor(node, "tcp:127.0.0.1:" + std::to_string(host.port));
  ASSERT_GT(pid, 0);
  const int conn = host.Accept(10);
  ASSERT_GE(conn, 0) << "the door never connected";
  testing_support::RloginCaller caller;
  caller.Adopt(conn);
  ASSERT_TRUE(testing_support::CallerSteps(caller, {{"", "to Continue"},
                                                    {"\r", "Would you like instructions"},
                                                    {"n\r", "Please make a selection?"},
                                                    {"q\r", "Would you like to see the Top Ten List?"}}));
  caller.Type("n");
  ASSERT_TRUE(caller.WaitForHangUp(15));
  EXPECT_EQ(WaitExit(pid, 10), 0);
  // Raw both ways: a code page 437 blank (0xFF) goes out once, no telnet
  // command was ever sent, and the host's own CR reached the prompts.
  EXPECT_NE(caller.Received().find("Harbour\xFFLights"), std::string::npos);
  EXPECT_EQ(caller.Received().find("\xFF\xFF"), std::string::npos);
  EXPECT_EQ(caller.Received().find("\xFF\xFB"), std::string::npos) << "no telnet offer";
  EXPECT_NE(node.Read("DOOR.SYS"), before) << "the drop file is written back as on any line";
}

// A host that writes DOOR32.SYS with a handle that is not open and listens
// for the door (its port on the door's command line): --connect names the line.
TEST(ConnectLine, TheCommandLineNamesItOverADoor32Sys) {
  TempDir node;
  node.Write("trakka.cfg", testing_support::CrLfText({"DOOR32.SYS", "Harbour Lights", "Sam", "Sysop"}));
  node.Write("DOOR32.SYS", testing_support::CrLfText({"2", "-1", "115200", "Host 1.0", "1", "Jane Doe", "Jane",
                                                      "30", "546", "1", "1"}));
  Listener host;
  const pid_t pid = StartDoor(node, "", {"--connect", "127.0.0.1:" + std::to_string(host.port), "trakka.cfg"});
  const int conn = host.Accept(10);
  ASSERT_GE(conn, 0) << "the door never connected";
  testing_support::RloginCaller caller;
  caller.Adopt(conn);
  ASSERT_TRUE(testing_support::CallerSteps(caller, {{"", "to Continue"}, {"\r", "Would you like instructions"}}));
  caller.Close();
  EXPECT_EQ(WaitExit(pid, 10), 0);
}

TEST(ConnectLine, TheHostHangingUpIsALostCarrier) {
  TempDir node;
  WriteNode(node);
  Listener host;
  const pid_t pid = StartDoor(node, "tcp:127.0.0.1:" + std::to_string(host.port));
  const int conn = host.Accept(10);
  ASSERT_GE(conn, 0);
  testing_support::RloginCaller caller;
  caller.Adopt(conn);
  ASSERT_TRUE(caller.WaitForText("to Continue"));
  caller.Close();
  EXPECT_EQ(WaitExit(pid, 10), 0) << "the visit ends as a lost carrier";
  EXPECT_FALSE(node.Exists("JAMBIX.ERR")) << node.Read("JAMBIX.ERR");
}

TEST(ConnectLine, NobodyListeningIsALineThatCannotBeOpened) {
  TempDir node;
  WriteNode(node);
  const Listener held(false);
  ASSERT_GT(held.port, 0);
  const pid_t pid = StartDoor(node, "tcp:127.0.0.1:" + std::to_string(held.port));
  EXPECT_EQ(WaitExit(pid, 15), 0);
  ASSERT_TRUE(node.Exists("JAMBIX.ERR"));
  EXPECT_NE(node.Read("JAMBIX.ERR").find("ERROR #  68"), std::string::npos) << node.Read("JAMBIX.ERR");
}

}  // namespace

namespace {

// Whether a connection to port is still
// being made (SYN_SENT, state 02 in /proc/net/tcp).
bool ConnectionBeingMade(int port) {
  char wanted[8];
  snprintf(wanted, sizeof wanted, ":%04X", port);
  FILE* f = fopen("/proc/net/tcp", "r");
  if (f == nullptr) return false;
  char line[512];
  bool found = false;
  while (!found && fgets(line, sizeof line, f) != nullptr) {
    char local[64], remote[64], state[8];
    if (sscanf(line, "%*s %63s %63s %7s", local, remote, state) == 3)
      found = std::string(remote).ends_with(wanted) && std::string(state) == "02";
  }
  fclose(f);
  return found;
}

// A host whose queue of connections is full: the door's SYN goes unanswered
// and its connect stays under way. A SIGTERM then ends the visit as a
// hang-up does, not by the connection's time running out as a line that
// cannot be opened.
TEST(ConnectLine, ASigtermWhileConnectingEndsTheVisitAsAHangUp) {
  TempDir node;
  WriteNode(node);
  Listener host(false);
  ASSERT_GT(host.port, 0);
  ASSERT_EQ(listen(host.fd, 0), 0);
  const int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(host.port));
  ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << "the queue's one place taken";
  const pid_t pid = StartDoor(node, "tcp:127.0.0.1:" + std::to_string(host.port));
  ASSERT_GT(pid, 0);
  bool connecting = false;
  for (int i = 0; i < 400 && !connecting; ++i) {
    connecting = ConnectionBeingMade(host.port);
    if (!connecting) poll(nullptr, 0, 25);
  }
  ASSERT_TRUE(connecting) << "the door never began its connection";
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitExit(pid, 30), 0);
  EXPECT_FALSE(node.Exists("JAMBIX.ERR")) << node.Read("JAMBIX.ERR");
  close(filler);
}

}  // namespace
