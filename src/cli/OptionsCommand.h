// "clivora-cli options" prints the encoder settings that a conversion of one
// file with a catalogue profile would use; "clivora-cli convert" converts
// files with those settings as a batch, showing their progress.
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

// clivora-cli convert --profile INDEX FILE... [the same flags but --json]
//     [--batch auto|1..10] [--priority 0..5]
// One task per file, run as many at once as the batch setting allows (auto:
// up to 10, two when H.264 tasks ask for the processors); with --merge one
// task joins every file into the output named after the last one. The
// priority is that of the worker threads, 0 idle .. 5 highest.
// 0 when every file was converted, 1 otherwise, 2 on a usage error.
int RunConvertCommand(const std::vector<std::string>& args);

}  // namespace clivora::cli
