// The entry points for the source list: enumerate a disc's titles once,
// hand out their records one by one, read the volume label, and open a
// title's stream. Every reading of a disc's tables happens first in the
// helper program (TableClient.h), so a damaged disc can never take the
// calling program down; only tables that passed are read here again.
#include "dvddec.h"

#include <dvdread/version.h>

#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "Disc.h"
#include "TableClient.h"

namespace {

// The titles of the last enumerated source; a title whose facts could not
// be read has no record.
struct Enumeration {
    std::mutex mutex;
    std::vector<std::optional<DvdTitle>> titles;
};

Enumeration& LastEnumeration() {
    static Enumeration enumeration;
    return enumeration;
}

std::vector<std::optional<DvdTitle>> ReadTitles(const char* source) {
    std::vector<std::optional<DvdTitle>> titles;
    const auto places = dvddec::AskTitlePlaces(source);
    if (!places) return titles;
    titles.resize(places->size());
    // Each title set is read once, in a helper of its own, however many
    // titles it holds; a set that cannot be read leaves its titles without
    // a record and the others as they are.
    struct SetTitles {
        std::vector<std::size_t> indexes;
        std::vector<int> titlesInSet;
    };
    std::map<int, SetTitles> sets;
    for (std::size_t i = 0; i < places->size(); ++i) {
        const dvddec::TitlePlace& place = (*places)[i];
        if (place.titleSet < 1 || place.titleSet > 99 || place.titleInSet < 1) continue;
        sets[place.titleSet].indexes.push_back(i);
        sets[place.titleSet].titlesInSet.push_back(place.titleInSet);
    }
    for (const auto& [titleSet, set] : sets) {
        const auto records = dvddec::AskTitleRecords(source, titleSet, set.titlesInSet);
        if (!records) continue;
        for (std::size_t k = 0; k < set.indexes.size(); ++k) titles[set.indexes[k]] = (*records)[k];
    }
    return titles;
}

}  // namespace

extern "C" {

int DVDInitialize(int interfaceVersion) {
    // Without its helper the library cannot read a disc safely.
    return interfaceVersion == DVDDEC_INTERFACE_VERSION && dvddec::FindTableHelper();
}

int DVDEnumTitle(const char* source) {
    std::vector<std::optional<DvdTitle>> titles = ReadTitles(source);
    Enumeration& last = LastEnumeration();
    const std::lock_guard lock(last.mutex);
    last.titles = std::move(titles);
    return static_cast<int>(last.titles.size());
}

int DVDGetTitle(int index, DvdTitle* title) {
    Enumeration& last = LastEnumeration();
    const std::lock_guard lock(last.mutex);
    if (!title || index < 0 || index >= static_cast<int>(last.titles.size())) return 0;
    const std::optional<DvdTitle>& record = last.titles[static_cast<std::size_t>(index)];
    if (!record) return 0;
    *title = *record;
    return 1;
}

int DVDGetLibVersion(void) { return DVDREAD_VERSION; }

int DVDGetVolumeLabel(const char* source, char* label, int size) {
    if (!label || size <= 0) return 0;
    label[0] = '\0';
    const std::string volume = dvddec::AskVolumeLabel(source);
    std::strncpy(label, volume.c_str(), static_cast<std::size_t>(size - 1));
    label[size - 1] = '\0';
    return label[0] != '\0';
}

DVDTitleStream* DVDOpenTitleStream(const char* source, int titleNumber, int fromChapter,
                                   int toChapter, int audioId, int subtitleId) {
    if (!dvddec::AskTitleStream(source, titleNumber, fromChapter, toChapter, audioId, subtitleId)) {
        return nullptr;
    }
    return dvddec::OpenTitleStream(source, titleNumber, fromChapter, toChapter, audioId,
                                   subtitleId);
}

}  // extern "C"
