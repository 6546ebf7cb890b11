// "clivora-cli options" prints the encoder settings that a conversion of one
// file with a catalogue profile would use; "clivora-cli convert" converts
// files with those settings, one after another, showing their progress.
#pragma once

#include <string>
#include <vector>

namespace clivora::cli {

// clivora-cli options --profile INDEX FILE [--vbr Highest|Medium|Lowest]
//     [--norm Auto|PAL|NTSC] [--output DIR] [--dvd-mode] [--merge]
//     [--trim START-END] [--crop LEFT,RIGHT,TOP,BOTTOM] [--set FIELD=VALUE]... [--json]
// `args` are the words after "options". 0 on success, 1 when the file is
// skipped, 2 on a usage error.
int RunOptionsCommand(const std::vector<std::string>& args);

// clivora-cli convert --profile INDEX FILE... [the same flags but --json and --merge]
// 0 when every file was converted, 1 otherwise, 2 on a usage error.
int RunConvertCommand(const std::vector<std::string>& args);

}  // namespace clivora::cli
