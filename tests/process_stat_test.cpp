// The fields of a /proc/<pid>/stat line, whatever the command name holds.
#include "platform/process_stat.h"

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

namespace {

// Each row gives one stat line and the fields ParseProcessStat must find in it, or reads = false
// where the whole line must be refused. The single test settles first whether the line parses,
// then compares the fields, so the zeros in refused rows are never looked at.
struct StatCase {
  const char* name;
  const char* line;
  bool reads;
  char state;
  int64_t parent, group, session;
  uint64_t tty;
};

void PrintTo(const StatCase& c, std::ostream* os) { *os << c.name; }

class StatLines : public ::testing::TestWithParam<StatCase> {};

TEST_P(StatLines, FieldsAfterTheCommandName) {
  const StatCase& c = GetParam();
  const std::optional<platform::ProcessStat> s = platform::ParseProcessStat(c.line);
  ASSERT_EQ(s.has_value(), c.reads);
  if (!s) return;
  EXPECT_EQ(s->state, c.state);
  EXPECT_EQ(s->parent, c.parent);
  EXPECT_EQ(s->processGroup, c.group);
  EXPECT_EQ(s->session, c.session);
  EXPECT_EQ(s->ttyNr, c.tty);
}

// The name ends at the last closing parenthesis, not the first: in "7 (a) S 9 9 9 1 (b)) T 3 4 5
// 34818 0" the state is T and the parent 3, not S and 9. Groups may be negative, while 4294967295
// needs a terminal field wider than a signed 32-bit integer.
INSTANTIATE_TEST_SUITE_P(
    Table, StatLines,
    ::testing::Values(
        StatCase{"plain", "4242 (trakka) S 4200 4242 4200 34817 4242 4194304 120 0 0 0\n", true, 'S', 4200, 4242, 4200,
                 34817},
        StatCase{"name with spaces", "7 (my door 2) R 1 7 7 1025 -1 0\n", true, 'R', 1, 7, 7, 1025},
        StatCase{"name with parentheses", "7 (a) S 9 9 9 1 (b)) T 3 4 5 34818 0\n", true, 'T', 3, 4, 5, 34818},
        StatCase{"no terminal", "8 (trakka) S 1 8 8 0 -1\n", true, 'S', 1, 8, 8, 0},
        StatCase{"negative group", "8 (x) Z 0 -1 -1 0", true, 'Z', 0, -1, -1, 0},
        StatCase{"large device number", "8 (x) S 1 2 3 4294967295 0", true, 'S', 1, 2, 3, 4294967295u},
        StatCase{"cut before the terminal", "8 (trakka) S 1 8 8", false, 0, 0, 0, 0, 0},
        StatCase{"no command name", "8 trakka S 1 8 8 34817", false, 0, 0, 0, 0, 0},
        StatCase{"letters for a number", "8 (x) S 1 x 8 34817", false, 0, 0, 0, 0, 0},
        StatCase{"overflowing number", "8 (x) S 1 2 3 99999999999999999999999", false, 0, 0, 0, 0, 0},
        StatCase{"empty", "", false, 0, 0, 0, 0, 0}),
    testing_support::ByName());

}  // namespace
