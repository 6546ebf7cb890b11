// JSON output of the command-line front end.
#pragma once

#include <string>
#include <string_view>

namespace clivora::cli {

// A JSON string literal of `text`: UTF-8 passed through, control characters
// escaped, and each byte that is not part of well-formed UTF-8 written as U+FFFD.
std::string JsonString(std::string_view text);

}  // namespace clivora::cli
