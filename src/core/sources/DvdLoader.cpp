/*
 * Turns the titles a DVD plug-in reports into source items, in two passes. The first pass reads
 * the records to find the longest duration. The second probes the wanted titles with one shared
 * decoder, builds an item from record, profile and probe, and hands it to a callback. Filling a
 * list is a thin layer over that callback form.
 */
#include "DvdLoader.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "Catalogue.h"
#include "DVDPlugIn.h"
#include "Decoder.h"
#include "DvdTitleRules.h"
#include "FileProbe.h"
#include "TextFormats.h"

namespace clivora {

// The error code makes a directory that cannot be opened give an empty list instead of an
// exception.
std::vector<std::string> OpticalDrives(const std::filesystem::path& sysBlock) {
    std::vector<std::string> drives;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(sysBlock, error)) {
        const std::string name = entry.path().filename().string();
        // The size check keeps out a bare "sr", which the digit search alone would accept because
        // it finds nothing after position 2.
        if (name.size() > 2 && name.rfind("sr", 0) == 0 &&
            name.find_first_not_of("0123456789", 2) == std::string::npos) {
            drives.push_back("/dev/" + name);
        }
    }
    // sr2 before sr10.
    std::sort(drives.begin(), drives.end(), [](const std::string& a, const std::string& b) {
        // All paths share the prefix "/dev/sr", so a shorter one has fewer digits and thus the
        // smaller number; at equal length, text order is number order.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return drives;
}

DvdLoadStep DvdLoadStepOf(DvdLoadMode mode, int index, int count) {
    if (mode == DvdLoadMode::MainMovie) return {1, 1, kDvdAddText + std::string("1 / 1")};
    return {index, count, kDvdAddText + std::to_string(index) + " / " + std::to_string(count)};
}

std::string DvdProbeAddress(const std::string& source, int pluginIndex, const DvdTitle& title,
                            int chapter) {
    ItemOpenParams params;
    // The plug-in counts titles from 0, the address from 1: index 0 is title 1.
    params.TitleNumber = pluginIndex + 1;
    params.FromChapter = chapter;
    params.ToChapter = title.ChapterCount;
    params.AudioID = title.Audio[0].Id;
    params.SubtitleID = 0;
    params.AudioChannels = 2;
    params.Deinterlace = false;
    return OpenDvdAddress(source, params);
}

int ProbeDvdTitle(media::FFDecoder& probe, const std::string& source, int pluginIndex,
                  const DvdTitle& title) {
    // An address that does not open is passed over without decoding. With a chapter count of 0 the
    // loop never runs and the probe stays as the caller left it.
    for (int chapter = 1; chapter <= title.ChapterCount; ++chapter) {
        if (probe.Open(DvdProbeAddress(source, pluginIndex, title, chapter)) &&
            probe.DecodeNextPicture()) {
            return chapter;
        }
    }
    return 0;
}

std::unique_ptr<SourceItem> MakeDvdItem(const DvdTitle& title, int pluginIndex,
                                        const std::string& cleanedLabel, double longestDuration,
                                        const media::FFDecoder& probe, const OutputProfile& profile,
                                        int profileIndex) {
    auto item = std::make_unique<SourceItem>();
    // The order matters: the size texts below need the duration from the record, the source rates
    // from the probe and the output parameters, so they come last.
    FillItemFromTitle(*item, title, pluginIndex, cleanedLabel, longestDuration);
    item->ApplyProfile(profile, profileIndex);
    // The length stays the one the record states; the probe adds its facts.
    ApplyDvdProbe(*item, probe);
    item->SourceSizeText =
        OutputSizeText(item->SourceAudioBitRate, item->SourceBitRate, item->DurationUs);
    item->OutputSizeText = OutputSizeEstimate(*item, true);
    return item;
}

int LoadDvdTitles(DVDPlugIn& plugIn, const std::string& source, int count, DvdLoadMode mode,
                  const OutputProfile& profile, int profileIndex, SourceItemList& list,
                  const DvdLoadHooks& hooks) {
    // The old items go before any title is read, so a cancelled load leaves only the new titles
    // added so far.
    list.SetDVDMode(true);
    list.Clear();
    return LoadDvdTitleItems(
        plugIn, source, count, mode, profile, profileIndex,
        [&list](std::unique_ptr<SourceItem> item) { list.Append(std::move(item)); }, hooks);
}

int LoadDvdTitleItems(DVDPlugIn& plugIn, const std::string& source, int count, DvdLoadMode mode,
                      const OutputProfile& profile, int profileIndex,
                      const std::function<void(std::unique_ptr<SourceItem>)>& add,
                      const DvdLoadHooks& hooks) {
    const std::string label = CleanVolumeLabel(plugIn.VolumeLabel(source));

    // Every record once: the longest duration decides the check marks and
    // the main movie; a record that cannot be read leaves its title out.
    std::vector<std::optional<DvdTitle>> records(static_cast<std::size_t>(std::max(count, 0)));
    double longest = 0;
    for (int index = 0; index < count; ++index) {
        DvdTitle title;
        // The slot of an unreadable record stays empty rather than being closed up, so that index
        // + 1 remains the right title number for those after it.
        if (!plugIn.GetTitle(index, title)) continue;
        longest = std::max(longest, title.Duration);
        records[static_cast<std::size_t>(index)] = title;
    }

    if (hooks.begin) hooks.begin(mode == DvdLoadMode::AllMovies ? count : 1);
    int added = 0;
    media::FFDecoder probe;
    for (int index = 0; index < count; ++index) {
        // Each hook may be empty, and calling an empty std::function throws, hence the test before
        // every call.
        if (hooks.cancelled && hooks.cancelled()) break;
        if (hooks.step) hooks.step(DvdLoadStepOf(mode, index, count));
        const std::optional<DvdTitle>& title = records[static_cast<std::size_t>(index)];
        if (!title) continue;
        // The exact comparison works because `longest` is a copy of one of these durations, not a
        // computed value. Titles that tie for the longest all pass.
        if (mode == DvdLoadMode::MainMovie && title->Duration != longest) continue;
        // The returned chapter is not used: a title without a decodable picture still becomes an
        // item, with whatever facts the probe reports.
        ProbeDvdTitle(probe, source, index, *title);
        std::unique_ptr<SourceItem> item =
            MakeDvdItem(*title, index, label, longest, probe, profile, profileIndex);
        // Closed once the item has its facts, so that a following title with no chapters cannot
        // pick up the facts of this one.
        probe.Close();
        if (hooks.thumbnail) item->Thumbnail = hooks.thumbnail(index + 1, item->DurationText);
        add(std::move(item));
        ++added;
    }
    return added;
}

}  // namespace clivora
