// Number and time texts shared by the command builder, the list view, the
// progress display and the editor. All of them are locale independent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace clivora {

// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double value);

// A real number with up to 15 significant digits and "." as the decimal
// separator, always as a plain decimal: 29.97 -> "29.97", 4 -> "4",
// 4/3 -> "1.33333333333333", 0.00001 -> "0.00001", 1e20 -> "100000000000000000000".
// Not-a-number and infinities give "0".
std::string DecimalText(double value);

// A real number with exactly `decimals` digits after the point and "."
// whatever the locale (what "%.*f" writes in the C locale).
std::string FixedText(double value, int decimals);

// Microseconds as "hh:mm:ss"; hours are not wrapped (360000000000 -> "100:00:00").
std::string ClockText(std::int64_t microseconds);
// The same to the nearest millisecond, "hh:mm:ss.mmm" (2933400 -> "00:00:02.933"),
// for times the user sets to the picture; ParseClock reads it back.
std::string PreciseClockText(std::int64_t microseconds);

// "hh:mm:ss[.fff]" -> microseconds, or -1 when the text is not a valid time.
std::int64_t ParseClock(std::string_view text);

// Reads a whole text as a decimal number ("." separator, optional sign and
// exponent, surrounding blanks allowed); returns fallback when it is not one.
double ParseDecimal(std::string_view text, double fallback);

}  // namespace clivora
