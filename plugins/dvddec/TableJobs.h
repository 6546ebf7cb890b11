// The jobs that read a disc's tables with libdvdread. libdvdread crashes
// or runs wild on some damaged tables, so the plug-in never runs these in
// its own process: the helper program dvdtables (beside the plug-in) runs
// one job per process and writes the answer to its standard output, and
// TableClient reads it back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Disc.h"

namespace dvddec {

// The places of the disc's titles in title order; a title the table gives
// no valid place for has title set 0. Empty when the source holds no DVD.
std::vector<TitlePlace> ReadTitlePlaces(const char* source);

// The records of the titles `titlesInSet` (numbers within the set) of title
// set `titleSet`, in that order; nothing when the set cannot be read.
std::optional<std::vector<DvdTitle>> ReadTitleRecords(const char* source, int titleSet,
                                                      const std::vector<int>& titlesInSet);

// Opens and closes the title stream exactly as the plug-in will: true when
// the tables it needs are readable.
bool CheckTitleStream(const char* source, int titleNumber, int fromChapter, int toChapter,
                      int audioId, int subtitleId);

// The volume label of a disc or ISO image (UDF, else ISO-9660); empty for a
// folder or when there is none.
std::string ReadVolumeLabel(const char* source);

}  // namespace dvddec
