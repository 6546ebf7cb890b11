// A look at a subtitle file before libass draws it: files it would choke on
// (binary data, a line of megabytes, a file far too large) are refused with
// the reason, and text that is not UTF-8 is told apart so that it can be
// read in its own encoding.
#pragma once

#include <string>

namespace clivora::media {

struct SubtitleFileFacts {
    std::string problem;  // why the file cannot be drawn; empty when it can
    bool utf8 = true;     // the text is UTF-8 (or plain ASCII)
};

// Reads `path` (UTF-8) through once.
SubtitleFileFacts ReadSubtitleFacts(const std::string& path);

}  // namespace clivora::media
