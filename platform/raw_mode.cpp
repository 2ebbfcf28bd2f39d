#include "platform/raw_mode.h"

namespace platform {

void MakeRaw(termios& t, unsigned keep) {
  tcflag_t input = BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON;
  if (!(keep & kRawKeepBreak)) input |= IGNBRK;
  t.c_iflag &= ~input;
  if (!(keep & kRawKeepOutput)) t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  if (!(keep & kRawKeepFraming)) {
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.c_cflag |= CS8;
  }
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

}  // namespace platform
