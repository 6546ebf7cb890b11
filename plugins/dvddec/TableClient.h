// The plug-in's side of the table reading: each question goes to the helper
// program dvdtables beside the plug-in (see TableJobs.h), and only a
// complete answer counts. A helper that crashes, hangs past the time limit
// or answers wrongly gives "no answer".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Disc.h"

namespace dvddec {

// The helper's file name, in the plug-in's own folder.
inline constexpr const char* kTableHelper = "dvdtables";

// Finds the helper beside the library this code is part of; false when it
// is missing or cannot be run.
bool FindTableHelper();

std::optional<std::vector<TitlePlace>> AskTitlePlaces(const char* source);
std::optional<std::vector<DvdTitle>> AskTitleRecords(const char* source, int titleSet,
                                                     const std::vector<int>& titlesInSet);
bool AskTitleStream(const char* source, int titleNumber, int fromChapter, int toChapter,
                    int audioId, int subtitleId);
std::string AskVolumeLabel(const char* source);

}  // namespace dvddec
