#pragma once

#include <string>
#include <vector>

namespace clivora::cli {

// clivora-cli transcode --input FILE [--input-options "…"] --output FILE
//                       [--output-options "…"]
int RunTranscodeCommand(const std::vector<std::string>& args);

}  // namespace clivora::cli
