// How a DVD title record becomes a source item, and how the audio and
// subtitle choices of a DVD item are written into its open parameters. DVD
// loading, the parameter panel and clivora-cli all go through these.
#pragma once

#include <cstdint>
#include <string>

#include "SourceItem.h"

namespace clivora::media {
class FFDecoder;
}

namespace clivora {

// The audio and subtitle streams a record really holds: its counts bounded
// by the record's own arrays (a damaged disc may claim more).
int AudioStreamCount(const DvdTitle& title);
int SubtitleStreamCount(const DvdTitle& title);

// A DVD audio stream is played and converted with at most two channels.
std::int32_t DownmixedChannels(std::int32_t channels);

// The volume label with the characters file names cannot hold replaced by "_".
std::string CleanVolumeLabel(std::string label);

// A new item for the title at `pluginIndex` (0-based): the record, its
// length, the output name, the trim, the stream choices (first audio stream,
// no subtitle) and the open parameters of the whole title. `longestDuration`
// decides the check mark. Profile values and probed facts are not set here.
void FillItemFromTitle(SourceItem& item, const DvdTitle& title, int pluginIndex,
                       const std::string& cleanedLabel, double longestDuration);

// The panel's audio entry for a DVD item: 0 is "Disable" (no audio stream
// passes), n the title's audio stream n - 1. Out-of-range entries change
// nothing but the remembered entry. Writes AudioIndex, AudioID, AudioChannels.
void ChooseDvdAudio(SourceItem& item, int entry);
// The panel's subtitle entry: 0 keeps none, n burns in subtitle stream n - 1.
// Writes SubtitleIndex and SubtitleID.
void ChooseDvdSubtitle(SourceItem& item, int entry);

// The entry (stream position + 1) of the stream with this id, -1 when the
// title has none.
int DvdAudioEntryOfId(const DvdTitle& title, std::int32_t id);
int DvdSubtitleEntryOfId(const DvdTitle& title, std::int32_t id);

// Stores what loading a DVD takes from the probe of a title's "opendvd:"
// address (open or not): bit rate (at most 7500000 bit/s), frame rate, sample
// rate, channels, audio bit rate and aspect. Returns the length the probe
// reports in microseconds, -1 when unknown.
std::int64_t ApplyDvdProbe(SourceItem& item, const media::FFDecoder& probe);

}  // namespace clivora
