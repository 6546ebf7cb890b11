// Option strings of an encoder task, in the command-line syntax of the FFmpeg
// tools, turned into settings. Only the options this program produces are
// known; anything else, or a malformed value, refuses the task.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

namespace clivora::media {

class OptionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Splits an option string at blanks; a double-quoted part may hold blanks
// and loses its quotes. Throws OptionError on an unterminated quote.
std::vector<std::string> SplitOptionText(std::string_view text);

// Whether the FFmpeg libraries in use have an encoder of that name for that
// kind of stream.
bool HasEncoder(const std::string& name, AVMediaType type);

struct InputSettings {
    std::optional<std::int64_t> startUs;     // -ss: seek, then drop what comes before
    std::optional<std::int64_t> durationUs;  // -t
    bool noVideo = false;                    // -vn
    bool noSubtitles = false;                // -sn
    std::optional<std::string> threads;      // -threads for the decoders
    bool autorotate = true;  // turn pictures upright by their display matrix; -noautorotate
};

InputSettings ParseInputOptions(std::string_view text);

enum class TvNorm { Unknown, Pal, Ntsc, Film };

// One codec option as "-name[:v|:a] value" would set it, applied to every
// encoder of the matching kind ('v', 'a', or 0 for all) in the order given.
struct CodecOption {
    std::string name;
    char kind = 0;
    std::string value;
};

// One -map of input 0's streams, "0:T[:N][?]": the streams of kind T ('v'
// video, 'V' video but cover pictures, 'a' audio, 's' subtitles), only the
// N-th of them (0-based) when given; `optional` ("?") when matching none is
// no error. Once any -map is given only the mapped streams are written.
struct StreamMap {
    char kind = 'v';
    int number = -1;  // -1: every stream of the kind
    bool optional = false;
    std::string text;  // as given, for errors
};

struct OutputSettings {
    std::string format;                      // -f, or the muxer of -target
    std::optional<std::int64_t> startUs;     // -ss on the output: drop what comes before
    std::optional<std::int64_t> durationUs;  // -t
    bool noVideo = false;                    // -vn
    bool noSubtitles = false;                // -sn
    std::string videoCodec;                  // -c:v: "" = the container's default, or "copy"
    std::string audioCodec;                  // -c:a
    bool copySubtitles = false;              // -c:s copy
    std::optional<AVRational> frameRate;     // -r
    int sampleRate = 0;                      // -ar
    int channels = 0;                        // -ac
    std::optional<double> qscale;            // -qscale: fixed quality instead of a bit rate
    std::optional<std::uint32_t> videoTag;   // -tag:v
    int volume = 256;                        // -vol, 256 = unchanged
    std::optional<AVRational> aspect;        // -aspect: display aspect
    std::string videoFilters;                // -vf
    std::vector<StreamMap> maps;             // -map
    // -metadata:s:v:0 rotate=DEG: the video's display turn, clockwise,
    // instead of the source's (0: none).
    std::optional<int> videoRotation;
    // -burn_subtitle N, this program's own: picture subtitle stream N
    // (0-based) is drawn into the pictures as DVD subpictures are.
    std::optional<int> burnSubtitle;
    int width = 0, height = 0;  // frame size of a -target standard
    std::string pixelFormat;    // -pix_fmt, or the pixel format of a -target
    // -color_primaries, -color_trc, -colorspace: how the pictures are tagged
    // (the source's tags when not given).
    std::optional<AVColorPrimaries> colorPrimaries;
    std::optional<AVColorTransferCharacteristic> colorTransfer;
    std::optional<AVColorSpace> colorSpace;
    std::vector<CodecOption>
        codecOptions;  // -b:v, -b:a, -threads, -astrict, -vstrict, target rates
    // Muxer options: -movflags, and those of a -target.
    std::vector<std::pair<std::string, std::string>> formatOptions;

    // The codec options for one encoder kind, later ones replacing earlier.
    std::vector<std::pair<std::string, std::string>> CodecOptionsFor(char kind) const;
};

// `guessNorm` is asked only for a -target without a pal-/ntsc-/film- prefix;
// it looks at the task's inputs the way the FFmpeg tools do.
OutputSettings ParseOutputOptions(std::string_view text, const std::function<TvNorm()>& guessNorm);

}  // namespace clivora::media
