// Text made safe for a terminal: what passes, and the visible form of each
// kind of byte that must not reach the terminal as it is.
#include "terminal/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each row pairs raw bytes with the exact text PrintableText must return for them, and one
// parameterized test compares the two. Well-formed UTF-8 passes through unchanged and control
// characters turn into caret notation. Bytes that form no valid UTF-8, or that encode a C1
// control, come out one by one as \xNN.
struct PrintableCase {
  const char* name;
  std::string text;
  std::string shown;
};

class Printable : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(Printable, ShowsControlsAndBrokenBytesVisibly) {
  EXPECT_EQ(terminal::PrintableText(GetParam().text), GetParam().shown);
}

// The NUL row passes a length of 3 because a bare literal would end at the NUL. Literals break
// after \x9B since the 2 that follows would be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, Printable,
    ::testing::Values(PrintableCase{"plain_ascii", "Jane Doe 12:05", "Jane Doe 12:05"},
                      PrintableCase{"utf8_letters_and_glyphs", "Jos\xC3\xA9 \xC2\xA7 \xE2\x96\x88 \xF0\x9F\x90\x8E",
                                    "Jos\xC3\xA9 \xC2\xA7 \xE2\x96\x88 \xF0\x9F\x90\x8E"},
                      PrintableCase{"escape_sequence", "-\x1b[2J", "-^[[2J"},
                      PrintableCase{"osc_52_clipboard_write", "\x1b]52;c;aGk=\x07", "^[]52;c;aGk=^G"},
                      PrintableCase{"newline_tab_cr_del", "a\nb\tc\rd\x7f", "a^Jb^Ic^Md^?"},
                      PrintableCase{"nul", std::string("a\0b", 3), "a^@b"},
                      PrintableCase{"c1_csi_as_utf8", "x\xC2\x9B" "2J", "x\\xC2\\x9B2J"},
                      PrintableCase{"c1_csi_as_a_raw_byte", "x\x9B" "2J", "x\\x9B2J"},
                      PrintableCase{"overlong_escape", "\xC0\x9B", "\\xC0\\x9B"},
                      PrintableCase{"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
                      PrintableCase{"cut_short_at_the_end", "ok\xE2\x96", "ok\\xE2\\x96"},
                      PrintableCase{"code_page_437_bytes_not_utf8", "Caf\x82", "Caf\\x82"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
