// One source item (a video file or a DVD title) and the ordered list of them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DVDTitle.h"

namespace clivora {

struct OutputProfile;

// The values that go into the "opendvd:" address of a DVD title.
struct ItemOpenParams {
    std::int32_t TitleNumber = 0;
    std::int32_t FromChapter = 0;
    std::int32_t ToChapter = 0;
    std::int32_t AudioID = 0;
    std::int32_t SubtitleID = 0;
    std::int32_t AudioChannels = 0;
    bool Deinterlace = false;
};

// Left, Right, Top, Bottom.
struct CropEdges {
    std::int32_t Left = 0;
    std::int32_t Right = 0;
    std::int32_t Top = 0;
    std::int32_t Bottom = 0;
    bool operator==(const CropEdges&) const = default;
};

// Where the editor left its crop box, to restore it next time.
struct CropSettings {
    CropEdges CropPicture;  // picture pixels
    CropEdges CropView;     // view pixels
    double CropScaleX = 0;
    double CropScaleY = 0;
};

// Picture held by an item; the windows layer decides what it contains (a
// thumbnail image). The record owns it.
struct ItemPicture {
    virtual ~ItemPicture() = default;
};

enum EffectIndex : int {
    kBrightness,
    kMosaic,
    kContrast,
    kSaturation,
    kBlur,
    kSharpen,
    kEmboss,
    kNoise,
    kOldFilm,
    kRed,
    kGreen,
    kBlue,
    kEffectCount
};

// One audio or subtitle track of a video file, as the panel lists it.
struct FileTrack {
    std::int32_t Number = 0;  // 1-based among the file's streams of its kind; 0 for a file beside
    std::string Language;     // "eng"; empty when not stated
    std::string Codec;        // FFmpeg's name: "aac", "subrip", "hdmv_pgs_subtitle"
    std::int32_t Channels = 0;
    bool Default = false;
    bool Picture = false;  // a subtitle drawn as pictures (PGS, DVB, VobSub)
    std::string File;      // a subtitle file beside the video (UTF-8 path)
};

// The entry of a file's track in the panel's selectors: "eng, aac, 2 ch",
// "ger, subrip", "clip.de.srt".
std::string FileTrackEntry(const FileTrack& track);

struct SourceItem {
    DvdTitle Title{};
    ItemOpenParams OpenParams;

    std::string DurationText;
    std::string OutputName;  // UTF-8
    // The file name (no folder) the last run wrote this item's output to,
    // which differs from OutputName + OutExtension when that name was taken;
    // empty before a run and after the item's output changed.
    std::string WrittenFile;
    bool Checked = true;
    // DVD titles: the entries of the panel's selectors. Files: AudioIndex is
    // the position in AudioTracks; SubtitleIndex 0 keeps the subtitle
    // streams, 1 leaves them out, 2 + k burns SubtitleTracks[k] in.
    std::int32_t AudioIndex = 0;
    std::int32_t SubtitleIndex = 0;
    std::unique_ptr<ItemPicture> Thumbnail;
    std::string SourceFile;  // UTF-8 path, or the "opendvd:" address of a DVD title
    std::string SourceSizeText;
    std::string ProfileName;
    std::string OutputSizeText;
    std::string StateText = "Ready";
    std::int64_t DurationUs = 0;
    std::int32_t ProfileIndex = 0;
    std::int32_t SourceWidth = 0;
    std::int32_t SourceHeight = 0;
    std::string OutExtension;
    std::int32_t OutWidth = -1;
    std::int32_t OutHeight = -1;
    std::string OutAspect = "Auto";
    std::int32_t Progress = 0;
    std::int64_t PositionUs = 0;
    std::int64_t TotalUs = 0;
    std::int64_t ElapsedUs = 0;
    std::string StatusLine;
    std::string SourceFormat;
    std::int64_t SourceBitRate = 0;
    double SourceFrameRate = 0;
    std::int64_t SourceSampleRate = 0;
    std::int64_t SourceAudioBitRate = 0;
    std::int32_t SourceChannels = 0;
    std::string SourceAspectText;
    std::string SourceAudioCodec;
    std::string SourceVideoCodec;
    // How a file's pictures are stored and shown (0, "" and false for DVD
    // titles, whose own rules cover them).
    std::string SourcePixelFormat;    // FFmpeg's name, "yuv420p10le"; empty when unknown
    std::int32_t SourceRotation = 0;  // clockwise degrees the display turns the picture
    std::string SourceTurnFilters;    // the filters that turn it upright; empty when it is
    bool SourceInterlaced = false;
    std::int32_t SourceHdr = 0;             // 0 SDR, 1 PQ, 2 HLG
    double SourcePeakNits = 0;              // the mastering display's peak, 0 when not stated
    std::vector<FileTrack> AudioTracks;     // a file's audio streams
    std::vector<FileTrack> SubtitleTracks;  // a file's subtitle streams, then the files beside
    std::int64_t OutVideoBitRate = -1;
    double OutFrameRate = -1.0;
    std::int64_t OutSampleRate = -1;
    std::int64_t OutAudioBitRate = -1;
    std::int32_t OutChannels = -1;
    std::string OutAudioEncoder;
    std::string OutVideoEncoder;
    std::int32_t OutNorm = 0;
    std::string OutFeatures;  // the profile's <Features> list (Catalogue.h)
    std::int32_t Volume = -1;
    bool HasEffects = false;
    std::array<std::int32_t, kEffectCount> Effects{};
    std::int64_t TrimStartUs = 0;
    std::int64_t TrimEndUs = 0;
    bool CropActive = false;
    CropSettings CropState;
    CropEdges CropRect;

    // Copies a profile's output parameters into the item (what picking a
    // profile or creating an item does).
    void ApplyProfile(const OutputProfile& profile, std::int32_t profileIndex);
    // Starts the conversion state over, as every run does first.
    void ResetProgress();
    // The length of the output: "hh:mm:ss" of the trimmed range, or "N/A"
    // (as the source's duration shows) for a source of unknown length.
    std::string OutputDurationText() const;
};

// The name of a title's display aspect code: "TV(4:3)" for 0, "HDTV(16:9)"
// for 1, "Unknown" for any other (file items carry 999).
std::string TitleAspectName(std::int32_t aspect);

// The address through which the media engine opens a DVD title:
// "opendvd:<source>|Title=..,FromChapter=..,ToChapter=..,AudioID=..,SubtitleID=..,
// AudioChannels=..,Deinterlace=0|1".
std::string OpenDvdAddress(const std::string& dvdSource, const ItemOpenParams& params);

// A registration with SourceItemList::Subscribe: the observer is called until
// this is destroyed. It may outlive the list.
class ListSubscription {
  public:
    ListSubscription() = default;
    explicit ListSubscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    ListSubscription(ListSubscription&& other) noexcept
        : cancel_(std::exchange(other.cancel_, nullptr)) {}
    ListSubscription& operator=(ListSubscription&& other) noexcept {
        if (this != &other) {
            Cancel();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    ~ListSubscription() { Cancel(); }

  private:
    void Cancel() {
        if (cancel_) std::exchange(cancel_, nullptr)();
    }
    std::function<void()> cancel_;
};

// The ordered, owning list of items with the selected position and the
// DVD-mode flag beside it. It announces its changes: adding, deleting and
// clearing items, the selection and the mode announce themselves; whoever
// changes an item's fields calls Changed(). Windows repaint from that.
class SourceItemList {
  public:
    SourceItemList();
    SourceItemList(SourceItemList&&) = default;
    SourceItemList& operator=(SourceItemList&&) = default;

    using Observer = std::function<void()>;
    [[nodiscard]] ListSubscription Subscribe(Observer observer);
    // Tells the observers that the list or one of its items changed.
    void Changed();

    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    SourceItem& Get(int position) { return *items_.at(static_cast<std::size_t>(position)); }
    const SourceItem& Get(int position) const {
        return *items_.at(static_cast<std::size_t>(position));
    }

    // Appends at the end; positions of the items already there do not change.
    SourceItem& Append(std::unique_ptr<SourceItem> item);
    // Deletes the item at the selected position (nothing when it is outside the
    // list); the selection then moves to the new last item if it is beyond the end.
    void DeleteSelected();
    void Clear();
    void ForEach(const std::function<void(SourceItem&)>& action);

    int Selected() const { return selected_; }
    void SetSelected(int position);
    bool DVDMode() const { return dvdMode_; }
    void SetDVDMode(bool on);

  private:
    struct Observers {
        int nextId = 0;
        std::vector<std::pair<int, Observer>> list;
    };
    std::shared_ptr<Observers> observers_;
    std::vector<std::unique_ptr<SourceItem>> items_;
    int selected_ = -1;
    bool dvdMode_ = false;
};

}  // namespace clivora
