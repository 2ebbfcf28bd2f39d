// The door server as systemd starts it, and its callers, for tests at the
// real boundary. RloginServer makes a server folder with a server file,
// listens on 127.0.0.1 itself (port 0: no port is guessed) and hands the
// listening socket to systemd-socket-activate --inetd -a exactly as systemd
// hands its own (LISTEN_FDS), which starts one `trakka --server FILE` per
// connection with the connection as its standard input and output. The
// server and every door it started share a process group that ends with
// the test. RloginCaller is one caller on a TCP connection: it sends the
// handshake, takes the server's answer (a first NUL) apart from the
// screen's bytes, answers the cursor query through libvterm and judges the
// screen there. Every wait polls with a deadline.
#pragma once

#include <sys/types.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/caller_screen.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

class RloginServer {
 public:
  // The server file: these lines after a BBS name and a sysop.
  explicit RloginServer(const std::vector<std::string>& lines);
  ~RloginServer();
  RloginServer(const RloginServer&) = delete;
  RloginServer& operator=(const RloginServer&) = delete;

  bool Start();
  int Port() const { return port_; }
  const TempDir& Folder() const { return dir_; }
  std::string ServerFile() const { return dir_ / "server.conf"; }
  // The doors running now (children of the launcher).
  std::vector<pid_t> Doors() const;
  // trakka-console's list of the nodes, run in the server folder.
  std::string ConsoleList() const;
  // The list once it shows what done() looks for, asked again until then:
  // a node makes its console socket as it first waits (just after its
  // caller may have seen the prompt), and one busy on a loaded machine may
  // miss the list's two seconds to answer. The last list at the deadline.
  std::string ConsoleListOnce(const std::function<bool(const std::string&)>& done, double seconds = 10) const;

 private:
  TempDir dir_;
  int listen_ = -1, port_ = 0;
  pid_t pid_ = -1;
};

class RloginCaller {
 public:
  RloginCaller() = default;
  ~RloginCaller();
  RloginCaller(const RloginCaller&) = delete;
  RloginCaller& operator=(const RloginCaller&) = delete;

  bool Connect(int port);
  // A connection made elsewhere (one the door made to a listening host):
  // the same reading and judging, owned from now on.
  void Adopt(int fd) { fd_ = fd; }
  // \0 client \0 server \0 terminal \0, as one write.
  void Handshake(const std::string& client, const std::string& server, const std::string& terminal = "ansi/38400");
  void Type(const std::string& bytes);

  // Reads what the door sends until done() holds; false at the deadline or
  // when the connection has closed without it.
  bool Until(const std::function<bool()>& done, double seconds = 10);
  bool WaitForText(const std::string& utf8, double seconds = 10);
  // Until the door hangs up; false at the deadline.
  bool WaitForHangUp(double seconds = 10);
  // Reads what is there now without waiting.
  void ReadNow();
  void Close();
  // The caller's connection resets (RST), as a dropped link does.
  void Reset();

  int Fd() const { return fd_; }
  bool HungUp() const { return hungUp_; }
  // Every byte the server sent, its answer included.
  const std::string& Received() const { return received_; }
  CallerScreen screen;

 private:
  void Take(const char* data, size_t size);
  int fd_ = -1;
  bool hungUp_ = false;
  std::string received_;
};

// The visit's usual steps, each key typed once its prompt shows.
::testing::AssertionResult CallerSteps(RloginCaller& caller,
                                       const std::vector<std::pair<std::string, std::string>>& steps,
                                       double seconds = 10);

}  // namespace testing_support
