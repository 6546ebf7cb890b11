// The install log "Uninstall.txt" that the installer leaves in the program
// folder: a title line, then one entry per line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zapwell {

inline constexpr char kLogFileName[] = "Uninstall.txt";
inline constexpr char kLogTitle[] = "Clivora Uninstall";
inline constexpr char kFolderAndParentsMarker[] = "<SDIR>";
inline constexpr char kFolderMarker[] = "<DIR>";

// All lines of the log, the title line first. Nothing when the file cannot be
// read or its first line is not exactly the title. A line's "\r" from a log
// written with Windows line ends is not part of the line.
std::optional<std::vector<std::string>> ReadInstallLog(const std::filesystem::path& file);

enum class EntryKind {
    File,              // empty the file, then delete it
    Folder,            // remove the folder if it is empty
    FolderAndParents,  // remove the folder, then each parent it leaves empty
};

struct LogEntry {
    EntryKind kind;
    std::string path;
};

// What one line after the title asks for. A line holding a marker anywhere is
// a folder line; its path is the text after the marker's length.
LogEntry ParseLogLine(const std::string& line);

}  // namespace zapwell
