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
inline constexpr StringKey kSnap{"Setup", "Snap", "JPEG"};
inline constexpr IntKey kThreadMode{"Setup", "ThreadMode", 3};
inline constexpr IntKey kBatchCount{"Setup", "BatchCount", 0};
inline constexpr BoolKey kSound{"Setup", "Sound", true};
inline constexpr BoolKey kUpdata{"Setup", "Updata", true};
inline constexpr IntKey kAutoupdata{"Setup", "Autoupdata", 1};
inline constexpr StringKey kDate{"Setup", "Date", "2010-02-02"};
inline constexpr IntKey kDateCount{"Setup", "Date_count", 0};
inline constexpr BoolKey kLoadDVDMode{"Setup", "LoadDVDMode", true};
inline constexpr BoolKey kLoadDVDTip{"Setup", "LoadDVDTip", false};
inline constexpr StringKey kMergeTip{"Setup", "Merge_Tip", "0"};
inline constexpr IntKey kDefault{"ProFiles", "Default", 0};
inline constexpr StringKey kLastClickRoot{"LastClick", "Root", ""};
inline constexpr IntKey kLastClickSubitem{"LastClick", "Subitem", 0};
inline constexpr int kRecentCount = 16;
// "Recent_1" .. "Recent_16" (slot 1..16), default -1 = empty slot.
IntKey Recent(int slot);
}  // namespace keys

// Where the program's own files are: the program folder, and the settings
// file beside it, or in $XDG_CONFIG_HOME/Clivora when the program folder
// cannot be written to (an installation under /opt) or belongs to a package
// (under /usr).
struct ProgramLocation {
    std::filesystem::path programDir;
    std::filesystem::path configDir;  // where Se001.ini and Update.dat live
    bool programDirWritable = true;

    static ProgramLocation ForProgramDir(const std::filesystem::path& programDir);
    static ProgramLocation ForProgramDir(const std::filesystem::path& programDir, bool writable);
    // The folder of the running executable.
    static ProgramLocation ForRunningProgram();
    std::filesystem::path SettingsFile() const { return configDir / "Se001.ini"; }
};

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

    // "OutputDIR": stored value, else "OutputVideo/" beside the program when that
    // folder exists, else the program folder (worked out at each read).
    std::string OutputDir() const;
    void WriteOutputDir(std::string_view folder) const;
    // "SnapDIR": the same rule with "OutputPicture/".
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
