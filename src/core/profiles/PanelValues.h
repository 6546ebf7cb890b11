// The rules of the output parameter panel without its widgets: which entry
// each selector shows for an item, how the selectors' texts are written back
// into the items, and the output size estimate shown in the list.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FileProbe.h"  // OutputSizeEstimate
#include "SourceItem.h"

namespace clivora {

class ProfileCatalogue;

// The entry that stands for the -1 value of an output parameter.
inline constexpr const char* kSmartFit = "Smart Fit";

// The selectors with fixed entries.
inline constexpr std::array<const char*, 5> kAspectRatioEntries = {"Auto", "4:3", "16:9", "37:20",
                                                                   "47:20"};
inline constexpr std::array<const char*, 3> kNormEntries = {"Auto", "PAL", "NTSC"};
inline constexpr std::array<const char*, 9> kAudioVolumeEntries = {
    "Keep original", "255", "225", "200", "180", "150", "100", "50", "0"};
inline constexpr std::array<const char*, 3> kVbrValueEntries = {"Highest", "Medium", "Lowest"};

// One list selector: its entries and the selected position (-1 = none, only
// for an empty list).
struct PanelSelector {
    std::vector<std::string> Entries;
    int ItemIndex = -1;
    // The selected entry's text, empty when nothing is selected.
    std::string Text() const;
};

// The selectors that filling the panel loads, with their selections.
struct PanelFill {
    PanelSelector VideoSize;
    PanelSelector VideoBitRate;
    PanelSelector VideoFrameRate;
    PanelSelector VideoEncoder;
    PanelSelector Norm;
    PanelSelector Channels;
    PanelSelector AudioEncoder;
    PanelSelector AudioBitRate;
    PanelSelector AudioSampleRate;
};

// An item's values written the way the selectors' entries are written.
struct PanelEntryText {
    std::string VideoSize;        // "640*480"
    std::string VideoBitRate;     // "768 kbps" (OutVideoBitRate div 1000)
    std::string VideoFrameRate;   // "29.97 fps"
    std::string VideoEncoder;     // as stored
    std::string AudioBitRate;     // "12.2 kbps"
    std::string AudioSampleRate;  // "44100 Hz"
    std::string Channels;         // "2 Channels Stereo"
    std::string AudioEncoder;     // as stored
};

PanelEntryText PanelEntryTexts(const SourceItem& item);

// "1 Channel Mono", "2 Channels Stereo", "6 Channels", else the number.
std::string ChannelsEntryText(std::int32_t channels);

// Position of the entry equal to `text`; the first entry when none is, -1
// for an empty list.
int PickEntry(const std::vector<std::string>& entries, std::string_view text);

// Loads the selectors from the profile at `profileIndex` and selects the
// entries of `item`'s values. Fills in the defaults first: an empty encoder
// list of the profile becomes "-1" (video) or "Default" (audio) in the
// catalogue, an empty encoder choice of the item becomes "-1". A value that
// is -1 and matches no entry selects the list's "Smart Fit" entry when it has
// one. Without an item every list selects its first entry. The norm follows
// the profile.
PanelFill FillPanel(ProfileCatalogue& catalogue, int profileIndex, SourceItem* item);

// The current texts of the eleven selectors whose change writes into the items.
struct PanelTexts {
    std::string VideoSize;
    std::string VideoBitRate;
    std::string AudioBitRate;
    std::string VideoEncoder;
    std::string VideoFrameRate;
    std::string AspectRatio = "Auto";
    std::string Norm = "Auto";
    std::string AudioEncoder;
    std::string AudioSampleRate;
    std::string Channels;
    std::string AudioVolume = "Keep original";
    // The VBR box is ticked: the picture's rate then follows a quality, not a bit rate,
    // and the size shown is marked as a rough estimate ("~1.5 GB").
    bool Vbr = false;
};

// The texts of a filled panel, with the fixed selectors as given.
PanelTexts PanelTextsOf(const PanelFill& fill, std::string aspectRatio = "Auto",
                        std::string audioVolume = "Keep original");

// Writes the selectors' texts into one item, parsing each entry and keeping
// the old value where a text cannot be read, then renews its size estimate
// and sets it "Ready".
void ApplyPanel(SourceItem& item, const PanelTexts& texts, bool dvdMode);
// The same for every item of the list, checked or not, in list order.
void ApplyPanel(SourceItemList& list, const PanelTexts& texts);

// Gives every item of the list, checked or not, the profile at
// `profileIndex` with its output settings, a new size estimate and the state
// "Ready" (what picking a profile does).
void ApplyProfileToList(SourceItemList& list, const ProfileCatalogue& catalogue, int profileIndex);

}  // namespace clivora
