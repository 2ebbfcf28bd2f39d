// The number forms: text to number as the drop-file readers convert it,
// halves-to-even rounding, and every written and shown form of a number.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "door/error_messages.h"
#include "door/number_forms.h"
#include "platform/run_time_error.h"

namespace {

using namespace door;

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  // A tie such as 2.5 goes down to 2 and 3.5 up to 4, while 2.51 is no tie and goes to 3. The row
  // for -0.5 accepts either zero, since -0.0 compares equal to 0.
  const struct {
    double in, out;
  } cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},  {3.5, 4},   {-0.5, 0}, {-1.5, -2},
               {-2.5, -2}, {2.49, 2},  {2.51, 3}, {27.5, 28}, {26.5, 26}, {-2.51, -3},
               {7, 7},     {-32768.5, -32768}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST(TextToNumber, LeadingNumberOfTheText) {
  // Reading skips leading blanks and tabs and stops at the first character that cannot continue
  // the number, so "1,234" is 1 and "- 5" is 0. An exponent mark without digits is left out: "7e+"
  // is 7. Text with no number at its start is 0, not an error.
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"", 0},          {"abc", 0},        {"  42", 42},       {"42abc", 42},
      {"-17", -17},     {"+8", 8},         {"3.25", 3.25},     {".5", 0.5},
      {"5.", 5},        {"1e3", 1000},     {"1.5E+2", 150},    {"2e-1", 0.2},
      {"7e", 7},        {"7e+", 7},        {"- 5", 0},         {"1 2", 1},
      {".", 0},         {"-", 0},          {"00012", 12},      {"1,234", 1},
      {"1e-400", 0},    {"\t9", 9},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(TextToNumber(c.text), c.value) << c.text;
}

// Out of range is judged by the value, whatever the exponent's sign says:
// too small is 0 with the number's sign, too large is Overflow.
TEST(TextToNumber, OutOfRangeByTheValue) {
  // Four hundred zeros put the digits alone far outside a double's range, so only digits and
  // exponent taken together give the answer: 1e400 with e-300 is 1e100, and 1e-401 with e5 is
  // 1e-396, still too small.
  const std::string zeros(400, '0');
  // Comparing with 0 cannot see the sign, because -0.0 equals 0; signbit can.
  EXPECT_TRUE(std::signbit(TextToNumber("-1e-400")));
  EXPECT_EQ(TextToNumber("-1e-400"), 0);
  EXPECT_EQ(TextToNumber("0." + zeros + "1e5"), 0);
  // This is the smallest double above zero, so the range check must not turn it into 0.
  EXPECT_EQ(TextToNumber("4.9e-324"), 0x1p-1074);
  EXPECT_EQ(TextToNumber("1" + zeros + "e-300"), 1e100);
  // The last text lies just above the largest double, about 1.7976931348623157e308, and would
  // round to infinity.
  const std::string tooLarge[] = {"1" + zeros + "e-5", "-1e309", "1.7976931348623159e308"};
  for (const std::string& text : tooLarge) {
    try {
      const double value = TextToNumber(text);
      ADD_FAILURE() << text.substr(0, 40) << " read as " << value;
    } catch (const platform::RunTimeError& e) {
      EXPECT_EQ(e.number, platform::err::kOverflow) << text.substr(0, 40);
    }
  }
}

int Int16OrError(const char* text) {
  try {
    return TextToInt16(text);
  } catch (const platform::RunTimeError& e) {
    // An error becomes a number no 16-bit value can reach, so one table column can hold both
    // results and errors.
    return 100000 + e.number;
  }
}

TEST(TextToInt16, RoundsAndRaisesOverflowOutside16Bits) {
  const int kOverflow = 100000 + platform::err::kOverflow;
  // The range is checked after rounding: "32767.5" is a tie that goes to the even 32768 and
  // overflows, while "-32768.5" goes to -32768 and fits.
  const struct {
    const char* text;
    int value;
  } cases[] = {
      {"32767", 32767},     {"32767.4", 32767},   {"32767.5", kOverflow}, {"32768", kOverflow},
      {"-32768", -32768},   {"-32768.5", -32768}, {"-32769", kOverflow},  {"2.5", 2},
      {"3.5", 4},           {"-0.5", 0},          {"1e5", kOverflow},     {"1e400", kOverflow},
      {"99999999999999999999", kOverflow},        {" 12 ", 12},           {"x", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Int16OrError(c.text), c.value) << c.text;
}

// The counts carried back to the drop file: rounded as an int field, and
// kept whole as far as a float64 tells whole numbers apart.
TEST(TextToCarriedCount, RoundsAndKeepsEveryExactWholeNumber) {
  // No row expects a real count of -1, so it can stand for the error here.
  constexpr long long kOverflow = -1;
  // The limit is 2^53 - 1 in either direction. 9007199254740993 has no double of its own and reads
  // as 9007199254740992, so both must be refused or a changed count could be written back.
  const struct {
    const char* text;
    long long value;
  } cases[] = {
      {"32768", 32768},
      {"-32769", -32769},
      {"4294967296", 4294967296LL},
      {"123456789012345", 123456789012345LL},
      {"9007199254740991", 9007199254740991LL},
      {"-9007199254740991", -9007199254740991LL},
      {"9007199254740992", kOverflow},  // 2^53: its neighbour reads the same
      {"9007199254740993", kOverflow},
      {"1e300", kOverflow},
      {"1e400", kOverflow},
      {"2.5", 2},
      {"3.5", 4},
      {"1e15", 1000000000000000LL},
      {" 12 ", 12},
      {"x", 0},
  };
  for (const auto& c : cases) {
    long long got;
    try {
      got = TextToCarriedCount(c.text);
    } catch (const platform::RunTimeError& e) {
      EXPECT_EQ(e.number, platform::err::kOverflow) << c.text;
      got = kOverflow;
    }
    EXPECT_EQ(got, c.value) << c.text;
  }
}

TEST(IntegerForms, DecimalSignedAndPrinted) {
  // The signed form puts a blank where a minus would stand, and the printed form adds one more
  // blank at the end: 12 gives "12", " 12" and " 12 ". The larger rows would fail if a form
  // narrowed its argument to 16 bits.
  const struct {
    long long n;
    const char *decimal, *signedDecimal, *printed;
  } cases[] = {{12, "12", " 12", " 12 "},
               {0, "0", " 0", " 0 "},
               {-3, "-3", "-3", "-3 "},
               {53, "53", " 53", " 53 "},
               {-32768, "-32768", "-32768", "-32768 "},
               {32768, "32768", " 32768", " 32768 "},
               {9007199254740991LL, "9007199254740991", " 9007199254740991", " 9007199254740991 "}};
  for (const auto& c : cases) {
    EXPECT_EQ(Decimal(c.n), c.decimal);
    EXPECT_EQ(SignedDecimal(c.n), c.signedDecimal);
    EXPECT_EQ(PrintedNumber(c.n), c.printed);
  }
}

TEST(RealForms, SixteenDigitsNoExponentNoTrailingZeros) {
  // Digits are limited to sixteen significant ones, wherever the point falls: 123456789012345678
  // keeps 1234567890123457 and is filled out with two zeros. The zero before the point is dropped,
  // and negative zero shows no sign. Two thirds ends in 6 because the stored double lies slightly
  // below it.
  const struct {
    double x;
    const char *real, *withBlank;
  } cases[] = {
      {0, "0", " 0"},
      {-0.0, "0", " 0"},
      {0.5, ".5", " .5"},
      {-0.25, "-.25", "-.25"},
      {2, "2", " 2"},
      {1500, "1500", " 1500"},
      {12.75, "12.75", " 12.75"},
      {100.1, "100.1", " 100.1"},
      {99.6, "99.6", " 99.6"},  // the 16-digit form would be 99.59999999999999
      {0.1, ".1", " .1"},
      {1.0 / 3, ".3333333333333333", " .3333333333333333"},
      {0.1 + 0.2, ".3", " .3"},  // 0.30000000000000004: the 17th digit is dropped
      {2.0 / 3, ".6666666666666666", " .6666666666666666"},
      {1234567.8901234567, "1234567.890123457", " 1234567.890123457"},
      {0.000125, ".000125", " .000125"},
      {1e20, "100000000000000000000", " 100000000000000000000"},
      {123456789012345678.0, "123456789012345700", " 123456789012345700"},
      {-1234.5, "-1234.5", "-1234.5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RealText(c.x), c.real) << c.x;
    EXPECT_EQ(RealWithBlank(c.x), c.withBlank) << c.x;
  }
}

TEST(NumberText, GameAmounts) {
  // The blank or minus comes from NumberText itself, so callers join it straight to the dollar
  // sign.
  EXPECT_EQ("Your bet is $" + NumberText(5), "Your bet is $ 5");
  EXPECT_EQ("Your balance is $" + NumberText(-3), "Your balance is $-3");
  EXPECT_EQ(NumberText(0), " 0");
  EXPECT_EQ(NumberText(100), " 100");
  EXPECT_EQ(NumberText(2.5), " 2.5");
}

TEST(StatusFields, ThreeCharacterField) {
  // Numbers are set to the right in three characters, the minus included. One that does not fit is
  // shown whole after a percent sign, never cut: -99 just fits, -100 becomes "%-100".
  const struct {
    int n;
    const char* text;
  } cases[] = {{0, "  0"},   {7, "  7"},     {42, " 42"},     {999, "999"},
               {1000, "%1000"}, {-5, " -5"}, {-99, "-99"},    {-100, "%-100"}};
  for (const auto& c : cases) EXPECT_EQ(ThreeCharField(c.n), c.text) << c.n;
}

TEST(StatusFields, TimesOnBySize) {
  // One digit gets a blank on both sides, two or three digits stand bare, and from 1000 on a comma
  // is added. The negative rows have only a blank after them, whatever their length.
  const struct {
    int n;
    const char* text;
  } cases[] = {{0, " 0 "},      {5, " 5 "},       {9, " 9 "},       {10, "10"},
               {99, "99"},      {100, "100"},     {999, "999"},     {1000, "1,000"},
               {1234, "1,234"}, {9999, "9,999"},  {10000, "10,000"}, {12345, "12,345"},
               {32767, "32,767"}, {-5, "-5 "},    {-123, "-123 "}};
  for (const auto& c : cases) EXPECT_EQ(TimesOnText(c.n), c.text) << c.n;
}

TEST(ErrorMessages, TableAndUndefined) {
  // The comparison is exact and the entries differ in their use of capitals, so making them
  // uniform would fail here. Numbers without an entry, 0 included, share one text.
  const struct {
    int n;
    const char* text;
  } cases[] = {{5, "Illegal Function Call"}, {6, "Overflow"},
               {52, "Bad File Number"},      {53, "File not found"},
               {62, "Input Past End"},       {63, "Bad record number"},
               {64, "Bad file name"},        {75, "Path/File access error"},
               {76, "Path not found"},       {30, "WEND without WHILE"},
               {61, "Undefined error"},      {0, "Undefined error"},
               {8, "Undefined error"},       {67, "Undefined error"}};
  for (const auto& c : cases) EXPECT_EQ(ErrorMessageFor(c.n), c.text) << c.n;
}

}  // namespace
