/*
 * Maps a DVD title record to a source item and keeps the item's stream choices in step with its
 * open parameters. A new item is first filled from the record, then completed with facts from an
 * opened decoder; later choices rewrite only the stream fields. Choices are entries counted from
 * 1, with 0 for no stream, while the record's arrays count from 0. Array access by entry or id
 * goes through the bounded stream counts.
 */
#include "DvdTitleRules.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

#include "Decoder.h"
#include "FileProbe.h"
#include "TextFormats.h"

namespace clivora {

namespace {

// In bits per second. A container rate of 9800000 with no video rate stated is stored as 7500000.
constexpr std::int64_t kMaxSourceBitRate = 7500000;

}  // namespace

int AudioStreamCount(const DvdTitle& title) {
    // A negative count becomes 0, so loops over the streams do not run.
    return std::clamp<int>(title.AudioCount, 0, static_cast<int>(std::size(title.Audio)));
}

int SubtitleStreamCount(const DvdTitle& title) {
    return std::clamp<int>(title.SubtitleCount, 0, static_cast<int>(std::size(title.Subtitle)));
}

std::int32_t DownmixedChannels(std::int32_t channels) {
    // Only an upper limit: 6 channels become 2, while 1 stays 1.
    return std::min<std::int32_t>(channels, 2);
}

std::string CleanVolumeLabel(std::string label) {
    for (char& c : label) {
        // Replaced one for one, so the length stays the same: "A:B?" becomes "A_B_". Dots and
        // spaces are kept.
        if (std::string_view("/\\:*?<>|\"").find(c) != std::string_view::npos) c = '_';
    }
    return label;
}

void FillItemFromTitle(SourceItem& item, const DvdTitle& title, int pluginIndex,
                       const std::string& cleanedLabel, double longestDuration) {
    item.Title = title;
    // Exact equality, so `longestDuration` must be the maximum of the same records. Several titles
    // of that length are all checked.
    item.Checked = title.Duration == longestDuration;
    // Rounded rather than cut, so that a product just below a whole microsecond does not lose one.
    item.DurationUs = std::llround(title.Duration * 1000000.0);
    item.DurationText = ClockText(item.DurationUs);
    item.SourceWidth = title.Width;
    item.SourceHeight = title.Height;
    item.Volume = -1;
    item.SourceFormat = "DVD";
    item.OutputName = cleanedLabel + "_Title" + std::to_string(pluginIndex + 1);
    item.TrimStartUs = 0;
    item.TrimEndUs = item.DurationUs;
    item.StateText = "Ready";
    item.SubtitleIndex = 0;
    ItemOpenParams& open = item.OpenParams;
    // Reset before the fields are set, so nothing from an earlier use of the item survives.
    open = ItemOpenParams{};
    open.TitleNumber = pluginIndex + 1;
    open.FromChapter = 1;
    open.ToChapter = title.ChapterCount;
    // Entry 1 is the first audio stream. It is set even for a title without audio, whose AudioID
    // and AudioChannels then keep their defaults.
    item.AudioIndex = 1;
    if (AudioStreamCount(title) > 0) {
        open.AudioID = title.Audio[0].Id;
        open.AudioChannels = DownmixedChannels(title.Audio[0].Channels);
    }
}

void ChooseDvdAudio(SourceItem& item, int entry) {
    item.AudioIndex = entry;
    const int stream = entry - 1;
    if (stream >= 0 && stream < AudioStreamCount(item.Title)) {
        const DvdAudioTrack& audio = item.Title.Audio[stream];
        item.OpenParams.AudioID = audio.Id;
        item.OpenParams.AudioChannels = DownmixedChannels(audio.Channels);
    } else if (entry == 0) {
        // Only the id is cleared; AudioChannels keeps the value of the last stream chosen.
        item.OpenParams.AudioID = 0;
    }
}

void ChooseDvdSubtitle(SourceItem& item, int entry) {
    item.SubtitleIndex = entry;
    const int stream = entry - 1;
    // Unlike the audio choice, an out-of-range entry clears the id here instead of leaving the old
    // one.
    item.OpenParams.SubtitleID = stream >= 0 && stream < SubtitleStreamCount(item.Title)
                                     ? item.Title.Subtitle[stream].Id
                                     : 0;
}

int DvdAudioEntryOfId(const DvdTitle& title, std::int32_t id) {
    // The first match wins if ids repeat. The result counts from 1, so it can be passed to
    // ChooseDvdAudio as it is.
    for (int a = 0; a < AudioStreamCount(title); ++a) {
        if (title.Audio[a].Id == id) return a + 1;
    }
    return -1;
}

int DvdSubtitleEntryOfId(const DvdTitle& title, std::int32_t id) {
    for (int s = 0; s < SubtitleStreamCount(title); ++s) {
        if (title.Subtitle[s].Id == id) return s + 1;
    }
    return -1;
}

std::int64_t ApplyDvdProbe(SourceItem& item, const media::FFDecoder& probe) {
    const std::int64_t kiloBits = SourceKiloBitRate(probe.VideoBitRate(), probe.BitRate());
    // The rate passes through whole kilobits, which drops the remainder: 4500700 becomes 4500 and
    // then 4500000.
    item.SourceBitRate = std::min<std::int64_t>(kiloBits * 1000, kMaxSourceBitRate);
    const int rateDen = probe.FrameRateDenominator();
    // The rate is a fraction, such as 30000 / 1001 for 29.97; a denominator of 0 gives 0 instead
    // of a division by zero.
    item.SourceFrameRate =
        rateDen != 0 ? static_cast<double>(probe.FrameRateNumerator()) / rateDen : 0;
    item.SourceSampleRate = probe.AudioSampleRate();
    item.SourceChannels = probe.AudioChannels();
    // Derived from the channel count, not measured: 6 channels count as 384000 bit/s, 2 as 128000.
    item.SourceAudioBitRate = item.SourceChannels > 2 ? 384000 : 128000;
    item.SourceAspectText = DecimalText(probe.DisplayAspect());
    // Handed back but not stored, so DurationUs and the trim keep the values from the record.
    return probe.DurationUs();
}

}  // namespace clivora
