// Writing a whole file so that a failure never costs the earlier one: the
// bytes go to a hidden temporary file beside it, which is renamed over it
// only once all of it is on disk.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace clivora {

// Writes `bytes` as `file` (mode `mode`). False when any step fails; then
// `file` is as it was and no temporary file is left.
bool ReplaceFileContents(const std::filesystem::path& file, std::string_view bytes,
                         mode_t mode = 0644);

}  // namespace clivora
