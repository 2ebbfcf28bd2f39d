// The program's terminate handler: what escapes is named on standard error
// in one line, and the process ends by SIGABRT (whose handlers give the
// terminal back), whatever was thrown.
#include <gtest/gtest.h>

#include <csignal>
#include <exception>
#include <stdexcept>
#include <string>

#include "platform/plain_terminate.h"

namespace {

struct Escape {
  std::string name;
  void (*raise)();
  std::string message;  // a regular expression for standard error
};

void Throws() { throw std::runtime_error("drop file gone"); }
void ThrowsInt() { throw 5; }
// Through a pointer, so the compiler cannot see the throw it would end (and
// the death test's own catch never sees it).
void Escapes(void (*thrower)()) noexcept {
  void (*volatile hidden)() = thrower;
  hidden();
}

void PrintTo(const Escape& e, std::ostream* os) { *os << e.name; }

const Escape kEscapes[] = {
    {"StandardException", [] { Escapes(Throws); }, "^terminate called: drop file gone\n$"},
    {"OtherType", [] { Escapes(ThrowsInt); }, "^terminate called after an exception\n$"},
    {"NothingThrown", [] { std::terminate(); }, "^terminate called\n$"},
};

class PlainTerminateTest : public testing::TestWithParam<Escape> {};

TEST_P(PlainTerminateTest, OneLineThenAbort) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::InstallPlainTerminate();
        GetParam().raise();
      },
      testing::KilledBySignal(SIGABRT), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Escapes, PlainTerminateTest, testing::ValuesIn(kEscapes),
                         [](const testing::TestParamInfo<Escape>& info) { return info.param.name; });

}  // namespace
