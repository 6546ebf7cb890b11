// The profile catalogue: every output profile of "format.dat", sorted by
// category, with the categories renumbered 1, 2, 3 ... to match the picker's
// pages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace clivora {

struct OutputProfile {
    std::int32_t Number = 0;
    std::string Extension;  // ".mp4", or a pseudo extension such as ".psp"
    std::string Tag;
    std::string IconName;
    std::int32_t Category = 0;
    std::string DisplayName;
    std::string Remark;
    std::string ResolutionList;
    std::string FrameRateList;
    std::string VideoBitRateList;
    std::string AudioBitRateList;
    std::string SampleRateList;
    std::string ChannelsList;
    std::string AudioEncoderList;
    std::string VideoEncoderList;
    std::int32_t Width = 0;  // -1 = source width; 0 x 0 = audio only
    std::int32_t Height = 0;
    std::int64_t VideoBitRate = 0;  // bit/s, -1 = Smart Fit
    double FrameRate = 0;           // frames per second, <= 0 = Smart Fit
    std::int64_t SampleRate = 0;    // Hz, -1 = Smart Fit
    std::int64_t AudioBitRate = 0;  // bit/s, -1 = Smart Fit
    std::int32_t Channels = 0;      // -1 = Smart Fit
    std::int32_t Reserved1 = 0;
    std::int32_t Reserved2 = 0;
    std::int32_t Reserved3 = 0;
    std::string AudioEncoder;
    std::string VideoEncoder;
    std::int32_t Norm = 0;  // 0 Auto, 1 PAL, 2 NTSC
    std::int32_t Container = 0;
    // The optional <Features> line: a value list of the features below.
    std::string Features;
};

// What a profile's <Features> line may ask of a conversion.
// The MP4/MOV index goes to the front of the file, so playback over the
// network can start before the whole file has arrived.
inline constexpr std::string_view kFeatureFastStart = "faststart";
// Pictures are written 8-bit 4:2:0, the only kind every player decodes.
// Without this feature they are too whenever the source has more (10-bit,
// 4:2:2, 4:4:4): devices play 8-bit 4:2:0 only.
inline constexpr std::string_view kFeatureYuv420 = "yuv420p";
// The profile asks for more: the encoder keeps the source's bit depth and
// chroma where it can.
inline constexpr std::string_view kFeatureSourceDepth = "sourcedepth";
// A Smart Fit frame rate keeps the source's, whatever it is.
inline constexpr std::string_view kFeatureSourceRate = "sourcerate";
bool HasFeature(std::string_view features, std::string_view feature);

// Why a profile cannot be used with the FFmpeg libraries in use (one of its
// default encoders is missing), or an empty text when it can.
std::string ProfileUnavailableReason(const OutputProfile& profile);

// The ranges a profile's values keep, checked alike when the catalogue is
// loaded and when clivora-cli --set writes an item's output values. Each
// gives the reason a value is refused, or an empty text. The -1 markers
// ("Smart Fit", -0.001 for a frame rate read from the catalogue) pass.
inline constexpr std::int64_t kMaxPictureSize = 16384;
inline constexpr double kMaxFrameRate = 240;
// An output file ending: a dot and at least one more character, no folder part.
std::string ExtensionProblem(std::string_view extension);
// A width or height: 0..kMaxPictureSize.
std::string PictureSizeProblem(std::string_view what, std::int64_t value);
// Frames per second: 1..kMaxFrameRate, or 0 (no picture).
std::string FrameRateProblem(double framesPerSecond);
// Bits per second: not negative.
std::string BitRateProblem(std::string_view what, std::int64_t value);

// A catalogue file that cannot be used; the text says where and why.
class CatalogueError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The entries of a comma-separated value list: blanks in front of an entry
// are skipped, an entry that starts with a double quote runs to the closing
// quote (two quotes inside stand for one), a trailing comma adds an empty entry.
std::vector<std::string> SplitValueList(std::string_view list);

// Sorts stably by category and renumbers the groups 1, 2, 3 ...; the first
// profile keeps its category.
void SortAndRenumber(std::vector<OutputProfile>& formats);

class ProfileCatalogue {
  public:
    // Catalogue files larger than this are refused rather than read.
    static constexpr std::uintmax_t kMaxFileSize = 8u << 20;

    // Parses a catalogue text; throws CatalogueError on a malformed text.
    static ProfileCatalogue Parse(std::string_view text);
    // Reads and parses a file; throws CatalogueError when it cannot be read.
    static ProfileCatalogue Load(const std::filesystem::path& file);

    int Count() const { return static_cast<int>(formats_.size()); }
    int HighestIndex() const { return Count() - 1; }
    const OutputProfile& At(int index) const {
        return formats_.at(static_cast<std::size_t>(index));
    }
    const std::vector<OutputProfile>& All() const { return formats_; }

    // An empty video encoder list becomes "-1", an empty audio encoder list
    // "Default"; done when the panel is filled from a profile.
    void ApplyEncoderListDefaults(int index);

  private:
    std::vector<OutputProfile> formats_;
};

}  // namespace clivora
