#include "CommandBuilder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "BuildState.h"
#include "Catalogue.h"
#include "Input.h"
#include "OutputName.h"
#include "SourceLook.h"
#include "SubtitleFile.h"
#include "TextFormats.h"

namespace clivora {
namespace build {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool Contains(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

bool OneOf(const std::string& text, std::initializer_list<const char*> options) {
    return std::any_of(options.begin(), options.end(), [&](const char* o) { return text == o; });
}

namespace {

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The codec name up to its first "(".
std::string CodecBase(const std::string& codec) { return codec.substr(0, codec.find('(')); }

long long Round(double value) { return static_cast<long long>(RoundHalfEven(value)); }

bool NoChoice(const std::string& encoder) {
    return encoder.empty() || encoder == "-1" || encoder == "Smart Fit";
}

// The video bit rate when none is chosen and VBR is off, from the source's.
// `encoder` is the item's video encoder choice in upper case.
long long SmartFitVideoBitRate(const SourceItem& item, const std::string& encoder,
                               const BuildState& b, bool dvdMode) {
    const double source = static_cast<double>(item.SourceBitRate);
    const bool keep = encoder.empty() || encoder == "-1" || encoder == "Smart Fit";
    const bool h264 = encoder == "H264" || encoder == "AVC1";
    const std::string& ext = b.ext;
    const bool mp4Family = OneOf(ext, {".mp4", ".m4v", ".mov"});
    const bool h264Source =
        Contains(item.SourceVideoCodec, "h264") || Contains(item.SourceVideoCodec, "avc");
    const std::string format = Lower(item.SourceFormat);
    const bool realSource = format == "rmvb" || format == "rm";

    if (dvdMode && h264) return 3000000;
    if (dvdMode) return Round(source * 0.8);
    if (h264Source && (keep || h264) && !OneOf(ext, {".mpg", ".asf", ".wmv", ".avi"})) {
        return item.SourceBitRate;
    }
    if (h264Source && ext == ".avi" && encoder == "H264") return item.SourceBitRate;
    if (h264Source) return Round(source * 2);
    if (realSource && (h264 || ext == ".mkv" || (mp4Family && keep))) return Round(source * 2);
    if (realSource) return Round(source * 4);
    if (h264 || ext == ".mkv" || (mp4Family && keep)) return Round(source * 0.5);
    return item.SourceBitRate;
}

std::string OutputFileName(const SourceItem& item, const BuildInputs& window,
                           const std::string& ext) {
    const std::string base = std::filesystem::path(item.OutputName).stem().string();
    return UniqueOutputName(window.OutputFolder, base, ext, window.NamesInRun);
}

// The item's values as the build resolves them: a -1 size is the source's,
// encoder choices in upper case (for the rate rules) until NormaliseEncoders.
ItemWriteBack ResolveItem(const SourceItem& item) {
    ItemWriteBack resolved;
    resolved.OutWidth = item.OutWidth == -1 ? item.SourceWidth : item.OutWidth;
    resolved.OutHeight = item.OutHeight == -1 ? item.SourceHeight : item.OutHeight;
    resolved.OutVideoEncoder =
        item.OutVideoEncoder != "Smart Fit" ? Upper(item.OutVideoEncoder) : item.OutVideoEncoder;
    resolved.OutAudioEncoder =
        item.OutAudioEncoder != "Smart Fit" ? Upper(item.OutAudioEncoder) : item.OutAudioEncoder;
    resolved.HasEffects =
        std::any_of(item.Effects.begin(), item.Effects.end(), [](int v) { return v != 0; });
    return resolved;
}

// No choice ("-1", "Smart Fit") becomes empty; names go to lower case.
void NormaliseEncoders(ItemWriteBack& resolved) {
    for (std::string* encoder : {&resolved.OutVideoEncoder, &resolved.OutAudioEncoder}) {
        if (*encoder == "-1" || *encoder == "Smart Fit") encoder->clear();
        *encoder = Lower(*encoder);
    }
}

// A file with several audio tracks converts the chosen one; its channels
// and codec stand for the source's.
const FileTrack* ChosenAudioTrack(const SourceItem& item) {
    if (item.AudioTracks.size() < 2 || media::IsDvdAddress(item.SourceFile)) return nullptr;
    const auto last = static_cast<std::int32_t>(item.AudioTracks.size()) - 1;
    return &item.AudioTracks[static_cast<std::size_t>(std::clamp(item.AudioIndex, 0, last))];
}

int SourceChannelsOf(const SourceItem& item) {
    const FileTrack* track = ChosenAudioTrack(item);
    return track ? track->Channels : item.SourceChannels;
}

std::string SourceAudioCodecOf(const SourceItem& item) {
    const FileTrack* track = ChosenAudioTrack(item);
    return track ? track->Codec : item.SourceAudioCodec;
}

// Six channels for AC-3 and AAC when more than two are asked for (or the
// source has more and nothing is chosen), else two; one or two as chosen;
// otherwise the source's own mono or stereo.
std::string ChooseChannels(const SourceItem& item, const ItemWriteBack& resolved,
                           const BuildState& b) {
    const int chosen = item.OutChannels;
    const int source = SourceChannelsOf(item);
    if (chosen > 2 || (chosen <= 0 && source > 2)) {
        std::string encoder =
            NoChoice(resolved.OutAudioEncoder) ? b.defaultAudioCodec : resolved.OutAudioEncoder;
        encoder = Lower(encoder);
        if (Contains(encoder, "ac3")) encoder = "ac3";
        if (Contains(encoder, "aac")) encoder = "aac";
        return (encoder == "ac3" || encoder == "aac") ? "6" : "2";
    }
    if (chosen == 1 || chosen == 2) return std::to_string(chosen);
    if (source > 0 && source <= 2) {
        return std::to_string(source);
    }
    return "";
}

// The chosen rate, or the source's when it lies between 12 and 30 fps
// (truncated to hundredths), else 23.976.
std::string ChooseFrameRate(const SourceItem& item) {
    if (item.OutFrameRate > 0) return DecimalText(item.OutFrameRate);
    const double f = item.SourceFrameRate;
    return (f < 12 || f >= 30) ? "23.976" : DecimalText(std::trunc(f * 100) / 100);
}

void AppendVideoRate(const SourceItem& item, const ItemWriteBack& resolved, BuildState& b,
                     const BuildInputs& window) {
    if (window.Vbr) {
        // The quality option depends on the encoder, which is chosen later;
        // InsertVbrQuality puts it here.
        b.vbrAt = b.options.size();
    } else if (item.OutVideoBitRate > 0) {
        b.Append("-b:v " + std::to_string(item.OutVideoBitRate / 1000) + "k");
    } else {
        const long long rate =
            SmartFitVideoBitRate(item, resolved.OutVideoEncoder, b, window.DVDMode);
        b.Append("-b:v " + std::to_string(rate / 1000) + "k");
    }
}

void AppendAudioRate(const SourceItem& item, BuildState& b) {
    if (item.OutAudioBitRate >= 64000 && item.OutAudioBitRate <= 192000) {
        b.Append("-b:a " + std::to_string(item.OutAudioBitRate / 1000) + "k");
    } else {
        b.Append("-b:a 128k");
    }
}

// Whether the source's codec is the one wanted. A default that FFmpeg does
// not know (empty) never counts: an unknown source codec would otherwise
// "match" it and be copied into a container that cannot hold it.
bool SameCodec(const std::string& sourceCodec, const std::string& wanted, EncoderKind kind) {
    if (wanted.empty()) return false;
    return sourceCodec == wanted || DefaultEncoder("aaa." + sourceCodec, kind) == wanted;
}

// Whether a file's pictures are changed before the crop, the pad and the
// scale: deinterlaced, turned upright by the display matrix, tone mapped
// from HDR. DVD titles have their own deinterlacing and none of the rest.
bool FileNeedsLook(const SourceItem& item, bool dvdMode) {
    if (dvdMode || media::IsDvdAddress(item.SourceFile)) return false;
    return item.OpenParams.Deinterlace || !item.SourceTurnFilters.empty() || item.SourceHdr != 0;
}

// The subtitle track of a file that is burned into its pictures; null when
// none is.
const FileTrack* BurnedSubtitle(const SourceItem& item, bool dvdMode) {
    if (dvdMode || media::IsDvdAddress(item.SourceFile) || item.SubtitleIndex < 2) return nullptr;
    const auto k = static_cast<std::size_t>(item.SubtitleIndex - 2);
    return k < item.SubtitleTracks.size() ? &item.SubtitleTracks[k] : nullptr;
}

// A value in a filter chain: escaped for the filter's options (\ ' :), then
// for the chain (\ ' [ ] , ;).
std::string FilterValue(const std::string& text) {
    const auto escape = [](const std::string& in, const char* special) {
        std::string out;
        for (const char c : in) {
            if (std::strchr(special, c)) out += '\\';
            out += c;
        }
        return out;
    };
    return escape(escape(text, "\\':"), "\\'[],;");
}

// Text subtitles are drawn by libass (the subtitles filter) from the file
// beside the video or from the video's own stream; picture subtitles are
// burned by the engine (-burn_subtitle). The option text holds the chain
// in double quotes, so a name with one cannot be written.
void AddSubtitleBurn(const FileTrack& track, const SourceItem& item, BuildState& b) {
    if (track.Picture) {
        b.Append("-burn_subtitle " + std::to_string(track.Number - 1));
        return;
    }
    const std::string& file = track.File.empty() ? item.SourceFile : track.File;
    if (file.find('"') != std::string::npos) return;
    std::string filter = "subtitles=filename=" + FilterValue(file);
    if (track.File.empty()) {
        filter += ":si=" + std::to_string(track.Number - 1);
    } else if (!media::ReadSubtitleFacts(file).utf8) {
        // Subtitle files that are not UTF-8 are nearly always Windows Latin-1.
        filter += ":charenc=CP1252";
    }
    b.AddFilter(filter);
}

// A file with several audio tracks converts the chosen one: -map names the
// picture, that track and, when they are copied, the subtitles.
void AppendTrackMaps(const SourceItem& item, const BuildInputs& window, BuildState& b) {
    const FileTrack* track = ChosenAudioTrack(item);
    if (window.DVDMode || !track) return;
    b.Append("-map 0:V:0? -map 0:a:" + std::to_string(track->Number - 1));
    if (item.SubtitleIndex == 0 && b.ext == ".mkv") b.Append("-map 0:s?");
}

// The filters that show a file's pictures as their owner saw them, first
// in the chain; the engine's own turn is off then (BuildInputOptions), so
// that deinterlacing sees the fields as they were recorded. Tone mapped
// pictures are tagged BT.709.
void AddLookFilters(const SourceItem& item, BuildState& b) {
    if (item.OpenParams.Deinterlace) b.AddFilter("yadif");
    if (!item.SourceTurnFilters.empty()) {
        b.AddFilter(item.SourceTurnFilters);
        // Upright now: the source's display matrix must not turn it again.
        b.Append("-metadata:s:v:0 rotate=0");
    }
    if (item.SourceHdr != 0) {
        b.AddFilter(media::ToneMapFilters(item.SourcePeakNits));
        b.Append("-color_primaries bt709 -color_trc bt709 -colorspace bt709");
    }
}

// The codecs: the chosen encoders, and "copy" where the source's stream can
// go into the output unchanged.
void ChooseCodecs(const SourceItem& item, const ItemWriteBack& resolved, BuildState& b,
                  bool dvdMode) {
    if (!resolved.OutVideoEncoder.empty()) {
        b.videoCodec = resolved.OutVideoEncoder;
        b.defaultVideoCodec = b.videoCodec;
    }
    std::string sameContainer = ".";
    sameContainer += Lower(item.SourceFormat);
    // A stream copy keeps the pictures as stored: not for pictures that are
    // turned, deinterlaced or tone mapped.
    const bool keepPicture =
        !resolved.HasEffects && !FileNeedsLook(item, dvdMode) && !BurnedSubtitle(item, dvdMode) &&
        (item.OutVideoBitRate == -1 || item.OutVideoBitRate == item.SourceBitRate) &&
        (item.OutFrameRate < 0 || item.OutFrameRate == item.SourceFrameRate) &&
        resolved.OutWidth == item.SourceWidth && resolved.OutHeight == item.SourceHeight;
    if (keepPicture) {
        if (SameCodec(CodecBase(item.SourceVideoCodec), b.defaultVideoCodec, EncoderKind::Video)) {
            b.videoCodec = "copy";
        }
        if (sameContainer == b.ext && resolved.OutVideoEncoder.empty()) b.videoCodec = "copy";
    }

    if (!resolved.OutAudioEncoder.empty()) {
        b.audioCodec = resolved.OutAudioEncoder;
        b.defaultAudioCodec = b.audioCodec;
    } else if (b.ext == ".mkv") {
        b.audioCodec = "ac3";
        b.defaultAudioCodec = "ac3";
    }
    const bool keepSound =
        (item.OutAudioBitRate == -1 || item.OutAudioBitRate == item.SourceAudioBitRate) &&
        (item.OutChannels == -1 || item.OutChannels == SourceChannelsOf(item)) &&
        (item.OutSampleRate == -1 || item.OutSampleRate == item.SourceSampleRate);
    if (keepSound) {
        const std::string source = CodecBase(SourceAudioCodecOf(item));
        if (source == "ac3" && b.audioCodec.empty() && b.ext == ".mp4") b.defaultAudioCodec = "ac3";
        if (SameCodec(source, b.defaultAudioCodec, EncoderKind::Audio)) b.audioCodec = "copy";
        if (sameContainer == b.ext && resolved.OutVideoEncoder.empty()) b.audioCodec = "copy";
    }
}

// -ac, -ar, -r, -c:a and -c:v, with FFmpeg's names for a few encoders.
void AppendStreamOptions(BuildState& b) {
    if (!b.channels.empty()) b.Append("-ac " + b.channels);
    if (!b.sampleRate.empty()) b.Append("-ar " + b.sampleRate);
    if (!b.frameRate.empty()) b.Append("-r " + b.frameRate);
    if (b.audioCodec == "dts") b.audioCodec = "dca";
    if (b.audioCodec == "mp3") b.audioCodec = "libmp3lame";
    if (!b.audioCodec.empty()) b.Append("-c:a " + b.audioCodec);
    if (b.audioCodec == "aac") b.Append("-astrict experimental");
    if (b.videoCodec == "xvid") b.videoCodec = "libxvid";
    if (b.videoCodec == "x264" || b.videoCodec == "h264") b.videoCodec = "libx264";
    if (b.videoCodec == "divx") {
        b.videoCodec.clear();
        b.Append("-c:v mpeg4 -tag:v DIVX -vstrict unofficial");
        if (b.frameRate.empty()) b.Append("-r 15000/1001");
    }
    if (!b.videoCodec.empty()) b.Append("-c:v " + b.videoCodec);
}

// -aspect: the DVD title's own for an unchanged picture, else the one chosen
// or the source's.
void AppendAspect(const SourceItem& item, const ItemWriteBack& resolved,
                  const std::string& aspectName, BuildState& b) {
    if (aspectName != "Unknown" && !item.CropActive && resolved.OutWidth == item.SourceWidth &&
        resolved.OutHeight == item.SourceHeight) {
        const auto open = aspectName.find('(');
        b.aspect = aspectName.substr(open + 1, aspectName.find(')') - open - 1);
        b.Append("-aspect " + b.aspect);
    } else if (!b.aspect.empty() && ParseDecimal(b.aspect, 1.0) > 0) {
        // An aspect of 0 (a source that told none and has no picture size)
        // would refuse the whole task; leaving it out keeps the picture's own.
        b.Append("-aspect " + b.aspect);
    }
}

void AddScale(BuildState& b) {
    if (b.resolution.empty()) return;
    std::string scale = b.resolution;
    scale[scale.find('x')] = ':';
    b.AddFilter("scale=" + scale);
}

void AppendSubtitles(const SourceItem& item, const BuildInputs& window, BuildState& b) {
    if (window.DVDMode) return;
    // Subtitles left out, or burned into the picture.
    if (item.SubtitleIndex != 0) {
        b.Append("-sn");
    } else if (b.ext == ".mkv") {
        b.Append("-c:s copy");
    }
}

// x264 gets every processor; the task's demand counts those threads, and
// once more for the containers whose muxing keeps a processor busy.
void AppendThreads(const BuildInputs& window, BuildState& b, int& threadDemand) {
    const int processors = std::max(1, window.ProcessorCount);
    if (b.videoCodec == "libx264" && processors > 1) {
        b.Append("-threads " + std::to_string(processors));
        threadDemand += processors;
    }
    if (OneOf(b.ext, {".mkv", ".mov", ".m4v"}) && b.videoCodec != "mpeg4") {
        threadDemand += processors;
    }
}

// Effects run on the smaller picture: before scaling when the output is
// larger, after it otherwise.
void ChooseHooks(const SourceItem& item, const ItemWriteBack& resolved, OutputOptions& out) {
    if (!resolved.HasEffects || resolved.OutWidth + resolved.OutHeight <= 0) return;
    if (std::int64_t{item.SourceWidth} * item.SourceHeight <
        std::int64_t{resolved.OutWidth} * resolved.OutHeight) {
        out.VideoInputHook = true;
    } else {
        out.VideoOutputHook = true;
    }
}

}  // namespace
}  // namespace build

using namespace build;

void ApplyWriteBack(SourceItem& item, const ItemWriteBack& writeBack) {
    item.OutWidth = writeBack.OutWidth;
    item.OutHeight = writeBack.OutHeight;
    item.OutVideoEncoder = writeBack.OutVideoEncoder;
    item.OutAudioEncoder = writeBack.OutAudioEncoder;
    item.HasEffects = writeBack.HasEffects;
}

std::string DefaultEncoder(const std::string& fileName, EncoderKind kind) {
    const AVOutputFormat* format = av_guess_format(nullptr, fileName.c_str(), nullptr);
    if (!format) return "";
    const AVMediaType type = kind == EncoderKind::Video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    const AVCodecID id = av_guess_codec(format, nullptr, fileName.c_str(), nullptr, type);
    if (id == AV_CODEC_ID_NONE) return "";
    const AVCodec* encoder = avcodec_find_encoder(id);
    return encoder ? encoder->name : "";
}

std::string AacEncoderName() { return avcodec_find_encoder_by_name("libfaac") ? "libfaac" : "aac"; }

InputOptions BuildInputOptions(const SourceItem& item) {
    InputOptions in;
    in.FileName = item.SourceFile;
    const std::string extension =
        Lower(std::filesystem::path(item.SourceFile).extension().string());
    const std::string bare = extension.empty() ? "" : extension.substr(1);
    if (!bare.empty() && Contains("aac ac3 mp2 mp3 wav wma mka au aiff flac", bare)) {
        in.Options += " -vn";
    }
    // The builder turns the pictures itself (AddLookFilters).
    if (!item.SourceTurnFilters.empty()) in.Options += " -noautorotate";
    in.Options += " -ss " + DecimalText(static_cast<double>(item.TrimStartUs) / 1000000.0);
    return in;
}

std::optional<OutputOptions> BuildOutputOptions(const SourceItem& item, const BuildInputs& window,
                                                int& threadDemand) {
    if (item.ProfileName == "---") return std::nullopt;

    ItemWriteBack resolved = ResolveItem(item);
    BuildState b;
    b.ext = Lower(item.OutExtension);
    b.sourceWidth = item.SourceWidth;
    b.sourceHeight = item.SourceHeight;
    b.defaultVideoCodec = DefaultEncoder(b.ext, EncoderKind::Video);
    b.defaultAudioCodec = DefaultEncoder(b.ext, EncoderKind::Audio);

    b.channels = ChooseChannels(item, resolved, b);
    if (item.Volume != -1) b.Append("-vol " + std::to_string(item.Volume));
    b.sampleRate =
        std::to_string(item.OutSampleRate > 0 ? item.OutSampleRate : item.SourceSampleRate);
    if (resolved.OutWidth > 0 && resolved.OutHeight > 0) {
        b.resolution = std::to_string(resolved.OutWidth) + "x" + std::to_string(resolved.OutHeight);
        b.frameWidth = resolved.OutWidth;
        b.frameHeight = resolved.OutHeight;
    }
    const bool hasPicture = resolved.OutWidth + resolved.OutHeight > 0;
    // A profile that keeps the source's rate leaves -r out on Smart Fit.
    const bool sourceRate =
        item.OutFrameRate <= 0 && HasFeature(item.OutFeatures, kFeatureSourceRate);
    if (hasPicture && !sourceRate) b.frameRate = ChooseFrameRate(item);
    b.aspect = (!item.OutAspect.empty() && item.OutAspect != "Auto") ? item.OutAspect
                                                                     : item.SourceAspectText;
    if (hasPicture) AppendVideoRate(item, resolved, b, window);
    AppendAudioRate(item, b);

    NormaliseEncoders(resolved);
    ChooseCodecs(item, resolved, b, window.DVDMode);
    ApplyContainerRules(b, window);
    AppendStreamOptions(b);
    AppendEncoderSettings(item, hasPicture, b);
    InsertVbrQuality(b, window.VbrLevel);
    // VCD, SVCD and DVD files end in the norm and the format: "_pal_dvd.mpg".
    if (Contains(".vcd.svcd.dvd", b.ext) && b.ext != ".dv") {
        b.ext = "_" + Lower(window.NormText) + "_" + b.ext.substr(1) + ".mpg";
    }
    if (hasPicture && b.videoCodec != "copy") {
        if (FileNeedsLook(item, window.DVDMode)) AddLookFilters(item, b);
        if (const FileTrack* burned = BurnedSubtitle(item, window.DVDMode)) {
            AddSubtitleBurn(*burned, item, b);
        }
    }
    if (item.CropActive) AddCrop(item, b);

    const std::string aspectName = TitleAspectName(item.Title.Aspect);
    if (!hasPicture) {
        b.Append("-vn ");
    } else if (b.sourceWidth != b.frameWidth || b.sourceHeight != b.frameHeight || b.resize ||
               OneOf(b.ext, {".wmv", ".asf", ".avi"})) {
        AddPadding(item, b, aspectName);
        if (b.frameWidth > 0 && b.frameHeight > 0) {
            b.resolution = std::to_string(b.frameWidth) + "x" + std::to_string(b.frameHeight);
        }
    }
    AppendAspect(item, resolved, aspectName, b);
    AddScale(b);

    OutputOptions out;
    out.FileName = OutputFileName(item, window, b.ext);
    out.Join = window.Merge;
    // A source whose container announces no duration, not trimmed, converts
    // to its end as the ffmpeg tool does.
    if (item.TrimEndUs >= 0) {
        b.Append("-t " +
                 DecimalText(static_cast<double>(item.TrimEndUs - item.TrimStartUs) / 1000000.0));
    }
    AppendSubtitles(item, window, b);
    AppendTrackMaps(item, window, b);
    if (!b.filters.empty()) b.Append("-vf \"" + b.filters + "\"");
    AppendThreads(window, b, threadDemand);
    ChooseHooks(item, resolved, out);
    out.Options = b.options;
    out.WriteBack = resolved;
    return out;
}

}  // namespace clivora
