/*
 * Table-driven checks of the conversions between numbers or microsecond times and text. Decimal
 * and fixed-point output must stay free of exponents and of the process locale, clock times are
 * written from and parsed back to whole microseconds, and ties round to the even neighbour. The
 * cases share no state except the numeric locale, which one test changes and puts back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "TextFormats.h"

using namespace clivora;

// Trailing zeros are dropped after rounding: 30000/1001 is 29.9700299700300 at fifteen digits, so
// the text ends at 29.97002997003.
TEST(DecimalText, WritesUpToFifteenSignificantDigits) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {29.97, "29.97"},
        {4, "4"},
        {4.0 / 3.0, "1.33333333333333"},
        {16.0 / 9.0, "1.77777777777778"},
        {0, "0"},
        {-1, "-1"},
        {0.5, "0.5"},
        {23.976, "23.976"},
        {30000.0 / 1001.0, "29.97002997003"},
        {12.2, "12.2"},
        {1234567.891, "1234567.891"},
        {-0.25, "-0.25"},
        {128, "128"},
        {5400, "5400"},
    };
    for (const auto& c : cases) EXPECT_EQ(DecimalText(c.value), c.text) << c.value;
}

// Exponent forms broke option strings (" -ss 1..05" for 0.00001) and JSON.
TEST(DecimalText, NeverWritesAnExponent) {
    // Large values keep fifteen significant digits and are padded with zeros up to the decimal
    // point, so the last digits of -1.23456789012345678e17 become 6000. NaN has no decimal form
    // and yields "0".
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.00001, "0.00001"},
        {-0.000001, "-0.000001"},
        {1.0 / 20000.0, "0.00005"},
        {1.5e-10, "0.00000000015"},
        {1e15, "1000000000000000"},
        {1e20, "100000000000000000000"},
        {-1.23456789012345678e17, "-123456789012346000"},
        {123456789012345.6, "123456789012346"},
        {std::nan(""), "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(DecimalText(c.value), c.text) << c.value;
}

// Unlike DecimalText, trailing zeros stay, and a value too small for the given decimals still
// shows them all.
TEST(FixedText, WritesTheGivenNumberOfDecimals) {
    EXPECT_EQ(FixedText(318.123, 2), "318.12");
    EXPECT_EQ(FixedText(1e-7, 2), "0.00");
    EXPECT_EQ(FixedText(29.97, 0), "30");
    EXPECT_EQ(FixedText(2.5e20, 1), "250000000000000000000.0");
}

TEST(DecimalText, IgnoresTheLocaleDecimalSeparator) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string this pointer refers to.
    const std::string saved = old ? old : "C";
    // A machine without the German locale falls back to "C", where the check below still runs but
    // with a point as separator.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        std::setlocale(LC_NUMERIC, "C");
    }
    // EXPECT rather than ASSERT lets a failure continue to the line that restores the locale.
    EXPECT_EQ(DecimalText(29.97), "29.97");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// Part seconds are cut off, not rounded: 3599999999 us is one microsecond short of an hour and
// still reads 00:59:59.
TEST(ClockText, HoursMinutesSecondsUnwrapped) {
    const struct {
        std::int64_t us;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},           {999999, "00:00:00"},     {1000000, "00:00:01"},
        {3599999999, "00:59:59"},  {3723000000, "01:02:03"}, {360000000000, "100:00:00"},
        {86399000000, "23:59:59"},
    };
    for (const auto& c : cases) EXPECT_EQ(ClockText(c.us), c.text) << c.us;
}

// -1 marks rejected text, which keeps it distinct from 0, a valid time.
TEST(ParseClock, ReadsValidTimesAndRejectsTheRest) {
    const struct {
        const char* text;
        std::int64_t us;
    } cases[] = {
        {"01:02:03", 3723000000},
        {"00:00:01.5", 1500000},
        {"00:00:00.040", 40000},
        {"100:00:00", 360000000000},
        {"00:01:30.25", 90250000},
        {"00:00:00.0000005", 0},  // half a microsecond rounds to even: 0
        {"00:00:00.0000015", 2},  // 1.5 rounds to 2
        {"00:00:00.0000025", 2},  // 2.5 rounds to 2
        {"1:2:3", -1},            // too short
        {"00:00:xx", -1},         // unreadable part
        {"00:00:-1", -1},         // a part that reads -1
        {"00:00:00:00", -1},      // four parts
        {"0000000000", -1},       // no colons
        {"", -1},
        {"00:00:1,5", -1},  // only "." separates decimals
    };
    for (const auto& c : cases) EXPECT_EQ(ParseClock(c.text), c.us) << c.text;
}

TEST(RoundHalfEven, TiesGoToTheEvenNeighbour) {
    EXPECT_EQ(RoundHalfEven(0.5), 0);
    EXPECT_EQ(RoundHalfEven(1.5), 2);
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    // Rounding ties away from zero would give -3 here.
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(-1.5), -2);
    EXPECT_EQ(RoundHalfEven(2.4999), 2);
    EXPECT_EQ(RoundHalfEven(2.5001), 3);
}
