// The sysop's shell: which program runs, on which terminal, and the error a
// shell that cannot start becomes. The terminal is a pty standing in for the
// sysop's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/file_reading.h"
#include "platform/linux_shell.h"
#include "platform/local_terminal.h"
#include "platform/run_time_error.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"

using platform::LinuxShell;
using testing_support::TempDir;

namespace {

class ShellEnv {
 public:
  explicit ShellEnv(const char* value) {
    if (const char* old = std::getenv("SHELL")) old_ = old;
    if (value) {
      setenv("SHELL", value, 1);
    } else {
      unsetenv("SHELL");
    }
  }
  ~ShellEnv() {
    if (old_) {
      setenv("SHELL", old_->c_str(), 1);
    } else {
      unsetenv("SHELL");
    }
  }

 private:
  std::optional<std::string> old_;
};

int ErrorOf(const std::string& program) {
  try {
    LinuxShell::RunAndWait(program, -1);
  } catch (const platform::RunTimeError& e) {
    return e.number;
  }
  return 0;
}

int ReadErrorOf(const std::string& path) {
  try {
    platform::ReadWholeFile(path);
  } catch (const platform::RunTimeError& e) {
    return e.number;
  }
  return 0;
}

// A shell that cannot start is the error the files give for the same path:
// one map, so a sysop reads the same number for the same cause.
TEST(LinuxShell, ProgramThatCannotStartIsTheFilesRunTimeError) {
  TempDir dir;
  dir.Write("plain", "not a program\n");  // no execute permission
  ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
  struct Case {
    const char* what;
    std::string program;
    int number;
  };
  const Case cases[] = {
      {"missing", dir / "missing", 53},
      {"in a missing folder", dir / "missing/sh", 76},
      {"under a file", dir / "plain/sh", 76},
      {"a link that loops", dir / "loop", 64},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf(c.program), c.number) << c.what;
    EXPECT_EQ(ErrorOf(c.program), ReadErrorOf(c.program)) << c.what;
  }
  EXPECT_EQ(ErrorOf(dir / "plain"), 70);
  EXPECT_EQ(ErrorOf(dir.path()), 70);
  EXPECT_EQ(ErrorOf("/bin/true"), 0);
  EXPECT_EQ(ErrorOf("/bin/false"), 0) << "the shell's exit status means nothing to the door";
}

TEST(LinuxShell, ShellIsShellElseBinSh) {
  {
    ShellEnv env("/usr/bin/zsh");
    EXPECT_EQ(LinuxShell::ShellPath(), "/usr/bin/zsh");
  }
  for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
    ShellEnv env(unset);
    EXPECT_EQ(LinuxShell::ShellPath(), "/bin/sh");
  }
}

TEST(LinuxShell, HeadlessRunsNothing) {
  ShellEnv env("/nonexistent/shell");
  LinuxShell shell(nullptr);
  EXPECT_NO_THROW(shell.RunInteractive());
}

class LinuxShellOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.ok());
    terminal_ = platform::LocalTerminal::Adopt(pty_.TakeSlave());
    ASSERT_NE(terminal_, nullptr);
  }
  void TearDown() override {
    terminal_.reset();
    pty_.CloseMaster();
  }
  // Everything the "sysop's terminal" showed so far.
  std::string Shown() const {
    std::string out;
    char buf[4096];
    pollfd p{pty_.master(), POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
      ssize_t n = read(pty_.master(), buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  testing_support::PtyPair pty_;
  std::unique_ptr<platform::LocalTerminal> terminal_;
};

// The shell runs with the sysop's terminal as its standard descriptors and
// finds the terminal in its normal mode; the door gets its mode back after.
TEST_F(LinuxShellOnPty, RunsOnTheTerminalBetweenSuspendAndResume) {
  TempDir dir;
  dir.Write("sh", "#!/bin/sh\n[ -t 0 ] && [ -t 1 ] && echo on-the-terminal\n"
                  "stty -a | grep -q ' icanon' && echo in-normal-mode\n");
  ASSERT_EQ(chmod((dir / "sh").c_str(), 0755), 0);
  ShellEnv env((dir / "sh").c_str());
  LinuxShell shell(terminal_.get());
  shell.RunInteractive();
  std::string shown = Shown();
  EXPECT_NE(shown.find("on-the-terminal"), std::string::npos) << shown;
  EXPECT_NE(shown.find("in-normal-mode"), std::string::npos) << shown;
  EXPECT_FALSE(terminal_->Suspended());
}

TEST_F(LinuxShellOnPty, MissingShellRaisesPathNotFoundAndGivesTheDoorItsModeBack) {
  ShellEnv env("/nonexistent/shell");
  LinuxShell shell(terminal_.get());
  try {
    shell.RunInteractive();
    ADD_FAILURE() << "a missing shell must be an error";
  } catch (const platform::RunTimeError& e) {
    EXPECT_EQ(e.number, 76) << "its folder is missing too, as a file there would be";
  }
  EXPECT_FALSE(terminal_->Suspended());
}

}  // namespace
