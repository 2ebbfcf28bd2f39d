// Where the caller's line is, decided once and carried as a value: a device
// by path (a serial port, a virtual-modem pty), the door's standard input and
// output (the host's pty or connection), or a descriptor handed over (a
// DOOR32.SYS handle: a terminal or a socket), or a connection the door makes
// to a host that listens for its doors; each spoken to raw, in telnet, or
// in RLogin (the door server's standard input and output).
// The choosers below read the port map and look at descriptors but open
// nothing; OpenEndpoint gives the line descriptors of its own and decides
// nothing else. A new kind of line is a Kind (or a Protocol), its chooser
// and its case in OpenEndpoint.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct LineEndpoint {
  enum class Kind {
    kNone,        // no line: the port is not one of COM1-COM4
    kDevice,      // path: opened as a tty device
    kStdio,       // descriptors 0 (in) and 1 (out)
    kDescriptor,  // fd: a descriptor the host left open
    kConnect,     // path: "ADDRESS:PORT" the door connects to (IPv4, or IPv6 in brackets)
  };
  enum class Protocol {
    kRaw,
    kTelnet,  // commands taken out of what arrives, 0xFF doubled on the way out
    kRlogin,  // raw, with the client's in-band window-size reports taken out
  };

  Kind kind = Kind::kNone;
  std::string path;  // kDevice
  int fd = -1;       // kDescriptor
  Protocol protocol = Protocol::kRaw;

  static LineEndpoint Device(std::string path) { return {Kind::kDevice, std::move(path), -1, Protocol::kRaw}; }
  static LineEndpoint Stdio(Protocol protocol = Protocol::kRaw) { return {Kind::kStdio, {}, -1, protocol}; }
  static LineEndpoint Descriptor(int fd, Protocol protocol) { return {Kind::kDescriptor, {}, fd, protocol}; }
  static LineEndpoint Connect(std::string where) { return {Kind::kConnect, std::move(where), -1, Protocol::kRaw}; }

  bool None() const { return kind == Kind::kNone; }
  bool operator==(const LineEndpoint&) const = default;
};

// A value of the port map: `stdio`, `telnet` (stdio in telnet),
// `tcp:ADDRESS:PORT` (a connection the door makes, raw: a host that listens
// for its doors does telnet with the caller itself), else a path. Empty is
// no line.
LineEndpoint ParsePortSetting(std::string_view value);

// COM1-COM4 through the port map: JAMBIX_COM1 ... JAMBIX_COM4, else
// /dev/ttyS0 ... /dev/ttyS3. Any other port is no line.
LineEndpoint PortEndpoint(int port);

// The line a DOOR32.SYS names (a local visit opens none):
//   0: the caller on standard input and output, when they are a terminal or
//      a socket (telnet on a socket);
//   1: the handle when it is an open terminal, else COM `port` (1-4);
//   2: the handle when it is an open socket (telnet) or terminal, else
//      standard input and output (hosts that run the door on them write a
//      handle anyway).
// Anything else (another comm type, comm type 1 with neither) is
// RunTimeError 68.
LineEndpoint Door32Endpoint(int commType, int32_t handle, int port);

// Descriptors of the door's own on the endpoint (the same one twice on a
// device or a handle), close-on-exec, for the line to own. False, with
// nothing open, when it cannot be opened or is not a terminal, a socket or
// a pipe (a regular file or /dev/zero is no line); a connection not made
// within kConnectSeconds, or before a SIGHUP or SIGTERM.
inline constexpr double kConnectSeconds = 10;
bool OpenEndpoint(const LineEndpoint& endpoint, int& in, int& out);

}  // namespace platform
