// A pty pair for a test: the master is the far side (the caller, or the
// sysop's terminal as seen from its emulator), the slave the side the code
// under test opens or adopts. Both are close-on-exec, so a process the test
// starts holds neither and a close here is seen at once; the slave is no
// controlling terminal. Each descriptor is closed once: by CloseMaster,
// CloseSlave, or at the end of the pair's life, unless TakeSlave handed it on.
#pragma once

#include <string>

namespace testing_support {

class PtyPair {
 public:
  struct Options {
    bool rawSlave = false;           // cfmakeraw on the slave (a fresh slave is cooked)
    bool nonBlockingMaster = false;  // reads on the master never wait
    int rows = 0, cols = 0;          // the window size, when both are set
  };
  PtyPair() : PtyPair(Options{}) {}
  explicit PtyPair(const Options& options);
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  int master() const { return master_; }
  int slave() const { return slave_; }
  const std::string& path() const { return path_; }  // the slave's device

  void CloseMaster();  // the far side hangs up
  void CloseSlave();   // only the code under test then holds the slave
  int TakeSlave();     // the slave is the caller's to close from now on
  void Resize(int rows, int cols);

 private:
  int master_ = -1, slave_ = -1;
  std::string path_;
};

}  // namespace testing_support
