// The serial line on Linux. COMn is what the port map names: a tty device (a
// serial port, or the pty of a virtual-modem bridge) or `stdio`, the door's
// own descriptors 0 and 1. Owns the line's settings from the first Open to
// Release: termios, DTR/RTS and the descriptors' file flags are saved there,
// the line is set raw with the asked handshake, and they are given back as
// found. A failed operation leaves the settings as they were; a failure that
// shows the caller is gone is a lost carrier, never an error, except the very
// first Open of a line that cannot be opened (RunTimeError 68).
//
// Keeping the line up across the door's own Close/Open (the idle check
// reopens the line every minute): Close gives termios and RTS back as found
// but keeps DTR raised and keeps one descriptor on the line open until the
// next Open has its own. The line's last close, which drops DTR when HUPCL is
// set and tells a pty's master that the caller's side has gone, therefore
// happens only at Release (or in the destructor), after everything, HUPCL and
// DTR included, is back exactly as found.
//
// Carrier: DCD (TIOCMGET) where the device has modem lines; on a pty, a pipe
// or `stdio`, the far end hanging up (POLLHUP, EIO, end of file). A send that
// makes no progress for the stall limit (a peer that stopped reading, CTS
// held low) is taken as the caller gone too.
//
// Writes never raise SIGPIPE on a tty; a socket is written with MSG_NOSIGNAL;
// a pipe relies on SIGPIPE being ignored process-wide (EPIPE is a lost
// carrier).
//
// Bytes already pulled into the receive buffer do not make PollFd readable:
// a waiter asks DataWaiting before it blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/serial_line.h"

namespace platform {

// The device COM1-COM4 stand for: JAMBIX_COM1 ... JAMBIX_COM4 (a path or
// "stdio"), else /dev/ttyS0 ... /dev/ttyS3. Empty for any other port.
std::string SerialPortName(int port);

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

  // stallSeconds: how long a send may make no progress before the caller is
  // taken as gone.
  explicit LinuxSerialLine(double stallSeconds = kDefaultStallSeconds);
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
  void Release() override;

  const SerialCounters& Counters() const { return counters_; }
  void ResetCounters() { counters_ = SerialCounters{}; }

 private:
  struct Found;  // settings as first found, per descriptor

  bool Acquire(const std::string& name, int& in, int& out) const;
  void Capture(const std::string& name);
  void ApplyDoorMode(int dataBits, int parity, int32_t speed, int handshake);
  void GiveBack(bool exact);
  void CloseDescriptors();
  void Fill();
  bool HungUp();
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
  bool outSocket_ = false;  // send with MSG_NOSIGNAL
  std::unique_ptr<Found> found_;

  uint8_t ring_[kBufferSize] = {};
  size_t head_ = 0, count_ = 0;

  SerialCounters counters_;
};

}  // namespace platform
