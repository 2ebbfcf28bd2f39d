#include "platform/line_settings.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/monotonic.h"
#include "platform/raw_mode.h"

namespace platform {
namespace {

constexpr int kModemOutputs = TIOCM_DTR | TIOCM_RTS;

// B0 when the rate has no termios constant.
speed_t RateOf(int32_t speed) {
  struct Rate {
    int32_t bps;
    speed_t code;
  };
  static constexpr Rate kRates[] = {
      {50, B50},         {75, B75},         {110, B110},       {134, B134},
      {150, B150},       {200, B200},       {300, B300},       {600, B600},
      {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
      {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
      {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
  };
  for (const Rate& r : kRates)
    if (r.bps == speed) return r.code;
  return B0;
}

// Raw with the line's framing kept (a 7E1 line stays 7E1 unless a speed is
// asked); IXANY off so only XON restarts output held by the handshake.
void MakeLineRaw(termios& t) {
  MakeRaw(t, kRawKeepFraming);
  t.c_iflag &= ~static_cast<tcflag_t>(IXOFF | IXANY);
  // CLOCAL: a DCD drop must not revoke the descriptors; DCD is watched by the line.
  t.c_cflag |= CREAD | CLOCAL;
}

void SetFraming(termios& t, int dataBits, int parity) {
  tcflag_t size = CS8;
  switch (dataBits) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    default: break;
  }
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR);
  t.c_cflag |= size;
  switch (parity) {
    case 1: t.c_cflag |= PARENB | PARODD; break;
    case 2: t.c_cflag |= PARENB; break;
    case 3: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 4: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
}

void SetHandshake(termios& t, int handshake) {
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
  if (handshake == 0) return;
  if (handshake != 1) t.c_cflag |= CRTSCTS;
  if (handshake != 2) {
    t.c_iflag |= IXON | IXOFF;
    t.c_cc[VSTART] = 0x11;
    t.c_cc[VSTOP] = 0x13;
  }
}

// tcsetattr, again after a signal; false when the line refused it.
bool SetTermios(int fd, const termios& t) {
  int r;
  do {
    r = tcsetattr(fd, TCSANOW, &t);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

bool SameFile(int a, int b) {
  struct stat sa {}, sb{};
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode)) return sa.st_rdev == sb.st_rdev;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool IsSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

termios DoorTermios(const termios& found, int dataBits, int parity, int32_t speed, int handshake) {
  termios t = found;
  MakeLineRaw(t);
  if (speed != 0) {
    SetFraming(t, dataBits, parity);
    speed_t rate = RateOf(speed);
    if (rate != B0) cfsetspeed(&t, rate);
  }
  SetHandshake(t, handshake);
  return t;
}

void LineSettings::Capture(int in, int out) {
  auto capture = [](int fd, Side& s, bool settingsToo) {
    s = Side{};
    s.flags = fcntl(fd, F_GETFL);
    s.socket = IsSocket(fd);
    if (!settingsToo) return;
    s.tty = tcgetattr(fd, &s.tio) == 0;
    // A pty has no modem lines (ENOTTY).
    if (s.tty) s.modem = ioctl(fd, TIOCMGET, &s.lines) == 0;
  };
  capture(in, in_, true);
  twoSides_ = out != in;
  oneFile_ = !twoSides_ || SameFile(in, out);
  if (twoSides_) {
    capture(out, out_, !oneFile_);
  } else {
    out_ = Side{};
    out_.socket = in_.socket;
  }
}

void LineSettings::ApplySide(int fd, const Side& s, bool& ok) const {
  if (s.tty && !SetTermios(fd, DoorTermios(s.tio, mode_.dataBits, mode_.parity, mode_.speed, mode_.handshake)) &&
      errno != EIO)
    ok = false;
  if (s.modem) {
    int up = kModemOutputs;
    ioctl(fd, TIOCMBIS, &up);
  }
  if (!s.socket && s.flags >= 0 && (s.flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, s.flags | O_NONBLOCK);
}

bool LineSettings::Apply(int in, int out, const LineMode& mode) {
  mode_ = mode;
  bool ok = true;
  ApplySide(in, in_, ok);
  if (twoSides_) ApplySide(out, out_, ok);
  return ok;
}

// A speed or framing changed under what is still queued would garble the
// tail; a line held back by flow control must not hold the door.
void LineSettings::Drain(int out) const {
  if (!in_.tty) return;
  const double end = MonotonicSeconds() + kDrainSeconds;
  for (;;) {
    int queued = 0;
    if (ioctl(out, TIOCOUTQ, &queued) != 0 || queued <= 0) return;
    double left = end - MonotonicSeconds();
    if (left <= 0) return;
    timespec nap{0, 10 * 1000 * 1000};
    nanosleep(&nap, nullptr);
  }
}

void LineSettings::GiveBackSide(int fd, const Side& s) {
  // A refusal here leaves nothing better to do: a hung-up line is the
  // host's to reset, and every other setting still goes back.
  if (s.tty) (void)SetTermios(fd, s.tio);
  if (s.modem) {
    int set = s.lines & kModemOutputs;
    int clear = kModemOutputs & ~set;
    if (set != 0) ioctl(fd, TIOCMBIS, &set);
    if (clear != 0) ioctl(fd, TIOCMBIC, &clear);
  }
  if (s.flags >= 0 && fcntl(fd, F_GETFL) != s.flags) fcntl(fd, F_SETFL, s.flags);
}

void LineSettings::GiveBack(int in, int out) const {
  GiveBackSide(in, in_);
  if (twoSides_) GiveBackSide(out, out_);
}

}  // namespace platform
