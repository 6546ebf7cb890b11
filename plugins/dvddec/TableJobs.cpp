/*
 * Each job opens the source anew, takes plain values out of libdvdread's structures and closes
 * everything before it returns, so no state passes between calls. Failure comes back as an empty
 * or false result, which dvdtables turns into its output and exit status.
 */
#include "TableJobs.h"

#include <cstring>

namespace dvddec {

std::vector<TitlePlace> ReadTitlePlaces(const char* source) {
    std::vector<TitlePlace> places;
    const Reader reader = OpenSource(source);
    if (!reader) return places;
    // Declared after the reader, so it is destroyed before it.
    const Ifo vmg(ifoOpen(reader.get(), 0));
    const int count = TitleCount(vmg.get());
    places.resize(static_cast<std::size_t>(count));
    for (int number = 1; number <= count; ++number) {
        TitlePlace& place = places[static_cast<std::size_t>(number - 1)];
        // A failed title keeps its slot, since the index gives the title number: title 3 is always
        // places[2].
        if (!FindTitle(vmg.get(), number, place)) place = TitlePlace{};
    }
    return places;
}

std::optional<std::vector<DvdTitle>> ReadTitleRecords(const char* source, int titleSet,
                                                      const std::vector<int>& titlesInSet) {
    const Reader reader = OpenSource(source);
    // Set 0 would make ifoOpen open the disc's main table instead of a title set.
    if (!reader || titleSet < 1 || titleSet > 99) return std::nullopt;
    const Ifo vts(ifoOpen(reader.get(), titleSet));
    if (!vts || !vts->vtsi_mat) return std::nullopt;
    std::vector<DvdTitle> records(titlesInSet.size());
    for (std::size_t i = 0; i < titlesInSet.size(); ++i) {
        // Clears padding bytes too, because dvdtables writes the records out as raw memory.
        std::memset(&records[i], 0, sizeof records[i]);
        FillTitle(vts.get(), titlesInSet[i], records[i]);
    }
    return records;
}

// A chapter range outside the title also gives false, for example fromChapter 0.
bool CheckTitleStream(const char* source, int titleNumber, int fromChapter, int toChapter,
                      int audioId, int subtitleId) {
    DVDTitleStream* stream =
        OpenTitleStream(source, titleNumber, fromChapter, toChapter, audioId, subtitleId);
    if (!stream) return false;
    DVDCloseTitleStream(stream);
    return true;
}

std::string ReadVolumeLabel(const char* source) {
    const Reader reader = OpenSource(source);
    if (!reader) return {};
    // Both give at most 32 characters and a terminating zero; a folder has
    // no volume and fails both.
    char volume[33] = {};
    unsigned char volumeSet[128];
    // ISO-9660 is tried only after UDF fails.
    if (DVDUDFVolumeInfo(reader.get(), volume, sizeof volume, volumeSet, sizeof volumeSet) != 0 &&
        DVDISOVolumeInfo(reader.get(), volume, sizeof volume, volumeSet, sizeof volumeSet) != 0) {
        return {};
    }
    volume[sizeof volume - 1] = '\0';
    return volume;
}

}  // namespace dvddec
