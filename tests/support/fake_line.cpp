#include "tests/support/fake_line.h"

namespace testing_support {

void FakeLine::Open(int port, int, int, int32_t, int handshake) {
  if (port < 1 || port > 4) return;
  open = true;
  ++opens;
  lastPort = port;
  lastHandshake = handshake;
  lastCommType = -1;
  eventRaised = false;
}

void FakeLine::OpenHandle(int commType, int32_t handle, int port, int32_t, int handshake) {
  open = true;
  ++opens;
  lastCommType = commType;
  lastHandle = handle;
  lastPort = port;
  lastHandshake = handshake;
  eventRaised = false;
}

void FakeLine::Close() {
  if (!open) return;
  Flush();
  open = false;
  ++closes;
}

int FakeLine::DataWaiting() {
  if (!open) return 0;
  if (carrierLost) {
    eventRaised = true;
    return 0;
  }
  return rx.empty() ? 0 : 1;
}

int FakeLine::ReadByte() {
  if (!open || rx.empty()) return 0;
  unsigned char c = static_cast<unsigned char>(rx.front());
  rx.pop_front();
  return c;
}

void FakeLine::Send(std::string_view bytes) {
  if (!open) return;
  if (carrierLost) {
    eventRaised = true;
    return;
  }
  sent.append(bytes);
  sends.emplace_back(bytes);
  if (onSend) onSend(bytes);
}

bool FakeLine::TakeCarrierLossEvent() {
  bool r = eventRaised;
  eventRaised = false;
  return r;
}

}  // namespace testing_support
