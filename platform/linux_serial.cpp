#include "platform/linux_serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "platform/linux_waiter.h"
#include "platform/raw_mode.h"
#include "platform/run_time_error.h"

namespace platform {

struct LinuxSerialLine::Found {
  struct Side {
    int flags = -1;      // F_GETFL; -1 when unknown
    bool tty = false;    // termios saved, given back through this descriptor
    termios tio{};
    bool modem = false;  // DTR and RTS saved
    int lines = 0;
  };
  LineEndpoint endpoint;
  Side in;
  Side out;  // stdio only; termios only when fd 1 is another tty than fd 0
};

namespace {

constexpr int kModemOutputs = TIOCM_DTR | TIOCM_RTS;

double MonotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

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
  // CLOCAL: a DCD drop must not revoke the descriptors; DCD is watched here.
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

LinuxSerialLine::LinuxSerialLine(double stallSeconds, double quietSeconds)
    : stallSeconds_(stallSeconds), quietSeconds_(quietSeconds) {}

LinuxSerialLine::~LinuxSerialLine() { Release(); }

void LinuxSerialLine::Capture(const LineEndpoint& endpoint) {
  found_ = std::make_unique<Found>();
  found_->endpoint = endpoint;
  auto capture = [](int fd, Found::Side& s, bool settingsToo) {
    s.flags = fcntl(fd, F_GETFL);
    if (!settingsToo) return;
    s.tty = tcgetattr(fd, &s.tio) == 0;
    // A pty has no modem lines (ENOTTY).
    if (s.tty) s.modem = ioctl(fd, TIOCMGET, &s.lines) == 0;
  };
  capture(in_, found_->in, true);
  if (out_ != in_) capture(out_, found_->out, !SameFile(in_, out_));
  modem_ = found_->in.modem;
  inTty_ = found_->in.tty;
  inSocket_ = IsSocket(in_);
  outSocket_ = IsSocket(out_);
  telnet_ = endpoint.protocol == LineEndpoint::Protocol::kTelnet;
}

// False when a tty refused the door's settings for another reason than a
// hang-up (which the carrier check then tells).
bool LinuxSerialLine::ApplyDoorMode(int dataBits, int parity, int32_t speed, int handshake) {
  bool ok = true;
  auto apply = [&](int fd, const Found::Side& s, bool socket) {
    if (s.tty && !SetTermios(fd, DoorTermios(s.tio, dataBits, parity, speed, handshake)) && errno != EIO)
      ok = false;
    if (s.modem) {
      int up = kModemOutputs;
      ioctl(fd, TIOCMBIS, &up);
    }
    if (!socket && s.flags >= 0 && (s.flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, s.flags | O_NONBLOCK);
  };
  apply(in_, found_->in, inSocket_);
  if (out_ != in_) apply(out_, found_->out, outSocket_);
  mode_ = {dataBits, parity, speed, handshake};
  return ok;
}

// What a tty still holds to send goes out before its settings go back (a
// speed or framing changed under it would garble the tail), for at most
// kDrainSeconds: a line held back by flow control must not hold the door.
void LinuxSerialLine::Drain() {
  const double end = MonotonicSeconds() + kDrainSeconds;
  for (;;) {
    int queued = 0;
    if (ioctl(out_, TIOCOUTQ, &queued) != 0 || queued <= 0) return;
    double left = end - MonotonicSeconds();
    if (left <= 0) return;
    timespec nap{0, 10 * 1000 * 1000};
    nanosleep(&nap, nullptr);
  }
}

// Everything as first found, DTR included: the door's end.
void LinuxSerialLine::GiveBack() {
  auto giveBack = [](int fd, const Found::Side& s) {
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
  };
  giveBack(in_, found_->in);
  if (out_ != in_) giveBack(out_, found_->out);
}

void LinuxSerialLine::CloseDescriptors() {
  if (out_ >= 0 && out_ != in_) close(out_);
  if (in_ >= 0) close(in_);
  in_ = out_ = -1;
}

void LinuxSerialLine::OpenHandle(int commType, int32_t handle, int port, int32_t speed, int handshake) {
  LineEndpoint endpoint = Door32Endpoint(commType, handle, port);
  if (found_ && !(found_->endpoint == endpoint)) Release();
  handleEndpoint_ = std::move(endpoint);
  Open(port, 8, 0, speed, handshake);
}

void LinuxSerialLine::Open(int port, int dataBits, int parity, int32_t speed, int handshake) {
  LineEndpoint endpoint = handleEndpoint_.None() ? PortEndpoint(port) : handleEndpoint_;
  if (endpoint.None()) return;
  if (open_) Close();
  if (found_ && !(found_->endpoint == endpoint)) Release();  // another line: the old one goes back whole
  event_ = false;
  lost_ = false;
  quietSince_ = -1;
  const Mode mode{dataBits, parity, speed, handshake};

  if (found_ && in_ >= 0 && !modem_) {
    // The door's own reopen of a pty, stdio or socket: the kept descriptor is
    // the line, its settings as the door left them.
    if (!(mode == mode_)) (void)ApplyDoorMode(dataBits, parity, speed, handshake);
    open_ = true;
    if (HungUp()) MarkLost();  // as a fresh open of a vanished pty would tell
    return;
  }
  int in = -1, out = -1;
  if (!OpenEndpoint(endpoint, in, out)) {
    if (!found_) throw RunTimeError{err::kDeviceUnavailable};
    // It was open before: its device has gone with the caller (a pty's node
    // vanishes when the master closes).
    open_ = true;
    MarkLost();
    return;
  }
  CloseDescriptors();  // the one kept across Close, now that the new one holds the line
  in_ = in;
  out_ = out;
  oneFile_ = in_ == out_ || SameFile(in_, out_);
  const bool first = !found_;
  if (first) Capture(endpoint);
  if (!ApplyDoorMode(dataBits, parity, speed, handshake) && first) {
    Release();  // a line that cannot be set raw is no line: back as found
    throw RunTimeError{err::kDeviceUnavailable};
  }
  open_ = true;
  if (first && telnet_) {
    pending_ = telnetCodec_.Offer();
    WritePending();
  }
}

void LinuxSerialLine::Close() {
  if (!open_) return;
  Flush();
  open_ = false;
  lost_ = false;
}

void LinuxSerialLine::Release() {
  if (found_ && in_ >= 0) {
    if (!lost_) {
      open_ = true;  // what the door still held back goes first
      if (telnet_) pending_ += telnetCodec_.Closing();  // the client's options as the door found them
      Flush();
      if (!lost_ && found_->in.tty) Drain();
    }
    GiveBack();
  }
  CloseDescriptors();
  found_.reset();
  open_ = lost_ = event_ = false;
  modem_ = inTty_ = inSocket_ = outSocket_ = false;
  head_ = count_ = 0;
  pending_.clear();
  handleEndpoint_ = {};
  utf8_ = telnet_ = standIns_ = false;
  utf8Encoder_.Reset();
  standInEncoder_.Reset();
  telnetCodec_ = terminal::TelnetCodec{};
  filterKeys_ = true;
  callerKeys_ = terminal::CallerKeys{};
}

void LinuxSerialLine::FlushInput() {
  if (!open_) return;
  head_ = count_ = 0;
  if (inTty_) {
    tcflush(in_, TCIFLUSH);
    return;
  }
  // A pipe or socket has no tcflush: what it holds is read and dropped. The
  // bound keeps a peer that never stops sending from holding the door here.
  for (int round = 0; round < 1024 && !lost_; ++round) {
    Fill();
    if (count_ == 0) break;
    head_ = count_ = 0;
  }
}

void LinuxSerialLine::WaitSaw(int fd, bool readyOrGone) {
  // DCD does not wake a wait: a modem line asks every time.
  quietSince_ = open_ && !modem_ && oneFile_ && fd == in_ && !readyOrGone ? MonotonicSeconds() : -1;
}

bool LinuxSerialLine::KnownQuiet() const {
  return quietSince_ >= 0 && MonotonicSeconds() - quietSince_ < quietSeconds_;
}

bool LinuxSerialLine::HungUp() {
  if (KnownQuiet()) return false;
  pollfd p[2] = {{in_, 0, 0}, {out_, 0, 0}};
  ++counters_.polls;
  if (poll(p, out_ != in_ ? 2 : 1, 0) <= 0) return false;
  constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;
  return (p[0].revents & kGone) != 0 || (p[1].revents & kGone) != 0;
}

bool LinuxSerialLine::CarrierDetect() {
  int bits = 0;
  ++counters_.lineQueries;
  if (ioctl(in_, TIOCMGET, &bits) != 0) {
    if (errno == EIO) lost_ = true;  // the tty was hung up
    return errno != EIO;
  }
  return (bits & TIOCM_CAR) != 0;
}

int LinuxSerialLine::CarrierLost() {
  if (!open_) return 0;
  if (lost_) return 1;
  if (HungUp()) {
    lost_ = true;
    return 1;
  }
  if (modem_ && !CarrierDetect()) return 1;
  return 0;
}

ssize_t LinuxSerialLine::ReadRaw(iovec* v, int pieces) {
  ssize_t n;
  do {
    ++counters_.reads;
    if (inSocket_) {
      msghdr m{};
      m.msg_iov = v;
      m.msg_iovlen = static_cast<size_t>(pieces);
      n = recvmsg(in_, &m, MSG_DONTWAIT);
    } else {
      n = readv(in_, v, pieces);
    }
  } while (n < 0 && errno == EINTR);
  return n;
}

void LinuxSerialLine::Push(std::string_view data) {
  for (char c : data) {
    if (count_ == kBufferSize) return;  // never: Fill reads no more than fits
    ring_[(head_ + count_) % kBufferSize] = static_cast<uint8_t>(c);
    ++count_;
  }
}

// Pulls what the descriptor holds through the line's layers into the free
// part of the ring (one read); a full ring leaves the rest in the kernel.
// No more is read than the ring can take: telnet and the key filter only
// ever shrink what they are fed.
void LinuxSerialLine::Fill() {
  const double now = MonotonicSeconds();
  if (filterKeys_) Push(callerKeys_.Poll(now));
  // The filter may give one byte more than it is fed (the lone ESC it held).
  size_t room = kBufferSize - count_;
  if (filterKeys_ && callerKeys_.WaitHint(now) >= 0 && room > 0) --room;
  if (room == 0) return;
  uint8_t raw[kBufferSize];
  iovec v{raw, room};
  ssize_t n = ReadRaw(&v, 1);
  if (n > 0) {
    std::string_view got(reinterpret_cast<char*>(raw), static_cast<size_t>(n));
    std::string decoded, replies;
    if (telnet_) {
      decoded = telnetCodec_.Decode(got, replies);
      got = decoded;
    }
    if (filterKeys_) {
      Push(callerKeys_.Feed(got, now));
    } else {
      Push(got);
    }
    if (!replies.empty()) {
      pending_ += replies;  // commands: never escaped
      WritePending();
    }
  } else if (n == 0) {
    // A raw tty with VMIN 0 reads 0 when nothing waits; anything else has ended.
    if (!inTty_) MarkLost();
  } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
    MarkLost();  // EIO: hung up; ECONNRESET: the caller's connection dropped
  }
}

int LinuxSerialLine::DataWaiting() {
  if (!open_) return 0;
  if (!lost_ && !KnownQuiet()) {
    pollfd p[2] = {{in_, POLLIN, 0}, {out_, 0, 0}};
    ++counters_.polls;
    int ready = poll(p, out_ != in_ ? 2 : 1, 0);
    constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;
    if (ready > 0 && ((p[0].revents | p[1].revents) & kGone) != 0) {
      // A socket's peer may have sent its last bytes before it went: they are
      // still the caller's.
      if (ready > 0 && (p[0].revents & POLLIN) != 0) Fill();
      lost_ = true;
    } else if (modem_ && !CarrierDetect()) {
      event_ = true;
      return 0;
    } else if (ready > 0 && (p[0].revents & POLLIN) != 0) {
      Fill();
    }
  }
  if (lost_) {
    event_ = true;
    return 0;
  }
  if (count_ == 0 && filterKeys_) Push(callerKeys_.Poll(MonotonicSeconds()));
  return count_ > 0 ? 1 : 0;
}

int LinuxSerialLine::ReadByte() {
  if (!open_) return 0;
  if (count_ == 0 && !lost_ && !KnownQuiet()) Fill();
  if (count_ == 0 && filterKeys_) Push(callerKeys_.Poll(MonotonicSeconds()));
  if (count_ == 0) return 0;
  uint8_t b = ring_[head_];
  --count_;
  head_ = count_ == 0 ? 0 : (head_ + 1) % kBufferSize;
  return b;
}

long LinuxSerialLine::WriteOut(const char* data, size_t size) {
  ++counters_.writes;
  if (outSocket_) return send(out_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  return write(out_, data, size);
}

void LinuxSerialLine::Send(std::string_view bytes) {
  if (!open_) return;
  if (lost_) {
    event_ = true;
    return;
  }
  std::string encoded;
  if (utf8_) {
    encoded = utf8Encoder_.Encode(bytes);
    bytes = encoded;
  } else if (standIns_) {
    encoded = standInEncoder_.Encode(bytes);
    bytes = encoded;
  }
  if (telnet_) {
    terminal::TelnetCodec::AppendEscaped(pending_, bytes);
  } else {
    pending_.append(bytes);
  }
  if (pending_.size() >= kSendBufferBytes) WritePending();
}

void LinuxSerialLine::SetUtf8(bool on) {
  if (on && !utf8_) utf8Encoder_.Reset();
  utf8_ = on;
}

void LinuxSerialLine::SetGlyphStandIns(bool on) {
  if (on && !standIns_) standInEncoder_.Reset();
  standIns_ = on;
}

double LinuxSerialLine::WaitHint() const {
  return open_ && filterKeys_ ? callerKeys_.WaitHint(MonotonicSeconds()) : -1;
}

void LinuxSerialLine::Flush() {
  if (open_ && !pending_.empty()) WritePending();
}

// Writes the whole send buffer; a lost carrier drops what is left of it.
void LinuxSerialLine::WritePending() {
  if (lost_ || (modem_ && !CarrierDetect())) {
    pending_.clear();
    event_ = true;
    return;
  }
  const char* p = pending_.data();
  size_t left = pending_.size();
  double stallStart = -1;  // when the device last stopped taking bytes
  auto lose = [&] {
    pending_.clear();
    MarkLost();
  };
  while (left > 0) {
    long n = WriteOut(p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<size_t>(n);
      stallStart = -1;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return lose();  // EIO, EPIPE, ECONNRESET ...
    // Held back: flow control, or a peer that is not reading. The host's
    // SIGTERM or SIGHUP must not wait behind it.
    if (TakeSignalWake()) return lose();
    double now = MonotonicSeconds();
    if (stallStart < 0) stallStart = now;
    double remaining = stallSeconds_ - (now - stallStart);
    if (remaining <= 0) return lose();
    // DCD does not wake poll: look at it at least once a second.
    double slice = modem_ && remaining > 1.0 ? 1.0 : remaining;
    pollfd w[2] = {{out_, POLLOUT, 0}, {SignalWakeFd(), POLLIN, 0}};
    ++counters_.polls;
    int ready = poll(w, w[1].fd >= 0 ? 2 : 1, static_cast<int>(std::ceil(slice * 1000.0)));
    if (ready > 0 && (w[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return lose();
    if (modem_ && !CarrierDetect()) {
      pending_.clear();
      event_ = true;
      return;
    }
  }
  pending_.clear();
}

bool LinuxSerialLine::TakeCarrierLossEvent() {
  if (!open_) return false;
  bool raised = event_;
  event_ = false;
  return raised;
}

}  // namespace platform
