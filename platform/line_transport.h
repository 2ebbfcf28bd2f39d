// The caller's transport, chosen by the door where it learns it: where the
// line is when it is no COM port (the line a DOOR32.SYS names, a connection
// the door makes, the door server's RLogin caller), the character set on the
// wire, the key filter, and whether the door's own reopen can tell that the
// caller has gone. The line's operations are platform/serial_line.h; both
// are one line's, on Linux platform::LinuxSerialLine.
#pragma once

#include <cstdint>
#include <string>

#include "terminal/rlogin.h"

namespace platform {

class LineTransport {
 public:
  virtual ~LineTransport() = default;

  // ---- where the line is; each opens it there, and a later
  // SerialLine::Open (the door's own reopen) reopens that line ----
  // The line a DOOR32.SYS names: comm type (0 standard input and output,
  // 1 serial, 2 telnet socket) and its handle, with the COM port to fall back
  // on through the port map (platform/line_endpoint.h has the rules). No
  // such line, and failures as SerialLine::Open's, are RunTimeError 68.
  virtual void OpenHandle(int commType, int32_t handle, int port, int32_t speed, int handshake) = 0;
  // A TCP connection the door makes to "ADDRESS:PORT" (IPv4, or IPv6 in
  // brackets), raw. Failures as SerialLine::Open's.
  virtual void OpenConnect(const std::string& where, int32_t speed, int handshake) = 0;
  // The door server's line: the caller's connection on standard input and
  // output, in RLogin (raw 8-bit bytes, the client's window-size reports
  // taken out). Failures as SerialLine::Open's. ReadRloginHandshake then
  // waits up to seconds for the client's whole handshake and takes it (and
  // no more) off the line; false when it came bad, too long, not in time,
  // or the caller hung up or the door was told to stop. PeerAddress is where
  // the connection comes from ("" when it is no network connection).
  virtual void OpenRlogin() = 0;
  virtual bool ReadRloginHandshake(double seconds, terminal::RloginHandshake& handshake) = 0;
  virtual std::string PeerAddress() const = 0;

  // ---- the character set on the wire ----
  // The door's code page 437 bytes as they are (false), or each as its
  // Unicode character in UTF-8 (true).
  virtual void SetUtf8(bool on) = 0;
  // With code page 437 on the wire: the PC glyphs below 32 the door sends as
  // characters go out as visible stand-ins (terminal/glyph_stand_ins.h), for
  // a caller whose terminal takes those bytes as controls.
  virtual void SetGlyphStandIns(bool on) = 0;

  // ---- the key filter ----
  // The caller's keys are cleaned on their way in (escape sequences dropped
  // whole, Enter however the terminal sends it): on from the first Open; off
  // while the door reads a terminal's answer (the ANSI probe).
  virtual void FilterKeys(bool on) = 0;
  // Seconds until the key filter may give a byte it holds (a lone ESC after
  // its quiet time) with nothing more arriving; -1 when it holds none.
  virtual double WaitHint() const = 0;

  // ---- the reopen ----
  // Whether the door's own close and reopen can tell that the caller has
  // gone; where it cannot (a pty, stdio, a socket: their hang-up shows in
  // every poll), the door leaves the line as it is.
  virtual bool ReopenTellsCarrier() const = 0;
};

}  // namespace platform
