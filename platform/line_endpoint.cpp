#include "platform/line_endpoint.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/linux_waiter.h"
#include "platform/monotonic.h"
#include "platform/run_time_error.h"

namespace platform {
namespace {

bool IsOpenDescriptor(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) >= 0; }

bool IsSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// What a line can be: a terminal, a socket or a pipe. A regular file takes
// every byte and never answers; /dev/zero answers NULs for ever.
bool IsLine(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  return S_ISSOCK(st.st_mode) || S_ISFIFO(st.st_mode) || (S_ISCHR(st.st_mode) && isatty(fd));
}

bool TerminalOrSocket(int fd) { return IsOpenDescriptor(fd) && (isatty(fd) || IsSocket(fd)); }

// A descriptor of its own on one the door was given (fd 0 or 1, a DOOR32.SYS
// handle). A tty is opened anew, so O_NONBLOCK stays private to the door (a
// dup would share it with fd 2 and with the host); anything else is dup'ed.
int OwnDescriptor(int fd, int accessMode) {
  if (!IsOpenDescriptor(fd) || !IsLine(fd)) return -1;
  if (isatty(fd)) {
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    int own = open(path.c_str(), accessMode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (own >= 0) return own;
  }
  return fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

// A connection to "ADDRESS:PORT", made within kConnectSeconds, blocking
// as a socket handed over would be (the line says MSG_DONTWAIT itself);
// -1 when it cannot be made.
int Connect(const std::string& where) {
  const size_t colon = where.rfind(':');
  if (colon == std::string::npos) return -1;
  const std::string host = where.substr(0, colon), portText = where.substr(colon + 1);
  if (portText.empty() || portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  const int port = std::atoi(portText.c_str());
  if (port < 1 || port > 65535) return -1;
  sockaddr_storage address{};
  socklen_t size = 0;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    auto* a = reinterpret_cast<sockaddr_in6*>(&address);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &a->sin6_addr) != 1) return -1;
    size = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&address);
    a->sin_family = AF_INET;
    a->sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, host.c_str(), &a->sin_addr) != 1) return -1;
    size = sizeof *a;
  }
  const int fd = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  int error = 0;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), size) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      // Until it is made, kConnectSeconds pass, or a SIGHUP or SIGTERM
      // asks the door to stop.
      error = ETIMEDOUT;
      const double end = MonotonicSeconds() + kConnectSeconds;
      for (;;) {
        if (TakeSignalWake()) break;
        const double left = end - MonotonicSeconds();
        if (left <= 0) break;
        pollfd p[2] = {{fd, POLLOUT, 0}, {SignalWakeFd(), POLLIN, 0}};
        if (poll(p, p[1].fd >= 0 ? 2 : 1, static_cast<int>(std::ceil(left * 1000.0))) > 0 && p[0].revents != 0) {
          socklen_t length = sizeof error;
          getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
          break;
        }
      }
    }
  }
  if (error != 0 || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

constexpr std::string_view kConnectPrefix = "tcp:";

}  // namespace

LineEndpoint ParsePortSetting(std::string_view value) {
  if (value.empty()) return {};
  if (value == "stdio") return LineEndpoint::Stdio();
  if (value == "telnet") return LineEndpoint::Stdio(LineEndpoint::Protocol::kTelnet);
  if (value.substr(0, kConnectPrefix.size()) == kConnectPrefix)
    return LineEndpoint::Connect(std::string(value.substr(kConnectPrefix.size())));
  return LineEndpoint::Device(std::string(value));
}

LineEndpoint PortEndpoint(int port) {
  if (port < 1 || port > 4) return {};
  const std::string var = "JAMBIX_COM" + std::to_string(port);
  const char* value = std::getenv(var.c_str());
  if (value != nullptr && *value != '\0') return ParsePortSetting(value);
  return LineEndpoint::Device("/dev/ttyS" + std::to_string(port - 1));
}

LineEndpoint Door32Endpoint(int commType, int32_t handle, int port) {
  using Protocol = LineEndpoint::Protocol;
  switch (commType) {
    case 0:
      if (TerminalOrSocket(0) && TerminalOrSocket(1))
        return LineEndpoint::Stdio(IsSocket(0) ? Protocol::kTelnet : Protocol::kRaw);
      break;
    case 1:
      if (IsOpenDescriptor(handle) && isatty(handle)) return LineEndpoint::Descriptor(handle, Protocol::kRaw);
      if (port >= 1 && port <= 4) return PortEndpoint(port);
      break;
    case 2:
      if (IsOpenDescriptor(handle) && IsSocket(handle)) return LineEndpoint::Descriptor(handle, Protocol::kTelnet);
      if (IsOpenDescriptor(handle) && isatty(handle)) return LineEndpoint::Descriptor(handle, Protocol::kRaw);
      return LineEndpoint::Stdio();
    default:
      break;
  }
  throw RunTimeError{err::kDeviceUnavailable};
}

bool OpenEndpoint(const LineEndpoint& endpoint, int& in, int& out) {
  in = out = -1;
  switch (endpoint.kind) {
    case LineEndpoint::Kind::kNone:
      return false;
    case LineEndpoint::Kind::kDescriptor:
      in = out = OwnDescriptor(endpoint.fd, O_RDWR);
      return in >= 0;
    case LineEndpoint::Kind::kConnect:
      in = out = Connect(endpoint.path);
      return in >= 0;
    case LineEndpoint::Kind::kStdio:
      in = OwnDescriptor(0, O_RDONLY);
      if (in < 0) return false;
      out = OwnDescriptor(1, O_WRONLY);
      if (out < 0) {
        close(in);
        in = -1;
        return false;
      }
      return true;
    case LineEndpoint::Kind::kDevice: {
      int fd;
      do {
        fd = open(endpoint.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      } while (fd < 0 && errno == EINTR);
      if (fd < 0) return false;
      if (!IsLine(fd)) {
        close(fd);
        return false;
      }
      in = out = fd;
      return true;
    }
  }
  return false;
}

}  // namespace platform
