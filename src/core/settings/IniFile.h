// A sectioned settings text of the classic kind: "[Section]" lines, then
// "key=value" lines. Sections and keys match without regard to case, values
// are kept exactly as stored (surrounding blanks aside), nothing is escaped.
// Lines the reader does not understand (comments, blank lines, anything else)
// are kept when the text is written back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clivora {

class IniDocument {
  public:
    static IniDocument Parse(std::string_view text);

    // The value of the first matching key in the first matching section.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;

    // Replaces the key's value, or adds the key at the end of its section, or
    // adds the section at the end of the document.
    void Set(std::string_view section, std::string_view key, std::string_view value);

    std::string Text() const;

  private:
    std::vector<std::string> lines_;
};

}  // namespace clivora
