// The serial line on Linux: the line's operations with its carrier, on
// the endpoint chosen for it once (platform/line_endpoint.h: COMn through
// the port map, the line a DOOR32.SYS names, or the door server's RLogin
// caller on standard input and output: OpenRlogin), its settings owned by a
// LineSettings (platform/line_settings.h) from the first Open to Release,
// its bytes through a LinePipeline (platform/line_pipeline.h). A failed operation leaves the settings as they were; a failure that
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
// Sending: the door's bytes gather in the pipeline's send buffer, written
// when the door is about to wait (Flush), when the buffer holds
// kSendBufferBytes, and before every Close and Release. Telnet's answers to
// a client's requests go out at once; at Release the options the door's
// negotiation turned on are turned off again. A lone ESC the key filter
// holds is given once its quiet time has passed (WaitHint tells the wait
// when).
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
#include <functional>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "platform/line_endpoint.h"
#include "platform/line_pipeline.h"
#include "platform/line_settings.h"
#include "platform/line_transport.h"
#include "platform/serial_line.h"
#include "platform/waited_line.h"

namespace platform {

// System calls made by the line, for measuring what a piece costs.
struct SerialCounters {
  uint64_t writes = 0;
  uint64_t reads = 0;
  uint64_t polls = 0;
  uint64_t lineQueries = 0;  // TIOCMGET for DCD
  uint64_t Total() const { return writes + reads + polls + lineQueries; }
};

// The driver, the transport and the waited line are this one line's.
class LinuxSerialLine : public SerialLine, public LineTransport, public WaitedLine {
 public:
  static constexpr double kDefaultStallSeconds = 60.0;
  static constexpr size_t kSendBufferBytes = 4096;
  // The longest Release waits for a tty's output queue to drain.
  static constexpr double kDrainSeconds = LineSettings::kDrainSeconds;
  static_assert(LinePipeline::kRingSize == kBufferSize);

  // How long after a wait that saw the line quiet the line takes that for
  // the kernel's answer.
  static constexpr double kQuietSeconds = 0.01;

  // stallSeconds: how long a send may make no progress before the caller is
  // taken as gone; quietSeconds: as kQuietSeconds.
  explicit LinuxSerialLine(double stallSeconds = kDefaultStallSeconds, double quietSeconds = kQuietSeconds);
  ~LinuxSerialLine() override;
  LinuxSerialLine(const LinuxSerialLine&) = delete;
  LinuxSerialLine& operator=(const LinuxSerialLine&) = delete;

  // ---- SerialLine ----
  // Data bits, parity, speed and handshake as LineMode (platform/line_settings.h).
  void Open(int port, int dataBits, int parity, int32_t speed, int handshake) override;
  void Close() override;
  void FlushInput() override;
  int DataWaiting() override;  // also the WaitedLine's
  int ReadByte() override;
  int CarrierLost() override;
  void Send(std::string_view bytes) override;
  void Flush() override;
  bool TakeCarrierLossEvent() override;
  void DropHeldSend() override;
  void Release() override;

  // ---- LineTransport ----
  void OpenHandle(int commType, int32_t handle, int port, int32_t speed, int handshake) override;
  void OpenConnect(const std::string& where, int32_t speed, int handshake) override;
  void OpenRlogin() override;
  bool ReadRloginHandshake(double seconds, terminal::RloginHandshake& handshake) override;
  std::string PeerAddress() const override;
  void SetUtf8(bool on) override { pipeline_.SetUtf8(on); }
  void SetGlyphStandIns(bool on) override { pipeline_.SetGlyphStandIns(on); }
  void FilterKeys(bool on) override { pipeline_.FilterKeys(on); }
  double WaitHint() const override;
  bool ReopenTellsCarrier() const override { return !captured_ || settings_.Modem(); }

  // ---- WaitedLine ----
  int PollFd() const override { return open_ ? in_ : -1; }
  void WaitSaw(int fd, bool readyOrGone) override;

  // Told once, at the end of the first Open or OpenHandle: the line's
  // descriptors, or -1, -1 when it could not be opened.
  void OnFirstOpen(std::function<void(int in, int out)> told) { firstOpen_ = std::move(told); }

  const SerialCounters& Counters() const { return counters_; }
  void ResetCounters() { counters_ = SerialCounters{}; }

 private:
  void WritePending(bool forSysop = false);
  ssize_t ReadSome(uint8_t* buffer, size_t size);
  void TellFirstOpen(int in, int out);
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
  double stallStart_ = -1;  // when the device last stopped taking bytes, -1 while it takes them
  std::function<void(int, int)> firstOpen_;
  bool open_ = false;
  bool lost_ = false;   // the far end hung up, or a send stalled: stays until Open
  bool event_ = false;  // the carrier-loss event, raised and not yet taken
  int in_ = -1, out_ = -1;  // the same descriptor on a device; kept open across Close
  // When the waiter's last wait ended with in_ neither readable nor hung up
  // (monotonic seconds), -1 when it did not. For quietSeconds_ after it the
  // line asks the kernel nothing: an idle wake or a race frame is one wait
  // and its write, and what comes meanwhile wakes the next wait at once.
  double quietSince_ = -1;
  double quietSeconds_;
  bool captured_ = false;   // settings_ holds the line as first found
  LineEndpoint endpoint_;        // the line captured
  LineEndpoint handleEndpoint_;  // the line a DOOR32.SYS named; later Opens reopen it
  LineSettings settings_;
  LinePipeline pipeline_;

  SerialCounters counters_;
};

}  // namespace platform
