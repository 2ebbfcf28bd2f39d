// A serial line for tests, its transport too: records every send, feeds
// scripted received bytes, drops the carrier on request, and keeps what the
// door chose of the transport.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/line_transport.h"
#include "platform/serial_line.h"

namespace testing_support {

class FakeLine : public platform::SerialLine, public platform::LineTransport {
 public:
  void Open(int port, int dataBits, int parity, int32_t speed, int handshake) override;
  void Close() override;
  void FlushInput() override { rx.clear(); }
  int DataWaiting() override;
  int ReadByte() override;
  int CarrierLost() override { return open && carrierLost ? 1 : 0; }
  void Send(std::string_view bytes) override;
  bool TakeCarrierLossEvent() override;
  void Flush() override { flushedUpTo = sent.size(); }
  void DropHeldSend() override {}
  void Release() override {}

  // Opens as Open does, whatever the port; records the comm type and handle.
  void OpenHandle(int commType, int32_t handle, int port, int32_t speed, int handshake) override;
  // Opens as Open does on COM1.
  void OpenConnect(const std::string&, int32_t speed, int handshake) override { Open(1, 8, 0, speed, handshake); }
  // No RLogin caller: opens nothing, and no handshake comes.
  void OpenRlogin() override {}
  bool ReadRloginHandshake(double, terminal::RloginHandshake&) override { return false; }
  std::string PeerAddress() const override { return {}; }
  void SetUtf8(bool on) override { utf8 = on; }
  void SetGlyphStandIns(bool on) override { standIns = on; }
  void FilterKeys(bool) override {}
  double WaitHint() const override { return -1; }
  bool ReopenTellsCarrier() const override { return true; }

  // Queues bytes as if the caller typed them.
  void Feed(const std::string& bytes) { rx.insert(rx.end(), bytes.begin(), bytes.end()); }
  // Everything sent so far, concatenated.
  std::string sent;
  std::vector<std::string> sends;  // one entry per Send call
  size_t flushedUpTo = 0;          // bytes of sent that a Flush (or Close) has let go
  std::deque<char> rx;
  bool open = false;
  bool carrierLost = false;
  bool eventRaised = false;
  int opens = 0, closes = 0;
  int lastPort = 0, lastHandshake = -1;
  int lastCommType = -1;  // -1: opened by Open
  int32_t lastHandle = -1;
  bool utf8 = false;  // the character set on the wire
  bool standIns = false;  // the PC glyphs below 32 as stand-ins
  // Called after each accepted send (a test caller answering a query).
  std::function<void(std::string_view)> onSend;
};

}  // namespace testing_support
