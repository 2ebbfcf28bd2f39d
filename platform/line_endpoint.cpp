#include "platform/line_endpoint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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

}  // namespace

LineEndpoint ParsePortSetting(std::string_view value) {
  if (value.empty()) return {};
  if (value == "stdio") return LineEndpoint::Stdio();
  if (value == "telnet") return LineEndpoint::Stdio(LineEndpoint::Protocol::kTelnet);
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
