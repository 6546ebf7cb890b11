/*
 * Parses one NAME=VALUE argument into an item's effect level and lists the accepted names and
 * ranges as help text. The position of a name in kEffectNames also selects its range and its slot
 * in item.Effects, so the three must keep the same order. The item is written only after every
 * check has passed.
 */
#include "EffectFlags.h"

#include <cctype>
#include <charconv>

#include "EffectLevels.h"

namespace clivora::effects {

namespace {

// Only the first text is lowered, so the second must already be lower case. The cast keeps
// negative char values out of tolower, where they are undefined.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    }
    return true;
}

std::string NameList() {
    std::string list;
    for (const std::string_view name : kEffectNames) {
        if (!list.empty()) list += ", ";
        list += name;
    }
    return list;
}

}  // namespace

bool ApplyEffectFlag(SourceItem& item, std::string_view nameEqualsValue, std::string& error) {
    const std::size_t equals = nameEqualsValue.find('=');
    if (equals == std::string_view::npos) {
        error = "--effect takes NAME=VALUE, not '" + std::string(nameEqualsValue) + "'";
        return false;
    }
    const std::string_view name = nameEqualsValue.substr(0, equals);
    const std::string_view value = nameEqualsValue.substr(equals + 1);
    std::size_t index = 0;
    while (index < kEffectNames.size() && !SameName(name, kEffectNames[index])) ++index;
    if (index == kEffectNames.size()) {
        error = "unknown effect '" + std::string(name) + "' (one of " + NameList() + ")";
        return false;
    }
    const EffectRange range = kEffectRanges[index];
    // from_chars takes no plus sign, so one is stripped here; "+-5" is then refused explicitly
    // below.
    const bool plus = !value.empty() && value.front() == '+';
    const std::string_view digits = plus ? value.substr(1) : value;
    long long level = 0;
    const auto [end, rc] = std::from_chars(digits.data(), digits.data() + digits.size(), level);
    // The empty test comes first because front() needs a character. Parsing as long long lets
    // 3000000000 fail on the range, and "blur=11" fails the same way against 0 to 10.
    if (digits.empty() || (plus && digits.front() == '-') || rc != std::errc() ||
        end != digits.data() + digits.size() || level < range.Low || level > range.High) {
        error = std::string(kEffectNames[index]) + " takes a whole number from " +
                std::to_string(range.Low) + " to " + std::to_string(range.High) + ", not '" +
                std::string(value) + "'";
        return false;
    }
    item.Effects[index] = static_cast<std::int32_t>(level);
    return true;
}

std::string EffectFlagHelp() {
    std::string text;
    for (std::size_t i = 0; i < kEffectNames.size(); ++i) {
        text += "  " + std::string(kEffectNames[i]) + "=" + std::to_string(kEffectRanges[i].Low) +
                ".." + std::to_string(kEffectRanges[i].High) + "\n";
    }
    return text;
}

}  // namespace clivora::effects
