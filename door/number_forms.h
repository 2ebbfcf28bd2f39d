// The number forms of the door: the conversion of drop-file text to numbers,
// halves-to-even rounding, and every text form a number is written or shown
// in (drop files, the error log, the status lines, the game's amounts).
// Pure functions; the only failure is RunTimeError 6 ("Overflow") for a value
// its field cannot hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace door {

// Nearest integer, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double x);

// The number at the start of a text: leading blanks skipped, an optional sign,
// the longest decimal number (digits, an optional point, an optional exponent
// E/e with its own sign). A text without a number gives 0. A value too large
// for a float64 is Overflow.
double TextToNumber(std::string_view text);
// Rounded halves to even; outside -32768..32767 is Overflow.
int16_t ToInt16(double value);
// TextToNumber then ToInt16: the conversion of an int field.
int16_t TextToInt16(std::string_view text);
// A count the door only carries back to the drop file: rounded as an int
// field, but any whole number a float64 holds exactly (below 2^53 either
// way, so every whole number of up to 15 digits) is kept as it is, never
// wrapped or cut; only beyond that is it Overflow.
int64_t ToCarriedCount(double value);
int64_t TextToCarriedCount(std::string_view text);

// "12", "-3".
std::string Decimal(long long n);
// " 12", "-3": a blank stands before a value that is not negative.
std::string SignedDecimal(long long n);
// At most 16 significant digits, no exponent, no trailing zeros or point, no
// zero before the point below 1: 0.5 -> ".5", 2 -> "2", -0.25 -> "-.25".
std::string RealText(double x);
// RealText with a blank before a value that is not negative.
std::string RealWithBlank(double x);
// A number as the error log prints it: a blank or "-" before, a blank after.
std::string PrintedNumber(long long n);
// A number as the game shows amounts, odds and horse numbers: " 5", "-3", " 2.5".
std::string NumberText(double x);

// Right-aligned in three characters; a number that does not fit is written in
// full with "%" before it ("  0", "%1000").
std::string ThreeCharField(int n);
// TimesOn on the status line: "12,345", "1,234", "123", "12", " 5 ", "-5 ".
std::string TimesOnText(int n);

}  // namespace door
