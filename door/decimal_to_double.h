// Decimal text to the nearest float64, a half going to the even neighbour:
// the value the C library's strtod gives, for any number of digits and any
// exponent, with no locale, no errno and none of the library's parsers.
// Pure; it fails on no input. A value beyond the largest float64 is
// infinity; one nearer to zero than half the smallest is 0.
#pragma once

#include <string_view>

namespace door {

// Reads the longest unsigned number at the start of `text`: digits with an
// optional point ("12", "12.5", ".5", "5."), then an optional exponent, E or
// e with an optional sign and at least one digit. Text without digits
// before the exponent reads as 0; what follows the number is not looked at.
double DecimalToDouble(std::string_view text);

}  // namespace door
