// The line's layers in their order, with no descriptor: what the door sends
// becomes the caller's character set before telnet doubles 0xFF (so a code
// page 437 0xFF on a UTF-8 telnet line is one U+00A0, never two), and what
// the caller sends loses telnet's commands before the key filter sees it
// (so a command's bytes are never taken for keys). Each case is fed whole.
#include <gtest/gtest.h>

#include <string>

#include "platform/line_pipeline.h"

namespace {

using platform::LinePipeline;

struct PipelineCase {
  const char* name;
  bool telnet, utf8, standIns, filterKeys;
  std::string doorBytes, wireOut;  // sent: what goes on the wire
  std::string wireIn, ring;        // received: what the door reads
  std::string replies;             // telnet's answers put on the wire
};

void PrintTo(const PipelineCase& c, std::ostream* os) { *os << c.name; }

class PipelineOrder : public ::testing::TestWithParam<PipelineCase> {};

TEST_P(PipelineOrder, CharacterSetThenTelnetOutTelnetThenKeysIn) {
  const PipelineCase& c = GetParam();
  LinePipeline p;
  p.SetTelnet(c.telnet);
  p.SetUtf8(c.utf8);
  p.SetGlyphStandIns(c.standIns);
  p.FilterKeys(c.filterKeys);

  p.Send(c.doorBytes);
  EXPECT_EQ(p.Pending(), c.wireOut);
  p.DropPending();

  EXPECT_EQ(p.Receive(c.wireIn, 10.0), !c.replies.empty());
  p.Tick(20.0);  // past every quiet time
  std::string ring;
  while (!p.Empty()) ring += static_cast<char>(p.Take());
  EXPECT_EQ(ring, c.ring);
  EXPECT_EQ(p.Pending(), c.replies);
}

const std::string kNbsp = "\xFF";  // code page 437's blank at 255

INSTANTIATE_TEST_SUITE_P(
    Cases, PipelineOrder,
    ::testing::Values(
        PipelineCase{"RawLineAsItIs", false, false, false, false, "a" + kNbsp, "a" + kNbsp, "\x1b[Ab", "\x1b[Ab",
                     ""},
        PipelineCase{"KeysFiltered", false, false, false, true, "", "", "a\x1b[Ab\r\n", "ab\r", ""},
        PipelineCase{"TelnetDoublesIac", true, false, false, true, "x" + kNbsp, "x\xFF\xFF", "", "", ""},
        PipelineCase{"Utf8BeforeTelnet", true, true, false, true, kNbsp, "\xC2\xA0", "", "", ""},
        PipelineCase{"StandInsBeforeTelnet", true, false, true, true, "\x15", "\xEA", "", "", ""},
        PipelineCase{"TelnetCommandsNeverKeys", true, false, false, true, "", "", "\xFF\xFD\x18q\r\n", "q\r",
                     "\xFF\xFC\x18"},
        PipelineCase{"EscapedIacIsAKey", true, false, false, false, "", "", "\xFF\xFF", "\xFF", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// No more is read than the ring can take: the room shrinks as it fills, and
// by one more while the filter holds a lone ESC it may still give.
TEST(PipelineRoom, NeverMoreThanTheRingTakes) {
  LinePipeline p;
  EXPECT_EQ(p.Room(0), LinePipeline::kRingSize);
  p.Receive(std::string(LinePipeline::kRingSize - 3, 'k'), 0);
  EXPECT_EQ(p.Room(0), 3u);
  p.Receive("\x1b", 0);  // held
  EXPECT_EQ(p.Room(0), 2u) << "the held ESC is owed a place";
  p.Tick(1.0);
  EXPECT_EQ(p.Room(1.0), 2u);
  size_t taken = 0;
  while (!p.Empty()) {
    p.Take();
    ++taken;
  }
  EXPECT_EQ(taken, LinePipeline::kRingSize - 2);
}

}  // namespace

// The probe reads a terminal's answer with the key filter off: an Enter whose
// CR came then and whose LF comes once the filter is back on is one Enter.
TEST(PipelineEnter, ATelnetEnterSplitAcrossTheProbeIsOneKey) {
  LinePipeline p;
  p.SetTelnet(true);
  p.FilterKeys(false);
  p.Receive("\r", 0);
  ASSERT_FALSE(p.Empty());
  EXPECT_EQ(p.Take(), '\r');
  p.FilterKeys(true);
  p.Receive("\n", 0);
  p.Tick(20.0);
  EXPECT_TRUE(p.Empty()) << "the LF ending the probe's Enter became a second Enter";
}
