// "clivora-cli snapshot SOURCE --at TIME --output FILE.jpg|FILE.bmp [--title N]":
// the exact picture of a file, or of title N of a DVD source, at a time,
// saved the way the preview's snapshot button saves it.
#pragma once

#include <string>
#include <vector>

namespace clivora::cli {

// `args` are the words after "snapshot". TIME is HH:MM:SS[.mmm] or seconds.
// 0 when the picture was saved; 1 when the source cannot be opened, has no
// picture at that time or the file cannot be written (one line on stderr
// says why); 2 on a usage error.
int RunSnapshotCommand(const std::vector<std::string>& args);

}  // namespace clivora::cli
