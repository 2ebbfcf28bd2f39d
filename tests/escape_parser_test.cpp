// Where escape sequences begin and end, for the door's output (display rules)
// and for what terminals send as keys (keyboard rules): one parser for both.
#include <gtest/gtest.h>

#include <string>

#include "terminal/escape_parser.h"
#include "tests/support/case_name.h"

using terminal::EscapeParser;
using terminal::EscapeSequence;

namespace {

// Feeds byte strings to the escape parser and compares the events it reports with a written log.
// Each table row picks display or keyboard rules, and a recorder turns the parser's callbacks into
// one string, so order, grouping and contents are checked in a single comparison. Every row is run
// whole, one byte at a time and split in two at each position, and all must give the same log. A
// last test covers the parser's state queries and its reset.
const std::string E = "\x1b";

// Events as text: t(run) c(byte) e(raw after ESC) s(raw after ESC: params, marker, final).
class Recorder : public terminal::EscapeHandler {
 public:
  std::string log;
  // Two calls "a" and "b" log "t(a)", lose the bracket, then end as "t(ab)". After any other event
  // the flag is false, so a new "t(" starts even though the log may also end in ")".
  void Text(std::string_view run) override {
    // Runs split by the feeds are one run.
    if (log.size() >= 2 && log.back() == ')' && textOpen_) log.pop_back();
    else log += "t(";
    log += run;
    log += ")";
    textOpen_ = true;
  }
  void Control(uint8_t byte) override { Add("c" + std::to_string(byte)); }
  void Escape(const EscapeSequence& seq) override { Add("e(" + Body(seq) + ")"); }
  void Csi(const EscapeSequence& seq) override {
    std::string p;
    // The count can exceed the values stored, so it is capped before indexing: seventeen
    // parameters log sixteen.
    for (int i = 0; i < std::min(seq.paramCount, EscapeSequence::kMaxParams); ++i)
      p += (i ? "," : "") + std::to_string(seq.params[i]);
    std::string m = seq.marker ? std::string(1, seq.marker) : "";
    Add("s(" + Body(seq) + "|" + m + p + (seq.intermediate ? "+" : "") + static_cast<char>(seq.final) +
        (seq.ss3 ? " ss3" : "") + (seq.overlong ? " long" : "") + ")");
  }

 private:
  // Drops the leading ESC. An empty raw would make substr throw, so raw must hold at least that
  // byte.
  static std::string Body(const EscapeSequence& seq) { return std::string(seq.raw.substr(1)); }
  void Add(const std::string& s) {
    log += s;
    textOpen_ = false;
  }
  bool textOpen_ = false;
};

struct Case {
  const char* name;
  bool keyboard;
  std::string bytes;
  std::string events;
};

// Googletest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// E must be defined above this table, since both are initialised in order of definition. Literals
// are split after some hex escapes because "\x15" "2m" written as one would take the 2 as a
// further hex digit. In the overlong row raw stops at 128 bytes, ESC, "[" and 126 digits, yet the
// final "m" is still reported.
const Case kCases[] = {
    {"text and pc controls", false, "ab\r\ncd\x15\x01\t", "t(ab)c13c10t(cd\x15\x01)c9"},
    {"del and high bytes are text", false, "\x7f\xb3\xff", "t(\x7f\xb3\xff)"},
    {"all controls", true, "a\x15\x18", "t(a)c21c24"},
    {"escape", false, E + "7" + E + "(B", "e(7)e((B)"},
    {"csi params", false, E + "[1;33;44m", "s([1;33;44m|1,33,44m)"},
    {"csi empty params", false, E + "[;5H" + E + "[m", "s([;5H|0,5H)s([m|m)"},
    {"csi marker and intermediate", false, E + "[?25l" + E + "[1 q", "s([?25l|?25l)s([1 q|1+q)"},
    {"params saturate", false, E + "[123456m", "s([123456m|9999m)"},
    {"seventeen params", false, E + "[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17m",
     "s([1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17m|1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16m)"},
    {"control inside runs and the csi goes on", false, E + "[1\r\x15" "2m", "c13s([12m|12m)"},
    {"del inside passed over", false, E + "[1\x7fm", "s([1m|1m)"},
    {"can and sub cancel", false, E + "[1\x18" "A" + E + "(\x1a" "B", "t(AB)"},
    {"esc restarts", false, E + "[1" + E + "[2m", "s([2m|2m)"},
    {"high byte breaks off", false, E + "[1\xb3m", "t(\xb3m)"},
    {"colon or late marker swallowed", false, E + "[38:5:1mX" + E + "[1?mY" + E + "[1 2mZ", "t(XYZ)"},
    {"esc o on display", false, E + "OA", "e(O)t(A)"},
    {"esc [ [ on display", false, E + "[[A", "s([[|[)t(A)"},
    {"overlong", false, E + "[" + std::string(200, '1') + "m", "s([" + std::string(126, '1') + "|9999m long)"},
    {"ss3 keys", true, E + "OP" + E + "O2P", "s(OP|P ss3)s(O2P|2P ss3)"},
    {"linux console f1", true, E + "[[A", "s([[A|[A)"},
    {"a control breaks a key off", true, E + "[1\rx" + E + "O\x7f" + E + "\x18", "c13t(x\x7f)c24"},
    {"cursor report", true, E + "[24;80R", "s([24;80R|24,80R)"},
    {"runs end at a sequence, a high byte last", false, "ab\xdb" + E + "[1mcd\x9b" + E + "7x",
     "t(ab\xdb)s([1m|1m)t(cd\x9b)e(7)t(x)"},
    {"can and c1 inside a run are text", false, "a\x18" "b\x9b" "c\x1a", "t(a\x18" "b\x9b" "c\x1a)"},
    {"can inside a run is a key", true, "ab\x18" "cd", "t(ab)c24t(cd)"},
    {"high byte breaks off the parameters", false, E + "[12;\xb3" "4m", "t(\xb3" "4m)"},
    {"control inside parameters, then more", false, E + "[1;\r\x15" "2;3m", "c13s([1;2;3m|1,2,3m)"},
    {"control inside parameters breaks a key off", true, E + "[1;\r2~", "c13t(2~)"},
};

class ParserCases : public ::testing::TestWithParam<Case> {};

TEST_P(ParserCases, WholeByteByByteAndCutAnywhere) {
  const Case& c = GetParam();
  auto run = [&](std::initializer_list<std::string_view> pieces) {
    // The keyboard flag selects both the control set and the parsing mode. Byte 0x15 is text on
    // the display but a control as a key.
    EscapeParser p(c.keyboard ? terminal::kAllControls : terminal::kPcControls, c.keyboard);
    Recorder r;
    for (std::string_view piece : pieces) p.Feed(piece, r);
    return r.log;
  };
  EXPECT_EQ(run({c.bytes}), c.events) << "whole";
  {
    EscapeParser p(c.keyboard ? terminal::kAllControls : terminal::kPcControls, c.keyboard);
    Recorder r;
    // The view points at the loop variable, so the parser has to keep its own copy of an
    // unfinished sequence between calls.
    for (char ch : c.bytes) p.Feed(std::string_view(&ch, 1), r);
    EXPECT_EQ(r.log, c.events) << "byte by byte";
  }
  // Both pieces are non-empty: a string of n bytes gets n - 1 cuts.
  for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
    std::string_view b(c.bytes);
    EXPECT_EQ(run({b.substr(0, cut), b.substr(cut)}), c.events) << "cut at " << cut;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ParserCases, ::testing::ValuesIn(kCases),
                         testing_support::ByName());

TEST(EscapeParser, StateAndReset) {
  EscapeParser p;
  Recorder r;
  p.Feed(E, r);
  EXPECT_TRUE(p.InSequence());
  EXPECT_TRUE(p.AfterLoneEsc());
  p.Feed("[1", r);
  EXPECT_TRUE(p.InSequence());
  EXPECT_FALSE(p.AfterLoneEsc());
  // Reset discards the pending "[1" without an event. Had it survived, the "m" below would
  // complete a sequence and log "s([1m|1m)" instead of plain text.
  p.Reset();
  EXPECT_FALSE(p.InSequence());
  p.Feed("m", r);
  EXPECT_EQ(r.log, "t(m)");
}

}  // namespace
