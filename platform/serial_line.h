// The serial line to the caller: the driver's operations. Owns the line
// between Open and Close and gives it back as found; every operation is a
// no-op returning 0 while the line is unopened. Received bytes wait in order
// in a 1024-byte buffer. Where the line is when it is no COM port, and how
// bytes are carried on it, are the transport's (platform/line_transport.h).
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

class SerialLine {
 public:
  static constexpr int kBufferSize = 1024;

  virtual ~SerialLine() = default;

  // Port 1-4 (others leave the line unopened), data bits, parity (0 none),
  // speed (0 keeps the line's speed and framing), handshake (0 none,
  // 1 XON/XOFF, 2 CTS/RTS, other both). A line that cannot be opened the
  // first time is RunTimeError 68; a reopen that fails means the caller is
  // gone and is reported as a lost carrier instead. After the transport
  // opened the line elsewhere (LineTransport), Open reopens that line.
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
  // Sends what the line still holds back; the door calls it before it waits.
  virtual void Flush() = 0;

  // The carrier-loss event: raised by the line, taken (and cleared) by the door.
  virtual bool TakeCarrierLossEvent() = 0;
  // The sysop throws the caller out: a send the caller's flow control holds
  // back is given up, the caller taken as gone, instead of waited for to the
  // stall bound; a line that takes bytes is left as it is.
  virtual void DropHeldSend() = 0;
  // The door is ending: give the line's settings back exactly as first found.
  virtual void Release() = 0;
};

}  // namespace platform
