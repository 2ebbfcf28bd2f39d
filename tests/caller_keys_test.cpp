// What a caller's bytes become in the door's input ring: Enter however the
// client sends it, escape sequences (reports, arrows, function keys) gone
// whole, a lone Esc after its quiet time.
#include <gtest/gtest.h>

#include <string>

#include "terminal/caller_keys.h"
#include "tests/support/case_name.h"

using terminal::CallerKeys;

namespace {

const std::string E = "\x1b";
constexpr double kT = 50.0;  // any start time
constexpr double kQuiet = CallerKeys::kEscQuiet;

struct Case {
  const char* name;
  std::string typed;
  std::string keys;  // once everything held has resolved
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"cr", "1\r", "1\r"},
    {"cr lf", "1\r\n", "1\r"},
    {"cr nul", std::string("1\r\0", 3), "1\r"},
    {"bare lf", "1\n", "1\r"},
    {"lf lf", "\n\n", "\r\r"},
    {"cr cr lf", "\r\r\n", "\r\r"},
    {"cr lf cr lf", "\r\n\r\n", "\r\r"},
    {"cr nul lf", std::string("\r\0\n", 3), "\r\r"},
    {"lone nul", std::string("a\0b", 3), std::string("a\0b", 3)},
    {"late cursor report", E + "[24;80Ryes\r", "yes\r"},
    {"report mid answer", "y" + E + "[1;1Res\r\n", "yes\r"},
    {"arrows", E + "[A" + E + "OB" + E + "[1;5Cx", "x"},
    {"function keys", E + "[15~" + E + "OP" +  E + "[[A" + "f", "f"},
    {"alt key", E + "x" + "n", "n"},
    {"keypad keys", E + "Op" + E + "OM" + E + "Oq" + "z", "z"},
    {"lone esc at the end", "ab" + E, "ab" + E},
    {"ctrl keys and del", "\x03\x08\x15\x18\x7f", "\x03\x08\x15\x18\x7f"},
    {"high bytes", "\x81\xe1", "\x81\xe1"},
    {"high byte breaks a sequence", E + "[\x81" "z", "\x81z"},
    {"a control breaks a sequence and is typed", E + "[1\x18y" + E + "[2\r" + E + "\b", "\x18y\r\b"},
    {"del breaks a sequence and is typed", E + "O\x7f", "\x7f"},
    {"modified keypad keys", E + "O2P" + E + "O5A" + "z", "z"},
    {"esc restarts a sequence", E + "[1" + E + "[Az", "z"},
};

std::string Settle(CallerKeys& k, std::string got) { return got + k.Poll(kT + 5); }

class CallerKeysCases : public ::testing::TestWithParam<Case> {};

TEST_P(CallerKeysCases, WholeByteByByteAndCutAnywhere) {
  const Case& c = GetParam();
  {
    CallerKeys k;
    EXPECT_EQ(Settle(k, k.Feed(c.typed, kT)), c.keys) << "whole";
  }
  CallerKeys bytes;
  std::string got;
  for (char ch : c.typed) got += bytes.Feed(std::string_view(&ch, 1), kT);
  EXPECT_EQ(Settle(bytes, got), c.keys) << "byte by byte";
  for (size_t cut = 1; cut < c.typed.size(); ++cut) {
    CallerKeys h;
    std::string halves = h.Feed(std::string_view(c.typed).substr(0, cut), kT);
    halves += h.Feed(std::string_view(c.typed).substr(cut), kT);
    EXPECT_EQ(Settle(h, halves), c.keys) << "cut at " << cut;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, CallerKeysCases, ::testing::ValuesIn(kCases),
                         testing_support::ByName());

TEST(CallerKeysTime, LoneEscWaitsItsQuietTime) {
  CallerKeys k;
  EXPECT_EQ(k.WaitHint(kT), -1);
  EXPECT_EQ(k.Feed(E, kT), "");
  EXPECT_DOUBLE_EQ(k.WaitHint(kT), kQuiet);
  EXPECT_EQ(k.Poll(kT + kQuiet / 2), "");
  EXPECT_NEAR(k.WaitHint(kT + kQuiet / 2), kQuiet / 2, 1e-9);
  EXPECT_EQ(k.Poll(kT + kQuiet), E);
  EXPECT_EQ(k.WaitHint(kT + kQuiet), -1);
  EXPECT_EQ(k.Poll(kT + 9), "");
}

// Waiting as long as the hint says is enough, whatever the clock reads
// (times are sums of doubles).
TEST(CallerKeysTime, PollAtTheHintedTimeResolves) {
  for (double t : {0.0, 1020.07, 123456.789, 1e6 + 0.3}) {
    CallerKeys k;
    k.Feed(E, t);
    const double at = t + k.WaitHint(t);
    EXPECT_EQ(k.Poll(at), E) << t;
    EXPECT_EQ(k.WaitHint(at), -1) << t;
  }
}

TEST(CallerKeysTime, EscThenALetterAfterTheQuietTimeIsBoth) {
  CallerKeys k;
  EXPECT_EQ(k.Feed(E, kT), "");
  EXPECT_EQ(k.Feed("q", kT + kQuiet + 0.01), E + "q");
  EXPECT_EQ(k.Feed(E, kT + 1), "");
  EXPECT_EQ(k.Feed(E, kT + 1 + kQuiet), E);  // the second waits its own time
  EXPECT_EQ(k.Poll(kT + 1 + 2 * kQuiet), E);
}

TEST(CallerKeysTime, SequenceSplitInsideTheQuietTimeIsDropped) {
  CallerKeys k;
  EXPECT_EQ(k.Feed(E, kT), "");
  EXPECT_EQ(k.Feed("[A", kT + kQuiet * 0.9), "");
  EXPECT_EQ(k.Poll(kT + 5), "");
  EXPECT_EQ(k.Feed(E + "[24;8", kT + 10), "");
  EXPECT_EQ(k.WaitHint(kT + 10), -1);  // nothing can come of it by time alone
  EXPECT_EQ(k.Feed("0R1", kT + 10 + CallerKeys::kSequenceQuiet * 0.9), "1");
}

// A begun sequence that never ends cannot swallow the caller's next keys.
TEST(CallerKeysTime, StalledSequenceIsBrokenOff) {
  CallerKeys k;
  EXPECT_EQ(k.Feed(E + "[12", kT), "");
  EXPECT_EQ(k.Feed("yes\r", kT + CallerKeys::kSequenceQuiet), "yes\r");
}

TEST(CallerKeysTime, CrLfPairSplitAcrossTime) {
  CallerKeys k;
  EXPECT_EQ(k.Feed("\r", kT), "\r");
  EXPECT_EQ(k.Feed("\n", kT + 3), "");
  EXPECT_EQ(k.Feed("\n", kT + 4), "\r");
}

}  // namespace
