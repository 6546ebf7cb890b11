// Loading a DVD: the chosen titles of a DVD source become the items of the
// list, each probed once through its "opendvd:" address. No display needed;
// the windows give the thumbnail cards and show the progress.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SourceItem.h"
#include "WindowText.h"

namespace clivora {

class DVDPlugIn;
struct OutputProfile;

namespace media {
class FFDecoder;
}

// The optical drives the kernel lists under `sysBlock` (sr0, sr1, ...) as
// device paths, in order: "/dev/sr0".
std::vector<std::string> OpticalDrives(const std::filesystem::path& sysBlock = "/sys/block");

// What a DVD source that gives no titles shows.
inline constexpr const char* kNoDvdTitles =
    CLIVORA_WINDOW_TEXT("CoreText", "No DVD title(s) found. Maybe not a valid DVD.");

enum class DvdLoadMode { MainMovie, AllMovies };

// The progress shown before a title is read: the bar's position and the
// label ("Add: 3 / 12").
inline constexpr const char* kDvdAddText = CLIVORA_WINDOW_TEXT("CoreText", "Add: ");
struct DvdLoadStep {
    int position = 0;
    int maximum = 0;
    std::string label;
};

struct DvdLoadHooks {
    // Once, before the first title, with the bar's maximum (the title count,
    // or 1 for the main movie).
    std::function<void(int maximum)> begin;
    // Before each title; the windows let pending input run here.
    std::function<void(const DvdLoadStep&)> step;
    // Asked before each title: true stops the loading there; the titles
    // added so far stay.
    std::function<bool()> cancelled;
    // The thumbnail card of a title: its number (plug-in index + 1) and its
    // length as "hh:mm:ss". Without it the items have no thumbnail.
    std::function<std::unique_ptr<ItemPicture>(int titleNumber, const std::string& duration)>
        thumbnail;
};

// The bar and label before the title at `index` (0-based) of `count`: all
// movies count the titles from 0; the main movie always shows 1 of 1.
DvdLoadStep DvdLoadStepOf(DvdLoadMode mode, int index, int count);

// The "opendvd:" address with which a title is probed from `chapter` to its end.
std::string DvdProbeAddress(const std::string& source, int pluginIndex, const DvdTitle& title,
                            int chapter);

// Opens the title on `probe` from chapter 1 on, up to the first chapter whose
// first picture decodes. Returns that chapter, 0 when none does (the probe
// may then be closed, or open on the last chapter that opened).
int ProbeDvdTitle(media::FFDecoder& probe, const std::string& source, int pluginIndex,
                  const DvdTitle& title);

// Fills a new item for the title at `pluginIndex` from its record, the probe
// (open or not) and the profile, as the list shows it.
std::unique_ptr<SourceItem> MakeDvdItem(const DvdTitle& title, int pluginIndex,
                                        const std::string& cleanedLabel, double longestDuration,
                                        const media::FFDecoder& probe, const OutputProfile& profile,
                                        int profileIndex);

// Probes every readable title of `source` (main movie: every readable title
// of the longest duration), which the plug-in has just enumerated with
// `count` (> 0) titles, and hands each new item to `add` in the plug-in's
// order. Needs no list, so it may run on a thread of its own. Returns the
// number of items added.
int LoadDvdTitleItems(DVDPlugIn& plugIn, const std::string& source, int count, DvdLoadMode mode,
                      const OutputProfile& profile, int profileIndex,
                      const std::function<void(std::unique_ptr<SourceItem>)>& add,
                      const DvdLoadHooks& hooks = {});

// Replaces the list by the titles of `source`, which the plug-in has just
// enumerated with `count` (> 0) titles: the list goes into DVD mode and is
// emptied, then every readable title (main movie: every readable title of
// the longest duration) is probed and appended in the plug-in's order.
// Returns the number of items added.
int LoadDvdTitles(DVDPlugIn& plugIn, const std::string& source, int count, DvdLoadMode mode,
                  const OutputProfile& profile, int profileIndex, SourceItemList& list,
                  const DvdLoadHooks& hooks = {});

}  // namespace clivora
