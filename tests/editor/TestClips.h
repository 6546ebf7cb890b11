// Small clips for the editor tests, made once with the ffmpeg tool into the
// build tree.
#pragma once

#include <string>

namespace clivora::testing {

// A 160x120 test pattern of `seconds` at 25 pictures per second, MPEG-4 in
// AVI with a key picture every `gop` pictures and a silent stereo track.
std::string PatternClip(double seconds, int gop = 50);

}  // namespace clivora::testing
