// The caller's-screen model the other suites judge by: a code page 437
// terminal applies the PC's control rule, a UTF-8 one takes bytes as sent.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/caller_screen.h"

using testing_support::CallerCharset;
using testing_support::CallerScreen;

namespace {

const std::string E = "\x1b";

TEST(CallerScreenCp437, PcControlsActOtherBytesAreGlyphs) {
  CallerScreen pc;
  pc.Feed("junk\f" + E + "[2;1Ha\tb\x15\x18\x1b[1;3" "1mc" + E + "[0m\r\n\xb3\x01\x7f");
  EXPECT_EQ(pc.Row(1), "") << "FF cleared the screen";
  EXPECT_EQ(pc.Row(2), "a       b\u00a7\u2191c");
  EXPECT_EQ(pc.Cell(2, 12).fg, 9) << "bold red";
  EXPECT_EQ(pc.Row(3), "\u2502\u263a\u2302");
  // A sequence split across feeds stays a sequence.
  pc.Feed(E + "[5;");
  pc.Feed("7Hx");
  EXPECT_EQ(pc.Text(5, 7, 1), "x");
}

TEST(CallerScreenUtf8, BytesAsSent) {
  CallerScreen u(25, 80, CallerCharset::kUtf8);
  u.Feed(E + "[1;1H\u00a7\u2502\x15!");
  EXPECT_EQ(u.Row(1), "\u00a7\u2502!") << "a raw byte 21 is a control to a UTF-8 terminal: nothing shows";
}

}  // namespace
