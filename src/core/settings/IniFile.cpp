/*
 * Holds a settings text as a list of lines and interprets them afresh on each Get or Set, so a
 * line keeps its spacing until Set replaces it. Parse splits the text and Text joins it again. Get
 * and Set scan with the same helpers and therefore agree on which entry counts. The views those
 * helpers return point into a stored line and must not outlive a change to it.
 */
#include "IniFile.h"

#include <algorithm>
#include <cctype>

namespace clivora {
namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char can hold for bytes
               // above 127.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The section name of a "[name]" line, or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[') return std::nullopt;
    // Text after the first ']' is ignored: "[ Setup ] x" gives "Setup", and "[]" gives an empty
    // name.
    const auto close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyLine> SplitKeyLine(std::string_view line) {
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';') return std::nullopt;
    // The first '=' splits the line, so "a=b=c" gives key "a" and value "b=c".
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return KeyLine{Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
}

}  // namespace

IniDocument IniDocument::Parse(std::string_view text) {
    IniDocument doc;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // The carriage return is dropped and Text writes bare newlines, so a file with CRLF line
        // ends comes back with LF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        doc.lines_.emplace_back(line);
        // Stepping past the newline means that one at the very end of the text adds no empty line.
        start = end + 1;
    }
    return doc;
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
    bool inSection = false;
    bool seenSection = false;
    for (const auto& line : lines_) {
        if (auto name = SectionName(line)) {
            if (seenSection && inSection) break;  // only the first matching section counts
            inSection = SameName(*name, section);
            seenSection = seenSection || inSection;
            continue;
        }
        if (!inSection) continue;
        if (auto kv = SplitKeyLine(line); kv && SameName(kv->key, key)) {
            // A value ends at a NUL byte, as the C string it once was would.
            return std::string(kv->value.substr(0, kv->value.find('\0')));
        }
    }
    return std::nullopt;
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    const std::string newLine = std::string(key) + "=" + std::string(value);
    std::optional<std::size_t> sectionLine;
    std::size_t insertAt = lines_.size();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (auto name = SectionName(lines_[i])) {
            if (sectionLine) break;  // end of the first matching section
            if (SameName(*name, section)) {
                sectionLine = i;
                // A section without keys gets its new key right below the header.
                insertAt = i + 1;
            }
            continue;
        }
        if (!sectionLine) continue;
        if (auto kv = SplitKeyLine(lines_[i])) {
            if (SameName(kv->key, key)) {
                lines_[i] = newLine;
                return;
            }
            insertAt = i + 1;  // new keys go after the section's last key
        }
    }
    if (sectionLine) {
        // With the header at index 4, keys at 5 and 6 and a blank line at 7, insertAt is 7, so the
        // new key lands before the blank line and the gap to the next section stays.
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), newLine);
        return;
    }
    // A blank line sets the new section apart, unless the document is empty or already ends with
    // one.
    if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.emplace_back();
    std::string header = "[";
    header.append(section).append("]");
    lines_.push_back(std::move(header));
    lines_.push_back(newLine);
}

std::string IniDocument::Text() const {
    std::string text;
    for (const auto& line : lines_) {
        text += line;
        text += '\n';
    }
    return text;
}

}  // namespace clivora
