/*
 * Turns profile lists and item values into selector states, and selector texts back into item
 * values. Going out, an item's numbers are written in the wording of the entries and matched by
 * exact string equality, so a different spacing or unit counts as no match. Coming back, the unit
 * behind a number is cut off and the rest is parsed strictly. Smart Fit is stored as -1, except
 * for the picture size, which takes the source's own size. Filling may change both the catalogue
 * and the item, while writing back changes items only and ends with a new size estimate.
 */
#include "PanelValues.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "Catalogue.h"
#include "FileProbe.h"
#include "TextFormats.h"

namespace clivora {
namespace {

// The cast to unsigned char matters where char is signed: bytes of 128 and above would be negative
// there, pass the test against a blank and be cut from the text.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

// A whole text as a decimal integer (optional sign, blanks around it allowed).
std::optional<std::int64_t> ParseInteger(std::string_view text) {
    text = TrimBlanks(text);
    // std::from_chars accepts a minus sign but no plus sign, so the plus has to go first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: ec reports a missing number or one too large for 64 bits, while the
    // end pointer catches trailing text such as the "p" of "25p", which from_chars would leave
    // unread without an error.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::int32_t> ParseInteger32(std::string_view text) {
    const auto value = ParseInteger(text);
    // The range is tested while the value still has 64 bits, since after the cast an oversized
    // number could no longer be told from a valid one.
    if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
        *value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);
}

std::optional<double> ParseNumber(std::string_view text) {
    // NaN is never a valid result, so it marks "not a number".
    const double value = ParseDecimal(text, std::numeric_limits<double>::quiet_NaN());
    if (std::isnan(value)) return std::nullopt;
    return value;
}

// The text up to its first blank ("1000 kbps" -> "1000").
std::string_view FirstWord(std::string_view text) { return text.substr(0, text.find(' ')); }

// The leading run of digits and "." characters ("25p" -> "25", "29.97 fps" -> "29.97").
std::string_view LeadingNumber(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && ((text[n] >= '0' && text[n] <= '9') || text[n] == '.')) ++n;
    return text.substr(0, n);
}

// Rounds before the cast because a cast alone drops the fraction: 12199.9 would become 12199
// instead of 12200.
std::int64_t RoundToInt64(double value) { return static_cast<std::int64_t>(RoundHalfEven(value)); }

void Load(PanelSelector& selector, const std::string& list) {
    selector.Entries = SplitValueList(list);
    selector.ItemIndex = selector.Entries.empty() ? -1 : 0;
}

// Selects the entry written like the item's value; a Smart Fit value that no
// entry spells out selects the "Smart Fit" entry, so that the panel shows what
// the item holds.
void Select(PanelSelector& selector, const std::string& text, bool smartFit) {
    // The exact match goes first, so a list that really spells out the text wins over its Smart
    // Fit entry; of equal entries the first is taken.
    for (std::size_t i = 0; i < selector.Entries.size(); ++i) {
        if (selector.Entries[i] == text) {
            selector.ItemIndex = static_cast<int>(i);
            return;
        }
    }
    if (smartFit) {
        for (std::size_t i = 0; i < selector.Entries.size(); ++i) {
            if (selector.Entries[i] == kSmartFit) {
                selector.ItemIndex = static_cast<int>(i);
                return;
            }
        }
    }
    selector.ItemIndex = selector.Entries.empty() ? -1 : 0;
}

}  // namespace

std::string PanelSelector::Text() const {
    // Both fields are public and can be set apart from each other, so the position is checked
    // against the current list as well as against -1.
    if (ItemIndex < 0 || ItemIndex >= static_cast<int>(Entries.size())) return {};
    return Entries[static_cast<std::size_t>(ItemIndex)];
}

std::string ChannelsEntryText(std::int32_t channels) {
    switch (channels) {
        case 1:
            return "1 Channel Mono";
        case 2:
            return "2 Channels Stereo";
        case 6:
            return "6 Channels";
        default:
            return std::to_string(channels);
    }
}

PanelEntryText PanelEntryTexts(const SourceItem& item) {
    PanelEntryText texts;
    texts.VideoSize = std::to_string(item.OutWidth) + "*" + std::to_string(item.OutHeight);
    // Whole division drops anything below 1000: 768000 and 768999 both give "768 kbps", and -1
    // gives "0 kbps". That is why Smart Fit has to be recognised from the stored value and not
    // from this text.
    texts.VideoBitRate = std::to_string(item.OutVideoBitRate / 1000) + " kbps";
    texts.VideoFrameRate = DecimalText(item.OutFrameRate) + " fps";
    texts.VideoEncoder = item.OutVideoEncoder;
    // Divides as a double, unlike the video rate, so that 12200 gives "12.2 kbps" and not "12
    // kbps".
    texts.AudioBitRate = DecimalText(static_cast<double>(item.OutAudioBitRate) / 1000) + " kbps";
    texts.AudioSampleRate = std::to_string(item.OutSampleRate) + " Hz";
    texts.Channels = ChannelsEntryText(item.OutChannels);
    texts.AudioEncoder = item.OutAudioEncoder;
    return texts;
}

int PickEntry(const std::vector<std::string>& entries, std::string_view text) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] == text) return static_cast<int>(i);
    }
    return entries.empty() ? -1 : 0;
}

PanelFill FillPanel(ProfileCatalogue& catalogue, int profileIndex, SourceItem* item) {
    // Has to run before the lists are read below, or an empty encoder list would be loaded without
    // its default entry.
    catalogue.ApplyEncoderListDefaults(profileIndex);
    const OutputProfile& profile = catalogue.At(profileIndex);

    PanelFill fill;
    Load(fill.VideoSize, profile.ResolutionList);
    Load(fill.VideoBitRate, profile.VideoBitRateList);
    Load(fill.VideoFrameRate, profile.FrameRateList);
    Load(fill.VideoEncoder, profile.VideoEncoderList);
    Load(fill.Channels, profile.ChannelsList);
    Load(fill.AudioEncoder, profile.AudioEncoderList);
    Load(fill.AudioBitRate, profile.AudioBitRateList);
    Load(fill.AudioSampleRate, profile.SampleRateList);
    fill.Norm.Entries.assign(kNormEntries.begin(), kNormEntries.end());
    // The profile's norm is used directly as a position in the fixed entries; a number outside
    // them shows the first one, "Auto".
    fill.Norm.ItemIndex = profile.Norm >= 0 && profile.Norm < static_cast<int>(kNormEntries.size())
                              ? profile.Norm
                              : 0;

    if (item != nullptr) {
        // This writes into the caller's item, and does so before the texts are made, so that "-1"
        // is what gets looked up in the encoder lists.
        if (item->OutVideoEncoder.empty()) item->OutVideoEncoder = "-1";
        if (item->OutAudioEncoder.empty()) item->OutAudioEncoder = "-1";
        const PanelEntryText texts = PanelEntryTexts(*item);
        // Smart Fit needs both sides to be -1. With only one of them at -1, a size that the list
        // does not spell out falls back to the first entry.
        Select(fill.VideoSize, texts.VideoSize, item->OutWidth == -1 && item->OutHeight == -1);
        Select(fill.VideoBitRate, texts.VideoBitRate, item->OutVideoBitRate == -1);
        // Zero and any negative frame rate count as Smart Fit here, where the other values are
        // compared with -1 exactly.
        Select(fill.VideoFrameRate, texts.VideoFrameRate, item->OutFrameRate <= 0);
        // Encoders have no Smart Fit fallback, so a name missing from the list selects the first
        // entry; writing the panel back would then store that entry in the item.
        Select(fill.VideoEncoder, texts.VideoEncoder, false);
        Select(fill.AudioBitRate, texts.AudioBitRate, item->OutAudioBitRate == -1);
        Select(fill.AudioSampleRate, texts.AudioSampleRate, item->OutSampleRate == -1);
        Select(fill.Channels, texts.Channels, item->OutChannels == -1);
        Select(fill.AudioEncoder, texts.AudioEncoder, false);
    }
    return fill;
}

// Vbr keeps its default of false, as a filled panel does not carry it; a caller that needs it sets
// it on the result.
PanelTexts PanelTextsOf(const PanelFill& fill, std::string aspectRatio, std::string audioVolume) {
    PanelTexts texts;
    texts.VideoSize = fill.VideoSize.Text();
    texts.VideoBitRate = fill.VideoBitRate.Text();
    texts.AudioBitRate = fill.AudioBitRate.Text();
    texts.VideoEncoder = fill.VideoEncoder.Text();
    texts.VideoFrameRate = fill.VideoFrameRate.Text();
    texts.AspectRatio = std::move(aspectRatio);
    texts.Norm = fill.Norm.Text();
    texts.AudioEncoder = fill.AudioEncoder.Text();
    texts.AudioSampleRate = fill.AudioSampleRate.Text();
    texts.Channels = fill.Channels.Text();
    texts.AudioVolume = std::move(audioVolume);
    return texts;
}

void ApplyPanel(SourceItem& item, const PanelTexts& texts, bool dvdMode) {
    // Picture size: "Smart Fit" takes the source size, "W*H" sets each part
    // that is a number.
    const std::string& size = texts.VideoSize;
    if (size.find(kSmartFit) != std::string::npos) {
        item.OutWidth = item.SourceWidth;
        item.OutHeight = item.SourceHeight;
    }
    if (const std::size_t star = size.find('*'); star != std::string::npos) {
        const std::string_view text(size);
        // Each side is read on its own: "640*480" gives 640 and 480, while "640*x" changes the
        // width and leaves the height as it was. Blanks around the star do no harm because the
        // parser trims them.
        if (const auto w = ParseInteger32(text.substr(0, star))) item.OutWidth = *w;
        if (const auto h = ParseInteger32(text.substr(star + 1))) item.OutHeight = *h;
    }

    // Video bit rate in kbit/s; a text that is not a number keeps the old
    // rate, rounded down to whole kbit/s.
    if (!texts.VideoBitRate.empty()) {
        const auto kbps = ParseInteger(FirstWord(texts.VideoBitRate));
        item.OutVideoBitRate = 1000 * (kbps ? *kbps : item.OutVideoBitRate / 1000);
        // Comes after the parsing because "Smart" is no number and sends the line above to its
        // fallback, which would turn a -1 set earlier into 1000 * (-1 / 1000) = 0.
        if (texts.VideoBitRate == kSmartFit) item.OutVideoBitRate = -1;
    }

    // Audio bit rate in kbit/s, which may have decimals ("12.2 kbps").
    if (!texts.AudioBitRate.empty()) {
        const auto kbps = ParseNumber(FirstWord(texts.AudioBitRate));
        const double value = kbps ? *kbps : static_cast<double>(item.OutAudioBitRate) / 1000;
        // "12.2 kbps" is read as 12.2 and stored as 12200. The fallback divides as a double, so an
        // unreadable text does not cut the old rate down to whole kbit/s.
        item.OutAudioBitRate = RoundToInt64(1000 * value);
        if (texts.AudioBitRate == kSmartFit) item.OutAudioBitRate = -1;
    }

    // Copied without a test, so an empty selector clears the item's encoder; the next FillPanel
    // for that item turns the empty text into "-1".
    item.OutVideoEncoder = texts.VideoEncoder;

    if (const auto rate = ParseNumber(LeadingNumber(texts.VideoFrameRate))) {
        item.OutFrameRate = *rate;
    }
    if (texts.VideoFrameRate == kSmartFit) item.OutFrameRate = -1.0;

    item.OutAspect = texts.AspectRatio;

    // The norm entries are names, not numbers, so this keeps the profile's norm.
    if (const auto norm = ParseInteger32(texts.Norm)) item.OutNorm = *norm;

    item.OutAudioEncoder = texts.AudioEncoder;

    // "44100 Hz" is cut to "44100". A text with a decimal point, such as "44.1", fails the
    // whole-number parse and leaves the old rate.
    if (const auto rate = ParseInteger(LeadingNumber(texts.AudioSampleRate))) {
        item.OutSampleRate = *rate;
    }
    if (texts.AudioSampleRate == kSmartFit) item.OutSampleRate = -1;

    // Channels: the leading digit; five or more channels mean 5.1, i.e. 6.
    if (!texts.Channels.empty() && texts.Channels.front() >= '0' && texts.Channels.front() <= '9') {
        const int count = texts.Channels.front() - '0';
        item.OutChannels = count >= 5 ? 6 : count;
    }
    if (texts.Channels == kSmartFit) item.OutChannels = -1;

    // Unlike the fields above, an unreadable text does not keep the old value: "Keep original" is
    // no number and resets the volume to -1.
    const auto volume = ParseInteger32(texts.AudioVolume);
    item.Volume = volume ? *volume : -1;

    // Stays behind the assignments above, since the estimate is made from the item and has to see
    // its new values.
    item.OutputSizeText = OutputSizeEstimate(item, dvdMode);
    // Tests the sum of the sides, so a 0 x 0 item gets no mark while one with both sides at -1
    // sums to -2 and does.
    if (texts.Vbr && item.OutWidth + item.OutHeight != 0) {
        item.OutputSizeText = "~" + item.OutputSizeText;
    }
    item.StateText = "Ready";
}

void ApplyPanel(SourceItemList& list, const PanelTexts& texts) {
    const bool dvdMode = list.DVDMode();
    list.ForEach([&](SourceItem& item) { ApplyPanel(item, texts, dvdMode); });
}

void ApplyProfileToList(SourceItemList& list, const ProfileCatalogue& catalogue, int profileIndex) {
    const OutputProfile& profile = catalogue.At(profileIndex);
    const bool dvdMode = list.DVDMode();
    // The profile's settings go in before the estimate, which is computed from the item. Panel
    // texts play no part here, so values chosen in the panel are not carried over.
    list.ForEach([&](SourceItem& item) {
        item.ApplyProfile(profile, profileIndex);
        item.OutputSizeText = OutputSizeEstimate(item, dvdMode);
        item.StateText = "Ready";
    });
}

}  // namespace clivora
