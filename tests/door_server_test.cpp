// The door server at its real boundary: the built door started by
// systemd-socket-activate --inetd -a on 127.0.0.1 as systemd starts it, one
// process per connection, callers on TCP speaking RLogin (and the Debian
// rlogin client for the standard form). Screens are judged by libvterm;
// scores by the files left in the server folder.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/pty_pair.h"
#include "tests/support/rlogin_caller.h"

namespace {

using testing_support::CallerSteps;
using testing_support::RloginCaller;
using testing_support::RloginServer;

const std::vector<std::string> kSystems = {"charset = cp437", "system = HARB s3cret", "system = OTHR other",
                                           "system = OPEN -"};

std::vector<std::string> With(std::vector<std::string> lines) {
  lines.insert(lines.begin(), kSystems.begin(), kSystems.end());
  return lines;
}

const std::vector<std::pair<std::string, std::string>> kToMainMenu = {
    {"", "to Continue"}, {"\r", "Would you like instructions"}, {"n\r", "Please make a selection?"}};

// A caller on a server, the handshake sent.
std::unique_ptr<RloginCaller> Call(const RloginServer& server, const std::string& client, const std::string& user) {
  auto caller = std::make_unique<RloginCaller>();
  if (!caller->Connect(server.Port())) return nullptr;
  caller->Handshake(client, user);
  return caller;
}

bool WinnerMarked(const testing_support::CallerScreen& screen) {
  for (int row = 1; row <= 25; ++row)
    for (char n = '1'; n <= '5'; ++n)
      if (screen.Row(row).find(std::string("*") + n + "*") != std::string::npos) return true;
  return false;
}

// From the main menu: a race on horse 1 at the bet as it stands, started.
::testing::AssertionResult StartRace(RloginCaller& c) {
  auto steps = CallerSteps(c, {{"2\r", "What Horse will win?"}, {"1", "Want to change your horse?"},
                               {"\r", "to Continue"}});
  if (steps) c.Type("\r");
  return steps;
}

// A race started, run to its end and back to the main menu.
::testing::AssertionResult FinishRace(RloginCaller& c) {
  // A race runs about five seconds.
  if (!c.Until([&] { return WinnerMarked(c.screen); }, 30)) return ::testing::AssertionFailure() << "no winner";
  // Enter past the winner and the result until the menu is back.
  for (int i = 0; i < 4 && !c.screen.Shows("Please make a selection?"); ++i) {
    c.Type("\r");
    c.Until([&] { return c.screen.Shows("Please make a selection?"); }, 3);
  }
  if (!c.screen.Shows("Please make a selection?")) return ::testing::AssertionFailure() << "no menu after the race";
  return ::testing::AssertionSuccess();
}

std::string Log(const RloginServer& s) {
  return "JAMBIX.ERR: " + (s.Folder().Exists("JAMBIX.ERR") ? s.Folder().Read("JAMBIX.ERR") : "") +
         "\nlauncher: " + s.Folder().Read("launcher.log");
}

// Two callers of two BBSes, of the same name, at once: two nodes, the list
// of nodes names each caller's BBS, both race, and the top ten holds both.
TEST(DoorServer, TwoBbsesAtOnceGetTwoNodesAndBothReachTheTopTen) {
  RloginServer server(With({"nodes = 1-4"}));
  ASSERT_TRUE(server.Start());
  auto harb = Call(server, "s3cret", "[HARB]Jane Doe");
  auto othr = Call(server, "other", "[othr]Jane Doe");
  ASSERT_TRUE(harb && othr);
  ASSERT_TRUE(CallerSteps(*harb, kToMainMenu)) << Log(server);
  ASSERT_TRUE(CallerSteps(*othr, kToMainMenu)) << Log(server);
  EXPECT_EQ(harb->Received()[0], '\0') << "the server's answer comes first";

  const std::string list = server.ConsoleListOnce([](const std::string& l) {
    return l.find("HARB     Jane Doe") != std::string::npos && l.find("OTHR     Jane Doe") != std::string::npos;
  });
  EXPECT_NE(list.find("BBS"), std::string::npos) << list;
  const bool harbFirst = list.find("1     HARB     Jane Doe") != std::string::npos;
  EXPECT_TRUE(harbFirst || list.find("1     OTHR     Jane Doe") != std::string::npos) << list;
  EXPECT_NE(list.find(harbFirst ? "2     OTHR     Jane Doe" : "2     HARB     Jane Doe"), std::string::npos)
      << list;

  ASSERT_TRUE(StartRace(*harb));
  ASSERT_TRUE(StartRace(*othr));
  ASSERT_TRUE(FinishRace(*harb)) << Log(server);
  ASSERT_TRUE(FinishRace(*othr)) << Log(server);
  ASSERT_TRUE(CallerSteps(*harb, {{"q\r", "Would you like to see the Top Ten List?"}}));
  harb->Type("n");
  ASSERT_TRUE(harb->WaitForHangUp(15)) << Log(server);
  ASSERT_TRUE(CallerSteps(*othr, {{"q\r", "Would you like to see the Top Ten List?"}, {"y", "Top Ten Scores"}}));
  EXPECT_TRUE(othr->screen.Shows("Jane Doe [HARB]")) << "the list shows each caller's BBS";
  EXPECT_TRUE(othr->screen.Shows("Jane Doe [OTHR]"));
  othr->Type("\r");
  ASSERT_TRUE(othr->WaitForHangUp(15)) << Log(server);

  const std::string store = server.Folder().Read("Trakka.BUL");
  EXPECT_NE(store.find(",Jane Doe\tHARB\r\n"), std::string::npos) << store;
  EXPECT_NE(store.find(",Jane Doe\tOTHR\r\n"), std::string::npos) << store;
  EXPECT_NE(server.Folder().Read("TrakkaG.BLT").find("Jane Doe [OTHR]"), std::string::npos);
  EXPECT_FALSE(server.Folder().Exists("DOOR.SYS"));
}

struct RefusalCase {
  const char* name;
  std::string allow;  // an allow line, or empty for the default
  std::string client, user;
  std::string logged;  // in JAMBIX.ERR
};

class DoorServerRefuses : public ::testing::TestWithParam<RefusalCase> {};

// The one plain line, the hang-up, the reason logged, and no score.
TEST_P(DoorServerRefuses, OneLineAndTheHangUp) {
  const RefusalCase& c = GetParam();
  RloginServer server(c.allow.empty() ? With({}) : With({c.allow}));
  ASSERT_TRUE(server.Start());
  auto caller = Call(server, c.client, c.user);
  ASSERT_TRUE(caller);
  ASSERT_TRUE(caller->WaitForHangUp(15)) << Log(server);
  EXPECT_EQ(caller->Received(), std::string(1, '\0') + "This door server does not know your BBS.\r\n");
  EXPECT_FALSE(server.Folder().Exists("Trakka.BUL"));
  EXPECT_NE(Log(server).find(c.logged), std::string::npos) << Log(server);
}

INSTANTIATE_TEST_SUITE_P(
    Callers, DoorServerRefuses,
    ::testing::Values(RefusalCase{"WrongSecret", "", "s3creT", "[HARB]Jane", "wrong secret for 'HARB'"},
                      RefusalCase{"UnknownTag", "", "s3cret", "[NOPE]Jane", "unknown tag 'NOPE'"},
                      RefusalCase{"AddressNotAllowed", "allow = 10.0.0.0/8", "s3cret", "[HARB]Jane",
                                  "address 127.0.0.1 not allowed"}),
    [](const auto& info) { return std::string(info.param.name); });

// A handshake that is no RLogin client's: closed, nothing written.
TEST(DoorServer, ABrokenHandshakeIsClosedWithNothingWritten) {
  RloginServer server(With({}));
  ASSERT_TRUE(server.Start());
  RloginCaller caller;
  ASSERT_TRUE(caller.Connect(server.Port()));
  caller.Type("GET / HTTP/1.0\r\n\r\n");
  ASSERT_TRUE(caller.WaitForHangUp(15)) << Log(server);
  EXPECT_EQ(caller.Received(), "");
  EXPECT_NE(Log(server).find("NO RLOGIN HANDSHAKE FROM 127.0.0.1"), std::string::npos) << Log(server);
}

// A wrong server file: the sysop's message and exit status 2 before a byte
// reaches the caller or a file is made in the server folder.
TEST(DoorServer, AWrongServerFileSendsNothingAndWritesNothing) {
  RloginServer server(With({"node = 1-4"}));
  ASSERT_TRUE(server.Start());
  auto caller = Call(server, "s3cret", "[HARB]Jane");
  ASSERT_TRUE(caller);
  ASSERT_TRUE(caller->WaitForHangUp(15));
  EXPECT_EQ(caller->Received(), "");
  // The launcher logs the exit once it has reaped the door: waited for, bounded.
  std::string log = server.Folder().Read("launcher.log");
  for (int i = 0; i < 200 && log.find("died with code") == std::string::npos; ++i) {
    poll(nullptr, 0, 50);
    log = server.Folder().Read("launcher.log");
  }
  EXPECT_NE(log.find("trakka: server file '" + server.ServerFile() + "': line 8: unknown setting 'node'"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("died with code 2"), std::string::npos) << log;
  EXPECT_FALSE(server.Folder().Exists("JAMBIX.ERR"));
  EXPECT_FALSE(server.Folder().Exists("jambix-node1.lock"));
}

// A handshake begun and never finished: the door waits its 10 seconds (no
// longer than a slow machine adds), then closes with nothing written.
TEST(DoorServer, AnUnfinishedHandshakeIsClosedAfterTenSeconds) {
  RloginServer server(With({}));
  ASSERT_TRUE(server.Start());
  RloginCaller caller;
  ASSERT_TRUE(caller.Connect(server.Port()));
  caller.Type(std::string("\0s3cret\0[HARB]Ja", 16));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(caller.WaitForHangUp(30)) << Log(server);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(9));
  EXPECT_EQ(caller.Received(), "");
  EXPECT_NE(Log(server).find("NO RLOGIN HANDSHAKE FROM 127.0.0.1"), std::string::npos) << Log(server);
}

// The client's window-size report typed in the middle of a bet is no key.
TEST(DoorServer, AWindowReportInTheBetLeavesTheBetAsTyped) {
  RloginServer server(With({}));
  ASSERT_TRUE(server.Start());
  auto caller = Call(server, "s3cret", "[HARB]Jane");
  ASSERT_TRUE(caller);
  ASSERT_TRUE(CallerSteps(*caller, kToMainMenu)) << Log(server);
  ASSERT_TRUE(CallerSteps(*caller, {{"1\r", "Enter Amount to bet"}}));
  const std::string report("\xFF\xFF\x73\x73\x00\x19\x00\x50\x00\x00\x00\x00", 12);
  caller->Type("1" + report.substr(0, 5));
  caller->Until([] { return false; }, 0.2);  // the report split across two reads
  caller->Type(report.substr(5) + "0\r");
  EXPECT_TRUE(caller->WaitForText("Your bet is $ 10")) << caller->screen.Row(12);
}

// 40 callers at once on 32 nodes: 32 get a node each, 8 are told, none
// is dropped without a word; then every one of the 32 plays to the end.
TEST(DoorServer, FortyCallersOnThirtyTwoNodes) {
  RloginServer server(With({"nodes = 1-32"}));
  ASSERT_TRUE(server.Start());
  std::vector<std::unique_ptr<RloginCaller>> callers;
  for (int i = 0; i < 40; ++i) {
    callers.push_back(Call(server, "s3cret", "[HARB]Caller " + std::to_string(i)));
    ASSERT_TRUE(callers.back());
  }
  const std::string busy = std::string(1, '\0') + "All 32 nodes are busy; please try again later.\r\n";
  auto answered = [](RloginCaller& c) { return c.screen.Shows("to Continue") || c.HungUp(); };
  for (auto& c : callers) EXPECT_TRUE(c->Until([&] { return answered(*c); }, 60)) << Log(server);
  std::vector<RloginCaller*> playing;
  int told = 0;
  for (auto& c : callers) {
    if (c->HungUp()) {
      EXPECT_EQ(c->Received(), busy);
      ++told;
    } else {
      playing.push_back(c.get());
    }
  }
  EXPECT_EQ(told, 8);
  ASSERT_EQ(playing.size(), 32u) << Log(server);

  auto nodesListed = [](const std::string& list) {
    std::set<int> nodes;
    for (int n = 1; n <= 32; ++n)
      if (list.find("\n" + std::to_string(n) + std::string(n < 10 ? 5 : 4, ' ') + "HARB") != std::string::npos)
        nodes.insert(n);
    return nodes;
  };
  const std::string list = server.ConsoleListOnce([&](const std::string& l) { return nodesListed(l).size() == 32; });
  const std::set<int> nodes = nodesListed(list);
  EXPECT_EQ(nodes.size(), 32u) << list;

  for (RloginCaller* c : playing) c->Type("\r");
  for (RloginCaller* c : playing) ASSERT_TRUE(c->WaitForText("Would you like instructions", 60));
  for (RloginCaller* c : playing) c->Type("n\r");
  for (RloginCaller* c : playing) ASSERT_TRUE(c->WaitForText("Please make a selection?", 60));
  for (RloginCaller* c : playing) c->Type("q\r");
  for (RloginCaller* c : playing) ASSERT_TRUE(c->WaitForText("Would you like to see the Top Ten List?", 60));
  for (RloginCaller* c : playing) c->Type("n");
  for (RloginCaller* c : playing) EXPECT_TRUE(c->WaitForHangUp(60));
  // 32 balances of $100, merged one after another: ten entries, all of HARB.
  const std::string store = server.Folder().Read("Trakka.BUL");
  EXPECT_EQ(std::count(store.begin(), store.end(), '\t'), 10) << store;
  const std::string log = Log(server);
  size_t busyLines = 0;
  for (size_t at = log.find("NODES BUSY"); at != std::string::npos; at = log.find("NODES BUSY", at + 1)) ++busyLines;
  EXPECT_EQ(busyLines, 8u) << log;
}

// A visit that ends mid-race without a goodbye frees its node for the next
// caller: the door killed outright, or the caller's connection dropped.
class DoorServerMidRace : public ::testing::TestWithParam<bool> {};  // true: the door is killed

TEST_P(DoorServerMidRace, TheNodeIsFreeForTheNext) {
  RloginServer server(With({"nodes = 7-7"}));
  ASSERT_TRUE(server.Start());
  auto first = Call(server, "s3cret", "[HARB]First");
  ASSERT_TRUE(first);
  ASSERT_TRUE(CallerSteps(*first, kToMainMenu)) << Log(server);
  ASSERT_TRUE(StartRace(*first));
  first->Until([] { return false; }, 0.5);
  ASSERT_FALSE(WinnerMarked(first->screen));
  const std::vector<pid_t> doors = server.Doors();
  ASSERT_EQ(doors.size(), 1u);
  if (GetParam()) {
    ASSERT_EQ(kill(doors[0], SIGKILL), 0);
  } else {
    first->Reset();
  }
  // Busy while it lasts; the next caller gets node 7 once it is gone.
  bool served = false;
  for (int attempt = 0; attempt < 40 && !served; ++attempt) {
    auto next = Call(server, "s3cret", "[HARB]Next");
    ASSERT_TRUE(next);
    ASSERT_TRUE(next->Until([&] { return next->screen.Shows("to Continue") || next->HungUp(); }, 20));
    served = !next->HungUp();
    if (!served) next->Until([] { return false; }, 0.25);
    else
      EXPECT_NE(server.ConsoleListOnce([](const std::string& l) { return l.find("7     HARB     Next") != std::string::npos; })
                    .find("7     HARB     Next"),
                std::string::npos);
  }
  EXPECT_TRUE(served) << Log(server);
  EXPECT_FALSE(server.Folder().Exists("Trakka.BUL")) << "nobody finished";
}

INSTANTIATE_TEST_SUITE_P(Ends, DoorServerMidRace, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "DoorKilled" : "CallerDropped"; });

// The standard form from the Debian rlogin client on its own terminal: the
// caller's name as both users, admitted by address as the `-` system's.
TEST(DoorServer, TheRloginClientInTheStandardForm) {
  RloginServer server(With({}));
  ASSERT_TRUE(server.Start());
  testing_support::PtyPair pty({.rawSlave = false, .nonBlockingMaster = true, .rows = 25, .cols = 80});
  ASSERT_TRUE(pty.ok());
  const std::string port = std::to_string(server.Port());
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int tty = open(pty.path().c_str(), O_RDWR);
    if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0) _exit(125);
    dup2(tty, 0);
    dup2(tty, 1);
    dup2(tty, 2);
    setenv("TERM", "ansi", 1);
    execlp("rlogin", "rlogin", "-4", "-l", "bob", "-p", port.c_str(), "127.0.0.1", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  pty.CloseSlave();
  testing_support::CallerScreen screen;
  bool closed = false;
  auto until = [&](const std::string& text, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!closed && !screen.Shows(text) && std::chrono::steady_clock::now() < end) {
      pollfd p{pty.master(), POLLIN, 0};
      poll(&p, 1, 100);
      char buf[4096];
      ssize_t n = read(pty.master(), buf, sizeof buf);
      if (n > 0) {
        screen.Feed(std::string_view(buf, static_cast<size_t>(n)));
        const std::string answer = screen.TakeAnswer();
        if (!answer.empty() && write(pty.master(), answer.data(), answer.size()) < 0) closed = true;
      } else if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        closed = true;
      }
    }
    return screen.Shows(text);
  };
  auto type = [&](const std::string& keys) {
    ASSERT_EQ(write(pty.master(), keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  };
  ASSERT_TRUE(until("to Continue", 20)) << Log(server);
  type("\r");
  ASSERT_TRUE(until("Would you like instructions", 10));
  type("n\r");
  ASSERT_TRUE(until("Please make a selection?", 10));
  const std::string list =
      server.ConsoleListOnce([](const std::string& l) { return l.find("OPEN     bob") != std::string::npos; });
  EXPECT_NE(list.find("OPEN     bob"), std::string::npos) << list;
  type("q\r");
  ASSERT_TRUE(until("Would you like to see the Top Ten List?", 10));
  type("y");
  ASSERT_TRUE(until("bob [OPEN]", 10)) << "the client's user name, the system known by address";
  type("\r");
  int status = -1;
  pid_t ended = 0;
  for (int i = 0; i < 100 && ended == 0; ++i) {
    // Once the client has closed its terminal it may still be exiting: wait
    // for it here, since a read of the closed terminal returns at once.
    if (closed) poll(nullptr, 0, 100);
    else until("\x01 never shown", 0.1);
    ended = waitpid(pid, &status, WNOHANG);
  }
  if (ended == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "the client did not end with the visit";
  }
  EXPECT_NE(server.Folder().Read("Trakka.BUL").find(",bob\tOPEN\r\n"), std::string::npos);
}

}  // namespace
