#include "CommandBuilder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "OutputName.h"
#include "TextFormats.h"

namespace clivora {
namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool Contains(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

bool OneOf(const std::string& text, std::initializer_list<const char*> options) {
    return std::any_of(options.begin(), options.end(), [&](const char* o) { return text == o; });
}

// The codec name up to its first "(".
std::string CodecBase(const std::string& codec) { return codec.substr(0, codec.find('(')); }

long long Round(double value) { return static_cast<long long>(RoundHalfEven(value)); }
long long Half(long long value) { return value / 2; }
long long Even(long long value) { return 2 * (value / 2); }

// "pad=" with the padded size and the picture's place in it.
std::string PadFilter(long long w, long long h, long long top, long long bottom, long long left,
                      long long right) {
    return "pad=" + std::to_string(w + left + right) + ":" + std::to_string(h + top + bottom) +
           ":" + std::to_string(left) + ":" + std::to_string(top) + ":black";
}

bool Finite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Working values of one build.
struct Build {
    std::string options;
    std::string ext;
    std::string vcodec, acodec, vdefault, adefault;
    std::string channels, samplerate, framerate, resolution, aspect, filters;
    long long Ws = 0, Hs = 0, Wo = 0, Ho = 0, Nw = 0, Nh = 0;
    bool resize = false;
    bool standard = false;

    void Append(const std::string& option) { options += " " + option; }
    void AddFilter(const std::string& filter) {
        filters = filters.empty() ? filter : filters + "," + filter;
    }
};

std::string AspectName(int titleAspect) {
    if (titleAspect == 0) return "TV(4:3)";
    if (titleAspect == 1) return "HDTV(16:9)";
    return "Unknown";
}

// Step 9's bit rate when none is chosen and VBR is off.
long long SmartFitVideoBitRate(const TDVDItem& item, const Build& b, bool dvdMode) {
    const double S = static_cast<double>(item.SourceBitRate);
    const std::string& VE = item.OutVideoEncoder;
    const bool keep = VE.empty() || VE == "-1" || VE == "Smart Fit";
    const bool h264 = VE == "H264" || VE == "AVC1";
    const std::string& ext = b.ext;
    const bool mp4Family = OneOf(ext, {".mp4", ".m4v", ".mov"});
    const bool h264Source = Contains(item.SourceVideoCodec, "h264") || Contains(item.SourceVideoCodec, "avc");
    const std::string format = Lower(item.SourceFormat);
    const bool realSource = format == "rmvb" || format == "rm";

    if (dvdMode && h264) return 3000000;
    if (dvdMode) return Round(S * 0.8);
    if (h264Source && (keep || h264) && !OneOf(ext, {".mpg", ".asf", ".wmv", ".avi"})) {
        return item.SourceBitRate;
    }
    if (h264Source && ext == ".avi" && VE == "H264") return item.SourceBitRate;
    if (h264Source) return Round(S * 2);
    if (realSource && (h264 || ext == ".mkv" || (mp4Family && keep))) return Round(S * 2);
    if (realSource) return Round(S * 4);
    if (h264 || ext == ".mkv" || (mp4Family && keep)) return Round(S * 0.5);
    return item.SourceBitRate;
}

// Step 20: a pad filter that keeps the display aspect in the output frame.
void AddPadding(const TDVDItem& item, Build& b, const std::string& aspectName) {
    const double Ws = static_cast<double>(b.Ws), Hs = static_cast<double>(b.Hs);
    const double Wo = static_cast<double>(b.Wo), Ho = static_cast<double>(b.Ho);
    // A zero-size standard frame (".svcd", or ".vcd"/".dvd" with norm "Auto")
    // or a source without a picture gives nothing to pad against; the aspect
    // chosen earlier stays.
    if (Wo <= 0 || Ho <= 0 || Ws <= 0 || Hs <= 0) return;
    const double R = Wo / Ho;

    double t = 0;
    if (aspectName != "Unknown") {
        t = aspectName == "TV(4:3)" ? 4.0 / 3.0 : 16.0 / 9.0;
    } else {
        t = ParseDecimal(item.SourceAspectText, 0.0);
        if (t == 0) t = Ws / Hs;
    }
    b.aspect = DecimalText(R);
    if (!(t > 0) || !std::isfinite(t)) return;

    if (b.standard && item.CropActive) {
        b.aspect.clear();
        if (Ws < Hs) {
            const long long P = Even(Half(std::llabs(Round((Ws / (Ws / Hs)) * t / R - Ws))));
            if (P > 0) b.AddFilter(PadFilter(b.Ws, b.Hs, 0, 0, P, P));
        } else {
            const long long P = Even(Half(std::llabs(Round(Hs * (Ws / Hs) / t * R - Hs))));
            if (P > 0) b.AddFilter(PadFilter(b.Ws, b.Hs, P, P, 0, 0));
        }
    } else if (b.standard) {
        // Letterbox inside the standard frame Nw x Nh.
        const double Nh = static_cast<double>(b.Nh);
        if (b.Nw <= 0 || b.Nh <= 0) return;
        const double A = static_cast<double>(Round(Nh * t));
        if (A <= 0) return;
        const double B = static_cast<double>(Round(Nh / (A / t) * Nh));
        const double C = static_cast<double>(Round(B / (Nh / (A / R))));
        if (!Finite({A, B, C})) return;
        const long long P = Even(Half(static_cast<long long>(C) - b.Nh));
        // The bars are worked out in rows of the standard frame, but the pad
        // applies to the source picture: a pad of the frame's own size would
        // be narrower than a larger source (the task fails) or leave the
        // picture off-centre in a smaller one. Carry the bars over in source rows.
        const long long rows = P > 0 ? Even(Round(static_cast<double>(P) * Hs / Nh)) : 0;
        if (rows > 0) b.AddFilter(PadFilter(b.Ws, b.Hs, rows, rows, 0, 0));
    } else if (Ws > Hs) {
        if (Round(Wo / t) > b.Ho) {
            const long long P = Even(Half(Round(Ws / t * R) - b.Ws));
            if (P > 0) b.AddFilter(PadFilter(b.Ws, b.Hs, 0, 0, P, P));
        } else {
            const long long P = Even(Half(Round(Hs * t / R) - b.Hs));
            if (P > 0) b.AddFilter(PadFilter(b.Ws, b.Hs, P, P, 0, 0));
        }
    } else {
        if (item.SourceWidth <= 0 || item.SourceHeight <= 0) return;
        const double s = static_cast<double>(item.SourceWidth) / item.SourceHeight;
        const double k = t - s + 1;
        if (k == 0) return;
        const double y = (R * Hs - k * Ws) / k / 2;
        if (!std::isfinite(y)) return;
        const long long P = Even(Round(y));
        if (P > 0) b.AddFilter(PadFilter(b.Ws, b.Hs, 0, 0, P, P));
    }
}

std::string OutputFileName(const TDVDItem& item, const TBuildInputs& window,
                           const std::string& ext) {
    const std::string base = std::filesystem::path(item.OutputName).stem().string();
    return UniqueOutputName(window.OutputFolder, base, ext, window.NamesInRun);
}

}  // namespace

std::string DefaultEncoder(const std::string& fileName, EncoderKind kind) {
    const AVOutputFormat* format = av_guess_format(nullptr, fileName.c_str(), nullptr);
    if (!format) return "";
    const AVMediaType type = kind == EncoderKind::Video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    const AVCodecID id = av_guess_codec(format, nullptr, fileName.c_str(), nullptr, type);
    if (id == AV_CODEC_ID_NONE) return "";
    const AVCodec* encoder = avcodec_find_encoder(id);
    return encoder ? encoder->name : "";
}

std::string AacEncoderName() {
    return avcodec_find_encoder_by_name("libfaac") ? "libfaac" : "aac";
}

TInputOptions BuildInputOptions(const TDVDItem& item) {
    TInputOptions in;
    in.FileName = item.SourceFile;
    const std::string extension =
        Lower(std::filesystem::path(item.SourceFile).extension().string());
    const std::string bare = extension.empty() ? "" : extension.substr(1);
    if (!bare.empty() && Contains("aac ac3 mp2 mp3 wav wma mka au aiff flac", bare)) {
        in.Options += " -vn";
    }
    in.Options += " -ss " + DecimalText(static_cast<double>(item.TrimStartUs) / 1000000.0);
    return in;
}

std::optional<TOutputOptions> BuildOutputOptions(TDVDItem& item, const TBuildInputs& window,
                                                 int& threadDemand) {
    // 1. Skip.
    if (item.ProfileName == "---") return std::nullopt;

    // 2. Prepare the item.
    Build b;
    if (item.OutWidth == -1) item.OutWidth = item.SourceWidth;
    if (item.OutHeight == -1) item.OutHeight = item.SourceHeight;
    if (item.OutVideoEncoder != "Smart Fit") item.OutVideoEncoder = Upper(item.OutVideoEncoder);
    if (item.OutAudioEncoder != "Smart Fit") item.OutAudioEncoder = Upper(item.OutAudioEncoder);
    b.ext = Lower(item.OutExtension);
    b.Ws = item.SourceWidth;
    b.Hs = item.SourceHeight;
    b.vdefault = DefaultEncoder(b.ext, EncoderKind::Video);
    b.adefault = DefaultEncoder(b.ext, EncoderKind::Audio);

    // 3. Channels.
    const int c = item.OutChannels;
    if (c > 2 || (c <= 0 && item.SourceChannels > 2)) {
        std::string e = item.OutAudioEncoder;
        if (e.empty() || e == "-1" || e == "Smart Fit") e = b.adefault;
        e = Lower(e);
        if (Contains(e, "ac3")) e = "ac3";
        if (Contains(e, "aac")) e = "aac";
        b.channels = (e == "ac3" || e == "aac") ? "6" : "2";
    } else if (c == 1 || c == 2) {
        b.channels = std::to_string(c);
    } else if (item.SourceChannels > 0 && item.SourceChannels <= 2) {
        b.channels = std::to_string(item.SourceChannels);
    }

    // 4. Volume.
    if (item.Volume != -1) b.Append("-vol " + std::to_string(item.Volume));

    // 5. Sample rate.
    b.samplerate = std::to_string(item.OutSampleRate > 0 ? item.OutSampleRate : item.SourceSampleRate);

    // 6. Resolution.
    if (item.OutWidth > 0 && item.OutHeight > 0) {
        b.resolution = std::to_string(item.OutWidth) + "x" + std::to_string(item.OutHeight);
        b.Wo = item.OutWidth;
        b.Ho = item.OutHeight;
    }

    const bool hasPicture = item.OutWidth + item.OutHeight > 0;
    // 7. Frame rate.
    if (hasPicture) {
        if (item.OutFrameRate > 0) {
            b.framerate = DecimalText(item.OutFrameRate);
        } else {
            const double f = item.SourceFrameRate;
            b.framerate = (f < 12 || f >= 30) ? "23.976" : DecimalText(std::trunc(f * 100) / 100);
        }
    }

    // 8. Aspect.
    b.aspect = (!item.OutAspect.empty() && item.OutAspect != "Auto") ? item.OutAspect
                                                                       : item.SourceAspectText;

    // 9. Video rate.
    if (hasPicture) {
        if (window.Vbr) {
            const double q = window.VbrLevel == 1 ? 4 : window.VbrLevel == 2 ? 100 : 0.01;
            b.Append("-qscale " + DecimalText(q) + " ");
        } else if (item.OutVideoBitRate > 0) {
            b.Append("-b:v " + std::to_string(item.OutVideoBitRate / 1000) + "k");
        } else {
            b.Append("-b:v " + std::to_string(SmartFitVideoBitRate(item, b, window.DVDMode) / 1000) + "k");
        }
    }

    // 10. Audio bit rate.
    if (item.OutAudioBitRate >= 64000 && item.OutAudioBitRate <= 192000) {
        b.Append("-b:a " + std::to_string(item.OutAudioBitRate / 1000) + "k");
    } else {
        b.Append("-b:a 128k");
    }

    // 11. Normalise the encoder choices.
    for (std::string* encoder : {&item.OutVideoEncoder, &item.OutAudioEncoder}) {
        if (*encoder == "-1" || *encoder == "Smart Fit") encoder->clear();
        *encoder = Lower(*encoder);
    }
    if (!item.OutVideoEncoder.empty()) {
        b.vcodec = item.OutVideoEncoder;
        b.vdefault = b.vcodec;
    }

    // 12. Effects.
    item.HasEffects = std::any_of(item.Effects.begin(), item.Effects.end(), [](int v) { return v != 0; });

    const std::string sameContainer = "." + Lower(item.SourceFormat);
    // A default that FFmpeg does not know (empty) never counts as the same
    // codec: an unknown source codec would otherwise "match" it and be copied
    // into a container that cannot hold it.
    const auto matchesDefault = [](const std::string& sourceCodec, const std::string& wanted,
                                   EncoderKind kind) {
        if (wanted.empty()) return false;
        return sourceCodec == wanted || DefaultEncoder("aaa." + sourceCodec, kind) == wanted;
    };

    // 13. Video stream copy.
    if (!item.HasEffects &&
        (item.OutVideoBitRate == -1 || item.OutVideoBitRate == item.SourceBitRate) &&
        (item.OutFrameRate < 0 || item.OutFrameRate == item.SourceFrameRate) &&
        item.OutWidth == item.SourceWidth && item.OutHeight == item.SourceHeight) {
        if (matchesDefault(CodecBase(item.SourceVideoCodec), b.vdefault, EncoderKind::Video)) {
            b.vcodec = "copy";
        }
        if (sameContainer == b.ext && item.OutVideoEncoder.empty()) b.vcodec = "copy";
    }

    // 14. Audio encoder.
    if (!item.OutAudioEncoder.empty()) {
        b.acodec = item.OutAudioEncoder;
        b.adefault = b.acodec;
    } else if (b.ext == ".mkv") {
        b.acodec = "ac3";
        b.adefault = "ac3";
    }

    // 15. Audio stream copy.
    if ((item.OutAudioBitRate == -1 || item.OutAudioBitRate == item.SourceAudioBitRate) &&
        (item.OutChannels == -1 || item.OutChannels == item.SourceChannels) &&
        (item.OutSampleRate == -1 || item.OutSampleRate == item.SourceSampleRate)) {
        const std::string s = CodecBase(item.SourceAudioCodec);
        if (s == "ac3" && b.acodec.empty() && b.ext == ".mp4") b.adefault = "ac3";
        if (matchesDefault(s, b.adefault, EncoderKind::Audio)) b.acodec = "copy";
        if (sameContainer == b.ext && item.OutVideoEncoder.empty()) b.acodec = "copy";
    }

    // 16. Container rules.
    const auto unlessCopy = [](std::string& codec, const std::string& value) {
        if (codec != "copy") codec = value;
    };
    const std::string& ext = b.ext;
    if (ext == ".flv" || ext == ".swf") {
        if (!OneOf(b.samplerate, {"11025", "22050", "44100"})) b.samplerate = "44100";
    } else if (ext == ".ogg") {
        unlessCopy(b.acodec, "libvorbis");
        unlessCopy(b.vcodec, "libtheora");
    } else if (ext == ".psp" || ext == ".ipod") {
        // Handheld players: MPEG-4 and AAC at 320x240 in an MP4 file.
        if (ext == ".psp") b.Append("-f psp");
        unlessCopy(b.vcodec, "mpeg4");
        unlessCopy(b.acodec, AacEncoderName());
        b.resolution = "320x240";
        b.Wo = 320;
        b.Ho = 240;
        b.resize = true;
        if (ext == ".psp") b.samplerate = "24000";
        if (ext == ".psp" || b.framerate.empty()) b.framerate = "15000/1001";
        b.ext = ext == ".psp" ? "_psp.mp4" : "_ipod.mp4";
    } else if (ext == ".mp4") {
        unlessCopy(b.acodec, AacEncoderName());
        if (b.vcodec.empty()) b.vcodec = "libx264";
    } else if (ext == ".m4v") {
        unlessCopy(b.acodec, AacEncoderName());
    } else if (ext == ".mov") {
        if (window.FirstAudioEncoderSelected) unlessCopy(b.acodec, AacEncoderName());
    } else if (ext == ".rm10") {
        unlessCopy(b.vcodec, "rv10");
        b.ext = "_rv10.rm";
    } else if (ext == ".rm") {
        unlessCopy(b.vcodec, "rv20");
        b.ext = "_rv20.rm";
    } else if (ext == ".webm") {
        b.Append("-f webm");
        unlessCopy(b.vcodec, "libvpx");
        unlessCopy(b.acodec, "libvorbis");
    } else if (ext == ".wmv") {
        unlessCopy(b.vcodec, "wmv2");
        unlessCopy(b.acodec, "wmav2");
    } else if (ext == ".mkv") {
        unlessCopy(b.vcodec, "libx264");
    } else if (ext == ".wma") {
        b.Append("-vn");
        unlessCopy(b.acodec, "wmav2");
    } else if (ext == ".3gp" || ext == ".3g2") {
        b.channels = "1";
        b.samplerate = "8000";
        b.Append("-b:a 12.2k");
    } else if (ext == ".dv") {
        b.framerate.clear();
    } else if (Contains(".vcd.svcd.dvd", ext)) {
        b.framerate.clear();
        b.standard = true;
        b.resize = true;
        std::string target = Contains(ext, "svcd") ? "svcd" : Contains(ext, "dvd") ? "dvd" : "vcd";
        if (target == "dvd" && b.acodec == "mp2") b.acodec = "aac";
        if (window.NormIndex == 1) {
            if (target == "vcd") b.Nw = 352, b.Nh = 288;
            if (target == "dvd") b.Nw = 720, b.Nh = 576;
            target = "pal-" + target;
        } else if (window.NormIndex == 2) {
            if (target == "vcd") b.Nw = 352, b.Nh = 240;
            if (target == "dvd") b.Nw = 720, b.Nh = 480;
            target = "ntsc-" + target;
        }
        b.Wo = b.Nw;
        b.Ho = b.Nh;
        b.Append("-target " + target);
    } else if (ext == ".vob") {
        b.framerate.clear();
        b.standard = true;
        std::string target = "dvd";
        if (b.acodec == "mp2") b.acodec = "ac3";
        if (window.NormIndex == 1) {
            b.Nw = 720, b.Nh = 576;
            target = "pal-" + target;
        } else if (window.NormIndex == 2) {
            b.Nw = 720, b.Nh = 480;
            target = "ntsc-" + target;
        }
        b.Append("-target " + target);
        if (item.SourceWidth == b.Wo && item.SourceHeight == b.Ho) {
            b.resize = false;
            b.standard = false;
        }
    }

    // 17. Stream options.
    if (!b.channels.empty()) b.Append("-ac " + b.channels);
    if (!b.samplerate.empty()) b.Append("-ar " + b.samplerate);
    if (!b.framerate.empty()) b.Append("-r " + b.framerate);
    if (b.acodec == "dts") b.acodec = "dca";
    if (b.acodec == "mp3") b.acodec = "libmp3lame";
    if (!b.acodec.empty()) b.Append("-c:a " + b.acodec);
    if (b.acodec == "aac") b.Append("-astrict experimental");
    if (b.vcodec == "xvid") b.vcodec = "libxvid";
    if (b.vcodec == "x264" || b.vcodec == "h264") b.vcodec = "libx264";
    if (b.vcodec == "divx") {
        b.vcodec.clear();
        b.Append("-c:v mpeg4 -tag:v DIVX -vstrict unofficial");
        if (b.framerate.empty()) b.Append("-r 15000/1001");
    }
    if (!b.vcodec.empty()) b.Append("-c:v " + b.vcodec);

    // 18. Standard file ending.
    if (Contains(".vcd.svcd.dvd", b.ext) && b.ext != ".dv") {
        b.ext = "_" + Lower(window.NormText) + "_" + b.ext.substr(1) + ".mpg";
    }

    // 19. Crop.
    if (item.CropActive) {
        const TCropEdges& r = item.CropRect;
        if (r.Top > 0 || item.SourceHeight - r.Bottom > 0 || r.Left > 0 ||
            item.SourceWidth - r.Right > 0) {
            b.AddFilter("crop=" + std::to_string(r.Right - r.Left) + ":" +
                        std::to_string(r.Bottom - r.Top) + ":" + std::to_string(r.Left) + ":" +
                        std::to_string(r.Top));
        }
        b.Ws = r.Right - r.Left;
        b.Hs = r.Bottom - r.Top;
        b.resize = true;
    }

    // 20. Picture geometry.
    const std::string aspectName = AspectName(item.Title.Aspect);
    if (!hasPicture) {
        b.Append("-vn ");
    } else if (b.Ws != b.Wo || b.Hs != b.Ho || b.resize || OneOf(b.ext, {".wmv", ".asf", ".avi"})) {
        AddPadding(item, b, aspectName);
        if (b.Wo > 0 && b.Ho > 0) {
            b.resolution = std::to_string(b.Wo) + "x" + std::to_string(b.Ho);
        }
    }

    // 21. Aspect option.
    if (aspectName != "Unknown" && !item.CropActive && item.OutWidth == item.SourceWidth &&
        item.OutHeight == item.SourceHeight) {
        const auto open = aspectName.find('(');
        b.aspect = aspectName.substr(open + 1, aspectName.find(')') - open - 1);
        b.Append("-aspect " + b.aspect);
    } else if (!b.aspect.empty() && ParseDecimal(b.aspect, 1.0) > 0) {
        // An aspect of 0 (a source that told none and has no picture size)
        // would refuse the whole task; leaving it out keeps the picture's own.
        b.Append("-aspect " + b.aspect);
    }

    // 22. Scale.
    if (!b.resolution.empty()) {
        std::string scale = b.resolution;
        scale[scale.find('x')] = ':';
        b.AddFilter("scale=" + scale);
    }

    // 23. Output file name.
    TOutputOptions out;
    out.FileName = OutputFileName(item, window, b.ext);
    out.Join = window.Merge;

    // 24. Duration. A source whose container announces no duration, not
    // trimmed, converts to its end as the ffmpeg tool does.
    if (item.TrimEndUs >= 0) {
        b.Append("-t " +
                 DecimalText(static_cast<double>(item.TrimEndUs - item.TrimStartUs) / 1000000.0));
    }

    // 25. Subtitles.
    if (!window.DVDMode) {
        if (item.SubtitleIndex == 1) {
            b.Append("-sn");
        } else if (b.ext == ".mkv") {
            b.Append("-c:s copy");
        }
    }

    // 26. Filters.
    if (!b.filters.empty()) b.Append("-vf \"" + b.filters + "\"");

    // 27. Threads.
    const int processors = std::max(1, window.ProcessorCount);
    if (b.vcodec == "libx264" && processors > 1) {
        b.Append("-threads " + std::to_string(processors));
        threadDemand += processors;
    }
    if (OneOf(b.ext, {".mkv", ".mov", ".m4v"}) && b.vcodec != "mpeg4") threadDemand += processors;

    // 28. Effect hooks.
    if (item.HasEffects && hasPicture) {
        if (std::int64_t{item.SourceWidth} * item.SourceHeight <
            std::int64_t{item.OutWidth} * item.OutHeight) {
            out.VideoInputHook = true;
        } else {
            out.VideoOutputHook = true;
        }
    }

    out.Options = b.options;
    return out;
}

}  // namespace clivora
