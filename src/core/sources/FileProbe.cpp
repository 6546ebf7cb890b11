/*
 * Opens a video file, decodes one early picture, and either rejects the file with a reason or
 * builds a complete source item from what the decoder reports. The remaining functions supply the
 * texts, names and size estimates for this. DVD loading uses the bit rate and size helpers too,
 * which is why the estimate has a DVD mode. Throughout, an output bit rate of -1 stands for one
 * derived from the source.
 */
#include "FileProbe.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "Catalogue.h"
#include "Decoder.h"
#include "TextFormats.h"

namespace clivora {
namespace {

// The probe looks at the picture a tenth of a second in, past black or
// half-built first pictures.
constexpr std::int64_t kProbeTimeUs = 100000;

// Only the letters a to z change, whatever the locale, so the bytes of UTF-8 characters stay
// intact.
std::string AsciiUpper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::string AsciiLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// A path that ends in a slash gives an empty name.
std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A real number with one decimal, rounded the way a "0.0" display pattern
// rounds: the value is first written with 18 significant digits, and that
// text is rounded half up (0.25 -> "0.3", 0.15 -> "0.1", 999.96 -> "1000.0").
std::string OneDecimal(double value) {
    // Infinity and NaN have no digits to round, and the logarithm below could not be turned into
    // an int.
    if (!std::isfinite(value)) return "0.0";
    const bool negative = value < 0;
    value = std::fabs(value);
    // Position of the leading digit: 2 for 604.8, -1 for 0.15. Zero is handled apart because its
    // logarithm is minus infinity.
    const int exponent = value > 0 ? static_cast<int>(std::floor(std::log10(value))) : 0;
    // For 604.8 this gives 15 decimals, 18 digits with the three before the point. At least 2
    // decimals are needed because the rounding reads the second one; the upper limit keeps tiny
    // values inside the 400-character buffer.
    const int precision = std::clamp(17 - exponent, 2, 340);
    std::string text(400, '\0');
    const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), value,
                                         std::chars_format::fixed, precision);
    if (ec != std::errc()) return "0.0";
    text.resize(static_cast<std::size_t>(end - text.data()));

    const std::size_t dot = text.find('.');
    // For 9.96 the digits are "99" and the next decimal is 6, so the carry below turns them into
    // "00", puts a "1" in front, and the result is "10.0".
    std::string digits = text.substr(0, dot) + text[dot + 1];  // tenths as an integer
    // The second decimal alone decides a half-up rounding; later ones cannot change it.
    if (text[dot + 2] >= '5') {
        std::size_t i = digits.size();
        while (i > 0) {
            --i;
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                break;
            }
            // Reached with i at 0 only when every digit was a 9, since any other digit leaves the
            // loop above.
            if (i == 0) digits.insert(digits.begin(), '1');
        }
    }
    std::string result = digits.substr(0, digits.size() - 1) + "." + digits.back();
    // Tested after rounding, so that -0.04 shows as "0.0" and not "-0.0".
    const bool zero = std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; });
    return negative && !zero ? "-" + result : result;
}

// Item stays null, which is what makes Accepted() false.
ProbeResult Skip(const char* reason, std::string error = {}) {
    ProbeResult result;
    result.SkipReason = reason;
    result.ErrorText = std::move(error);
    return result;
}

}  // namespace

std::string DurationText(std::int64_t microseconds) {
    if (microseconds < 0) return "N/A";
    // Example: 3723004999 is 3723 seconds and 4 milliseconds, shown as "01:02:03.004".
    const std::int64_t seconds = microseconds / 1000000;
    const std::int64_t milliseconds = microseconds / 1000 % 1000;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2" PRId64 ":%.2" PRId64 ":%.2" PRId64 ".%.3" PRId64,
                  seconds / 3600, seconds / 60 % 60, seconds % 60, milliseconds);
    return buffer;
}

std::string FileSizeText(std::int64_t bytes) {
    const double size = static_cast<double>(bytes);
    // The limits are exclusive: exactly 1024 bytes still shows as "1024 Byte", while 1536 becomes
    // "1.50 KB".
    if (bytes > 1073741824) return FixedText(size / 1073741824.0, 2) + " GB";
    if (bytes > 1048576) return FixedText(size / 1048576.0, 2) + " MB";
    if (bytes > 1024) return FixedText(size / 1024.0, 2) + " KB";
    return std::to_string(bytes) + " Byte";
}

std::string OutputSizeText(std::int64_t audioBitRate, std::int64_t videoBitRate,
                           std::int64_t durationUs) {
    // Decimal units here, 1000 bytes to the kilobyte, unlike FileSizeText. Example: 128000 and
    // 3000000 bit/s give 16 + 375 = 391 kB/s, which over 7200 s is 2815.2 MB, shown as "2.8 GB".
    const double kilobytesPerSecond =
        static_cast<double>(audioBitRate) / 1000 / 8 + static_cast<double>(videoBitRate) / 1000 / 8;
    const double megabytes = static_cast<double>(durationUs) / 1000000 * kilobytesPerSecond / 1000;
    if (megabytes >= 1000) return OneDecimal(megabytes / 1000) + " GB";
    return OneDecimal(megabytes) + " MB";
}

std::string OutputSizeEstimate(const SourceItem& item, bool dvdMode) {
    // Reads the item's output rates, source rates, crop and trim, so these must be set before the
    // call.
    const std::int64_t audio =
        item.OutAudioBitRate == -1 ? item.SourceAudioBitRate : item.OutAudioBitRate;
    std::int64_t video = item.OutVideoBitRate;
    if (video == -1) {
        if (!dvdMode) {
            video = item.SourceBitRate;
            const CropEdges& crop = item.CropRect;
            // Widened to double before multiplying, so that a large picture cannot overflow an
            // int.
            const double fullArea = static_cast<double>(item.SourceWidth) * item.SourceHeight;
            const double croppedArea = static_cast<double>(crop.Right - crop.Left) *
                                       static_cast<double>(crop.Bottom - crop.Top);
            // An empty crop, or one that covers the whole picture, leaves the rate alone. Example:
            // 4000000 bit/s for 1920x1080 cropped to 1920x800 becomes 2962963.
            if (item.CropActive && fullArea > 0 && croppedArea > 0 && croppedArea < fullArea) {
                video = static_cast<std::int64_t>(
                    RoundHalfEven(static_cast<double>(video) * croppedArea / fullArea));
            }
        } else if (item.OutVideoEncoder == "H264" || item.OutVideoEncoder == "AVC1") {
            video = 3000000;
        } else {
            // A source rate of 6000000 counts as 4800000.
            video = static_cast<std::int64_t>(
                RoundHalfEven(static_cast<double>(item.SourceBitRate) * 0.8));
        }
    }
    // The converted part: a trim that ends inside a source of known length.
    const bool trimmed = item.TrimEndUs > item.TrimStartUs && item.TrimStartUs >= 0;
    const std::int64_t length = trimmed ? item.TrimEndUs - item.TrimStartUs : item.DurationUs;
    return OutputSizeText(audio, video, length);
}

void RenewOutputSizeEstimate(SourceItem& item, bool dvdMode) {
    // The mark must be read before the text is replaced. The empty test comes first because
    // front() on an empty string is undefined.
    const bool rough = !item.OutputSizeText.empty() && item.OutputSizeText.front() == '~';
    std::string text = rough ? "~" : "";
    text += OutputSizeEstimate(item, dvdMode);
    item.OutputSizeText = std::move(text);
}

std::int64_t SourceKiloBitRate(std::int64_t videoBitRate, std::int64_t containerBitRate) {
    // Example: a video rate of 8000000 lies outside the range, so a container rate of 8200000
    // gives 8200; without a container rate the result is 8000. Whole kilobits are returned, so
    // callers multiply by 1000.
    if (videoBitRate > 1000 && videoBitRate < 5000000) return videoBitRate / 1000;
    if (containerBitRate > 0) return containerBitRate / 1000;
    return videoBitRate / 1000;
}

std::string SourceAspectText(double displayAspect, int width, int height) {
    std::string text = DecimalText(displayAspect);
    // Both unknown forms are brought to "0" first, so that one fallback serves them. Without a
    // height to divide by, the text stays "0".
    if (text == "-1") text = "0";
    if (text == "0") {
        text = height > 0 ? DecimalText(static_cast<double>(width) / height) : "0";
    }
    return text;
}

std::string DefaultOutputName(const std::string& path, int itemsBefore) {
    std::string name = FileNameOf(path);
    // The dot of the extension is replaced too: "my.clip.avi" with two items before it becomes
    // "my_clip_avi_Output_3".
    std::replace(name.begin(), name.end(), '.', '_');
    return name + "_Output_" + std::to_string(itemsBefore + 1);
}

std::string SourceFormatOf(const std::string& path) {
    // The folder is removed first, so that a dot in a folder name, as in "/a.b/clip", is not taken
    // for the start of an extension.
    const std::string name = FileNameOf(path);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : AsciiUpper(name.substr(dot + 1));
}

std::vector<FileTrack> SubtitleFilesBeside(const std::string& videoPath) {
    namespace fs = std::filesystem;
    const fs::path video(videoPath);
    const std::string base = video.stem().string();
    std::vector<FileTrack> found;
    std::error_code ec;
    // A bare file name has no parent path, so the current directory is searched. If the directory
    // cannot be opened, `ec` is set and the loop does not start.
    fs::directory_iterator it(video.has_parent_path() ? video.parent_path() : fs::path("."), ec);
    // increment(ec) reports a read error instead of throwing; the walk then ends and the files
    // found so far are kept.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        const std::string ext = AsciiLower(path.extension().string());
        if (ext != ".srt" && ext != ".ass" && ext != ".ssa") continue;
        const std::string stem = path.stem().string();
        std::string language;
        if (stem != base) {
            // "clip.de": the base name, a dot, a language without dots.
            if (stem.size() <= base.size() + 1 || stem.compare(0, base.size(), base) != 0 ||
                stem[base.size()] != '.') {
                continue;
            }
            language = stem.substr(base.size() + 1);
            // A second dot, as in "clip.de.forced.srt", rules the file out.
            if (language.find('.') != std::string::npos) continue;
        }
        // A separate error code, so that a failure on this one entry skips it without ending the
        // loop through `ec`.
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        FileTrack track;
        track.Language = language;
        track.Codec = ext.substr(1);
        track.File = path.string();
        found.push_back(std::move(track));
    }
    // Directory order is unspecified; sorting gives the tracks the same order each time.
    std::sort(found.begin(), found.end(),
              [](const FileTrack& a, const FileTrack& b) { return a.File < b.File; });
    return found;
}

bool ContainsSourceFile(const SourceItemList& list, const std::string& path) {
    for (int i = 0; i < list.Count(); ++i) {
        if (list.Get(i).SourceFile == path) return true;
    }
    return false;
}

ProbeResult ProbeFile(media::FFDecoder& decoder, const std::string& path,
                      const OutputProfile& profile, int profileIndex, int itemsBefore) {
    // A probe looks at a picture or two: more threads would only decode
    // pictures nobody asked for.
    decoder.SetThreadCount(1);
    if (!decoder.Open(path)) {
        decoder.Close();
        return Skip(kSkipCannotOpen, decoder.ErrorText());
    }
    // The result of the seek is not looked at; whether a picture can be decoded afterwards
    // decides.
    decoder.Seek(kProbeTimeUs);
    if (!decoder.DecodeNextPicture()) {
        decoder.Close();
        return Skip(kSkipNoPicture);
    }
    // A single picture of 40 ms is a still, not a video.
    const std::int64_t durationUs = decoder.DurationUs();
    const std::string durationText = DurationText(durationUs);
    // Milliseconds are truncated in the text, so every duration from 40000 to 40999 microseconds
    // is rejected here.
    if (durationText == "00:00:00.040") {
        decoder.Close();
        return Skip(kSkipTooShort);
    }

    auto item = std::make_unique<SourceItem>();
    item->SourceFile = path;
    item->Checked = true;
    item->DurationUs = durationUs;
    // Cuts off the milliseconds: "00:01:30.500" becomes "00:01:30". The shorter "N/A" passes
    // unchanged.
    item->DurationText = durationText.substr(0, 8);
    // Upper-casing changes only the "Byte" unit, as in "512 BYTE"; the others are in capitals
    // already.
    item->SourceSizeText = AsciiUpper(FileSizeText(decoder.FileSize()));
    item->ApplyProfile(profile, profileIndex);

    const int width = decoder.PictureWidth();
    const int height = decoder.PictureHeight();
    item->SourceWidth = width;
    item->SourceHeight = height;
    item->Title.Width = width;
    item->Title.Height = height;
    item->Title.Aspect = 999;

    item->SourceBitRate = SourceKiloBitRate(decoder.VideoBitRate(), decoder.BitRate()) * 1000;
    item->SourceVideoCodec = AsciiLower(decoder.VideoCodecName());
    item->SourceAudioCodec = AsciiLower(decoder.AudioCodecName());
    const int rateDen = decoder.FrameRateDenominator();
    item->SourceFrameRate =
        rateDen != 0 ? static_cast<double>(decoder.FrameRateNumerator()) / rateDen : 0;
    item->SourceSampleRate = decoder.AudioSampleRate();
    // Taken from the decoder here, whereas a DVD item derives it from the channel count.
    item->SourceAudioBitRate = decoder.AudioBitRate();
    item->SourceChannels = decoder.AudioChannels();
    item->SourceAspectText = SourceAspectText(decoder.DisplayAspect(), width, height);
    // The size above is the picture as shown: a clip turned a quarter by its
    // display matrix has its sides swapped.
    const media::SourceLook& look = decoder.Look();
    item->SourcePixelFormat = decoder.VideoPixelFormat();
    item->SourceRotation = look.rotation;
    item->SourceTurnFilters = look.turnFilters;
    item->SourceInterlaced = look.interlaced;
    // Stored as a number: 1 for PQ, 2 for HLG, 0 for anything else.
    item->SourceHdr = look.hdr == media::HdrKind::Pq ? 1 : look.hdr == media::HdrKind::Hlg ? 2 : 0;
    item->SourcePeakNits = look.peakNits;
    // Interlaced pictures are deinterlaced unless the panel says otherwise.
    item->OpenParams.Deinterlace = look.interlaced;
    // The audio track converted is the one flagged default, else the first.
    for (const media::TrackFacts& t : decoder.Tracks(AVMEDIA_TYPE_AUDIO)) {
        item->AudioTracks.push_back(
            {t.number, t.language, t.codec, t.channels, t.isDefault, false, {}});
    }
    const auto flagged = std::find_if(item->AudioTracks.begin(), item->AudioTracks.end(),
                                      [](const FileTrack& t) { return t.Default; });
    // A position in AudioTracks counted from 0, unlike the entries of a DVD item, which start at
    // 1. It is also 0 when the file has no audio track.
    item->AudioIndex = flagged == item->AudioTracks.end()
                           ? 0
                           : static_cast<std::int32_t>(flagged - item->AudioTracks.begin());
    for (const media::TrackFacts& t : decoder.Tracks(AVMEDIA_TYPE_SUBTITLE)) {
        item->SubtitleTracks.push_back(
            {t.number, t.language, t.codec, 0, t.isDefault, t.picture, {}});
    }
    // Added after the file's own subtitle tracks, so those keep their positions whatever lies
    // beside the video.
    for (FileTrack& beside : SubtitleFilesBeside(path)) {
        item->SubtitleTracks.push_back(std::move(beside));
    }

    // The new item has no trim or crop yet, so the estimate needs only the resolved rates and the
    // full duration.
    const std::int64_t audioRate =
        profile.AudioBitRate == -1 ? item->SourceAudioBitRate : profile.AudioBitRate;
    const std::int64_t videoRate =
        profile.VideoBitRate == -1 ? item->SourceBitRate : profile.VideoBitRate;
    item->OutputSizeText = OutputSizeText(audioRate, videoRate, durationUs);
    item->StateText = "Ready";
    item->OutputName = DefaultOutputName(path, itemsBefore);
    item->SourceFormat = SourceFormatOf(path);
    item->SubtitleIndex = 0;
    item->TrimStartUs = 0;
    // The trim covers the whole source at first, in microseconds like DurationUs.
    item->TrimEndUs = durationUs;
    item->Volume = -1;

    ProbeResult result;
    result.Item = std::move(item);
    return result;
}

ProbeResult ProbeFile(const std::string& path, const OutputProfile& profile, int profileIndex,
                      int itemsBefore) {
    // The decoder ends with this call, so a caller that wants the thumbnail from the following
    // picture needs the overload that takes a decoder.
    media::FFDecoder decoder;
    return ProbeFile(decoder, path, profile, profileIndex, itemsBefore);
}

}  // namespace clivora
