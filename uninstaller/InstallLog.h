// The install log "Uninstall.txt" that the installer leaves in the program
// folder: a title line, then one entry per line.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace zapwell {

inline constexpr char kLogFileName[] = "Uninstall.txt";
inline constexpr char kLogTitle[] = "Clivora Uninstall";
inline constexpr char kFolderAndParentsMarker[] = "<SDIR>";
inline constexpr char kFolderMarker[] = "<DIR>";
// Records of where the install put the files that live outside the program
// folder: its data folder (desktop entry, icons, man pages, completion) and
// its bin folder (the clivora-cli link). A reader that does not know them sees
// a relative file path, which names nothing it would remove.
inline constexpr char kDataFolderRecord[] = "<DATA>";
inline constexpr char kBinFolderRecord[] = "<BIN>";

// Bounds of a log this program agrees to work through. An installation's log
// has a few dozen lines well under a path's length; anything near these is
// not a log the installer wrote.
inline constexpr std::size_t kMaxLogBytes = 16 * 1024 * 1024;
inline constexpr std::size_t kMaxLineBytes = 4096;

enum class LogProblem {
    None,
    Unreadable,   // missing, not a regular file, or a read error
    NotALog,      // the first line is not exactly the title
    TooLarge,     // more than kMaxLogBytes
    LineTooLong,  // a line of more than kMaxLineBytes
    BinaryData,   // a line holding NUL or another control character
};

struct LogReading {
    std::vector<std::string> lines;  // the title line first; empty on a problem
    LogProblem problem = LogProblem::None;
    std::size_t problemLine = 0;  // counted from 1, for LineTooLong and BinaryData

    bool ok() const { return problem == LogProblem::None; }
};

// Reads the whole log, or nothing at all when it breaks a rule above. A
// line's "\r" from a log written with Windows line ends is not part of it.
LogReading ReadInstallLog(const std::filesystem::path& file);

enum class EntryKind {
    File,              // empty the file, then delete it
    Folder,            // remove the folder if it is empty
    FolderAndParents,  // remove the folder, then each parent it leaves empty
    DataFolder,        // the install's data folder, nothing to remove
    BinFolder,         // the install's bin folder, nothing to remove
};

struct LogEntry {
    EntryKind kind;
    std::string path;
};

// What one line after the title asks for. A line holding a marker anywhere is
// a folder line; its path is the text after the marker's length. A record
// starts with its tag.
LogEntry ParseLogLine(const std::string& line);

}  // namespace zapwell
