// The two ends of a caller's connection for a test: host, the descriptor a
// BBS host hands the door; caller, the far end the test plays. A Unix socket
// pair, or a TCP connection on 127.0.0.1 accepted as a host accepts its
// callers. Each end is closed once: by its Close, by Reset, or at the end.
#pragma once

namespace testing_support {

class CallerConnection {
 public:
  enum Kind { kSocketPair, kTcp };
  explicit CallerConnection(Kind kind);
  ~CallerConnection();
  CallerConnection(const CallerConnection&) = delete;
  CallerConnection& operator=(const CallerConnection&) = delete;

  bool ok() const { return host >= 0 && caller >= 0; }
  void CloseHost();
  void CloseCaller();
  // The caller's side resets the connection (RST), as a dropped link does.
  void Reset();

  int host = -1, caller = -1;
};

}  // namespace testing_support
