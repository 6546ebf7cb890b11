// "clivora-cli probe FILE... [--json]": probes files as adding them to the
// source list would and prints each new item's source facts or why the file
// was skipped.
#pragma once

#include <string>
#include <vector>

namespace clivora::cli {

// `args` are the words after "probe". Returns 0 when every file was probed
// or skipped, 2 on a usage error.
int RunProbeCommand(const std::vector<std::string>& args);

}  // namespace clivora::cli
