// The built door run as its own process on a real pty, with the test as the
// caller on the master side. The door gets the slave as COM1 (JAMBIX_COM1),
// /dev/null as standard input and output, a log (or /dev/null) as standard
// error and no controlling terminal, so its local console is headless. The
// caller's side feeds every byte the door sends into a CallerScreen and
// answers the ANSI probe (ESC[6n) with ESC[1;1R unless told not to.
//
// The test keeps a descriptor of its own on the slave for the whole test:
// the pty outlives the door, its settings can be read before and after, and
// the master never sees a hang-up when the door closes its side. Waiting is
// poll on the master and on a pidfd of the door, always with a deadline; a
// door still running when this object goes is killed and reaped.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/caller_screen.h"
#include "tests/support/pty_pair.h"

namespace testing_support {

class DoorProcess {
 public:
  // Opens the pty pair, rows x cols when given; the slave is set raw.
  explicit DoorProcess(int rows = 0, int cols = 0);
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  bool Ready() const { return pty_.slave() >= 0; }
  const std::string& SlavePath() const { return pty_.path(); }
  // The test's own descriptor on the slave (for tcgetattr/tcsetattr).
  int SlaveFd() const { return pty_.slave(); }

  // Runs program with one argument in dir; standard error goes to errorLog
  // (created), or to /dev/null when it is empty. False if the fork failed.
  bool Start(const std::string& program, const std::string& dir, const std::string& argument,
             const std::string& errorLog = "");
  // The same with any number of arguments.
  bool Start(const std::string& program, const std::string& dir, const std::vector<std::string>& arguments,
             const std::string& errorLog = "");

  // The caller on the door's standard input and output with the pty as its
  // controlling terminal (JAMBIX_COM1=stdio), as a BBS host runs a native
  // door; otherwise COM1 is the slave's path and the door has no terminal.
  bool onStdio = false;
  // With onStdio: what JAMBIX_COM1 says instead of `stdio` (say, the pty's own path).
  std::string stdioSetting = "stdio";
  // The door's user and group when they are not the test's (the test must
  // be root): taken in the child once the pty is joined, just before the exec.
  struct User {
    uid_t uid;
    gid_t gid;
  };
  std::optional<User> user;
  // What the door is started under (a tracer and its options): the door's
  // path and arguments follow these words on the command line.
  std::vector<std::string> launcher;
  // False: no JAMBIX_COM1 at all (a host that knows nothing of the port map).
  bool mapCom1 = true;
  // NAME=VALUE entries in place of the test's own of those names; with
  // exactEnvironment they are the door's whole environment (plus
  // JAMBIX_COM1 when mapped).
  std::vector<std::string> environment;
  bool exactEnvironment = false;
  // Descriptors 0-2 only, as a host that starts the door on a fresh pty.
  bool onlyStandardDescriptors = false;
  // >= 0: the slave opened again at this descriptor (a handle a host names).
  int slaveAt = -1;
  // With onStdio: standard error is the caller's pty too (the error log unused).
  bool stderrOnLine = false;

  // ---- the caller ----
  bool answerCursorQuery = true;
  // libvterm as the caller's whole terminal: the door's bytes are fed as
  // they come (screen.SetCharset says how it decodes them) and the model's own
  // answers (its cursor reports) go back to the door, in place of the
  // canned answer above.
  bool terminalAnswers = false;
  CallerScreen screen;
  // Every byte the door sent so far, as sent.
  const std::string& Received() const { return received_; }
  // How many ESC[6n probes arrived.
  int Probes() const { return probes_; }

  // Reads what the door sends until done() holds; false at the deadline or
  // when the door has ended without it.
  bool WaitUntil(const std::function<bool()>& done, double seconds = 5);
  // Until the caller's screen shows the UTF-8 text.
  bool WaitForText(const std::string& utf8, double seconds = 5);
  // Keeps reading for the given time (for checking that nothing comes).
  void Drain(double seconds);
  void Type(const std::string& keys);
  // A peer that never stops sending: writes chunk again and again, never
  // blocking, while reading what the door sends, until done() holds; false
  // at the deadline or when the door has ended without it.
  bool FloodUntil(const std::string& chunk, const std::function<bool()>& done, double seconds = 5);
  // Reads exactly count bytes (fewer at the deadline), feeding the screen.
  size_t ReadBytes(size_t count, double seconds = 5);
  // Fills the door-to-caller direction with NULs written on the test's slave
  // descriptor until the pty takes no more: from then on the door's sends
  // block until the caller reads. Returns the bytes written.
  size_t FillOutput();
  // The caller hangs up: the master is closed.
  void HangUp();

  // ---- the door ----
  pid_t Pid() const { return pid_; }
  bool Ended();
  // Waits up to seconds for the door to end without reading what it sends
  // (a caller that stopped reading); true once it has ended.
  bool EndsUnread(double seconds);
  // Reads (answering probes) until the door ends. Its exit status, 128 +
  // the signal that killed it, or -1 while it still runs at the deadline.
  int WaitExit(double seconds = 10);
  // Seconds from Start to the end the door was reaped at.
  double RunSeconds() const;
  // Resources the ended door used (wait4).
  const rusage& Usage() const { return usage_; }

 private:
  void ReadAvailable();
  bool Reap();
  void Write(const std::string& bytes);

  PtyPair pty_;
  int pidfd_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = -1;
  rusage usage_{};
  std::chrono::steady_clock::time_point started_, endedAt_;
  std::string received_;
  int probes_ = 0;
  size_t scanFrom_ = 0;  // where the search for the next probe resumes
};

}  // namespace testing_support
