// The RLogin codec: the client's handshake read however its bytes arrive
// (what is taken, what is left for input, what is refused), and window-size
// reports taken out of typed bytes, fed whole, byte by byte and cut at every
// point.
#include "terminal/rlogin.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using terminal::RloginHandshake;
using terminal::RloginHandshakeReader;
using terminal::RloginWindowFilter;
using Status = RloginHandshakeReader::Status;

// The NUL is built as a one-character string because a "\0" literal would convert to an empty
// std::string and add nothing.
std::string Z(const std::string& s) { return s + std::string(1, '\0'); }
// Puts a handshake on the wire as one NUL, then three strings each ended by its own NUL, so three
// empty strings still make 4 bytes.
std::string Handshake(const std::string& client, const std::string& server, const std::string& terminal) {
  return Z("") + Z(client) + Z(server) + Z(terminal);
}

struct HandshakeCase {
  const char* name;
  std::string wire;
  Status status;
  RloginHandshake expected;  // when complete
  // Counts the byte that settled the result, so a refusal includes the offending byte and a
  // completed handshake includes the last NUL.
  size_t taken;              // of the whole wire
};

class RloginHandshakeRead : public ::testing::TestWithParam<HandshakeCase> {};

// Feeds the same wire to a fresh reader for each way of cutting, since a reader carries its
// progress from one Feed to the next.
TEST_P(RloginHandshakeRead, SameHoweverTheReadsAreCut) {
  const HandshakeCase& c = GetParam();
  auto check = [&](const RloginHandshakeReader& r, size_t taken, const std::string& how) {
    EXPECT_EQ(r.status(), c.status) << how;
    EXPECT_EQ(taken, c.taken) << how;
    // A refused or unfinished case leaves expected empty, so the fields are compared only on
    // completion.
    if (c.status != Status::kComplete) return;
    EXPECT_EQ(r.handshake().clientUser, c.expected.clientUser) << how;
    EXPECT_EQ(r.handshake().serverUser, c.expected.serverUser) << how;
    EXPECT_EQ(r.handshake().terminal, c.expected.terminal) << how;
  };
  {
    RloginHandshakeReader r;
    check(r, r.Feed(c.wire), "whole");
  }
  {
    RloginHandshakeReader r;
    size_t taken = 0;
    // Keeps feeding after the reader has finished, so later calls must return 0 for the sum to
    // match: "input_after_it_is_left" has 9 bytes but must total 7.
    for (char ch : c.wire) taken += r.Feed(std::string(1, ch));
    check(r, taken, "byte by byte");
  }
  for (size_t cut = 1; cut < c.wire.size(); ++cut) {
    RloginHandshakeReader r;
    size_t taken = r.Feed(c.wire.substr(0, cut));
    taken += r.Feed(c.wire.substr(cut));
    check(r, taken, "cut at " + std::to_string(cut));
  }
}

// Exactly the longest field allowed, its NUL not counted; one more 'x' makes the refused case.
const std::string kLong(RloginHandshakeReader::kMaxField, 'x');

// The taken counts follow from the layout: "jane", "jane", "xterm/9600" give 1 + 5 + 5 + 11 = 22.
// The too-long field stops at its first excess byte, after the leading NUL and kMaxField
// characters, hence size + 2.
INSTANTIATE_TEST_SUITE_P(
    Handshakes, RloginHandshakeRead,
    ::testing::Values(
        HandshakeCase{"door_server_form", Handshake("s3cret", "[HARB]Jane Doe", "ansi-bbs/38400"),
                      Status::kComplete, {"s3cret", "[HARB]Jane Doe", "ansi-bbs/38400"}, 38},
        HandshakeCase{"standard_form", Handshake("jane", "jane", "xterm/9600"), Status::kComplete,
                      {"jane", "jane", "xterm/9600"}, 22},
        HandshakeCase{"empty_strings", Handshake("", "", ""), Status::kComplete, {"", "", ""}, 4},
        HandshakeCase{"input_after_it_is_left", Handshake("a", "b", "c") + "1\r", Status::kComplete,
                      {"a", "b", "c"}, 7},
        HandshakeCase{"longest_field_taken", Handshake(kLong, "b", "c"), Status::kComplete, {kLong, "b", "c"},
                      kLong.size() + 6},
        HandshakeCase{"field_too_long_refused", Handshake(kLong + "x", "b", "c"), Status::kBad, {},
                      kLong.size() + 2},
        HandshakeCase{"no_leading_nul_refused", "jane" + Z("") + Z("jane") + Z("vt100"), Status::kBad, {}, 1},
        HandshakeCase{"unfinished_waits", Z("") + Z("a") + "b", Status::kIncomplete, {}, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RloginHandshakeTerminal, TypeIsWhatComesBeforeTheSpeed) {
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ((RloginHandshake{"", "", "ansi/38400"}.TerminalType()), "ansi");
  // Without a slash the whole string is the type.
  EXPECT_EQ((RloginHandshake{"", "", "xtrn=TRAKKA"}.TerminalType()), "xtrn=TRAKKA");
}

struct WindowCase {
  const char* name;
  std::string wire;
  std::string data;
  // Both stay 0 when the stream holds no report.
  int rows, columns;  // of the last report
};

// Builds a 12-byte report: a four-byte marker, then four 16-bit values, high byte first, the last
// two zero. For 25 by 80 the values start 00 19 00 50.
std::string Report(int rows, int columns) {
  std::string r = "\xFF\xFF\x73\x73";
  for (int v : {rows, columns, 0, 0}) {
    r += static_cast<char>(v >> 8);
    r += static_cast<char>(v & 0xFF);
  }
  return r;
}

class RloginWindowReports : public ::testing::TestWithParam<WindowCase> {};

TEST_P(RloginWindowReports, TakenOutHoweverTheReadsAreCut) {
  const WindowCase& c = GetParam();
  auto check = [&](const RloginWindowFilter& f, const std::string& data, const std::string& how) {
    EXPECT_EQ(data, c.data) << how;
    EXPECT_EQ(f.Rows(), c.rows) << how;
    EXPECT_EQ(f.Columns(), c.columns) << how;
  };
  {
    RloginWindowFilter f;
    check(f, f.Decode(c.wire), "whole");
  }
  {
    RloginWindowFilter f;
    std::string data;
    // A 0xFF fed alone may begin a report, so the filter can return it only in a later call; the
    // pieces are joined before comparing.
    for (char ch : c.wire) data += f.Decode(std::string(1, ch));
    check(f, data, "byte by byte");
  }
  for (size_t cut = 1; cut < c.wire.size(); ++cut) {
    RloginWindowFilter f;
    std::string data = f.Decode(c.wire.substr(0, cut));
    data += f.Decode(c.wire.substr(cut));
    check(f, data, "cut at " + std::to_string(cut));
  }
}

// In "report_of_ff_bytes_whole" the sizes repeat the marker's own bytes, so they must be consumed
// by length, not matched again. The extra-FF and near-miss cases need the search to restart inside
// a failed match: in FF FF FF 73 73 the first FF is data and the marker starts at the second.
// Literals such as "\xFF" "a" are split because a hex escape would otherwise swallow the letter.
INSTANTIATE_TEST_SUITE_P(
    Streams, RloginWindowReports,
    ::testing::Values(
        WindowCase{"plain_keys", "10\r", "10\r", 0, 0},
        WindowCase{"report_between_keys", "1" + Report(25, 80) + "0\r", "10\r", 25, 80},
        WindowCase{"two_reports_the_last_counts", Report(24, 80) + "x" + Report(50, 132), "x", 50, 132},
        WindowCase{"report_of_ff_bytes_whole", Report(0xFFFF, 0x7373) + "y", "y", 0xFFFF, 0x7373},
        WindowCase{"lone_ff_is_the_callers", "\xFF" "a", "\xFF" "a", 0, 0},
        WindowCase{"near_miss_given_whole", "\xFF\xFF\x73" "b", "\xFF\xFF\x73" "b", 0, 0},
        WindowCase{"report_after_an_extra_ff", "\xFF" + Report(30, 90) + "c", "\xFF" "c", 30, 90},
        WindowCase{"report_after_a_near_miss", "\xFF\xFF\x73\xFF" + Report(30, 90), "\xFF\xFF\x73\xFF", 30, 90},
        WindowCase{"high_bytes_pass", "\xC3\xA9\x73\x73", "\xC3\xA9\x73\x73", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
