#include "Settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "FileReplace.h"

namespace clivora {
namespace fs = std::filesystem;

SettingsWriteError::SettingsWriteError(const fs::path& file)
    : std::runtime_error("Unable to write to " + file.string()) {}

namespace keys {
IntKey Recent(int slot) {
    static const std::array<std::string, kRecentCount> names = [] {
        std::array<std::string, kRecentCount> n;
        for (int i = 0; i < kRecentCount; ++i) n[i] = "Recent_" + std::to_string(i + 1);
        return n;
    }();
    if (slot < 1 || slot > kRecentCount) throw std::out_of_range("recent slot out of range");
    return IntKey{"ProFiles", names[slot - 1], -1};
}
}  // namespace keys

namespace {

bool ParseInt(std::string_view text, int& value) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size();
}

// A file without write permission bits is read-only even for root, who
// would otherwise pass every access() check.
bool IsReadOnlyFile(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return false;  // missing: the write creates it
    return ::access(file.c_str(), W_OK) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::string FolderText(const fs::path& dir) {
    std::string text = dir.string();
    if (text.empty() || text.back() != '/') text += '/';
    return text;
}

fs::path HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

fs::path ConfigHome() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config == '/') return config;
    return HomeFolder() / ".config";
}

fs::path UserFolder(std::string_view name, std::string_view fallback) {
    const fs::path home = HomeFolder();
    // Lines of the form XDG_VIDEOS_DIR="$HOME/Videos" or ="/absolute/path",
    // as xdg-user-dirs-update writes them.
    const std::string wanted = "XDG_" + std::string(name) + "_DIR=";
    std::ifstream in(ConfigHome() / "user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, wanted.size(), wanted) != 0) continue;
        std::string value = line.substr(start + wanted.size());
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
        value = value.substr(1, value.size() - 2);
        fs::path folder;
        if (value == "$HOME" || value == "$HOME/")
            continue;  // the entry is disabled
        else if (value.rfind("$HOME/", 0) == 0)
            folder = home / value.substr(6);
        else if (!value.empty() && value.front() == '/')
            folder = value;
        else
            continue;
        return folder.lexically_normal();
    }
    return home / fallback;
}

namespace {

// Moves the settings file an earlier version kept beside the program into
// the config folder, unless the config folder has its own already. A program
// folder that cannot be written keeps its copy; the config file then exists
// and the move is not tried again.
void MoveSettingsFromProgramDir(const fs::path& programDir, const fs::path& configDir) {
    std::error_code ec;
    const fs::path old = programDir / "Se001.ini";
    const fs::path moved = configDir / "Se001.ini";
    if (fs::equivalent(programDir, configDir, ec) || !fs::is_regular_file(old, ec) ||
        fs::exists(moved, ec))
        return;
    fs::create_directories(configDir, ec);
    if (::rename(old.c_str(), moved.c_str()) == 0) return;
    if (fs::copy_file(old, moved, fs::copy_options::skip_existing, ec)) fs::remove(old, ec);
}

}  // namespace

ProgramLocation ProgramLocation::ForProgramDir(const fs::path& programDir) {
    ProgramLocation location;
    location.programDir = programDir;
    location.configDir = ConfigHome() / "Clivora";
    location.videoDir = UserFolder("VIDEOS", "Videos") / "Clivora";
    location.pictureDir = UserFolder("PICTURES", "Pictures") / "Clivora";
    MoveSettingsFromProgramDir(programDir, location.configDir);
    return location;
}

ProgramLocation ProgramLocation::SelfContained(const fs::path& folder) {
    ProgramLocation location;
    location.programDir = folder;
    location.configDir = folder;
    location.videoDir = folder / "OutputVideo";
    location.pictureDir = folder / "OutputPicture";
    return location;
}

ProgramLocation ProgramLocation::ForRunningProgram() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ForProgramDir(ec ? fs::current_path() : exe.parent_path());
}

std::string SettingsView::ReadString(std::string_view section, std::string_view key,
                                     std::string_view fallback) const {
    auto value = doc_.Get(section, key);
    return value ? *value : std::string(fallback);
}

int SettingsView::ReadInt(std::string_view section, std::string_view key, int fallback) const {
    auto value = doc_.Get(section, key);
    int parsed = 0;
    return value && ParseInt(*value, parsed) ? parsed : fallback;
}

std::string SettingsView::Read(const StringKey& key) const {
    return ReadString(key.section, key.key, key.fallback);
}
int SettingsView::Read(const IntKey& key) const {
    return ReadInt(key.section, key.key, key.fallback);
}
bool SettingsView::Read(const BoolKey& key) const {
    return ReadInt(key.section, key.key, key.fallback ? 1 : 0) != 0;
}

SettingsStore::SettingsStore(ProgramLocation location)
    : location_(std::move(location)), file_(location_.SettingsFile()) {}

SettingsView SettingsStore::Open() const {
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    return SettingsView(IniDocument::Parse(text.str()));
}

void SettingsStore::WriteString(std::string_view section, std::string_view key,
                                std::string_view value) const {
    IniDocument doc = IniDocument::Parse([&] {
        std::ifstream in(file_, std::ios::binary);
        std::ostringstream text;
        if (in) text << in.rdbuf();
        return text.str();
    }());
    doc.Set(section, key, value);
    const std::string text = doc.Text();

    // A file the user made read-only stays refused, even though the rename
    // below could replace it.
    if (IsReadOnlyFile(file_)) throw SettingsWriteError(file_);
    // The config folder is made on the first write.
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);

    // A crash or a full disk leaves either the old or the new file, never
    // half of one.
    if (!ReplaceFileContents(file_, text)) throw SettingsWriteError(file_);
}

void SettingsStore::Write(const StringKey& key, std::string_view value) const {
    WriteString(key.section, key.key, value);
}
void SettingsStore::Write(const IntKey& key, int value) const {
    WriteString(key.section, key.key, std::to_string(value));
}
void SettingsStore::Write(const BoolKey& key, bool value) const {
    WriteString(key.section, key.key, value ? "1" : "0");
}

std::string SettingsStore::DefaultOutputDir() const { return FolderText(location_.videoDir); }

std::string SettingsStore::DefaultSnapDir() const { return FolderText(location_.pictureDir); }

std::string SettingsStore::OutputDir() const {
    return Open().ReadString("Setup", "OutputDIR", DefaultOutputDir());
}
void SettingsStore::WriteOutputDir(std::string_view folder) const {
    WriteString("Setup", "OutputDIR", folder);
}
std::string SettingsStore::SnapDir() const {
    return Open().ReadString("Setup", "SnapDIR", DefaultSnapDir());
}
void SettingsStore::WriteSnapDir(std::string_view folder) const {
    WriteString("Setup", "SnapDIR", folder);
}
std::string SettingsStore::SoundFile() const {
    return Open().ReadString("Setup", "SoundFile",
                             (location_.programDir / "Complete.wav").string());
}
void SettingsStore::WriteSoundFile(std::string_view file) const {
    WriteString("Setup", "SoundFile", file);
}
bool SettingsStore::SnapIsJpeg() const { return Read(keys::kSnapshotFormat) == "JPEG"; }

}  // namespace clivora
