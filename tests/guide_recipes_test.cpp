// The guide's recipes as a sysop copies them: each command line is read out
// of README.md at test time (so a recipe changed there is the recipe tried
// here), its folders and the host's codes replaced by the test's, and run as
// its host runs it: on a pty that is the door's controlling terminal and
// standard input and output, through socat with a TCP caller, or as a
// socket-door host's script with the caller's socket at descriptor 4, or a
// script that connects to a host's port. Each
// caller must reach the welcome, and the door must end when the caller
// leaves. What cannot be run here (the hosts' own configuration files) is
// not in this table.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/caller_connection.h"
#include "tests/support/case_name.h"
#include "tests/support/door_process.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using testing_support::CallerCharset;
using testing_support::CallerConnection;
using testing_support::DoorProcess;
using testing_support::TempDir;

namespace {

using Clock = std::chrono::steady_clock;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> GuideLines() {
  std::vector<std::string> lines;
  std::ifstream in(std::string(TRAKKA_SOURCE_DIR) + "/README.md");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a);
}

// The guide's code line that begins with start (leading blanks and the
// backquotes of an inline one dropped); empty when there is none.
std::string GuideCommand(const std::string& start) {
  for (const std::string& line : GuideLines()) {
    std::string t = Trimmed(line);
    if (!t.empty() && t[0] == '`') {
      t = t.substr(1);
      const size_t end = t.find('`');
      if (end != std::string::npos) t = t.substr(0, end);
    }
    if (t.rfind(start, 0) == 0) return t;
  }
  return "";
}

// The script block that follows the guide's line holding marker, from its
// "#!/bin/sh" to its "exec" line.
std::string GuideScriptAfter(const std::string& marker) {
  const std::vector<std::string> lines = GuideLines();
  size_t i = 0;
  while (i < lines.size() && lines[i].find(marker) == std::string::npos) ++i;
  while (i < lines.size() && Trimmed(lines[i]) != "#!/bin/sh") ++i;
  std::string script;
  for (; i < lines.size(); ++i) {
    script += Trimmed(lines[i]) + "\n";
    if (Trimmed(lines[i]).rfind("exec ", 0) == 0) return script;
  }
  return "";
}

std::string Replaced(std::string text, const std::vector<std::pair<std::string, std::string>>& replacements) {
  for (const auto& [from, to] : replacements)
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

std::string BinaryFolder() { return fs::path(TRAKKA_BINARY).parent_path().string(); }

std::string WithDoorOnPath() { return "PATH=" + BinaryFolder() + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin"); }

// The host's folders in the guide's lines, and its codes, as this test's.
std::vector<std::pair<std::string, std::string>> Folders(const TempDir& node) {
  const std::string door32 = node / "door32.sys";
  return {{"/usr/local/bin/trakka", TRAKKA_BINARY},
          {"/home/bbs/doors/trakka", node.path()},
          {"/bbs/doors/trakka", node.path()},
          {"/bbs/node1/door32.sys", door32},
          {"/bbs/magicka/node$1/door32.sys", node.path() + "/node$1/door32.sys"},
          {"%Pdoor32.sys", door32},
          {"%f", door32},
          {"%E", door32},
          {"%#", "1"},
          {"%N", "1"}};
}

// The examples a recipe's node folder is made from.
void CopyExample(const std::string& example, const TempDir& node) {
  fs::copy(std::string(TRAKKA_SOURCE_DIR) + "/examples/" + example, node.path(), fs::copy_options::recursive);
}

struct PtyRecipe {
  const char* name;
  const char* start;    // how the guide's line begins
  const char* example;  // the node folder's example
  const char* dropAs;   // the example's drop file renamed so (as the host names it), or ""
  const char* config;   // the configuration file the recipe names, made from the example's
};

void PrintTo(const PtyRecipe& r, std::ostream* os) { *os << r.name; }

class GuideOnPty : public ::testing::TestWithParam<PtyRecipe> {};

// The recipe run on the caller's pty as its host runs a door command, the caller a UTF-8 terminal answering for itself, no
// JAMBIX_COM1 but what the recipe sets.
TEST_P(GuideOnPty, TheCallerIsServed) {
  const PtyRecipe& r = GetParam();
  const std::string line = GuideCommand(r.start);
  ASSERT_FALSE(line.empty()) << "the guide has no line beginning " << r.start;
  TempDir node;
  CopyExample(r.example, node);
  if (*r.dropAs != '\0') fs::rename(node / (std::string(r.example) == "door32" ? "DOOR32.SYS" : "DOOR.SYS"), node / r.dropAs);
  if (std::string(r.config) != "trakka.cfg") fs::copy_file(node / "trakka.cfg", node / r.config);
  // A host's command line runs the door itself (no shell stays between);
  // a shell recipe says so with its own exec.
  const std::string command = (line.rfind("cd ", 0) == 0 ? "" : "exec ") + Replaced(line, Folders(node));

  DoorProcess door;
  ASSERT_TRUE(door.Ready());
  door.onStdio = true;
  door.mapCom1 = false;
  door.environment = {WithDoorOnPath()};
  door.terminalAnswers = true;
  door.screen.SetCharset(CallerCharset::kUtf8);
  ASSERT_TRUE(door.Start("/bin/sh", node.path(), {"-c", command}, node / "stderr"));
  ASSERT_TRUE(door.WaitForText("Welcome to the Trakka Game!", 10))
      << command << "\nstderr: " << node.Read("stderr") << "\n" << node.Read("JAMBIX.ERR");
  EXPECT_TRUE(door.screen.Shows("╓")) << "the box in UTF-8: " << command;
  door.HangUp();
  EXPECT_EQ(door.WaitExit(10), 0) << command;
  EXPECT_FALSE(node.Exists("JAMBIX.ERR")) << node.Read("JAMBIX.ERR");
}

INSTANTIATE_TEST_SUITE_P(
    Recipes, GuideOnPty,
    ::testing::Values(
        PtyRecipe{"NativeDoorOnStdio", "cd /home/bbs/doors/trakka && JAMBIX_COM1=stdio", "doorsys", "", "node1.cfg"},
        PtyRecipe{"Door32CommType0", "cd /home/bbs/doors/trakka && exec trakka -D", "door32", "door32.sys", "trakka.cfg"},
        PtyRecipe{"SynchronetStandardIo", "/usr/local/bin/trakka -D %f", "door32", "door32.sys", "trakka.cfg"},
        PtyRecipe{"MysticD3", "/usr/local/bin/trakka -D %P", "door32", "door32.sys", "trakka.cfg"},
        PtyRecipe{"WwivNativeOnStdio", "/usr/local/bin/trakka -D %E", "door32", "door32.sys", "trakka.cfg"}),
    testing_support::ByName());

// ---- recipes with a network caller ----------------------------------------

// The caller's end of a raw or telnet connection: every IAC command taken
// out, each cursor query answered with a report of column 1, the rest kept.
class NetCaller {
 public:
  explicit NetCaller(int fd) : fd_(fd) {}
  bool Until(const std::string& text, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (data.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return false;
      raw.append(buf, static_cast<size_t>(n));
      Take(std::string_view(buf, static_cast<size_t>(n)));
    }
    return true;
  }
  std::string data;  // what the caller's terminal gets
  std::string raw;   // every byte as it came

 private:
  void Take(std::string_view bytes) {
    for (char ch : bytes) {
      const auto b = static_cast<unsigned char>(ch);
      if (skip_ > 0) {
        --skip_;
        continue;
      }
      if (inSub_) {
        if (afterIac_ && b == 0xF0) inSub_ = false;
        afterIac_ = b == 0xFF && !afterIac_;
        continue;
      }
      if (afterIac_) {
        afterIac_ = false;
        if (b == 0xFF) data += ch;
        else if (b == 0xFA) inSub_ = true;
        else if (b >= 0xFB) skip_ = 1;
        continue;
      }
      if (b == 0xFF) {
        afterIac_ = true;
        continue;
      }
      data += ch;
      if (data.size() >= 4 && data.compare(data.size() - 4, 4, "\x1b[6n") == 0)
        (void)!write(fd_, "\x1b[1;1R", 6);
    }
  }
  int fd_;
  int skip_ = 0;
  bool afterIac_ = false, inSub_ = false;
};

// Waits for the process to end (killed and reaped at the deadline); true
// when it ended by itself, its wait status in status.
bool EndsWithin(pid_t pid, double seconds, int& status) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    usleep(20000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return false;
}

// Runs argv as a host runs a door command without a terminal: a session of
// its own, /dev/null as standard input and output, standard error to the
// node's "stderr", in the node's folder, and with socket >= 0 that
// descriptor at 4 (nothing else open past it).
pid_t StartHeadless(const TempDir& node, const std::vector<std::string>& argv, int socket = -1) {
  std::vector<char*> args;
  std::vector<std::string> copy = argv;
  for (std::string& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  const std::string errorLog = node / "stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (chdir(node.path().c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(open(errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    if (socket >= 0) {
      dup2(socket, 4);
      for (int fd = 5; fd < 1024; ++fd) close(fd);
    }
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// The socket-door script (Magicka's, the others' too) as the host runs it:
// `sh -c "SCRIPT NODE SOCKET"` with the caller's socket at descriptor 4,
// named again in the node's DOOR32.SYS (comm type 2).
TEST(GuideSocketDoor, TheScriptServesTheCallerOnTheHandedSocket) {
  const std::string script = GuideScriptAfter("**Magicka**");
  ASSERT_FALSE(script.empty()) << "no script in the guide's Magicka section";
  TempDir node;
  CopyExample("door32", node);
  fs::remove(node / "DOOR32.SYS");
  fs::create_directory(node / "node1");
  const std::string door32 = "2\r\n4\r\n38400\r\nMagicka\r\n3\r\nJUNE CALLER\r\n\r\n20\r\n60\r\n1\r\n1\r\n";
  node.Write("node1/door32.sys", door32);
  node.Write("trakka.sh", Replaced(script, Folders(node)));
  ASSERT_EQ(chmod((node / "trakka.sh").c_str(), 0755), 0);
  CallerConnection connection(CallerConnection::kTcp);
  ASSERT_TRUE(connection.ok());

  const pid_t pid = StartHeadless(node, {"/bin/sh", "-c", node / "trakka.sh 1 4"}, connection.host);
  ASSERT_GT(pid, 0);
  NetCaller caller(connection.caller);
  const bool welcomed = caller.Until("Welcome to the Trakka Game!", 10);
  connection.CloseCaller();
  int status = -1;
  const bool ended = EndsWithin(pid, 10, status);
  EXPECT_TRUE(welcomed) << script << "\nstderr: " << node.Read("stderr") << "\n" << caller.data;
  EXPECT_TRUE(ended) << "the door ends when the caller hangs up";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(node.Read("node1/door32.sys"), door32) << "left as the host wrote it";
  EXPECT_FALSE(node.Exists("JAMBIX.ERR")) << node.Read("JAMBIX.ERR");
}

// The quoted items of a one-line array (`args: [ "a", "b" ]`).
std::vector<std::string> QuotedItems(const std::string& line) {
  std::vector<std::string> items;
  for (size_t at = line.find('"'); at != std::string::npos; at = line.find('"', at + 1)) {
    const size_t end = line.find('"', at + 1);
    if (end == std::string::npos) break;
    items.push_back(line.substr(at + 1, end - at - 1));
    at = end;
  }
  return items;
}

// ENiGMA's `io: socket` as the host runs it: the host listens on 127.0.0.1
// and passes the port in the door's arguments; the door connects and the
// visit runs raw on that connection (the listener here is the host).
class GuideConnectLine : public ::testing::Test {
 protected:
  void SetUp() override {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener_, 1), 0);
    socklen_t size = sizeof a;
    ASSERT_EQ(getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size), 0);
    port = std::to_string(ntohs(a.sin_port));
  }
  void TearDown() override {
    if (listener_ >= 0) close(listener_);
  }
  // The door started as pid connects, reaches the welcome and ends by itself
  // once the host closes the connection.
  void ExpectServedAndEnded(pid_t pid, const std::string& what) {
    ASSERT_GT(pid, 0);
    pollfd p{listener_, POLLIN, 0};
    const bool connected = poll(&p, 1, 10000) == 1;
    bool welcomed = false;
    if (connected) {
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      NetCaller caller(fd);
      welcomed = caller.Until("Welcome to the Trakka Game!", 10);
      EXPECT_EQ(caller.raw.find('\xFF'), std::string::npos) << "raw: no telnet on the host's connection";
      close(fd);
    }
    int status = -1;
    const bool ended = EndsWithin(pid, 10, status);
    EXPECT_TRUE(connected) << "the door connects to the host's port\n" << what << node.Read("stderr");
    EXPECT_TRUE(welcomed) << node.Read("stderr");
    EXPECT_TRUE(ended) << "the door ends when the host closes the connection";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(node.Exists("JAMBIX.ERR")) << node.Read("JAMBIX.ERR");
  }

  TempDir node;
  std::string port;

 private:
  int listener_ = -1;
};

// The script form, with DOOR.SYS (COM1: mapped by the script).
TEST_F(GuideConnectLine, TheScriptConnectsToTheHostsPort) {
  const std::string script = GuideScriptAfter("enigma-socket.sh`, executable");
  ASSERT_FALSE(script.empty()) << "no io: socket script in the guide's ENiGMA section";
  CopyExample("doorsys", node);
  node.Write("enigma-socket.sh", Replaced(script, Folders(node)));
  ASSERT_EQ(chmod((node / "enigma-socket.sh").c_str(), 0755), 0);
  const std::string dropBefore = node.Read("DOOR.SYS");
  ExpectServedAndEnded(StartHeadless(node, {node / "enigma-socket.sh", port, node / "DOOR.SYS", "1"}), script);
  EXPECT_NE(node.Read("DOOR.SYS"), dropBefore) << "the drop file written back";
}

// The arguments form, with the host's DOOR32.SYS (comm type 2, a handle
// that is not open): the door named as `cmd`, run in `cwd`.
TEST_F(GuideConnectLine, TheArgumentsConnectToTheHostsPort) {
  const std::string line = GuideCommand("args: [ \"--connect\"");
  ASSERT_FALSE(line.empty()) << "no --connect arguments in the guide's ENiGMA section";
  CopyExample("door32", node);
  const std::string door32 = "2\r\n-1\r\n115200\r\nENiGMA\r\n3\r\nJUNE CALLER\r\njune\r\n20\r\n546\r\n1\r\n1\r\n";
  node.Write("door32.sys", door32);
  std::vector<std::string> argv{TRAKKA_BINARY};
  for (const std::string& item : QuotedItems(line))
    argv.push_back(Replaced(item, {{"{srvPort}", port}, {"{dropFilePath}", node / "door32.sys"}, {"{node}", "1"}}));
  ExpectServedAndEnded(StartHeadless(node, argv), line);
  EXPECT_EQ(node.Read("door32.sys"), door32) << "left as the host wrote it";
}

// The inetd-style recipe: socat listening, the door run for one TCP caller
// with JAMBIX_COM1=telnet. The guide's port is replaced by one the kernel
// picks (read back from socat's log) so no other job's port is taken.
TEST(GuideSocat, OneTelnetCallOnNodeOne) {
  const std::string line = GuideCommand("socat TCP-LISTEN:");
  ASSERT_FALSE(line.empty()) << "no socat recipe in the guide";
  if (system("command -v socat >/dev/null") != 0) GTEST_SKIP() << "socat is not installed";
  TempDir node;
  CopyExample("doorsys", node);
  fs::copy_file(node / "trakka.cfg", node / "node1.cfg");
  std::string listen = line.substr(std::string("socat ").size());
  const std::string exec = listen.substr(listen.find(' ') + 1);
  const std::string address = "TCP-LISTEN:0,bind=127.0.0.1,reuseaddr";
  const std::string execArgument = exec.substr(exec.find('\'') + 1, exec.rfind('\'') - exec.find('\'') - 1);

  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (chdir(node.path().c_str()) != 0) _exit(126);
    setenv("PATH", WithDoorOnPath().substr(5).c_str(), 1);
    const int log = open("socat.log", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(log, 2);
    const std::string e = "EXEC:" + execArgument;
    execlp("socat", "socat", "-d", "-d", address.c_str(), e.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  int port = 0;
  const auto end = Clock::now() + std::chrono::seconds(5);
  const std::string mark = "listening on AF=2 127.0.0.1:";
  while (port == 0 && Clock::now() < end) {
    const std::string log = ReadFile(node / "socat.log");
    if (log.find(mark) != std::string::npos) port = std::atoi(log.c_str() + log.find(mark) + mark.size());
    else usleep(20000);
  }
  bool welcomed = false;
  if (port > 0) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      NetCaller caller(fd);
      welcomed = caller.Until("Welcome to the Trakka Game!", 10);
    }
    close(fd);
  }
  int status = -1;
  const bool ended = EndsWithin(pid, 10, status);
  ASSERT_GT(port, 0) << ReadFile(node / "socat.log");
  EXPECT_TRUE(welcomed) << execArgument << "\n" << ReadFile(node / "socat.log");
  EXPECT_TRUE(ended) << "socat and the door end when the caller hangs up";
  EXPECT_NE(node.Read("DOOR.SYS"), ReadFile(std::string(TRAKKA_SOURCE_DIR) + "/examples/doorsys/DOOR.SYS"))
      << "the drop file written back";
}

}  // namespace
