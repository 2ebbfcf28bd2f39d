// The serial line to the caller. Owns the line between Open and Close and
// gives it back as found; every operation is a no-op returning 0 while the
// line is unopened. Received bytes wait in order in a 1024-byte buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/rlogin.h"

namespace platform {

class SerialLine {
 public:
  static constexpr int kBufferSize = 1024;

  virtual ~SerialLine() = default;

  // Port 1-4 (others leave the line unopened), data bits, parity (0 none),
  // speed (0 keeps the line's speed and framing), handshake (0 none,
  // 1 XON/XOFF, 2 CTS/RTS, other both). A line that cannot be opened the
  // first time is RunTimeError 68; a reopen that fails means the caller is
  // gone and is reported as a lost carrier instead.
  virtual void Open(int port, int dataBits, int parity, int32_t speed, int handshake) = 0;
  virtual void Close() = 0;
  virtual void FlushInput() = 0;
  // Nonzero when a byte waits; on a lost carrier raises the carrier-loss event and returns 0.
  virtual int DataWaiting() = 0;
  // Oldest byte, or 0 when none waits. Never blocks.
  virtual int ReadByte() = 0;
  // 1 when open and the carrier is gone.
  virtual int CarrierLost() = 0;
  // Sends every byte in order, held back until Flush, a full send buffer, a
  // Close or Release; stops at a lost carrier and raises the event.
  virtual void Send(std::string_view bytes) = 0;

  // The carrier-loss event: raised by the line, taken (and cleared) by the door.
  virtual bool TakeCarrierLossEvent() = 0;
  // Descriptor to poll for received bytes, -1 when none.
  virtual int PollFd() const { return -1; }
  // The waiter's word after each wait: the descriptor it polled for the line
  // (-1 when none) and whether that one was readable or hung up. Just after a
  // wait that saw neither, the line may take that for the kernel's answer.
  virtual void WaitSaw(int fd, bool readyOrGone) {
    (void)fd;
    (void)readyOrGone;
  }
  // The door is ending: give the line's settings back exactly as first found.
  virtual void Release() {}

  // The line a DOOR32.SYS names: comm type (0 standard input and output,
  // 1 serial, 2 telnet socket) and its handle, with the COM port to fall back
  // on through the port map (platform/line_endpoint.h has the rules). No
  // such line, and failures as Open's, are RunTimeError 68. A later Open
  // (the door's own reopen) reopens this line.
  virtual void OpenHandle(int commType, int32_t handle, int port, int32_t speed, int handshake) {
    (void)commType;
    (void)handle;
    Open(port, 8, 0, speed, handshake);
  }
  // The door server's line: the caller's connection on standard input and
  // output, in RLogin (raw 8-bit bytes, the client's window-size reports
  // taken out). Failures as Open's. ReadRloginHandshake then waits up to
  // seconds for the client's whole handshake and takes it (and no more)
  // off the line; false when it came bad, too long, not in time, or the
  // caller hung up or the door was told to stop. PeerAddress is where the
  // connection comes from ("" when it is no network connection).
  virtual void OpenRlogin() {}
  // The line is a TCP connection the door makes to "ADDRESS:PORT" (IPv4, or
  // IPv6 in brackets), raw. Failures as Open's.
  virtual void OpenConnect(const std::string& where, int32_t speed, int handshake) {
    (void)where;
    Open(1, 8, 0, speed, handshake);
  }
  virtual bool ReadRloginHandshake(double seconds, terminal::RloginHandshake& handshake) {
    (void)seconds;
    (void)handshake;
    return false;
  }
  virtual std::string PeerAddress() const { return {}; }
  // The caller's character set on the wire: the door's code page 437 bytes
  // as they are (false), or each as its Unicode character in UTF-8 (true).
  virtual void SetUtf8(bool on) { (void)on; }
  // With code page 437 on the wire: the PC glyphs below 32 the door sends as
  // characters go out as visible stand-ins (terminal/glyph_stand_ins.h), for
  // a caller whose terminal takes those bytes as controls.
  virtual void SetGlyphStandIns(bool on) { (void)on; }
  // Sends what the line still holds back; the door calls it before it waits.
  virtual void Flush() {}
  // Whether the door's own close and reopen can tell that the caller has
  // gone; where it cannot (a pty, stdio, a socket: their hang-up shows in
  // every poll), the door leaves the line as it is.
  virtual bool ReopenTellsCarrier() const { return true; }
  // The caller's keys are cleaned on their way in (escape sequences dropped
  // whole, Enter however the terminal sends it): on from the first Open; off
  // while the door reads a terminal's answer (the ANSI probe).
  virtual void FilterKeys(bool on) { (void)on; }
  // Seconds until the key filter may give a byte it holds (a lone ESC after
  // its quiet time) with nothing more arriving; -1 when it holds none.
  virtual double WaitHint() const { return -1; }
  // The sysop throws the caller out: a send the caller's flow control holds
  // back is given up, the caller taken as gone, instead of waited for to the
  // stall bound; a line that takes bytes is left as it is.
  virtual void DropHeldSend() {}
};

}  // namespace platform
