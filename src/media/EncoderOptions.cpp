#include "EncoderOptions.h"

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
}

namespace clivora::media {
namespace {

[[noreturn]] void Refuse(const std::string& text) { throw OptionError(text); }

std::int64_t ParseTime(const std::string& option, const std::string& value) {
    std::int64_t us = 0;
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
    if (value.empty() || *end != '\0' || !std::isfinite(d) || d != std::floor(d) || d < min ||
        d > max) {
        Refuse("Invalid value \"" + value + "\" for option " + option);
    }
    return static_cast<long long>(d);
}

double ParseNumber(const std::string& option, const std::string& value) {
    char* end = nullptr;
    const double d = av_strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0' || !std::isfinite(d)) {
        Refuse("Invalid value \"" + value + "\" for option " + option);
    }
    return d;
}

// Checks a codec option's value the way the encoder will read it.
void CheckCodecOption(const std::string& option, const std::string& name, const std::string& value) {
    struct Free {
        void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
    };
    std::unique_ptr<AVCodecContext, Free> ctx(avcodec_alloc_context3(nullptr));
    if (!ctx || av_opt_set(ctx.get(), name.c_str(), value.c_str(), 0) < 0) {
        Refuse("Invalid value \"" + value + "\" for option " + option);
    }
}

class Reader {
public:
    explicit Reader(std::string_view text) : tokens_(SplitOptionText(text)) {}
    bool AtEnd() const { return pos_ >= tokens_.size(); }
    std::string NextOption() {
        const std::string& token = tokens_[pos_++];
        if (token.size() < 2 || token[0] != '-') Refuse("Unexpected argument \"" + token + "\"");
        return token.substr(1);
    }
    std::string Value(const std::string& option) {
        if (AtEnd()) Refuse("Missing argument for option \"" + option + "\"");
        return tokens_[pos_++];
    }

private:
    std::vector<std::string> tokens_;
    std::size_t pos_ = 0;
};

struct TargetPreset {
    const char* videoCodec;
    const char* audioCodec;
    const char* muxer;
};

void ApplyTarget(OutputSettings& out, std::string target, const std::function<TvNorm()>& guessNorm) {
    TvNorm norm = TvNorm::Unknown;
    if (target.rfind("pal-", 0) == 0) {
        norm = TvNorm::Pal;
        target.erase(0, 4);
    } else if (target.rfind("ntsc-", 0) == 0) {
        norm = TvNorm::Ntsc;
        target.erase(0, 5);
    } else if (target.rfind("film-", 0) == 0) {
        norm = TvNorm::Film;
        target.erase(0, 5);
    }
    if (target != "vcd" && target != "svcd" && target != "dvd") Refuse("Unknown target: " + target);
    if (norm == TvNorm::Unknown && guessNorm) norm = guessNorm();
    if (norm == TvNorm::Unknown) {
        Refuse("Could not determine norm (PAL/NTSC/NTSC-Film) for target.");
    }

    const bool pal = norm == TvNorm::Pal;
    const char* rate = pal ? "25" : norm == TvNorm::Ntsc ? "30000/1001" : "24000/1001";
    av_parse_video_rate(&out.frameRate.emplace(), rate);
    auto codec = [&](const char* name, char kind, const char* value) {
        out.codecOptions.push_back({name, kind, value});
    };
    auto muxer = [&](const char* name, const char* value) {
        out.formatOptions.emplace_back(name, value);
    };
    codec("g", 'v', pal ? "15" : "18");
    if (target == "vcd") {
        out.videoCodec = "mpeg1video";
        out.audioCodec = "mp2";
        out.format = "vcd";
        out.width = 352;
        out.height = pal ? 288 : 240;
        codec("b", 'v', "1150000");
        codec("maxrate", 'v', "1150000");
        codec("minrate", 'v', "1150000");
        codec("bufsize", 'v', "327680");
        codec("b", 'a', "224000");
        out.sampleRate = 44100;
        out.channels = 2;
        muxer("packetsize", "2324");
        muxer("muxrate", "1411200");
        muxer("preload", "440000");
    } else if (target == "svcd") {
        out.videoCodec = "mpeg2video";
        out.audioCodec = "mp2";
        out.format = "svcd";
        out.width = 480;
        out.height = pal ? 576 : 480;
        out.pixelFormat = "yuv420p";
        codec("b", 'v', "2040000");
        codec("maxrate", 'v', "2516000");
        codec("minrate", 'v', "0");
        codec("bufsize", 'v', "1835008");
        codec("scan_offset", 0, "1");
        codec("b", 'a', "224000");
        out.sampleRate = 44100;
        muxer("packetsize", "2324");
    } else {
        out.videoCodec = "mpeg2video";
        out.audioCodec = "ac3";
        out.format = "dvd";
        out.width = 720;
        out.height = pal ? 576 : 480;
        out.pixelFormat = "yuv420p";
        codec("b", 'v', "6000000");
        codec("maxrate", 'v', "9000000");
        codec("minrate", 'v', "0");
        codec("bufsize", 'v', "1835008");
        muxer("packetsize", "2048");
        muxer("muxrate", "10080000");
        codec("b", 'a', "448000");
        out.sampleRate = 48000;
    }
}

std::string CheckedEncoder(const std::string& option, const std::string& name, AVMediaType type) {
    if (name == "copy") return name;
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec) Refuse("Unknown encoder '" + name + "'");
    if (codec->type != type) Refuse("Encoder '" + name + "' does not fit option " + option);
    return name;
}

}  // namespace

std::vector<std::string> SplitOptionText(std::string_view text) {
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i >= text.size()) break;
        std::string token;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') {
            if (text[i] == '"') {
                const auto close = text.find('"', i + 1);
                if (close == std::string_view::npos) Refuse("Unterminated quote in options");
                token.append(text.substr(i + 1, close - i - 1));
                i = close + 1;
            } else {
                token += text[i++];
            }
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

InputSettings ParseInputOptions(std::string_view text) {
    InputSettings in;
    Reader r(text);
    while (!r.AtEnd()) {
        const std::string opt = r.NextOption();
        if (opt == "vn") {
            in.noVideo = true;
        } else if (opt == "sn") {
            in.noSubtitles = true;
        } else if (opt == "ss") {
            in.startUs = ParseTime(opt, r.Value(opt));
        } else if (opt == "t") {
            in.durationUs = ParseTime(opt, r.Value(opt));
        } else if (opt == "threads") {
            const std::string v = r.Value(opt);
            CheckCodecOption(opt, "threads", v);
            in.threads = v;
        } else {
            Refuse("Unrecognized input option '" + opt + "'");
        }
    }
    return in;
}

OutputSettings ParseOutputOptions(std::string_view text, const std::function<TvNorm()>& guessNorm) {
    OutputSettings out;
    Reader r(text);
    while (!r.AtEnd()) {
        const std::string opt = r.NextOption();
        if (opt == "vn") {
            out.noVideo = true;
        } else if (opt == "sn") {
            out.noSubtitles = true;
        } else if (opt == "ss") {
            out.startUs = ParseTime(opt, r.Value(opt));
        } else if (opt == "t") {
            out.durationUs = ParseTime(opt, r.Value(opt));
        } else if (opt == "b:v" || opt == "b:a") {
            const std::string v = r.Value(opt);
            CheckCodecOption(opt, "b", v);
            out.codecOptions.push_back({"b", opt[2], v});
        } else if (opt == "qscale") {
            out.qscale = ParseNumber(opt, r.Value(opt));
        } else if (opt == "ac") {
            // Any whole number reads; it is judged only when an audio stream
            // takes it, as a video-only source never does.
            out.channels = static_cast<int>(ParseInteger(opt, r.Value(opt), INT_MIN, INT_MAX));
        } else if (opt == "ar") {
            out.sampleRate = static_cast<int>(ParseInteger(opt, r.Value(opt), INT_MIN, INT_MAX));
        } else if (opt == "r") {
            const std::string v = r.Value(opt);
            AVRational rate{};
            if (av_parse_video_rate(&rate, v.c_str()) < 0 || rate.num <= 0 || rate.den <= 0) {
                Refuse("Invalid framerate value: " + v);
            }
            out.frameRate = rate;
        } else if (opt == "c:v") {
            out.videoCodec = CheckedEncoder(opt, r.Value(opt), AVMEDIA_TYPE_VIDEO);
        } else if (opt == "c:a") {
            out.audioCodec = CheckedEncoder(opt, r.Value(opt), AVMEDIA_TYPE_AUDIO);
        } else if (opt == "c:s") {
            const std::string v = r.Value(opt);
            if (v != "copy") Refuse("Unsupported subtitle encoder '" + v + "'");
            out.copySubtitles = true;
        } else if (opt == "astrict" || opt == "vstrict") {
            const std::string v = r.Value(opt);
            CheckCodecOption(opt, "strict", v);
            out.codecOptions.push_back({"strict", opt[0], v});
        } else if (opt == "threads") {
            const std::string v = r.Value(opt);
            CheckCodecOption(opt, "threads", v);
            out.codecOptions.push_back({"threads", 0, v});
        } else if (opt == "tag:v") {
            const std::string v = r.Value(opt);
            char* end = nullptr;
            const unsigned long number = std::strtoul(v.c_str(), &end, 0);
            if (!v.empty() && *end == '\0') {
                out.videoTag = static_cast<std::uint32_t>(number);
            } else if (v.size() == 4) {
                out.videoTag = MKTAG(v[0], v[1], v[2], v[3]);
            } else {
                Refuse("Invalid codec tag \"" + v + "\"");
            }
        } else if (opt == "vol") {
            out.volume = static_cast<int>(ParseInteger(opt, r.Value(opt), 0, 1 << 20));
        } else if (opt == "aspect") {
            const std::string v = r.Value(opt);
            AVRational q{};
            if (av_parse_ratio(&q, v.c_str(), 255, 0, nullptr) < 0 || q.num <= 0 || q.den <= 0) {
                Refuse("Invalid aspect ratio: " + v);
            }
            out.aspect = q;
        } else if (opt == "vf") {
            out.videoFilters = r.Value(opt);
        } else if (opt == "f") {
            const std::string v = r.Value(opt);
            if (!av_guess_format(v.c_str(), nullptr, nullptr)) {
                Refuse("Requested output format '" + v + "' is not a suitable output format");
            }
            out.format = v;
        } else if (opt == "target") {
            ApplyTarget(out, r.Value(opt), guessNorm);
        } else {
            Refuse("Unrecognized option '" + opt + "'");
        }
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> OutputSettings::CodecOptionsFor(char kind) const {
    std::vector<std::pair<std::string, std::string>> result;
    for (const auto& o : codecOptions) {
        if (o.kind != 0 && o.kind != kind) continue;
        std::erase_if(result, [&](const auto& e) { return e.first == o.name; });
        result.emplace_back(o.name, o.value);
    }
    return result;
}

}  // namespace clivora::media
