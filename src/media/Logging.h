// How much the FFmpeg libraries and the encoders they wrap write to the
// terminal: warnings and errors only, unless CLIVORA_DEBUG=1 is set.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace clivora::media {

// True when the environment asks for the libraries' full output.
bool Debugging();

// Sets the libraries' log level once per process; the engine calls it before
// it opens anything. A program that chose a quieter level keeps it.
void SetUpLogging();

// Encoder options that silence an encoder's own statistics (x265 writes them
// straight to the terminal); added to `entries` unless debugging.
void AddQuietOptions(const char* encoder,
                     std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace clivora::media
