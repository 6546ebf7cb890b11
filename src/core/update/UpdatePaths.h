// Where a downloaded update waits for "Upgrade": the list "Update.dat" and the
// staging folder that holds the files, both in the folder the program writes
// its own files to (the program folder, or the settings folder when the
// program folder is not writable). A staged file's path below the staging
// folder is its path below the program folder.
#pragma once

#include <filesystem>

#include "Settings.h"

namespace clivora {

inline constexpr const char* kUpdateListName = "Update.dat";
inline constexpr const char* kStagingName = "UpdateFiles";
// What "Upgrade" is doing, so that its next start can finish or undo a set
// of moves it was stopped in.
inline constexpr const char* kUpgradeJournalName = "Upgrade.journal";

inline std::filesystem::path UpdateListFile(const ProgramLocation& location) {
    return location.configDir / kUpdateListName;
}

inline std::filesystem::path UpdateStagingDir(const ProgramLocation& location) {
    return location.configDir / kStagingName;
}

inline std::filesystem::path UpgradeJournalFile(const ProgramLocation& location) {
    return location.configDir / kUpgradeJournalName;
}

// The program that puts a downloaded update in place, in the program folder.
inline constexpr const char* kUpgradeProgram = "Upgrade";

// True when `relative` names a file below `root`: not empty, not absolute, no
// "." or ".." part, not the update's own list, staging folder or journal, and no part
// of it that already exists below `root` is a symbolic link; the last part,
// when it exists, is a regular file.
bool IsSafeDestination(const std::filesystem::path& root, const std::filesystem::path& relative);

}  // namespace clivora
