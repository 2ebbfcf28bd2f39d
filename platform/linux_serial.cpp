#include "platform/linux_serial.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "platform/linux_waiter.h"
#include "platform/monotonic.h"
#include "platform/run_time_error.h"

namespace platform {
namespace {

constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;

}  // namespace

LinuxSerialLine::LinuxSerialLine(double stallSeconds, double quietSeconds)
    : stallSeconds_(stallSeconds), quietSeconds_(quietSeconds) {}

LinuxSerialLine::~LinuxSerialLine() { Release(); }

void LinuxSerialLine::CloseDescriptors() {
  if (out_ >= 0 && out_ != in_) close(out_);
  if (in_ >= 0) close(in_);
  in_ = out_ = -1;
}

void LinuxSerialLine::OpenHandle(int commType, int32_t handle, int port, int32_t speed, int handshake) {
  LineEndpoint endpoint;
  try {
    endpoint = Door32Endpoint(commType, handle, port);
  } catch (const RunTimeError&) {
    if (!captured_) TellFirstOpen(-1, -1);
    throw;
  }
  if (captured_ && !(endpoint_ == endpoint)) Release();
  handleEndpoint_ = std::move(endpoint);
  Open(port, 8, 0, speed, handshake);
}

void LinuxSerialLine::OpenRlogin() {
  LineEndpoint endpoint = LineEndpoint::Stdio(LineEndpoint::Protocol::kRlogin);
  if (captured_ && !(endpoint_ == endpoint)) Release();
  handleEndpoint_ = std::move(endpoint);
  Open(1, 8, 0, 0, 0);
}

void LinuxSerialLine::OpenConnect(const std::string& where, int32_t speed, int handshake) {
  LineEndpoint endpoint = LineEndpoint::Connect(where);
  if (captured_ && !(endpoint_ == endpoint)) Release();
  handleEndpoint_ = std::move(endpoint);
  Open(1, 8, 0, speed, handshake);
}

bool LinuxSerialLine::ReadRloginHandshake(double seconds, terminal::RloginHandshake& handshake) {
  if (!open_ || !(endpoint_.protocol == LineEndpoint::Protocol::kRlogin)) return false;
  terminal::RloginHandshakeReader reader;
  const bool socket = settings_.InSocket();
  const double end = MonotonicSeconds() + seconds;
  for (;;) {
    // Peeked, so that what the client sends after the handshake stays on
    // the line as the caller's first input; a line that is no socket gives
    // a byte at a time.
    char buf[2048];
    ssize_t n;
    do {
      ++counters_.reads;
      n = socket ? recv(in_, buf, sizeof buf, MSG_PEEK | MSG_DONTWAIT) : read(in_, buf, 1);
    } while (n < 0 && errno == EINTR);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
      MarkLost();
      return false;
    }
    if (n > 0) {
      const size_t taken = reader.Feed(std::string_view(buf, static_cast<size_t>(n)));
      if (socket && taken > 0) {
        ssize_t got;
        do {
          got = recv(in_, buf, taken, MSG_DONTWAIT);
        } while (got < 0 && errno == EINTR);
        if (got != static_cast<ssize_t>(taken)) return false;
      }
      if (reader.status() == terminal::RloginHandshakeReader::Status::kComplete) {
        handshake = reader.handshake();
        return true;
      }
      if (reader.status() == terminal::RloginHandshakeReader::Status::kBad) return false;
      continue;
    }
    if (TakeSignalWake()) return false;
    const double left = end - MonotonicSeconds();
    if (left <= 0) return false;
    pollfd p[2] = {{in_, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
    ++counters_.polls;
    poll(p, p[1].fd >= 0 ? 2 : 1, static_cast<int>(std::ceil(left * 1000.0)));
  }
}

std::string LinuxSerialLine::PeerAddress() const {
  if (!open_ || !settings_.InSocket()) return {};
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  if (getpeername(in_, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return {};
  char text[INET6_ADDRSTRLEN] = {};
  if (peer.ss_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&peer)->sin_addr, text, sizeof text);
  else if (peer.ss_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&peer)->sin6_addr, text, sizeof text);
  return text;
}

void LinuxSerialLine::Open(int port, int dataBits, int parity, int32_t speed, int handshake) {
  LineEndpoint endpoint = handleEndpoint_.None() ? PortEndpoint(port) : handleEndpoint_;
  if (endpoint.None()) return;
  if (open_) Close();
  if (captured_ && !(endpoint_ == endpoint)) Release();  // another line: the old one goes back whole
  event_ = false;
  lost_ = false;
  quietSince_ = -1;
  const LineMode mode{dataBits, parity, speed, handshake};

  if (captured_ && in_ >= 0 && !settings_.Modem()) {
    // The door's own reopen of a pty, stdio or socket: the kept descriptor is
    // the line, its settings as the door left them.
    if (!(mode == settings_.Mode())) (void)settings_.Apply(in_, out_, mode);
    open_ = true;
    if (HungUp()) MarkLost();  // as a fresh open of a vanished pty would tell
    return;
  }
  int in = -1, out = -1;
  if (!OpenEndpoint(endpoint, in, out)) {
    if (!captured_) {
      TellFirstOpen(-1, -1);
      // A SIGHUP or SIGTERM cut the opening short: the visit ends at its
      // next checkpoint as on a hang-up, not as on a line that is not there.
      if (TakeSignalWake()) return;
      throw RunTimeError{err::kDeviceUnavailable};
    }
    // It was open before: its device has gone with the caller (a pty's node
    // vanishes when the master closes).
    open_ = true;
    MarkLost();
    return;
  }
  CloseDescriptors();  // the one kept across Close, now that the new one holds the line
  in_ = in;
  out_ = out;
  const bool first = !captured_;
  if (first) {
    settings_.Capture(in_, out_);
    captured_ = true;
    endpoint_ = endpoint;
    pipeline_.SetTelnet(endpoint.protocol == LineEndpoint::Protocol::kTelnet);
    pipeline_.SetRlogin(endpoint.protocol == LineEndpoint::Protocol::kRlogin);
  }
  if (!settings_.Apply(in_, out_, mode) && first) {
    Release();  // a line that cannot be set raw is no line: back as found
    TellFirstOpen(-1, -1);
    throw RunTimeError{err::kDeviceUnavailable};
  }
  open_ = true;
  if (first) TellFirstOpen(in_, out_);
  if (first && pipeline_.Telnet()) {
    pipeline_.SendCommands(pipeline_.Offer());
    WritePending();
  }
}

void LinuxSerialLine::TellFirstOpen(int in, int out) {
  if (!firstOpen_) return;
  auto told = std::move(firstOpen_);
  firstOpen_ = nullptr;
  told(in, out);
}

void LinuxSerialLine::Close() {
  if (!open_) return;
  if (!pipeline_.Pending().empty()) WritePending();  // whole: the door's reopen or end follows
  open_ = false;
  lost_ = false;
}

void LinuxSerialLine::Release() {
  if (captured_ && in_ >= 0) {
    if (!lost_) {
      open_ = true;  // what the door still held back goes first
      if (pipeline_.Telnet()) pipeline_.SendCommands(pipeline_.Closing());  // the client's options as found
      if (!pipeline_.Pending().empty()) WritePending();  // whole: the line goes back after it
      if (!lost_) settings_.Drain(out_);
    }
    settings_.GiveBack(in_, out_);
  }
  CloseDescriptors();
  captured_ = false;
  settings_ = LineSettings{};
  open_ = lost_ = event_ = false;
  endpoint_ = handleEndpoint_ = {};
  pipeline_.Reset();
}

void LinuxSerialLine::FlushInput() {
  if (!open_) return;
  pipeline_.DropReceived();
  if (settings_.InTty()) {
    tcflush(in_, TCIFLUSH);
    return;
  }
  // A pipe or socket has no tcflush: what it holds is read and dropped. The
  // bound keeps a peer that never stops sending from holding the door here.
  for (int round = 0; round < 1024 && !lost_; ++round) {
    Fill();
    if (pipeline_.Empty()) break;
    pipeline_.DropReceived();
  }
}

void LinuxSerialLine::WaitSaw(int fd, bool readyOrGone) {
  // DCD does not wake a wait: a modem line asks every time.
  quietSince_ =
      open_ && !settings_.Modem() && settings_.OneFile() && fd == in_ && !readyOrGone ? MonotonicSeconds() : -1;
}

bool LinuxSerialLine::KnownQuiet() const {
  return quietSince_ >= 0 && MonotonicSeconds() - quietSince_ < quietSeconds_;
}

bool LinuxSerialLine::HungUp() {
  if (KnownQuiet()) return false;
  pollfd p[2] = {{in_, 0, 0}, {out_, 0, 0}};
  ++counters_.polls;
  if (poll(p, out_ != in_ ? 2 : 1, 0) <= 0) return false;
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
  if (settings_.Modem() && !CarrierDetect()) return 1;
  return 0;
}

ssize_t LinuxSerialLine::ReadSome(uint8_t* buffer, size_t size) {
  ssize_t n;
  do {
    ++counters_.reads;
    n = settings_.InSocket() ? recv(in_, buffer, size, MSG_DONTWAIT) : read(in_, buffer, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

// Pulls what the descriptor holds through the pipeline into the free part of
// the ring (one read); a full ring leaves the rest in the kernel.
void LinuxSerialLine::Fill() {
  const double now = MonotonicSeconds();
  pipeline_.Tick(now);
  const size_t room = pipeline_.Room(now);
  if (room == 0) return;
  uint8_t raw[LinePipeline::kRingSize];
  const ssize_t n = ReadSome(raw, room);
  if (n > 0) {
    if (pipeline_.Receive(std::string_view(reinterpret_cast<char*>(raw), static_cast<size_t>(n)), now))
      WritePending();  // telnet's replies go out at once
  } else if (n == 0) {
    // A raw tty with VMIN 0 reads 0 when nothing waits; anything else has ended.
    if (!settings_.InTty()) MarkLost();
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
    if (ready > 0 && ((p[0].revents | p[1].revents) & kGone) != 0) {
      // A socket's peer may have sent its last bytes before it went: they are
      // still the caller's.
      if ((p[0].revents & POLLIN) != 0) Fill();
      lost_ = true;
    } else if (settings_.Modem() && !CarrierDetect()) {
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
  if (pipeline_.Empty()) pipeline_.Tick(MonotonicSeconds());
  return pipeline_.Empty() ? 0 : 1;
}

int LinuxSerialLine::ReadByte() {
  if (!open_) return 0;
  if (pipeline_.Empty() && !lost_ && !KnownQuiet()) Fill();
  if (pipeline_.Empty()) pipeline_.Tick(MonotonicSeconds());
  return pipeline_.Empty() ? 0 : pipeline_.Take();
}

long LinuxSerialLine::WriteOut(const char* data, size_t size) {
  ++counters_.writes;
  if (settings_.OutSocket()) return send(out_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  return write(out_, data, size);
}

void LinuxSerialLine::Send(std::string_view bytes) {
  if (!open_) return;
  if (lost_) {
    event_ = true;
    return;
  }
  pipeline_.Send(bytes);
  if (pipeline_.Pending().size() >= kSendBufferBytes) WritePending(true);
}

double LinuxSerialLine::WaitHint() const { return open_ ? pipeline_.WaitHint(MonotonicSeconds()) : -1; }

void LinuxSerialLine::Flush() {
  if (open_ && !pipeline_.Pending().empty()) WritePending(true);
}

// Writes the whole send buffer; a lost carrier drops what is left of it.
// With forSysop a send held back gives the door its turn when a sysop's key
// waits, keeping what is unsent; the stall is timed from when the device
// first stopped taking bytes, across such turns.
void LinuxSerialLine::WritePending(bool forSysop) {
  const bool modem = settings_.Modem();
  if (lost_ || (modem && !CarrierDetect())) {
    pipeline_.DropPending();
    event_ = true;
    return;
  }
  const std::string& pending = pipeline_.Pending();
  const char* p = pending.data();
  size_t left = pending.size();
  auto lose = [&] {
    pipeline_.DropPending();
    stallStart_ = -1;
    MarkLost();
  };
  while (left > 0) {
    long n = WriteOut(p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<size_t>(n);
      stallStart_ = -1;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return lose();  // EIO, EPIPE, ECONNRESET ...
    // Held back: flow control, or a peer that is not reading. The host's
    // SIGTERM or SIGHUP must not wait behind it.
    if (TakeSignalWake()) return lose();
    double now = MonotonicSeconds();
    if (stallStart_ < 0) stallStart_ = now;
    double remaining = stallSeconds_ - (now - stallStart_);
    if (remaining <= 0) return lose();
    // DCD does not wake poll: look at it at least once a second.
    double slice = modem && remaining > 1.0 ? 1.0 : remaining;
    bool sysop = false;
    ++counters_.polls;
    const short revents = WaitToSend(out_, slice, forSysop, sysop);
    if ((revents & kGone) != 0) return lose();
    if (modem && !CarrierDetect()) {
      pipeline_.DropPending();
      event_ = true;
      return;
    }
    if (sysop && forSysop && (revents & POLLOUT) == 0) {
      pipeline_.DropSent(pending.size() - left);
      return;
    }
  }
  pipeline_.DropPending();
  stallStart_ = -1;
}

void LinuxSerialLine::DropHeldSend() {
  if (!open_ || stallStart_ < 0) return;
  pipeline_.DropPending();
  stallStart_ = -1;
  MarkLost();
}

bool LinuxSerialLine::TakeCarrierLossEvent() {
  if (!open_) return false;
  bool raised = event_;
  event_ = false;
  return raised;
}

}  // namespace platform
