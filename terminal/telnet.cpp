#include "terminal/telnet.h"

namespace terminal {
namespace {

using namespace telnet;

bool WeDo(uint8_t option) { return option == kEcho || option == kSuppressGoAhead || option == kBinary; }
bool TheyMay(uint8_t option) { return option == kBinary || option == kSuppressGoAhead || option == kNaws; }

void Command(std::string& out, uint8_t verb, uint8_t option) {
  out += static_cast<char>(kIac);
  out += static_cast<char>(verb);
  out += static_cast<char>(option);
}

}  // namespace

std::string TelnetCodec::Offer() {
  std::string out;
  for (uint8_t option : {kEcho, kSuppressGoAhead, kBinary}) {
    Command(out, kWill, option);
    ours_[option] = Side::Asked;
  }
  Command(out, kDo, kBinary);
  theirs_[kBinary] = Side::Asked;
  return out;
}

void TelnetCodec::Negotiate(uint8_t verb, uint8_t option, std::string& replies) {
  switch (verb) {
    case kDo:  // the client asks the door to perform the option
      if (!WeDo(option)) {
        Command(replies, kWont, option);
      } else if (ours_[option] != Side::On) {
        if (ours_[option] == Side::Off) Command(replies, kWill, option);
        ours_[option] = Side::On;
        oursTurnedOn_[option] = true;
      }
      break;
    case kDont:
      if (ours_[option] == Side::On) Command(replies, kWont, option);
      ours_[option] = Side::Off;  // an answer to our offer, or a change: no loop either way
      oursTurnedOn_[option] = false;
      break;
    case kWill:  // the client offers to perform the option
      if (!TheyMay(option)) {
        Command(replies, kDont, option);
      } else if (theirs_[option] != Side::On) {
        if (theirs_[option] == Side::Off) Command(replies, kDo, option);
        theirs_[option] = Side::On;
        theirsTurnedOn_[option] = true;
      }
      break;
    case kWont:
      if (theirs_[option] == Side::On) Command(replies, kDont, option);
      theirs_[option] = Side::Off;
      theirsTurnedOn_[option] = false;
      break;
    default:
      break;
  }
}

std::string TelnetCodec::Decode(std::string_view wire, std::string& replies) {
  std::string data;
  data.reserve(wire.size());
  for (char c : wire) {
    const auto b = static_cast<uint8_t>(c);
    switch (state_) {
      case State::Data:
        if (b == kIac) {
          state_ = State::Iac;
          enter_.Break();
        } else if (!enter_.Ends(b)) {
          data += c;
        }
        break;
      case State::Iac:
        if (b == kIac) {
          data += c;  // IAC IAC: one data byte 255
          state_ = State::Data;
        } else if (b >= kWill) {
          verb_ = b;
          state_ = State::Option;
        } else {
          state_ = b == kSb ? State::Sub : State::Data;  // other commands carry nothing for the door
        }
        break;
      case State::Option:
        Negotiate(verb_, b, replies);
        state_ = State::Data;
        break;
      case State::Sub:
        if (b == kIac) state_ = State::SubIac;
        break;
      case State::SubIac:
        // IAC SE ends it; IAC IAC is a 255 inside it; anything else is taken as
        // the client's mistake and the subnegotiation goes on.
        state_ = b == kSe ? State::Data : State::Sub;
        break;
    }
  }
  return data;
}

std::string TelnetCodec::Closing() {
  std::string out;
  for (uint8_t option : {kEcho, kSuppressGoAhead, kBinary, kNaws}) {
    if (oursTurnedOn_[option] && ours_[option] == Side::On) {
      Command(out, kWont, option);
      ours_[option] = Side::Off;
    }
    oursTurnedOn_[option] = false;
    if (theirsTurnedOn_[option] && theirs_[option] == Side::On) {
      Command(out, kDont, option);
      theirs_[option] = Side::Off;
    }
    theirsTurnedOn_[option] = false;
  }
  return out;
}

void TelnetCodec::AppendEscaped(std::string& out, std::string_view bytes) {
  for (char c : bytes) {
    out += c;
    if (static_cast<uint8_t>(c) == kIac) out += c;
  }
}

std::string TelnetCodec::Escape(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  AppendEscaped(out, bytes);
  return out;
}

}  // namespace terminal
