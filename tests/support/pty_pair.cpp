#include "tests/support/pty_pair.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace testing_support {

PtyPair::PtyPair(const Options& options) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
  const char* name = ptsname(master_);
  if (name == nullptr) return;
  path_ = name;
  if (options.nonBlockingMaster) fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  if (options.rows > 0 && options.cols > 0) Resize(options.rows, options.cols);
  const int slave = open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) return;
  if (options.rawSlave) {
    termios t{};
    if (tcgetattr(slave, &t) != 0) {
      close(slave);
      return;
    }
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
  }
  slave_ = slave;
}

PtyPair::~PtyPair() {
  CloseMaster();
  CloseSlave();
}

void PtyPair::CloseMaster() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

void PtyPair::CloseSlave() {
  if (slave_ >= 0) close(slave_);
  slave_ = -1;
}

int PtyPair::TakeSlave() {
  const int fd = slave_;
  slave_ = -1;
  return fd;
}

void PtyPair::Resize(int rows, int cols) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &ws);
}

}  // namespace testing_support
