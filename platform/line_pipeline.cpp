#include "platform/line_pipeline.h"

namespace platform {

void LinePipeline::SetUtf8(bool on) {
  if (on && !utf8_) utf8Encoder_.Reset();
  utf8_ = on;
}

void LinePipeline::SetGlyphStandIns(bool on) {
  if (on && !standIns_) standInEncoder_.Reset();
  standIns_ = on;
}

terminal::TelnetCodec& LinePipeline::Codec() {
  if (!telnetCodec_) telnetCodec_ = std::make_unique<terminal::TelnetCodec>();
  return *telnetCodec_;
}

void LinePipeline::Send(std::string_view bytes) {
  std::string encoded;
  if (utf8_) {
    encoded = utf8Encoder_.Encode(bytes);
    bytes = encoded;
  } else if (standIns_) {
    encoded = standInEncoder_.Encode(bytes);
    bytes = encoded;
  }
  if (telnet_) {
    terminal::TelnetCodec::AppendEscaped(pending_, bytes);
  } else {
    pending_.append(bytes);
  }
}

size_t LinePipeline::Room(double now) const {
  size_t room = kRingSize - count_;
  if (filterKeys_ && callerKeys_.WaitHint(now) >= 0 && room > 0) --room;
  return room;
}

bool LinePipeline::Receive(std::string_view wire, double now) {
  std::string decoded, replies;
  if (telnet_) {
    decoded = Codec().Decode(wire, replies);
    wire = decoded;
  } else if (rlogin_) {
    decoded = windowFilter_.Decode(wire);
    wire = decoded;
  }
  Push(filterKeys_ ? callerKeys_.Feed(wire, now) : std::string(wire));
  pending_ += replies;
  return !replies.empty();
}

void LinePipeline::Tick(double now) {
  if (filterKeys_) Push(callerKeys_.Poll(now));
}

uint8_t LinePipeline::Take() {
  const uint8_t b = ring_[head_];
  --count_;
  head_ = count_ == 0 ? 0 : (head_ + 1) % kRingSize;
  return b;
}

void LinePipeline::Push(std::string_view data) {
  for (char c : data) {
    if (count_ == kRingSize) return;  // never: the line reads no more than Room
    ring_[(head_ + count_) % kRingSize] = static_cast<uint8_t>(c);
    ++count_;
  }
}

}  // namespace platform
