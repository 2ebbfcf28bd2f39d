// Telnet on the caller's line, as a pure codec: commands and subnegotiations
// are taken out of what the caller sends, options are answered, and the
// door's 0xFF bytes are doubled on the way out. It holds no descriptor: the
// replies it makes are handed back for the line to send. A command split
// across reads resumes with the next read; nothing is lost or invented.
//
// The door offers ECHO and SUPPRESS-GO-AHEAD (the client goes to character
// mode and stops echoing) and BINARY both ways (8-bit bytes pass). It lets a
// client report its window size (and ignores the reports); every other
// option is refused. A request for what is already so gets no answer, so two
// ends can never loop. Before the line goes back to the host, Closing turns
// off again what the door turned on: an option that was on before the door
// came (the client, already so, did not answer the offer) stays on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/enter_pair.h"

namespace terminal {

namespace telnet {
constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251;
constexpr uint8_t kSb = 250, kSe = 240;
constexpr uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3, kNaws = 31;
}  // namespace telnet

class TelnetCodec {
 public:
  // The door's opening offer, to send first.
  std::string Offer();
  // The caller's data in what arrived; answers to its requests are appended
  // to replies. CR NUL and CR LF come out as one CR.
  std::string Decode(std::string_view wire, std::string& replies);
  // The door's bytes for the wire: every 0xFF doubled.
  static std::string Escape(std::string_view bytes);
  static void AppendEscaped(std::string& out, std::string_view bytes);
  // WONT / DONT for each option the door's negotiation turned on, in the
  // order of the offer; they are off from then on, so a second call is empty.
  std::string Closing();

 private:
  enum class State : uint8_t { Data, Iac, Option, Sub, SubIac };
  // Per option and side: off, asked for (waiting for the answer), on.
  enum class Side : uint8_t { Off, Asked, On };
  void Negotiate(uint8_t verb, uint8_t option, std::string& replies);

  State state_ = State::Data;
  // The caller-keys filter judges the pair as well, but it is off while the
  // door reads a terminal's answer in the probe; an Enter's CR read there and
  // its LF after the filter is back on must not make a second Enter.
  EnterPair enter_;
  uint8_t verb_ = 0;
  Side ours_[256] = {};    // options the door performs (WILL / WONT)
  Side theirs_[256] = {};  // options the caller's client performs (DO / DONT)
  // Options that came on by this codec's negotiation (were off before it).
  bool oursTurnedOn_[256] = {};
  bool theirsTurnedOn_[256] = {};
};

}  // namespace terminal
