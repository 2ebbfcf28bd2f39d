// The line's settings, owned from the first open to the door's end: what
// each descriptor was found with (termios, DTR and RTS, the file flags),
// the door's settings applied over it (raw, the handshake, framing and speed
// as asked), what is still queued drained before they go back, and all of it
// given back exactly as found. A socket's flags are never changed (its reads
// and writes say MSG_DONTWAIT); a failed call leaves the setting as it was.
#pragma once

#include <cstdint>

#include <termios.h>

namespace platform {

// What the door asks of a line: data bits 5-8 (others 8); parity 0 none,
// 1 odd, 2 even, 3 mark, 4 space (others none); speed in bit/s, 0 keeping
// speed and framing as found (a speed without a termios rate keeps the
// speed); handshake 0 none, 1 XON/XOFF, 2 CTS/RTS, other both.
struct LineMode {
  int dataBits = 8, parity = 0;
  int32_t speed = 0;
  int handshake = 0;
  bool operator==(const LineMode&) const = default;
};

// The door's settings for a line found as `found`: raw, the handshake
// asked, and framing and speed as asked, or as found when speed is 0.
termios DoorTermios(const termios& found, int dataBits, int parity, int32_t speed, int handshake);

class LineSettings {
 public:
  // The longest Drain waits for a tty's output queue.
  static constexpr double kDrainSeconds = 2.0;

  // Saves what in and out (the same descriptor on a device) are set to now.
  void Capture(int in, int out);
  // The door's settings on the descriptors captured (or their reopened
  // successors); false when a tty refused them for another reason than a
  // hang-up (which the carrier check then tells).
  bool Apply(int in, int out, const LineMode& mode);
  // What a tty still holds to send goes out first, for at most kDrainSeconds.
  void Drain(int out) const;
  // Everything as captured, DTR included.
  void GiveBack(int in, int out) const;

  const LineMode& Mode() const { return mode_; }
  bool Modem() const { return in_.modem; }  // DCD can be read
  bool InTty() const { return in_.tty; }    // a read of 0 is "nothing waiting", not end of file
  bool InSocket() const { return in_.socket; }
  bool OutSocket() const { return out_.socket; }
  // In and out are one file (one descriptor, or standard input and output on
  // one pty): a hang-up shows on in.
  bool OneFile() const { return oneFile_; }

 private:
  struct Side {
    int flags = -1;      // F_GETFL; -1 when unknown
    bool socket = false;
    bool tty = false;    // termios saved, given back through this descriptor
    termios tio{};
    bool modem = false;  // DTR and RTS saved
    int lines = 0;
  };
  void ApplySide(int fd, const Side& s, bool& ok) const;
  static void GiveBackSide(int fd, const Side& s);

  Side in_;
  Side out_;  // stdio only; termios only when fd 1 is another tty than fd 0
  bool twoSides_ = false;
  bool oneFile_ = true;
  LineMode mode_;
};

}  // namespace platform
