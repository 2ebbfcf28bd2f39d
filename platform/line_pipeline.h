// The layers between the door's bytes and the wire, in order, and the
// buffers at each end; no descriptor, no clock (time comes in as a value).
//
//   out: door bytes -> character set (UTF-8, or the glyph stand-ins)
//        -> telnet (0xFF doubled) -> the send buffer, written by the line
//   in:  wire bytes -> telnet (commands out, replies for the line to send)
//        or RLogin (the client's window-size reports out)
//        -> caller keys (escape sequences dropped, Enter as one CR)
//        -> the receive ring the door reads a byte at a time
//
// Telnet or RLogin is on where the line's endpoint says so; the character set and
// the key filter are the door's to switch. A full ring takes nothing more:
// Room says how much the line may read so that nothing is ever dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "terminal/caller_keys.h"
#include "terminal/glyph_stand_ins.h"
#include "terminal/rlogin.h"
#include "terminal/telnet.h"
#include "terminal/utf8_encoder.h"

namespace platform {

class LinePipeline {
 public:
  static constexpr size_t kRingSize = 1024;
  // The send buffer's room from the start: a screen's text goes out without
  // the buffer growing step by step, each outgrown step a hole in the heap.
  static constexpr size_t kSendRoom = 1024;

  LinePipeline() { pending_.reserve(kSendRoom); }

  void SetTelnet(bool on) { telnet_ = on; }
  bool Telnet() const { return telnet_; }
  void SetRlogin(bool on) { rlogin_ = on; }
  void SetUtf8(bool on);
  void SetGlyphStandIns(bool on);
  void FilterKeys(bool on) { filterKeys_ = on; }

  // ---- out ----
  // The door's bytes, encoded, onto the send buffer.
  void Send(std::string_view doorBytes);
  // Telnet's own commands (the offer, replies, the closing): never escaped.
  void SendCommands(std::string_view commands) { pending_.append(commands); }
  const std::string& Pending() const { return pending_; }
  void DropPending() { pending_.clear(); }
  // The first bytes of Pending went out; the rest stays for the next send.
  void DropSent(size_t bytes) { pending_.erase(0, bytes); }
  // The telnet options the door asks for at the start, and their undoing at the end.
  std::string Offer() { return Codec().Offer(); }
  std::string Closing() { return Codec().Closing(); }

  // ---- in ----
  // How many wire bytes may be taken now without overflowing the ring
  // (telnet and the key filter only shrink what they are fed, but the
  // filter may give one byte more: the lone ESC it holds).
  size_t Room(double now) const;
  // Wire bytes through telnet and the key filter into the ring; telnet's
  // replies go onto the send buffer (true when there are any).
  bool Receive(std::string_view wire, double now);
  // A lone ESC the filter held, once its quiet time has passed.
  void Tick(double now);
  bool Empty() const { return count_ == 0; }
  // The oldest byte; the ring must not be empty.
  uint8_t Take();
  void DropReceived() { head_ = count_ = 0; }
  // Seconds until Tick may give a byte with nothing more arriving; -1: none held.
  double WaitHint(double now) const { return filterKeys_ ? callerKeys_.WaitHint(now) : -1; }

  // Everything back to a new line's state.
  void Reset() { *this = LinePipeline{}; }

 private:
  void Push(std::string_view data);
  // Made at its first use: a line without telnet carries no option tables.
  terminal::TelnetCodec& Codec();

  bool telnet_ = false;
  std::unique_ptr<terminal::TelnetCodec> telnetCodec_;
  bool rlogin_ = false;
  terminal::RloginWindowFilter windowFilter_;
  bool utf8_ = false;
  terminal::Utf8Encoder utf8Encoder_;
  bool standIns_ = false;
  terminal::GlyphStandIns standInEncoder_;
  bool filterKeys_ = true;
  terminal::CallerKeys callerKeys_;

  std::string pending_;  // wire bytes not yet written
  uint8_t ring_[kRingSize] = {};
  size_t head_ = 0, count_ = 0;
};

}  // namespace platform
