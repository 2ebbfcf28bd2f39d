// The serial line on Linux, on the endpoint chosen for it once
// (platform/line_endpoint.h): COMn through the port map, or the line a
// DOOR32.SYS names.
// Owns the line's settings from the first Open to
// Release: termios, DTR/RTS and the descriptors' file flags are saved there,
// the line is set raw with the asked handshake, and they are given back as
// found. A failed operation leaves the settings as they were; a failure that
// shows the caller is gone is a lost carrier, never an error, except the very
// first Open of a line that cannot be opened (RunTimeError 68).
//
// Keeping the line up across the door's own Close/Open (the idle check
// reopens the line every minute): Close keeps the line's settings as the
// door set them (a cooked second would echo the caller's keys) and keeps one
// descriptor on the line open until the next Open has its own. On a line
// without modem lines (a pty, stdio, a socket) the reopen takes the kept
// descriptor again: a new one would tell nothing a poll does not. The line's
// last close, which drops DTR when HUPCL is set and tells a pty's master
// that the caller's side has gone, happens only at Release (or in the
// destructor), after what is still queued has drained (bounded) and
// everything, HUPCL and DTR included, is back exactly as found.
//
// Sending: the door's bytes gather in a send buffer, written when the door
// is about to wait (Flush), when the buffer holds kSendBufferBytes, and
// before every Close and Release; on the way they become the caller's
// character set (UTF-8 when asked) and, on a telnet line, have 0xFF doubled.
// Received bytes on a telnet line lose their commands before the ring; the
// answers to a client's requests go out at once; at Release the options the
// door's negotiation turned on are turned off again. Then, on every line, the
// caller's keys are cleaned (terminal::CallerKeys) unless the door is
// reading a terminal's answer; a lone ESC it holds is given once its quiet
// time has passed (WaitHint tells the wait when).
//
// Carrier: DCD (TIOCMGET) where the device has modem lines; on a pty, a pipe
// or `stdio`, the far end hanging up (POLLHUP, EIO, end of file). A send that
// makes no progress for the stall limit (a peer that stopped reading, CTS
// held low) is taken as the caller gone too.
//
// A SIGHUP or SIGTERM while a send is held back ends it as a lost carrier at
// once (the wait watches the waiter's wake-up descriptor too).
//
// Writes never raise SIGPIPE on a tty; a socket is written with MSG_NOSIGNAL;
// a pipe relies on SIGPIPE being ignored process-wide (EPIPE is a lost
// carrier). A socket is never switched to non-blocking (each call says
// MSG_DONTWAIT) and its options are never set: the host gets it back open
// and exactly as it was.
//
// Bytes already pulled into the receive buffer do not make PollFd readable:
// a waiter asks DataWaiting before it blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <sys/types.h>
#include <sys/uio.h>
#include <termios.h>

#include "platform/line_endpoint.h"
#include "platform/serial_line.h"
#include "terminal/caller_keys.h"
#include "terminal/glyph_stand_ins.h"
#include "terminal/telnet.h"
#include "terminal/utf8_encoder.h"

namespace platform {

// The door's settings for a line found as `found`: raw, the handshake
// asked, and framing and speed as asked, or as found when speed is 0.
termios DoorTermios(const termios& found, int dataBits, int parity, int32_t speed, int handshake);

// System calls made by the line, for measuring what a piece costs.
struct SerialCounters {
  uint64_t writes = 0;
  uint64_t reads = 0;
  uint64_t polls = 0;
  uint64_t lineQueries = 0;  // TIOCMGET for DCD
  uint64_t Total() const { return writes + reads + polls + lineQueries; }
};

class LinuxSerialLine : public SerialLine {
 public:
  static constexpr double kDefaultStallSeconds = 60.0;
  static constexpr size_t kSendBufferBytes = 4096;
  // The longest Release waits for a tty's output queue to drain.
  static constexpr double kDrainSeconds = 2.0;

  // How long after a wait that saw the line quiet the line takes that for
  // the kernel's answer.
  static constexpr double kQuietSeconds = 0.01;

  // stallSeconds: how long a send may make no progress before the caller is
  // taken as gone; quietSeconds: as kQuietSeconds.
  explicit LinuxSerialLine(double stallSeconds = kDefaultStallSeconds, double quietSeconds = kQuietSeconds);
  ~LinuxSerialLine() override;
  LinuxSerialLine(const LinuxSerialLine&) = delete;
  LinuxSerialLine& operator=(const LinuxSerialLine&) = delete;

  // Parity: 0 none, 1 odd, 2 even, 3 mark, 4 space (other values none).
  // Data bits 5-8 (other values 8). A speed without a termios rate keeps the
  // line's speed. Speed 0 keeps speed, parity and data bits as found.
  void Open(int port, int dataBits, int parity, int32_t speed, int handshake) override;
  void Close() override;
  void FlushInput() override;
  int DataWaiting() override;
  int ReadByte() override;
  int CarrierLost() override;
  void Send(std::string_view bytes) override;
  bool TakeCarrierLossEvent() override;
  int PollFd() const override { return open_ ? in_ : -1; }
  void WaitSaw(int fd, bool readyOrGone) override;
  void Release() override;
  void OpenHandle(int commType, int32_t handle, int port, int32_t speed, int handshake) override;
  void SetUtf8(bool on) override;
  void SetGlyphStandIns(bool on) override;
  void FilterKeys(bool on) override { filterKeys_ = on; }
  double WaitHint() const override;
  void Flush() override;
  bool ReopenTellsCarrier() const override { return !found_ || modem_; }

  const SerialCounters& Counters() const { return counters_; }
  void ResetCounters() { counters_ = SerialCounters{}; }

 private:
  struct Found;  // settings as first found, per descriptor

  void WritePending();
  ssize_t ReadRaw(iovec* v, int pieces);
  void Push(std::string_view data);
  void Capture(const LineEndpoint& endpoint);
  bool ApplyDoorMode(int dataBits, int parity, int32_t speed, int handshake);
  void Drain();
  void GiveBack();
  void CloseDescriptors();
  void Fill();
  bool HungUp();
  bool KnownQuiet() const;
  bool CarrierDetect();
  long WriteOut(const char* data, size_t size);
  void MarkLost() {
    lost_ = true;
    event_ = true;
  }

  double stallSeconds_;
  bool open_ = false;
  bool lost_ = false;   // the far end hung up, or a send stalled: stays until Open
  bool event_ = false;  // the carrier-loss event, raised and not yet taken
  int in_ = -1, out_ = -1;  // the same descriptor on a device; kept open across Close
  bool modem_ = false;      // DCD can be read
  bool inTty_ = false;      // a read of 0 is "nothing waiting", not end of file
  bool inSocket_ = false, outSocket_ = false;  // recv/send with MSG_DONTWAIT (and MSG_NOSIGNAL)
  bool oneFile_ = false;    // in_ and out_ are one file: a hang-up shows on in_
  // When the waiter's last wait ended with in_ neither readable nor hung up
  // (monotonic seconds), -1 when it did not. For quietSeconds_ after it the
  // line asks the kernel nothing: an idle wake or a race frame is one wait
  // and its write, and what comes meanwhile wakes the next wait at once.
  double quietSince_ = -1;
  double quietSeconds_;
  std::unique_ptr<Found> found_;
  LineEndpoint handleEndpoint_;  // the line a DOOR32.SYS named; later Opens reopen it
  struct Mode {
    int dataBits, parity;
    int32_t speed;
    int handshake;
    bool operator==(const Mode&) const = default;
  } mode_{};

  std::string pending_;  // wire bytes not yet written
  bool utf8_ = false;
  terminal::Utf8Encoder utf8Encoder_;
  bool standIns_ = false;
  terminal::GlyphStandIns standInEncoder_;
  bool filterKeys_ = true;
  terminal::CallerKeys callerKeys_;
  bool telnet_ = false;
  terminal::TelnetCodec telnetCodec_;

  uint8_t ring_[kBufferSize] = {};
  size_t head_ = 0, count_ = 0;

  SerialCounters counters_;
};

}  // namespace platform
