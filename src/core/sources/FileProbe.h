// Turning a video file into a new source item: probe it, reject what cannot
// be converted, and fill the item's source facts, texts and output
// parameters. No display needed; the windows layer adds the thumbnail.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SourceItem.h"

namespace clivora {

struct OutputProfile;

namespace media {
class FFDecoder;
}

// Why a file was not turned into an item.
inline constexpr const char* kSkipCannotOpen = "cannot open";
inline constexpr const char* kSkipNoPicture = "no picture at 0.1 s";
inline constexpr const char* kSkipTooShort = "duration 00:00:00.040";

struct ProbeResult {
    std::unique_ptr<SourceItem> Item;  // the new item, or null when the file is skipped
    std::string SkipReason;            // one of the kSkip texts when skipped
    std::string ErrorText;             // the decoder's explanation when the open failed
    bool Accepted() const { return Item != nullptr; }
};

// Probes `path` with `decoder` and builds the item for it, with the output
// parameters of `profile` (at `profileIndex` in the catalogue); `itemsBefore`
// is the number of items already in the list, which numbers the output name.
// A skipped file leaves the decoder closed. An accepted one leaves it open on
// the picture decoded at 0.1 s, so that the caller can take the thumbnail
// from the following picture before closing it.
ProbeResult ProbeFile(media::FFDecoder& decoder, const std::string& path,
                      const OutputProfile& profile, int profileIndex, int itemsBefore);
// The same with a decoder of its own.
ProbeResult ProbeFile(const std::string& path, const OutputProfile& profile, int profileIndex,
                      int itemsBefore);

// The subtitle files beside a video with its base name: "clip.srt",
// "clip.ass", "clip.ssa", also "clip.LANG.srt" and the like (extension in
// any case), sorted by name, each with the language its name states.
std::vector<FileTrack> SubtitleFilesBeside(const std::string& videoPath);

// Whether an item of the list already has this source path (exact,
// case-sensitive comparison).
bool ContainsSourceFile(const SourceItemList& list, const std::string& path);

// Microseconds as "hh:mm:ss.mmm", milliseconds truncated, hours not wrapped;
// "N/A" for a negative (unknown) duration.
std::string DurationText(std::int64_t microseconds);

// A file size in binary units: "1.50 GB", "2.25 MB", "3.00 KB", "512 Byte".
std::string FileSizeText(std::int64_t bytes);

// Estimated output size for the given audio and video bit rates (bit/s, already
// resolved from the profile or the source) over `durationUs`: "604.8 MB",
// "1.5 GB". The switch to GB is decided before rounding (999.96 MB -> "1000.0 MB").
std::string OutputSizeText(std::int64_t audioBitRate, std::int64_t videoBitRate,
                           std::int64_t durationUs);

// The estimated output size of the part of the source that is converted (its
// trim, else the whole source): "604.8 MB", "1.5 GB". Smart Fit rates are
// taken from the source (in DVD mode, a Smart Fit video rate counts as 3000
// kbit/s for H.264 and as 80 % of the source otherwise); a source rate kept
// for a cropped file picture shrinks with the picture's area.
std::string OutputSizeEstimate(const SourceItem& item, bool dvdMode);
// Renews the item's estimate after its trim or crop changed, keeping the
// "~" of a rough (VBR) estimate.
void RenewOutputSizeEstimate(SourceItem& item, bool dvdMode);

// The source bit rate in kb/s: the video stream's rate when it lies between
// 1000 and 5000000 bit/s (exclusive), else the container's rate when it states
// one (> 0), else the video stream's rate; each div 1000.
std::int64_t SourceKiloBitRate(std::int64_t videoBitRate, std::int64_t containerBitRate);

// Display aspect as text: DecimalText of `displayAspect`; an unknown aspect
// (-1 or 0) gives width / height.
std::string SourceAspectText(double displayAspect, int width, int height);

// The file name without its folder, every "." replaced by "_", then
// "_Output_" and itemsBefore + 1: "clip_avi_Output_3".
std::string DefaultOutputName(const std::string& path, int itemsBefore);

// The file extension, upper-cased, without its dot; empty when there is none.
std::string SourceFormatOf(const std::string& path);

}  // namespace clivora
