// The settings file "Se001.ini". There is no settings object in memory: every
// read opens the file, reads and closes it, every write replaces the file at
// once, so the next reader always sees the latest value.
#pragma once

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "IniFile.h"

namespace clivora {

// A write the system refused. Its text is "Unable to write to <path>".
class SettingsWriteError : public std::runtime_error {
  public:
    explicit SettingsWriteError(const std::filesystem::path& file);
};

struct StringKey {
    std::string_view section;
    std::string_view key;
    std::string_view fallback;
};
struct IntKey {
    std::string_view section;
    std::string_view key;
    int fallback;
};
struct BoolKey {
    std::string_view section;
    std::string_view key;
    bool fallback;
};

// Every fixed-default key. "OutputDIR", "SnapDIR" and "SoundFile" have
// defaults worked out at each read; SettingsStore has accessors for them.
namespace keys {
inline constexpr StringKey kSnapshotFormat{"Setup", "Snap", "JPEG"};
inline constexpr IntKey kCpuPriority{"Setup", "ThreadMode", 3};
inline constexpr IntKey kTasksAtOnce{"Setup", "BatchCount", 0};
inline constexpr BoolKey kPlaySound{"Setup", "Sound", true};
inline constexpr BoolKey kAutoCheckUpdates{"Setup", "Updata", true};
inline constexpr IntKey kUpdateInterval{"Setup", "Autoupdata", 1};
inline constexpr StringKey kLastStartDate{"Setup", "Date", "2010-02-02"};
inline constexpr IntKey kStartDayCount{"Setup", "Date_count", 0};
inline constexpr BoolKey kDvdLoadAllMovies{"Setup", "LoadDVDMode", true};
inline constexpr BoolKey kSkipDvdLoadDialog{"Setup", "LoadDVDTip", false};
inline constexpr StringKey kMergeTipShown{"Setup", "Merge_Tip", "0"};
inline constexpr IntKey kDefaultProfile{"ProFiles", "Default", 0};
inline constexpr StringKey kLastClickRoot{"LastClick", "Root", ""};
inline constexpr IntKey kLastClickSubitem{"LastClick", "Subitem", 0};
inline constexpr int kRecentCount = 16;
// "Recent_1" .. "Recent_16" (slot 1..16), default -1 = empty slot.
IntKey Recent(int slot);
}  // namespace keys

// Where the program's files are. What the program only reads (format.dat,
// Data/, Load.gif ...) stays in the program folder; what it or the user makes
// goes elsewhere: settings and a waiting update in the config folder, converted
// videos and snapshots by default in the user's Videos and Pictures folders.
struct ProgramLocation {
    std::filesystem::path programDir;
    std::filesystem::path configDir;   // where Se001.ini and Update.dat live
    std::filesystem::path videoDir;    // the default output folder
    std::filesystem::path pictureDir;  // the default snapshot folder

    // The desktop's folders: $XDG_CONFIG_HOME/Clivora, and the Videos and
    // Pictures folders of xdg-user-dirs + "/Clivora". A Se001.ini left in the
    // program folder by an earlier version is moved to the config folder once
    // (when the config folder has none yet).
    static ProgramLocation ForProgramDir(const std::filesystem::path& programDir);
    // Everything inside one folder, for tests and benchmarks: the settings in
    // it, outputs in its "OutputVideo" and snapshots in its "OutputPicture".
    static ProgramLocation SelfContained(const std::filesystem::path& folder);
    // ForProgramDir() of the running executable's folder.
    static ProgramLocation ForRunningProgram();
    std::filesystem::path SettingsFile() const { return configDir / "Se001.ini"; }
};

// The user's home folder: $HOME, else the password database's entry.
std::filesystem::path HomeFolder();
// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::filesystem::path ConfigHome();
// A folder of xdg-user-dirs ("VIDEOS", "PICTURES", ...) as user-dirs.dirs in
// the config home names it; `fallback` under the home folder when the file
// names none, names the home folder itself (a disabled entry) or is missing.
std::filesystem::path UserFolder(std::string_view name, std::string_view fallback);

// The folder text of `dir` with a trailing separator, as folder values are shown.
std::string FolderText(const std::filesystem::path& dir);

// A snapshot of the file, read once, for a caller that reads several keys.
class SettingsView {
  public:
    explicit SettingsView(IniDocument doc) : doc_(std::move(doc)) {}
    std::string Read(const StringKey& key) const;
    int Read(const IntKey& key) const;
    bool Read(const BoolKey& key) const;
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view fallback) const;
    int ReadInt(std::string_view section, std::string_view key, int fallback) const;

  private:
    IniDocument doc_;
};

class SettingsStore {
  public:
    explicit SettingsStore(ProgramLocation location);

    const std::filesystem::path& File() const { return file_; }
    const ProgramLocation& Location() const { return location_; }

    // Reads the file once (a missing or unreadable file reads as empty).
    SettingsView Open() const;

    std::string Read(const StringKey& key) const { return Open().Read(key); }
    int Read(const IntKey& key) const { return Open().Read(key); }
    bool Read(const BoolKey& key) const { return Open().Read(key); }

    // Each write replaces the file atomically; throws SettingsWriteError.
    void WriteString(std::string_view section, std::string_view key, std::string_view value) const;
    void Write(const StringKey& key, std::string_view value) const;
    void Write(const IntKey& key, int value) const;
    void Write(const BoolKey& key, bool value) const;

    // "OutputDIR": stored value, else the location's video folder.
    std::string OutputDir() const;
    void WriteOutputDir(std::string_view folder) const;
    // "SnapDIR": stored value, else the location's picture folder.
    std::string SnapDir() const;
    void WriteSnapDir(std::string_view folder) const;
    // "SoundFile": stored value, else "Complete.wav" in the program folder.
    std::string SoundFile() const;
    void WriteSoundFile(std::string_view file) const;
    // Only the exact text "JPEG" selects JPEG; every other value means BMP.
    bool SnapIsJpeg() const;

    std::string DefaultOutputDir() const;
    std::string DefaultSnapDir() const;

  private:
    ProgramLocation location_;
    std::filesystem::path file_;
};

}  // namespace clivora
