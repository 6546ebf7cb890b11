// The entry points for the source list: enumerate a disc's titles once,
// hand out their records one by one, and read the volume label.
#include "dvddec.h"

#include <dvdread/version.h>

#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "Disc.h"

namespace {

// The titles of the last enumerated source; a title whose facts could not
// be read has no record.
struct Enumeration {
    std::mutex mutex;
    std::vector<std::optional<TDVDTitle>> titles;
};

Enumeration& LastEnumeration() {
    static Enumeration enumeration;
    return enumeration;
}

std::vector<std::optional<TDVDTitle>> ReadTitles(const char* source) {
    std::vector<std::optional<TDVDTitle>> titles;
    const dvddec::Reader reader = dvddec::OpenSource(source);
    if (!reader) return titles;
    const dvddec::Ifo vmg(ifoOpen(reader.get(), 0));
    const int count = dvddec::TitleCount(vmg.get());
    titles.resize(static_cast<std::size_t>(count));
    // Title sets are read once, however many titles they hold; a set that
    // cannot be read stays null and its titles have no record.
    std::map<int, dvddec::Ifo> titleSets;
    for (int number = 1; number <= count; ++number) {
        dvddec::TitlePlace place;
        if (!dvddec::FindTitle(vmg.get(), number, place)) continue;
        auto found = titleSets.find(place.titleSet);
        if (found == titleSets.end()) {
            found = titleSets.emplace(place.titleSet, ifoOpen(reader.get(), place.titleSet)).first;
        }
        if (!found->second || !found->second->vtsi_mat) continue;
        TDVDTitle title{};
        dvddec::FillTitle(found->second.get(), place.titleInSet, title);
        titles[static_cast<std::size_t>(number - 1)] = title;
    }
    return titles;
}

}  // namespace

extern "C" {

int DVDInitialize(int interfaceVersion) { return interfaceVersion == DVDDEC_INTERFACE_VERSION; }

int DVDEnumTitle(const char* source) {
    std::vector<std::optional<TDVDTitle>> titles = ReadTitles(source);
    Enumeration& last = LastEnumeration();
    const std::lock_guard lock(last.mutex);
    last.titles = std::move(titles);
    return static_cast<int>(last.titles.size());
}

int DVDGetTitle(int index, TDVDTitle* title) {
    Enumeration& last = LastEnumeration();
    const std::lock_guard lock(last.mutex);
    if (!title || index < 0 || index >= static_cast<int>(last.titles.size())) return 0;
    const std::optional<TDVDTitle>& record = last.titles[static_cast<std::size_t>(index)];
    if (!record) return 0;
    *title = *record;
    return 1;
}

int DVDGetLibVersion(void) { return DVDREAD_VERSION; }

int DVDGetVolumeLabel(const char* source, char* label, int size) {
    if (!label || size <= 0) return 0;
    label[0] = '\0';
    const dvddec::Reader reader = dvddec::OpenSource(source);
    if (!reader) return 0;
    // Both give at most 32 characters and a terminating zero; a folder has
    // no volume and fails both.
    char volume[33] = {};
    unsigned char volumeSet[128];
    if (DVDUDFVolumeInfo(reader.get(), volume, sizeof volume, volumeSet, sizeof volumeSet) != 0 &&
        DVDISOVolumeInfo(reader.get(), volume, sizeof volume, volumeSet, sizeof volumeSet) != 0) {
        return 0;
    }
    volume[sizeof volume - 1] = '\0';
    std::strncpy(label, volume, static_cast<std::size_t>(size - 1));
    label[size - 1] = '\0';
    return label[0] != '\0';
}

}  // extern "C"
