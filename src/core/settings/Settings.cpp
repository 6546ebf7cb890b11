/*
 * Decides which folder holds the settings file and reads and writes its keys. ProgramLocation
 * makes that choice, SettingsStore keeps the resulting path, and Open parses the file into a
 * SettingsView that turns text into typed values or their fallbacks. Every write ends in
 * WriteString, which reads the file again, changes one key and replaces the whole file. Each Read
 * on the store parses the file anew, so code that needs several keys should take one view from
 * Open.
 */
#include "Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace clivora {
namespace fs = std::filesystem;

SettingsWriteError::SettingsWriteError(const fs::path& file)
    : std::runtime_error("Unable to write to " + file.string()) {}

namespace keys {
IntKey Recent(int slot) {
    // IntKey holds only a string_view of the name, so the text must outlive every key handed out;
    // the static table ensures that.
    static const std::array<std::string, kRecentCount> names = [] {
        std::array<std::string, kRecentCount> n;
        for (int i = 0; i < kRecentCount; ++i) n[i] = "Recent_" + std::to_string(i + 1);
        return n;
    }();
    // This must come before the lookup: slots count from 1, the table from 0, so slot 16 reads
    // names[15].
    if (slot < 1 || slot > kRecentCount) throw std::out_of_range("recent slot out of range");
    return IntKey{"ProFiles", names[slot - 1], -1};
}
}  // namespace keys

namespace {

fs::path HomeDir() {
    const char* home = std::getenv("HOME");
    return home && *home ? fs::path(home) : fs::path("/tmp");
}

fs::path XdgConfigHome() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute path is accepted; an unset, empty or relative value falls back to ".config"
    // in the home folder.
    if (config && *config == '/') return config;
    return HomeDir() / ".config";
}

bool ParseInt(std::string_view text, int& value) {
    // from_chars accepts a leading minus but not a plus, so the plus is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text: "12" passes, while "12x" and a value too large for int
    // fail.
    return ec == std::errc() && ptr == text.data() + text.size();
}

// A file without write permission bits is read-only even for root, who
// would otherwise pass every access() check.
bool IsReadOnlyFile(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return false;  // missing: the write creates it
    return ::access(file.c_str(), W_OK) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool IsDirectory(const fs::path& dir) {
    std::error_code ec;
    // The error_code overload makes a failed lookup read as false instead of throwing.
    return fs::is_directory(dir, ec);
}

}  // namespace

std::string FolderText(const fs::path& dir) {
    std::string text = dir.string();
    if (text.empty() || text.back() != '/') text += '/';
    return text;
}

// The path is normalised as text before the prefix test, so "/opt/../usr/lib/x" counts as
// packaged. The slash that ends the prefix keeps a folder such as "/usrdata" from matching.
ProgramLocation ProgramLocation::ForProgramDir(const fs::path& programDir) {
    // A program folder under /usr belongs to the package manager: nothing is
    // written there, not even when root runs the program.
    const bool packaged = programDir.lexically_normal().string().starts_with("/usr/");
    return ForProgramDir(programDir, !packaged && ::access(programDir.c_str(), W_OK) == 0);
}

// Takes the caller's word for `writable` without checking the disk.
ProgramLocation ProgramLocation::ForProgramDir(const fs::path& programDir, bool writable) {
    ProgramLocation location;
    location.programDir = programDir;
    location.programDirWritable = writable;
    location.configDir = writable ? programDir : XdgConfigHome() / "Clivora";
    return location;
}

ProgramLocation ProgramLocation::ForRunningProgram() {
    std::error_code ec;
    // This link leads to the running executable; if it can't be read, the current folder stands in
    // for the program folder.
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
    // A missing key and a value that isn't a whole int both give the fallback.
    return value && ParseInt(*value, parsed) ? parsed : fallback;
}

std::string SettingsView::Read(const StringKey& key) const {
    return ReadString(key.section, key.key, key.fallback);
}
int SettingsView::Read(const IntKey& key) const {
    return ReadInt(key.section, key.key, key.fallback);
}
bool SettingsView::Read(const BoolKey& key) const {
    // Any nonzero number is true. A word such as "true" is no number and gives the key's fallback.
    return ReadInt(key.section, key.key, key.fallback ? 1 : 0) != 0;
}

// file_ is worked out from location_, which must therefore stay declared before it in the class:
// members are initialised in declaration order.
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
    // Reading the file again here keeps the keys that were written since the caller's last read.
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
    std::error_code ec;
    // The error code isn't checked, because without the folder mkstemp fails below and raises the
    // write error.
    if (!location_.programDirWritable) fs::create_directories(file_.parent_path(), ec);

    // Write a temporary file beside the real one and rename it over it, so a
    // crash leaves either the old or the new file, never half of one.
    std::string tempName = file_.string() + ".XXXXXX";
    // mkstemp fills in the X characters in place, so tempName then holds the real name that rename
    // and unlink need.
    const int fd = ::mkstemp(tempName.data());
    if (fd < 0) throw SettingsWriteError(file_);
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        // A write may take only part of the bytes; the next round goes on from `done`.
        if (ok) done += static_cast<std::size_t>(n);
    }
    // fsync comes before the rename, or a crash could leave the new name on a file whose bytes
    // never reached the disk.
    ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    // close stands first in the expression so that the descriptor is released even after an
    // earlier failure.
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(tempName.c_str(), file_.c_str()) != 0) {
        ::unlink(tempName.c_str());
        throw SettingsWriteError(file_);
    }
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

// When the program folder can't be written to, the default lies under the home folder. The path is
// only named here, not created.
std::string SettingsStore::DefaultOutputDir() const {
    if (!location_.programDirWritable) return FolderText(HomeDir() / "Videos" / "Clivora");
    const fs::path sub = location_.programDir / "OutputVideo";
    return FolderText(IsDirectory(sub) ? sub : location_.programDir);
}

std::string SettingsStore::DefaultSnapDir() const {
    if (!location_.programDirWritable) return FolderText(HomeDir() / "Pictures" / "Clivora");
    const fs::path sub = location_.programDir / "OutputPicture";
    return FolderText(IsDirectory(sub) ? sub : location_.programDir);
}

std::string SettingsStore::OutputDir() const {
    // The fallback covers a missing key only: a stored empty value is returned as it is.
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
// The comparison is case-sensitive, so "jpeg" gives false, while a missing key gives true through
// kSnap's fallback.
bool SettingsStore::SnapIsJpeg() const { return Read(keys::kSnap) == "JPEG"; }

}  // namespace clivora
