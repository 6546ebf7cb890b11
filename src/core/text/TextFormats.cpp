/*
 * Converts numbers and times to text and back, independent of the locale's decimal separator. The
 * real-number functions build on std::to_chars and std::from_chars, and the clock writers print
 * integers only. ParseClock reads its three fields with ParseDecimal and rounds each with
 * RoundHalfEven, so clock fields follow the same number rules as plain decimals.
 */
#include "TextFormats.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace clivora {

double RoundHalfEven(double value) {
    // std::nearbyint honours the current rounding mode, which is never
    // changed in this program; do the tie-break explicitly to be independent of it.
    const double floorValue = std::floor(value);
    const double diff = value - floorValue;
    if (diff < 0.5) return floorValue;
    if (diff > 0.5) return floorValue + 1.0;
    // A tie goes to the even neighbour. For -2.5 the floor is -3, which is odd, so the result is
    // -3 + 1 = -2.
    return std::fmod(floorValue, 2.0) == 0.0 ? floorValue : floorValue + 1.0;
}

std::string DecimalText(double value) {
    if (!std::isfinite(value)) return "0";
    // Fifteen significant digits in scientific form ("-d.ddddddddddddddde+XX"),
    // then the decimal point moved by hand so that no exponent form is ever
    // written: option strings and JSON need plain decimals.
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    if (ec != std::errc()) return "0";
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const bool negative = text.front() == '-';
    if (negative) text.remove_prefix(1);
    const std::size_t e = text.find('e');
    // text[0] is the one digit before the point and text[1] the point itself.
    // "2.99700000000000e+01" gives "299700000000000", which loses its trailing zeros and becomes
    // "2997".
    std::string digits = std::string(1, text[0]) + std::string(text.substr(2, e - 2));
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // Negative zero ends here too, so it is written without its sign.
    if (digits == "0") return "0";
    int exponent = 0;
    // from_chars accepts a minus but no plus, so a plus is stepped over.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    exponent);
    // For 29.97 the digits are "2997" and the exponent 1, so the point goes after 2 digits.
    // 0.00001 gives -4, four zeros after "0."; 1e20 gives 21 with one digit, so 20 zeros follow
    // it.
    const int point = exponent + 1;  // digits before the decimal point
    const int count = static_cast<int>(digits.size());
    std::string plain;
    if (point <= 0) {
        plain = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (point >= count) {
        plain = digits + std::string(static_cast<std::size_t>(point - count), '0');
    } else {
        plain = digits.substr(0, static_cast<std::size_t>(point)) + "." +
                digits.substr(static_cast<std::size_t>(point));
    }
    return negative ? "-" + plain : plain;
}

std::string FixedText(double value, int decimals) {
    // Holds the largest double, 309 digits before the point, with a sign, the point and 89
    // decimals. A text that does not fit makes to_chars fail and is written as zero.
    char buffer[400];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return decimals > 0 ? "0." + std::string(decimals, '0') : "0";
    return std::string(buffer, end);
}

std::string ClockText(std::int64_t microseconds) {
    // Part seconds are cut off, not rounded: 1999999 gives "00:00:01".
    const long long s = microseconds / 1000000;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2lld:%.2lld:%.2lld", s / 3600, (s / 60) % 60, s % 60);
    return buffer;
}

std::string PreciseClockText(std::int64_t microseconds) {
    // Negative times count as 0. Rounding comes before the split into fields so that it can carry:
    // 59999600 becomes 60000 ms and shows as "00:01:00.000".
    const long long ms = (std::max<std::int64_t>(microseconds, 0) + 500) / 1000;
    const long long s = ms / 1000;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2lld:%.2lld:%.2lld.%.3lld", s / 3600, (s / 60) % 60,
                  s % 60, ms % 1000);
    return buffer;
}

// Control characters count as blanks. The unsigned comparison keeps UTF-8 bytes above 127 from
// looking negative and being trimmed.
static std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

double ParseDecimal(std::string_view text, double fallback) {
    text = TrimBlanks(text);
    if (text.empty()) return fallback;
    // from_chars does not take a leading "+", which a hand-written number may have.
    if (text.front() == '+') {
        text.remove_prefix(1);
        // Without this check "+-5" would lose its plus and be read as -5.
        if (text.empty() || text.front() == '-' || text.front() == '+') return fallback;
    }
    // Only plain decimal notation: digits, one ".", an optional exponent.
    for (char c : text) {
        const bool allowed =
            (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
        if (!allowed) return fallback;
    }
    double value = 0;
    auto [ptr, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // The pointer check refuses texts that are numbers only at their start, such as "1.2.3", where
    // reading stops at the second point.
    if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(value)) {
        return fallback;
    }
    return value;
}

std::int64_t ParseClock(std::string_view text) {
    // The shortest text accepted has eight characters, as "00:00:01" does; "0:00:01" is refused.
    if (text.size() <= 7) return -1;
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = text.find(':', start);
        parts.push_back(
            text.substr(start, colon == std::string_view::npos ? colon : colon - start));
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    if (parts.size() != 3) return -1;

    constexpr double kScale[3] = {3600.0 * 1000000.0, 60.0 * 1000000.0, 1000000.0};
    double total = 0;
    for (int i = 0; i < 3; ++i) {
        const double part = ParseDecimal(parts[i], -1.0);
        if (part == -1.0) return -1;
        // Rounding keeps a product such as 2.933 * 1000000 from losing a microsecond in the final
        // cast if it lands just below the whole number.
        total += RoundHalfEven(part * kScale[i]);
    }
    // Absurdly large hour counts would not fit the microsecond type.
    if (!(std::fabs(total) < 9.0e18)) return -1;
    // The sum is already in whole microseconds and below the type's limit of about 9.22e18, so the
    // cast loses nothing.
    return static_cast<std::int64_t>(total);
}

}  // namespace clivora
