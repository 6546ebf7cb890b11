/*
 * Turns option text in the style of the FFmpeg command line into settings, and throws OptionError
 * at the first thing it cannot accept. The text is split into tokens, which a Reader hands out in
 * order; input options go through a chain of comparisons, output options through a table whose
 * entries read their own values. Values are checked with the FFmpeg libraries where those can
 * judge them. Options for encoders are collected in a list in the order written, each tagged with
 * the stream kind it is for, and CodecOptionsFor later settles repeats in favour of the last.
 */
#include "EncoderOptions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/eval.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

namespace clivora::media {
namespace {

// Being noreturn lets functions such as ParseTag end in a refusal without a return value. The
// throw leaves the parser at once, so half-filled settings do not reach the caller.
[[noreturn]] void Refuse(const std::string& text) { throw OptionError(text); }

std::int64_t ParseTime(const std::string& option, const std::string& value) {
    std::int64_t us = 0;
    // The last argument asks for a duration, not a date: "90" and "00:01:30" both give 90000000. A
    // negative time such as "-10" passes here too.
    if (av_parse_time(&us, value.c_str(), 1) < 0) {
        Refuse("Invalid duration for " + option + ": " + value);
    }
    return us;
}

// A whole number as the tools read it (av_strtod, so "44.1k" is 44100).
long long ParseInteger(const std::string& option, const std::string& value, long long min,
                       long long max) {
    char* end = nullptr;
    const double d = av_strtod(value.c_str(), &end);
    // An empty value is tested by itself, because for it the end pointer already stands on the
    // terminator. "2x" fails on the leftover letter and "1.5" on the fraction, while "1.5k" is
    // 1500 and passes. The range is compared as a double, ahead of the cast, so the cast stays
    // within what the caller allows.
    if (value.empty() || *end != '\0' || !std::isfinite(d) || d != std::floor(d) || d < min ||
        d > max) {
        Refuse("Invalid value \"" + value + "\" for option " + option);
    }
    return static_cast<long long>(d);
}

// Like ParseInteger, but fractions are allowed and there is no range; infinity and NaN are
// refused.
double ParseNumber(const std::string& option, const std::string& value) {
    char* end = nullptr;
    const double d = av_strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0' || !std::isfinite(d)) {
        Refuse("Invalid value \"" + value + "\" for option " + option);
    }
    return d;
}

// Checks a codec option's value the way the encoder will read it.
void CheckCodecOption(const std::string& option, const std::string& name,
                      const std::string& value) {
    struct Free {
        // avcodec_free_context wants the address of the pointer to clear it; here that is the
        // deleter's own copy.
        void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
    };
    // A context made without a codec knows the options shared by all codecs but none of a single
    // encoder's own; ApplyVideoEncoderOption deals with those.
    std::unique_ptr<AVCodecContext, Free> ctx(avcodec_alloc_context3(nullptr));
    // The context is thrown away after the test and the value stays text, so "2M" is stored as
    // written. The refusal shows the option as the user typed it, such as "b:v", not the library's
    // name "b".
    if (!ctx || av_opt_set(ctx.get(), name.c_str(), value.c_str(), 0) < 0) {
        Refuse("Invalid value \"" + value + "\" for option " + option);
    }
}

// Walks the tokens once, front to back. Whether a token is an option or a value depends only on
// which method asks for it, so each option must take exactly the values that belong to it.
class Reader {
  public:
    explicit Reader(std::string_view text) : tokens_(SplitOptionText(text)) {}
    bool AtEnd() const { return pos_ >= tokens_.size(); }
    // To be called only when AtEnd() is false. A lone "-" is refused, as no name would be left
    // after it.
    std::string NextOption() {
        const std::string& token = tokens_[pos_++];
        if (token.size() < 2 || token[0] != '-') Refuse("Unexpected argument \"" + token + "\"");
        return token.substr(1);
    }
    // Takes the next token as it is, even one that begins with "-": in "-ss -5" the value is "-5".
    // Each call moves on, so an option calls this once and keeps the result if it needs it twice.
    std::string Value(const std::string& option) {
        if (AtEnd()) Refuse("Missing argument for option \"" + option + "\"");
        return tokens_[pos_++];
    }

  private:
    std::vector<std::string> tokens_;
    std::size_t pos_ = 0;
};

// The DVD-family standards of -target: encoders, muxer, frame size and the
// rates the FFmpeg tools set for them. Heights are PAL's and NTSC's.
struct TargetPreset {
    // Matched against the target without its norm prefix, and also used as the name of the muxer.
    std::string_view name;
    const char* videoCodec;
    const char* audioCodec;
    int width, palHeight, ntscHeight;
    // An empty text means the target does not ask for a pixel format.
    const char* pixelFormat;
    // A channel count of 0 means the target leaves the channels alone.
    int sampleRate, channels;
    // The same option name can occur twice with different kinds, as "b" does for video and audio.
    std::vector<CodecOption> codecOptions;
    std::vector<std::pair<std::string, std::string>> muxerOptions;
};

const std::vector<TargetPreset>& TargetPresets() {
    // Built at the first call and kept until the program ends, so the returned reference and the
    // pointers taken from it stay valid.
    static const std::vector<TargetPreset> presets{
        {"vcd",
         "mpeg1video",
         "mp2",
         352,
         288,
         240,
         "",
         44100,
         2,
         {{"b", 'v', "1150000"},
          {"maxrate", 'v', "1150000"},
          {"minrate", 'v', "1150000"},
          {"bufsize", 'v', "327680"},
          {"b", 'a', "224000"}},
         {{"packetsize", "2324"}, {"muxrate", "1411200"}, {"preload", "440000"}}},
        {"svcd",
         "mpeg2video",
         "mp2",
         480,
         576,
         480,
         "yuv420p",
         44100,
         0,
         {{"b", 'v', "2040000"},
          {"maxrate", 'v', "2516000"},
          {"minrate", 'v', "0"},
          {"bufsize", 'v', "1835008"},
          {"scan_offset", 0, "1"},
          {"b", 'a', "224000"}},
         {{"packetsize", "2324"}}},
        {"dvd",
         "mpeg2video",
         "ac3",
         720,
         576,
         480,
         "yuv420p",
         48000,
         0,
         {{"b", 'v', "6000000"},
          {"maxrate", 'v', "9000000"},
          {"minrate", 'v', "0"},
          {"bufsize", 'v', "1835008"},
          {"b", 'a', "448000"}},
         {{"packetsize", "2048"}, {"muxrate", "10080000"}}},
    };
    return presets;
}

// "pal-dvd" -> Pal and "dvd"; no prefix -> Unknown.
TvNorm SplitNorm(std::string& target) {
    static const std::pair<std::string_view, TvNorm> prefixes[] = {
        {"pal-", TvNorm::Pal}, {"ntsc-", TvNorm::Ntsc}, {"film-", TvNorm::Film}};
    for (const auto& [prefix, norm] : prefixes) {
        // Searching backwards from position 0 can only match at the very start, so this tests for
        // a prefix.
        if (target.rfind(prefix, 0) == 0) {
            // The caller's string is cut in place, leaving it the bare target name to look up.
            target.erase(0, prefix.size());
            return norm;
        }
    }
    return TvNorm::Unknown;
}

// Writes the target's values over what earlier options set, while options that follow it can
// change them again. "film-dvd" gives the dvd preset at 24000/1001 with 720x480, since only Pal
// takes the PAL height, and a "g" of 18.
void ApplyTarget(OutputSettings& out, std::string target,
                 const std::function<TvNorm()>& guessNorm) {
    TvNorm norm = SplitNorm(target);
    const auto& presets = TargetPresets();
    const auto preset = std::find_if(presets.begin(), presets.end(),
                                     [&](const TargetPreset& p) { return p.name == target; });
    // An unknown name is refused before the norm is asked for, so no guess is made in vain.
    if (preset == presets.end()) Refuse("Unknown target: " + target);
    // A prefix in the text wins over the guess. The function may be empty; with no prefix the
    // target is then refused below.
    if (norm == TvNorm::Unknown && guessNorm) norm = guessNorm();
    if (norm == TvNorm::Unknown) {
        Refuse("Could not determine norm (PAL/NTSC/NTSC-Film) for target.");
    }

    const bool pal = norm == TvNorm::Pal;
    const char* rate = pal ? "25" : norm == TvNorm::Ntsc ? "30000/1001" : "24000/1001";
    // emplace creates the optional's value first, so the parser has a place to write the rate.
    av_parse_video_rate(&out.frameRate.emplace(), rate);
    out.codecOptions.push_back({"g", 'v', pal ? "15" : "18"});
    out.videoCodec = preset->videoCodec;
    out.audioCodec = preset->audioCodec;
    out.format = std::string(preset->name);
    out.width = preset->width;
    out.height = pal ? preset->palHeight : preset->ntscHeight;
    if (*preset->pixelFormat) out.pixelFormat = preset->pixelFormat;
    // Appended, not merged: a "b" from an earlier -b:v stays in the list but loses to the
    // preset's, as CodecOptionsFor keeps the last one.
    out.codecOptions.insert(out.codecOptions.end(), preset->codecOptions.begin(),
                            preset->codecOptions.end());
    out.sampleRate = preset->sampleRate;
    // When the preset names no count, one set by an earlier -ac stays in force.
    if (preset->channels > 0) out.channels = preset->channels;
    out.formatOptions.insert(out.formatOptions.end(), preset->muxerOptions.begin(),
                             preset->muxerOptions.end());
}

std::string CheckedEncoder(const std::string& option, const std::string& name, AVMediaType type) {
    // "copy" is not an encoder the library could find; it passes through as a word of its own.
    if (name == "copy") return name;
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec) Refuse("Unknown encoder '" + name + "'");
    // An encoder can exist and still be of the wrong kind, as with "aac" given to -c:v.
    if (codec->type != type) Refuse("Encoder '" + name + "' does not fit option " + option);
    return name;
}

// An option of the video encoder's own (-crf, -preset, -cpu-used ...). Its
// value is checked by the encoder chosen with -c:v before it, when that one
// knows the option; an encoder without it ignores it, as the tools do.
void ApplyVideoEncoderOption(OutputSettings& out, const std::string& opt,
                             const std::string& value) {
    // Without a chosen encoder, or with "copy", there is nothing to test the value against, and it
    // is stored unchecked. So "-c:v" has to stand before "-crf" for the value of "-crf" to be
    // checked here.
    const AVCodec* codec = out.videoCodec.empty() || out.videoCodec == "copy"
                               ? nullptr
                               : avcodec_find_encoder_by_name(out.videoCodec.c_str());
    // An encoder that has no options of its own has no priv_class, and there would be nothing to
    // set on its private data.
    if (codec && codec->priv_class) {
        struct Free {
            void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
        };
        // Allocating the context for this codec also creates its private data with the defaults,
        // so a value can be tried without opening the encoder.
        std::unique_ptr<AVCodecContext, Free> ctx(avcodec_alloc_context3(codec));
        if (!ctx) Refuse("Out of memory");
        const int rc = av_opt_set(ctx->priv_data, opt.c_str(), value.c_str(), 0);
        // An option the encoder does not know is let through; only a value it rejects is an error.
        if (rc < 0 && rc != AVERROR_OPTION_NOT_FOUND) {
            Refuse("Invalid value \"" + value + "\" for option " + opt);
        }
    }
    out.codecOptions.push_back({opt, 'v', value});
}

}  // namespace

// Asks the libavcodec in use, so the answer depends on which encoders that library was built with.
bool HasEncoder(const std::string& name, AVMediaType type) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    return codec && codec->type == type;
}

// Splits at spaces and tabs, with double quotes holding text together. Quotes may start in the
// middle of a token: a" b"c becomes the one token "a bc". A pair of quotes with nothing inside
// gives an empty token, not none. A backslash is an ordinary character, so a value cannot contain
// a double quote.
std::vector<std::string> SplitOptionText(std::string_view text) {
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        // Reached after trailing blanks; without it they would add an empty token at the end.
        if (i >= text.size()) break;
        std::string token;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') {
            if (text[i] == '"') {
                const auto close = text.find('"', i + 1);
                if (close == std::string_view::npos) Refuse("Unterminated quote in options");
                token.append(text.substr(i + 1, close - i - 1));
                // Goes on in the same token behind the closing quote; only a blank outside quotes
                // or the end of the text finishes it.
                i = close + 1;
            } else {
                token += text[i++];
            }
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// Knows just the few options an input takes and refuses others, even ones valid for an output.
// When an option is repeated, the last value stays.
InputSettings ParseInputOptions(std::string_view text) {
    InputSettings in;
    Reader r(text);
    while (!r.AtEnd()) {
        const std::string opt = r.NextOption();
        if (opt == "vn") {
            in.noVideo = true;
        } else if (opt == "sn") {
            in.noSubtitles = true;
        } else if (opt == "noautorotate") {
            in.autorotate = false;
        } else if (opt == "ss") {
            in.startUs = ParseTime(opt, r.Value(opt));
        } else if (opt == "t") {
            in.durationUs = ParseTime(opt, r.Value(opt));
        } else if (opt == "threads") {
            const std::string v = r.Value(opt);
            // The library judges the value, so words it knows, such as "auto", pass as well as
            // numbers; the text is kept unchanged.
            CheckCodecOption(opt, "threads", v);
            in.threads = v;
        } else {
            Refuse("Unrecognized input option '" + opt + "'");
        }
    }
    return in;
}

namespace {

// One output option: its name after the "-" and what it does, reading its
// value from `r` when it takes one.
struct OutputOption {
    std::string_view name;
    // A plain function pointer, so the table's lambdas cannot capture anything and get all they
    // need as arguments. An entry that takes a value must read it from `r`, or the value would be
    // taken for the next option.
    void (*apply)(OutputSettings& out, const std::string& opt, Reader& r,
                  const std::function<TvNorm()>& guessNorm);
};

// `opt` is the spelling for error messages and `name` the library's own. `kind` is 'v' or 'a' for
// one kind of stream, or 0 for both.
void ApplyCodecOption(OutputSettings& out, const std::string& opt, const std::string& name,
                      char kind, const std::string& value) {
    CheckCodecOption(opt, name, value);
    out.codecOptions.push_back({name, kind, value});
}

std::uint32_t ParseTag(const std::string& v) {
    char* end = nullptr;
    // Base 0 accepts decimal and 0x numbers. A number is tried first, so "1234" is the number and
    // not four characters. Otherwise the text must have exactly four characters, the first going
    // into the lowest byte: "avc1" gives 0x31637661.
    const unsigned long number = std::strtoul(v.c_str(), &end, 0);
    if (!v.empty() && *end == '\0') return static_cast<std::uint32_t>(number);
    if (v.size() == 4) return MKTAG(v[0], v[1], v[2], v[3]);
    Refuse("Invalid codec tag \"" + v + "\"");
}

AVRational ParseRate(const std::string& v) {
    AVRational rate{};
    // Takes "25", "30000/1001" and the library's names such as "ntsc". Both terms must be above
    // zero, so the rate can be inverted into a frame duration.
    if (av_parse_video_rate(&rate, v.c_str()) < 0 || rate.num <= 0 || rate.den <= 0) {
        Refuse("Invalid framerate value: " + v);
    }
    return rate;
}

AVRational ParseAspect(const std::string& v) {
    AVRational q{};
    // "16:9" is read as 16/9, with 255 as the largest term. A zero or negative term is refused, as
    // it describes no shape.
    if (av_parse_ratio(&q, v.c_str(), 255, 0, nullptr) < 0 || q.num <= 0 || q.den <= 0) {
        Refuse("Invalid aspect ratio: " + v);
    }
    return q;
}

// A colour tag by its FFmpeg name ("bt709"); `index` is what the libraries
// answer for the name, negative when they know none.
int ColourTag(const std::string& opt, const std::string& value, int index) {
    // Tested while still an int, before the callers cast it to their enum types.
    if (index < 0) Refuse("Invalid value \"" + value + "\" for option " + opt);
    return index;
}

// "0:a:1", "0:V:0?", "0:s?": input 0 only, as the program has one input.
StreamMap ParseMap(const std::string& opt, const std::string& value) {
    StreamMap map;
    // The text is kept as written, including the "?" that is cut from the working copy. For
    // "0:a:1?" the result is optional, kind 'a', number 1; for "0:s" the number keeps its default.
    map.text = value;
    std::string v = value;
    if (!v.empty() && v.back() == '?') {
        map.optional = true;
        v.pop_back();
    }
    const auto bad = [&] { Refuse("Invalid value \"" + value + "\" for option " + opt); };
    // The length is tested first, since the kind is read from the third character.
    if (v.size() < 3 || v.compare(0, 2, "0:") != 0) bad();
    map.kind = v[2];
    if (std::string_view("vVas").find(map.kind) == std::string_view::npos) bad();
    if (v.size() > 3) {
        // After the kind comes either nothing or a colon with a number, so "0:a1" and "0:a:" are
        // refused.
        if (v[3] != ':' || v.size() == 4) bad();
        map.number = static_cast<int>(ParseInteger(opt, v.substr(4), 0, 1 << 16));
    }
    return map;
}

using Norm = const std::function<TvNorm()>&;

// Each entry is found by its full name, so their order has no effect on parsing. Entries that set
// a field replace what an earlier option wrote there, while those for codec options, muxer options
// and maps add to a list.
const OutputOption kOutputOptions[] = {
    {"vn", [](OutputSettings& out, const std::string&, Reader&, Norm) { out.noVideo = true; }},
    {"sn", [](OutputSettings& out, const std::string&, Reader&, Norm) { out.noSubtitles = true; }},
    {"ss", [](OutputSettings& out, const std::string& opt, Reader& r,
              Norm) { out.startUs = ParseTime(opt, r.Value(opt)); }},
    {"t", [](OutputSettings& out, const std::string& opt, Reader& r,
             Norm) { out.durationUs = ParseTime(opt, r.Value(opt)); }},
    {"b:v", [](OutputSettings& out, const std::string& opt, Reader& r,
               Norm) { ApplyCodecOption(out, opt, "b", 'v', r.Value(opt)); }},
    {"b:a", [](OutputSettings& out, const std::string& opt, Reader& r,
               Norm) { ApplyCodecOption(out, opt, "b", 'a', r.Value(opt)); }},
    {"qscale", [](OutputSettings& out, const std::string& opt, Reader& r,
                  Norm) { out.qscale = ParseNumber(opt, r.Value(opt)); }},
    // Any whole number reads for -ac and -ar; it is judged only when an audio
    // stream takes it, as a video-only source never does.
    {"ac",
     [](OutputSettings& out, const std::string& opt, Reader& r, Norm) {
         // The limits are those of int, so the cast keeps the value, zero and negative ones
         // included.
         out.channels = static_cast<int>(ParseInteger(opt, r.Value(opt), INT_MIN, INT_MAX));
     }},
    {"ar",
     [](OutputSettings& out, const std::string& opt, Reader& r, Norm) {
         out.sampleRate = static_cast<int>(ParseInteger(opt, r.Value(opt), INT_MIN, INT_MAX));
     }},
    {"r", [](OutputSettings& out, const std::string& opt, Reader& r,
             Norm) { out.frameRate = ParseRate(r.Value(opt)); }},
    {"c:v", [](OutputSettings& out, const std::string& opt, Reader& r,
               Norm) { out.videoCodec = CheckedEncoder(opt, r.Value(opt), AVMEDIA_TYPE_VIDEO); }},
    {"c:a", [](OutputSettings& out, const std::string& opt, Reader& r,
               Norm) { out.audioCodec = CheckedEncoder(opt, r.Value(opt), AVMEDIA_TYPE_AUDIO); }},
    {"c:s",
     [](OutputSettings& out, const std::string& opt, Reader& r, Norm) {
         // Kept in a local because the value is needed twice and a second call to Value would take
         // the next token. Subtitles can only be copied; any encoder name is refused.
         const std::string v = r.Value(opt);
         if (v != "copy") Refuse("Unsupported subtitle encoder '" + v + "'");
         out.copySubtitles = true;
     }},
    {"astrict", [](OutputSettings& out, const std::string& opt, Reader& r,
                   Norm) { ApplyCodecOption(out, opt, "strict", 'a', r.Value(opt)); }},
    {"vstrict", [](OutputSettings& out, const std::string& opt, Reader& r,
                   Norm) { ApplyCodecOption(out, opt, "strict", 'v', r.Value(opt)); }},
    {"threads", [](OutputSettings& out, const std::string& opt, Reader& r,
                   Norm) { ApplyCodecOption(out, opt, "threads", 0, r.Value(opt)); }},
    {"tag:v", [](OutputSettings& out, const std::string& opt, Reader& r,
                 Norm) { out.videoTag = ParseTag(r.Value(opt)); }},
    {"pix_fmt",
     [](OutputSettings& out, const std::string& opt, Reader& r, Norm) {
         const std::string v = r.Value(opt);
         // The name is looked up just to refuse an unknown one; the settings keep the text, not
         // the number found.
         if (av_get_pix_fmt(v.c_str()) == AV_PIX_FMT_NONE) Refuse("Unknown pixel format: " + v);
         out.pixelFormat = v;
     }},
    {"color_primaries",
     [](OutputSettings& out, const std::string& opt, Reader& r, Norm) {
         const std::string v = r.Value(opt);
         out.colorPrimaries =
             static_cast<AVColorPrimaries>(ColourTag(opt, v, av_color_primaries_from_name(v.c_str())));
     }},
    {"color_trc",
     [](OutputSettings& out, const std::string& opt, Reader& r, Norm) {
         const std::string v = r.Value(opt);
         out.colorTransfer = static_cast<AVColorTransferCharacteristic>(
             ColourTag(opt, v, av_color_transfer_from_name(v.c_str())));
     }},
    {"colorspace",
     [](OutputSettings& out, const std::string& opt, Reader& r, Norm) {
         const std::string v = r.Value(opt);
         out.colorSpace = static_cast<AVColorSpace>(ColourTag(opt, v, av_color_space_from_name(v.c_str())));
     }},
    {"crf", [](OutputSettings& out, const std::string& opt, Reader& r,
               Norm) { ApplyVideoEncoderOption(out, opt, r.Value(opt)); }},
    {"preset", [](OutputSettings& out, const std::string& opt, Reader& r,
                  Norm) { ApplyVideoEncoderOption(out, opt, r.Value(opt)); }},
    {"cpu-used", [](OutputSettings& out, const std::string& opt, Reader& r,
                    Norm) { ApplyVideoEncoderOption(out, opt, r.Value(opt)); }},
    {"deadline", [](OutputSettings& out, const std::string& opt, Reader& r,
                    Norm) { ApplyVideoEncoderOption(out, opt, r.Value(opt)); }},
    {"row-mt", [](OutputSettings& out, const std::string& opt, Reader& r,
                  Norm) { ApplyVideoEncoderOption(out, opt, r.Value(opt)); }},
    {"movflags",
     [](OutputSettings& out, const std::string& opt, Reader& r, Norm) {
         // Stored as text in the list that also holds the muxer options of a -target, in the order
         // written.
         out.formatOptions.emplace_back("movflags", r.Value(opt));
     }},
    {"vol",
     [](OutputSettings& out, const std::string& opt, Reader& r, Norm) {
         out.volume = static_cast<int>(ParseInteger(opt, r.Value(opt), 0, 1 << 20));
     }},
    {"aspect", [](OutputSettings& out, const std::string& opt, Reader& r,
                  Norm) { out.aspect = ParseAspect(r.Value(opt)); }},
    {"burn_subtitle",
     [](OutputSettings& out, const std::string& opt, Reader& r, Norm) {
         out.burnSubtitle = static_cast<int>(ParseInteger(opt, r.Value(opt), 0, 1 << 16));
     }},
    {"metadata:s:v:0",
     [](OutputSettings& out, const std::string& opt, Reader& r, Norm) {
         const std::string v = r.Value(opt);
         // Only the rotation can be set this way. "rotate=90" has its first 7 characters cut off
         // and gives 90; a full turn either way is the limit.
         if (v.rfind("rotate=", 0) != 0) Refuse("Unsupported stream metadata \"" + v + "\"");
         out.videoRotation = static_cast<int>(ParseInteger(opt, v.substr(7), -360, 360));
     }},
    {"map", [](OutputSettings& out, const std::string& opt, Reader& r,
               Norm) { out.maps.push_back(ParseMap(opt, r.Value(opt))); }},
    {"vf", [](OutputSettings& out, const std::string& opt, Reader& r,
              Norm) { out.videoFilters = r.Value(opt); }},
    {"f",
     [](OutputSettings& out, const std::string& opt, Reader& r, Norm) {
         const std::string v = r.Value(opt);
         // With only a short name given, the lookup matches muxer names and no file extension
         // comes into play.
         if (!av_guess_format(v.c_str(), nullptr, nullptr)) {
             Refuse("Requested output format '" + v + "' is not a suitable output format");
         }
         out.format = v;
     }},
    {"target", [](OutputSettings& out, const std::string& opt, Reader& r,
                  Norm guessNorm) { ApplyTarget(out, r.Value(opt), guessNorm); }},
};

}  // namespace

// Applies the options strictly in the order written, which decides what wins: "-target pal-vcd -r
// 30" ends at 30 frames, the reverse order at 25. `guessNorm` is called only for a -target without
// a norm prefix.
OutputSettings ParseOutputOptions(std::string_view text, const std::function<TvNorm()>& guessNorm) {
    OutputSettings out;
    Reader r(text);
    while (!r.AtEnd()) {
        const std::string opt = r.NextOption();
        const auto* option = std::find_if(std::begin(kOutputOptions), std::end(kOutputOptions),
                                          [&](const OutputOption& o) { return o.name == opt; });
        // An unknown option cannot be skipped, because nothing tells whether the token after it is
        // its value.
        if (option == std::end(kOutputOptions)) Refuse("Unrecognized option '" + opt + "'");
        option->apply(out, opt, r, guessNorm);
    }
    return out;
}

// Gives the options for one kind of stream with each name once. After "-target pal-dvd -b:v 4M",
// kind 'v' has "b" as "4M", and the preset's 6000000 is gone; kind 'a' still has "b" as 448000.
std::vector<std::pair<std::string, std::string>> OutputSettings::CodecOptionsFor(char kind) const {
    std::vector<std::pair<std::string, std::string>> result;
    for (const auto& o : codecOptions) {
        // Kind 0 fits both video and audio, as with -threads.
        if (o.kind != 0 && o.kind != kind) continue;
        // Dropping the earlier entry before adding the new one makes the last value win, and moves
        // the name to the place of its last use.
        std::erase_if(result, [&](const auto& e) { return e.first == o.name; });
        result.emplace_back(o.name, o.value);
    }
    return result;
}

}  // namespace clivora::media
