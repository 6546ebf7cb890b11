// The checks every command makes on its arguments before it starts work.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace clivora::cli {

// Why `path` cannot be opened for reading ("No such file or directory"), or
// an empty text when it can. A folder (a DVD's VIDEO_TS) and a drive count as
// readable when they can be opened.
std::string UnreadableReason(const std::string& path);

// Prints "clivora-cli COMMAND: PATH: REASON" on standard error for each path
// that cannot be read. True when every path can be read.
bool InputsReadable(std::string_view command, const std::vector<std::string>& paths);

}  // namespace clivora::cli
