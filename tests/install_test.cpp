// The installed tree: `cmake --install` into a fresh prefix puts the programs,
// the man page, the README and the examples where a sysop looks for them;
// the installed door plays each remote example through to its end with a
// test caller on a real pty as COM1; the committed examples are exactly what
// scripts/make-examples writes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/version.h"
#include "tests/support/caller_screen.h"
#include "tests/support/case_name.h"
#include "tests/support/door_process.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using testing_support::CallerScreen;
using testing_support::DoorProcess;
using testing_support::TempDir;

namespace {

const std::string kSource = TRAKKA_SOURCE_DIR;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every regular file under root, by relative path, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = ReadFile(e.path());
  return files;
}

// Runs a shell command; its exit status, with stdout and stderr in output.
int RunShell(const std::string& command, std::string& output) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  while (n-- > 0) out += s;
  return out;
}

// Lines ended by CR LF, when every byte stands in one.
size_t CrLfLines(const std::string& text) {
  size_t lines = 0, at = 0, end;
  for (; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) ++lines;
  return at == text.size() ? lines : 0;
}

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// One install for the whole suite: the tests only read it.
class Installed : public ::testing::Environment {
 public:
  static inline TempDir* prefix = nullptr;
  static inline std::string log;
  static inline int status = -1;

  void SetUp() override {
    prefix = new TempDir;
    status = RunShell(Quoted(JAMBIX_CMAKE_COMMAND) + " --install " + Quoted(JAMBIX_BUILD_DIR) + " --prefix " +
                     Quoted(prefix->path()),
                 log);
  }
  void TearDown() override { delete prefix; }
  static fs::path Path(const std::string& rel) { return fs::path(prefix->path()) / rel; }
};
const auto* const kInstalled = ::testing::AddGlobalTestEnvironment(new Installed);

TEST(Install, PutsEveryFileWhereItBelongs) {
  ASSERT_EQ(Installed::status, 0) << Installed::log;
  for (const char* program : {"bin/trakka", "bin/trakka-callterm", "bin/trakka-console"})
    EXPECT_EQ(access(Installed::Path(program).c_str(), X_OK), 0) << program << " is an installed program";
  for (const char* page : {"trakka.6", "trakka-console.6", "trakka-callterm.6"})
    EXPECT_EQ(ReadFile(Installed::Path(std::string("share/man/man6/") + page)), ReadFile(kSource + "/man/" + page))
        << page;
  EXPECT_EQ(ReadFile(Installed::Path("share/doc/trakka/README.md")), ReadFile(kSource + "/README.md"));

  const auto installed = Tree(Installed::Path("share/doc/trakka/examples"));
  EXPECT_EQ(installed, Tree(kSource + "/examples")) << "the examples, every file and byte";
  for (const char* folder : {"local", "doorsys", "pcboard", "callinfo", "door32"})
    EXPECT_TRUE(installed.count(std::string(folder) + "/trakka.cfg")) << folder;
}

// man finds the page by name under the installed prefix and formats it
// without a warning.
TEST(Install, ManShowsThePage) {
  ASSERT_EQ(Installed::status, 0) << Installed::log;
  std::string out;
  if (RunShell("command -v man", out) != 0) GTEST_SKIP() << "man is not installed";
  out.clear();
  ASSERT_EQ(RunShell("MANPATH=" + Quoted(Installed::Path("share/man").string()) + " man -w 6 trakka", out), 0) << out;
  EXPECT_EQ(out, Installed::Path("share/man/man6/trakka.6").string() + "\n");
  out.clear();
  // The console's name leads to its own page.
  ASSERT_EQ(RunShell("cd / && MANPATH=" + Quoted(Installed::Path("share/man").string()) +
                         " MANWIDTH=80 man 6 trakka-console 2>&1 | grep -c 'trakka-console'",
                     out),
            0)
      << out;
  EXPECT_GT(std::atoi(out.c_str()), 1) << "the console's page";
  out.clear();
  // Only what man says on stderr.
  ASSERT_EQ(RunShell("{ MANWIDTH=80 man --warnings -l " + Quoted(Installed::Path("share/man/man6/trakka.6").string()) +
                         " 2>&1 >/dev/null; }",
                     out),
            0);
  EXPECT_EQ(out, "") << "warnings formatting the page";
}

// Every page reads from the source tree as a sysop reads it before
// installing (man -l), without a warning, under its own name.
TEST(ManPages, ReadFromTheSourceTree) {
  std::string out;
  if (RunShell("command -v man", out) != 0) GTEST_SKIP() << "man is not installed";
  for (const char* page : {"trakka", "trakka-console", "trakka-callterm"}) {
    const std::string path = Quoted(kSource + "/man/" + page + ".6");
    out.clear();
    ASSERT_EQ(RunShell("cd / && MANWIDTH=200 man -l " + path + " 2>/dev/null | tr -s ' '", out), 0) << page << out;
    EXPECT_NE(out.find(std::string(page) + " - "), std::string::npos) << page << ": its NAME line\n" << out;
    EXPECT_NE(out.find("SYNOPSIS"), std::string::npos) << page;
    out.clear();
    ASSERT_EQ(RunShell("{ cd / && MANWIDTH=80 man --warnings -l " + path + " 2>&1 >/dev/null; }", out), 0);
    EXPECT_EQ(out, "") << page << ": warnings formatting the page";
  }
}

struct ToolHelp {
  const char* program;
  const char* option;
  const char* usage;  // the first line of the help
};

void PrintTo(const ToolHelp& t, std::ostream* os) { *os << t.program << ' ' << t.option; }

class InstalledHelp : public ::testing::TestWithParam<ToolHelp> {};

// Each installed program's help: its usage on standard output, nothing on
// standard error, exit status 0.
TEST_P(InstalledHelp, PrintsItsUsage) {
  ASSERT_EQ(Installed::status, 0) << Installed::log;
  const ToolHelp& t = GetParam();
  TempDir dir;
  std::string out;
  const std::string command = Quoted(Installed::Path(std::string("bin/") + t.program).string()) + " " + t.option;
  EXPECT_EQ(RunShell("cd " + Quoted(dir.path()) + " && " + command + " 2>" + Quoted(dir / "err"), out), 0) << out;
  EXPECT_EQ(out.rfind(t.usage, 0), 0u) << out;
  EXPECT_EQ(dir.Read("err"), "");
  EXPECT_EQ(Tree(dir.path()).size(), 1u) << "nothing made but the test's own stderr file";
}

INSTANTIATE_TEST_SUITE_P(
    Programs, InstalledHelp,
    ::testing::Values(ToolHelp{"trakka", "--help", "Usage: trakka CONFIG\n"},
                      ToolHelp{"trakka-console", "--help", "Usage: trakka-console [-d FOLDER]"},
                      ToolHelp{"trakka-console", "-h", "Usage: trakka-console [-d FOLDER]"},
                      ToolHelp{"trakka-callterm", "--help", "Usage: trakka-callterm [--cp437] DEVICE\n"},
                      ToolHelp{"trakka-callterm", "-h", "Usage: trakka-callterm [--cp437] DEVICE\n"}),
    [](const auto& info) { return testing_support::CaseName(info.param.program, info.param.option); });

// The page's title line names the version the build gives the program.
TEST(Install, ManPageNamesTheProgramsVersion) {
  const std::string page = ReadFile(kSource + "/man/trakka.6");
  const std::string title = page.substr(0, page.find('\n'));
  EXPECT_NE(title.find(std::string("\"Trakka ") + game::kVersion + "\""), std::string::npos)
      << title << "\nwants Trakka " << game::kVersion << " (CMakeLists.txt's project version)";
}

TEST(Examples, AreWhatTheScriptMakes) {
  TempDir out;
  std::string log;
  ASSERT_EQ(RunShell("sh " + Quoted(kSource + "/scripts/make-examples") + " " + Quoted(out.path()), log), 0) << log;
  const auto made = Tree(out.path());
  const auto committed = Tree(kSource + "/examples");
  for (const auto& [name, bytes] : made) {
    ASSERT_TRUE(committed.count(name)) << name << " is made but not committed";
    EXPECT_EQ(bytes, committed.at(name)) << name;
  }
  for (const auto& [name, bytes] : committed) EXPECT_TRUE(made.count(name)) << name << " is not made by the script";
  // The binary records have their layouts' sizes.
  EXPECT_EQ(made.at("pcboard/pcboard.sys").size(), 128u);
  EXPECT_EQ(made.at("pcboard/users").size() % 400, 0u);
  EXPECT_GE(made.at("pcboard/users").size() / 400, 2u) << "the caller's record 2 exists";
}

// ---- a call to the installed door -----------------------------------------

struct RemoteExample {
  const char* folder;
  const char* dropFile;   // as named in the folder
  const char* firstName;  // shown in the instructions question (PCBOARD.SYS only)
  const char* callerName;
  size_t lines;  // of the drop file; 0 for a 128-byte record
  // The caller on the door's standard input and output, its controlling
  // terminal (as a host that runs every door on a pty starts it), not COM1.
  bool onStdio = false;
};

std::ostream& operator<<(std::ostream& os, const RemoteExample& e) { return os << e.folder; }

class InstalledCall : public ::testing::TestWithParam<RemoteExample> {};

// Welcome box, instructions question, menu, leave, top-ten offer, goodbye:
// the caller reaches each screen and the door ends by itself, with the drop
// file written back where the BBS left it, no error logged and the score kept.
TEST_P(InstalledCall, PlaysTheExampleToItsEnd) {
  ASSERT_EQ(Installed::status, 0) << Installed::log;
  const RemoteExample& e = GetParam();
  TempDir node;
  fs::copy(Installed::Path("share/doc/trakka/examples") / e.folder, node.path(), fs::copy_options::recursive);
  const std::string dropBefore = node.Read(e.dropFile);

  // The door on a pty's slave as COM1, headless; the test keeps the slave
  // open too, so the door's own close and reopen is no hang-up.
  DoorProcess call;
  ASSERT_TRUE(call.Ready());
  call.onStdio = e.onStdio;
  ASSERT_TRUE(call.Start(Installed::Path("bin/trakka").string(), node.path(), "trakka.cfg", node / "stderr"));

  ASSERT_TRUE(call.WaitForText("to Continue", 10)) << "no welcome screen; stderr: " << node.Read("stderr");
  EXPECT_TRUE(call.screen.Shows("Welcome to the Trakka Game!"));
  EXPECT_EQ(call.screen.Text(6, 25, 30), "╓" + Repeat("─", 28) + "╖");
  EXPECT_EQ(call.screen.Text(10, 25, 30), "╙" + Repeat("─", 28) + "╜");
  EXPECT_TRUE(call.screen.Shows("Sysop: John Sysop"));
  call.Type("\r");

  ASSERT_TRUE(call.WaitForText("Would you like instructions", 10));
  EXPECT_EQ(call.screen.Row(12), "    Would you like instructions " + std::string(e.firstName) + "?");
  call.Type("n\r");
  ASSERT_TRUE(call.WaitForText("Please make a selection?", 10));
  EXPECT_TRUE(call.screen.Shows("Main Menu"));
  call.Type("q\r");
  ASSERT_TRUE(call.WaitForText("Would you like to see the Top Ten List?", 10));
  call.Type("n");

  EXPECT_EQ(call.WaitExit(10), 0) << "the door ends by itself after the goodbye";
  EXPECT_TRUE(call.screen.Shows("Sample BBS")) << "the goodbye names the BBS";

  EXPECT_FALSE(node.Exists("JAMBIX.ERR")) << node.Read("JAMBIX.ERR");
  EXPECT_EQ(node.Read("stderr"), "");
  const std::string dropAfter = node.Read(e.dropFile);
  if (e.lines == 0) {
    EXPECT_EQ(dropAfter.size(), 128u);
  } else {
    EXPECT_EQ(CrLfLines(dropAfter), e.lines) << "written back in its own layout";
  }
  if (std::string(e.dropFile) == "DOOR32.SYS") {
    EXPECT_EQ(dropAfter, dropBefore) << "hosts never read DOOR32.SYS back: left as it was";
  } else {
    EXPECT_NE(dropAfter, dropBefore) << "the caller's time is written back";
  }
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(node.path())) files += entry.path().filename() == e.dropFile;
  EXPECT_EQ(files, 1u);
  EXPECT_NE(node.Read("Trakka.BUL").find("\r\n 100 ," + std::string(e.callerName) + "\r\n"), std::string::npos)
      << node.Read("Trakka.BUL");
}

INSTANTIATE_TEST_SUITE_P(RemoteExamples, InstalledCall,
                         ::testing::Values(RemoteExample{"doorsys", "DOOR.SYS", "", "JANE CALLER", 52},
                                           RemoteExample{"pcboard", "pcboard.sys", "JILL", "JILL CALLER", 0},
                                           RemoteExample{"callinfo", "CALLINFO.BBS", "", "JACK CALLER", 30},
                                           RemoteExample{"door32", "DOOR32.SYS", "", "JUNE CALLER", 11, true}),
                         [](const auto& info) { return std::string(info.param.folder); });

}  // namespace
