// The telnet codec: what reaches the door of what the client sends, fed whole,
// byte by byte and cut at every point; the answers to option requests; the
// door's 0xFF bytes on the way out.
#include "terminal/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using terminal::TelnetCodec;

std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

const std::string IAC = B({255});

struct DecodeCase {
  const char* name;
  std::string wire;
  std::string data;
};

class TelnetDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TelnetDecode, SameDataHoweverTheReadsAreCut) {
  const DecodeCase& c = GetParam();
  std::string replies;
  {
    TelnetCodec t;
    EXPECT_EQ(t.Decode(c.wire, replies), c.data) << "whole";
  }
  {
    TelnetCodec t;
    std::string data, r;
    for (char ch : c.wire) data += t.Decode(std::string(1, ch), r);
    EXPECT_EQ(data, c.data) << "byte by byte";
    EXPECT_EQ(r, replies) << "byte by byte";
  }
  for (size_t cut = 1; cut < c.wire.size(); ++cut) {
    TelnetCodec t;
    std::string r;
    std::string data = t.Decode(c.wire.substr(0, cut), r);
    data += t.Decode(c.wire.substr(cut), r);
    EXPECT_EQ(data, c.data) << "cut at " << cut;
    EXPECT_EQ(r, replies) << "cut at " << cut;
  }
}

const std::string kNaws = IAC + B({250, 31, 0, 80, 0, 25}) + IAC + B({240});

INSTANTIATE_TEST_SUITE_P(
    Streams, TelnetDecode,
    ::testing::Values(
        DecodeCase{"plain", "abc\r", "abc\r"},
        DecodeCase{"iac_iac_is_one_255", "Jo" + IAC + IAC + "hn", "Jo\xFFhn"},
        DecodeCase{"naws_report_removed", "1" + kNaws + "2\r", "12\r"},
        DecodeCase{"iac_iac_inside_a_subnegotiation", "a" + IAC + B({250, 31, 0}) + IAC + IAC + B({0, 25}) + IAC +
                                                          B({240}) + "b", "ab"},
        DecodeCase{"options_removed", IAC + B({253, 1}) + "x" + IAC + B({251, 24}) + IAC + B({252, 3}) + "y",
                   "xy"},
        DecodeCase{"two_byte_commands_removed", "a" + IAC + B({241}) + IAC + B({249}) + IAC + B({244}) + "b", "ab"},
        DecodeCase{"cr_nul_is_one_enter", B({'1', 13, 0, '2'}), "1\r2"},
        DecodeCase{"cr_lf_is_one_enter", B({'1', 13, 10, '2'}), "1\r2"},
        DecodeCase{"cr_cr_is_two", B({13, 13, 10}), "\r\r"},
        DecodeCase{"bare_lf_and_nul_pass", B({10, 0, 'a'}), B({10, 0, 'a'})},
        DecodeCase{"cr_then_command", B({13}) + IAC + B({241, 0}), B({13, 0})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TelnetDecodeAcrossReads, SubnegotiationWithoutEndSwallowsUntilItsEnd) {
  TelnetCodec t;
  std::string r;
  EXPECT_EQ(t.Decode("a" + IAC + B({250, 31, 0, 80}), r), "a");
  EXPECT_EQ(t.Decode(B({'x', 'y'}), r), "") << "still inside the subnegotiation";
  EXPECT_EQ(t.Decode(IAC + B({240}) + "b", r), "b");
  EXPECT_EQ(r, "");
}

struct NegotiationCase {
  const char* name;
  bool offerFirst;
  std::string wire;     // the client's commands
  std::string replies;  // what the door answers
};

class TelnetNegotiation : public ::testing::TestWithParam<NegotiationCase> {};

TEST_P(TelnetNegotiation, Answers) {
  const NegotiationCase& c = GetParam();
  TelnetCodec t;
  if (c.offerFirst) t.Offer();
  std::string r;
  EXPECT_EQ(t.Decode(c.wire, r), "");
  EXPECT_EQ(r, c.replies);
}

std::string Cmd(int verb, int option) { return B({255, verb, option}); }

INSTANTIATE_TEST_SUITE_P(
    Options, TelnetNegotiation,
    ::testing::Values(
        // The offer accepted: nothing more to say.
        NegotiationCase{"offer_accepted", true, Cmd(253, 1) + Cmd(253, 3) + Cmd(253, 0) + Cmd(251, 0), ""},
        // The offer refused: the refusal is taken, not answered.
        NegotiationCase{"offer_refused", true, Cmd(254, 1) + Cmd(254, 0) + Cmd(252, 0), ""},
        // Asked again for what is on: no answer (no loop).
        NegotiationCase{"repeat_requests_unanswered", true, Cmd(253, 1) + Cmd(253, 1) + Cmd(251, 0) + Cmd(251, 0), ""},
        // Options the door does not perform or want are refused, once per request.
        NegotiationCase{"unknown_refused", false, Cmd(253, 24) + Cmd(251, 24) + Cmd(253, 34) + Cmd(251, 32),
                        Cmd(252, 24) + Cmd(254, 24) + Cmd(252, 34) + Cmd(254, 32)},
        // Refusals of what is already off are never answered.
        NegotiationCase{"refusing_what_is_off", false, Cmd(254, 24) + Cmd(252, 24) + Cmd(254, 1), ""},
        // The client asks first: the door agrees once.
        NegotiationCase{"client_asks_first", false, Cmd(253, 3) + Cmd(253, 3) + Cmd(251, 31) + Cmd(251, 31),
                        Cmd(251, 3) + Cmd(253, 31)},
        // Switching off what was on is acknowledged once.
        NegotiationCase{"switched_off", true, Cmd(253, 1) + Cmd(254, 1) + Cmd(254, 1), Cmd(252, 1)}),
    [](const auto& info) { return std::string(info.param.name); });

// What goes back before the host has the line again: every option the
// door's negotiation turned on is turned off; one the client had on before
// (it did not answer the offer, being so already) is left as it was.
struct ClosingCase {
  const char* name;
  std::string wire;     // the client's commands during the visit, after the offer
  std::string closing;  // what the door sends at the end
};

class TelnetClosing : public ::testing::TestWithParam<ClosingCase> {};

TEST_P(TelnetClosing, TurnsOffWhatTheDoorTurnedOn) {
  const ClosingCase& c = GetParam();
  TelnetCodec t;
  t.Offer();
  std::string r;
  t.Decode(c.wire, r);
  EXPECT_EQ(t.Closing(), c.closing);
  EXPECT_EQ(t.Closing(), "") << "said once";
  r.clear();
  t.Decode(Cmd(254, 1) + Cmd(254, 3) + Cmd(254, 0) + Cmd(252, 0) + Cmd(252, 31), r);
  EXPECT_EQ(r, "") << "the client's acknowledgements of the closing get no answer";
}

INSTANTIATE_TEST_SUITE_P(
    Visits, TelnetClosing,
    ::testing::Values(
        ClosingCase{"fresh_client_took_the_whole_offer", Cmd(253, 1) + Cmd(253, 3) + Cmd(253, 0) + Cmd(251, 0),
                    Cmd(252, 1) + Cmd(252, 3) + Cmd(252, 0) + Cmd(254, 0)},
        ClosingCase{"host_had_echo_and_go_ahead_on", Cmd(253, 0) + Cmd(251, 0), Cmd(252, 0) + Cmd(254, 0)},
        ClosingCase{"everything_was_on_already", "", ""},
        ClosingCase{"offer_refused", Cmd(254, 1) + Cmd(254, 3) + Cmd(254, 0) + Cmd(252, 0), ""},
        ClosingCase{"window_reports_the_client_offered", Cmd(251, 31), Cmd(254, 31)},
        ClosingCase{"switched_off_during_the_visit", Cmd(253, 1) + Cmd(251, 0) + Cmd(254, 1) + Cmd(252, 0), ""},
        ClosingCase{"refused_options_are_never_on", Cmd(253, 24) + Cmd(251, 24), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TelnetOffer, EchoSuppressGoAheadAndBinaryBothWays) {
  TelnetCodec t;
  EXPECT_EQ(t.Offer(), Cmd(251, 1) + Cmd(251, 3) + Cmd(251, 0) + Cmd(253, 0));
}

TEST(TelnetEscape, EveryFFDoubledNothingElseChanged) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string want = all.substr(0, 255) + IAC + IAC;
  EXPECT_EQ(TelnetCodec::Escape(all), want);
  EXPECT_EQ(TelnetCodec::Escape(IAC + IAC + "x"), IAC + IAC + IAC + IAC + "x");
  // What the door escapes, the codec reads back as it was.
  TelnetCodec t;
  std::string r;
  EXPECT_EQ(t.Decode(TelnetCodec::Escape("Jo\xFFhn\xFF"), r), "Jo\xFFhn\xFF");
}

}  // namespace
