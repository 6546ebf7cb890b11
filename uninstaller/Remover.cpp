#include "Remover.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "InstallLog.h"

namespace zapwell {
namespace fs = std::filesystem;

namespace {

// A real folder path without "." and ".." steps or a trailing slash, its
// linked folders resolved where they exist.
fs::path Canonical(const fs::path& path) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(path, ec);
    if (ec) resolved = path.lexically_normal();
    if (resolved.has_relative_path() && resolved.filename().empty()) {
        resolved = resolved.parent_path();
    }
    return resolved;
}

fs::path EnvFolder(const char* name, const fs::path& fallback) {
    const char* value = std::getenv(name);
    // The XDG rules ignore relative values.
    if (value && *value == '/') return value;
    return fallback;
}

std::vector<fs::path> EnvFolderList(const char* name, std::string_view fallback) {
    const char* value = std::getenv(name);
    std::string_view list = value && *value ? std::string_view(value) : fallback;
    std::vector<fs::path> folders;
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        const std::string_view item = list.substr(0, colon);
        if (!item.empty() && item.front() == '/') folders.emplace_back(item);
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    return folders;
}

bool IsWithin(const fs::path& path, const fs::path& folder) {
    const std::string p = path.string();
    const std::string f = folder.string();
    if (p == f) return true;
    if (f == "/") return !p.empty() && p.front() == '/';
    return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/';
}

// Deletes a regular file if it is still the one `before` describes. It is
// opened for reading only: a running program (Zapwell itself) cannot be
// opened for writing, but it can be unlinked.
bool DeleteFile(const fs::path& path, const struct stat& before) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat opened {};
    const bool same = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                      opened.st_dev == before.st_dev && opened.st_ino == before.st_ino;
    const bool deleted = same && ::unlink(path.c_str()) == 0;
    ::close(fd);
    return deleted;
}

// The files the installer puts in the data folder, step by step; "<size>"
// stands for an icon size such as 48x48.
const std::vector<std::vector<std::string_view>> kDataFiles = {
    {"applications", "io.github.clivora.Clivora.desktop"},
    {"metainfo", "io.github.clivora.Clivora.metainfo.xml"},
    {"icons", "hicolor", "<size>", "apps", "io.github.clivora.Clivora.png"},
    {"icons", "hicolor", "scalable", "apps", "io.github.clivora.Clivora.svg"},
    {"man", "man1", "clivora.1.gz"},
    {"man", "man1", "clivora-cli.1.gz"},
    {"bash-completion", "completions", "clivora-cli"},
};

bool IsIconSize(std::string_view step) {
    const std::size_t x = step.find('x');
    const auto digits = [](std::string_view text) {
        return !text.empty() &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return x != std::string_view::npos && digits(step.substr(0, x)) && digits(step.substr(x + 1));
}

// True when `relative` (below a data folder) is an installer file (`file`), or
// a folder on the way to one.
bool MatchesDataFile(const fs::path& relative, bool file) {
    std::vector<std::string> steps;
    for (const auto& step : relative) steps.push_back(step.string());
    if (steps.empty()) return false;
    for (const auto& pattern : kDataFiles) {
        if (file ? steps.size() != pattern.size() : steps.size() >= pattern.size()) continue;
        bool matches = true;
        for (std::size_t n = 0; n < steps.size() && matches; ++n) {
            matches = pattern[n] == "<size>" ? IsIconSize(steps[n]) : steps[n] == pattern[n];
        }
        if (matches) return true;
    }
    return false;
}

}  // namespace

Places Places::FromEnvironment(const fs::path& installation) {
    const fs::path home = EnvFolder("HOME", "/");
    Places places;
    places.installation = Canonical(installation);
    places.home = home;
    places.dataHome = EnvFolder("XDG_DATA_HOME", home / ".local/share");
    places.protectedFolders = {
        home,
        places.dataHome,
        EnvFolder("XDG_CONFIG_HOME", home / ".config"),
        EnvFolder("XDG_CACHE_HOME", home / ".cache"),
        EnvFolder("XDG_STATE_HOME", home / ".local/state"),
        home / ".local/share",
        home / ".config",
        home / ".cache",
        home / ".local/state",
        home / ".local/bin",
    };
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        places.protectedFolders.emplace_back(runtime);
    }
    for (const auto& folder : EnvFolderList("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) {
        places.protectedFolders.push_back(folder);
    }
    for (const auto& folder : EnvFolderList("XDG_CONFIG_DIRS", "/etc/xdg")) {
        places.protectedFolders.push_back(folder);
    }
    return places;
}

fs::path DesktopEntryFile(const Places& places) {
    return places.dataHome / "applications" / "io.github.clivora.Clivora.desktop";
}

void AddRecordedFolders(const std::vector<std::string>& logLines, Places& places) {
    for (std::size_t n = 1; n < logLines.size(); ++n) {
        const LogEntry entry = ParseLogLine(logLines[n]);
        if (entry.kind == EntryKind::DataFolder)
            places.recordedDataFolders.emplace_back(entry.path);
        if (entry.kind == EntryKind::BinFolder) places.recordedBinFolders.emplace_back(entry.path);
    }
}

Remover::Remover(Places places) : places_(std::move(places)) {
    places_.installation = Canonical(places_.installation);
    if (!places_.home.empty()) places_.home = Canonical(places_.home);
    places_.dataHome = Canonical(places_.dataHome);
    for (auto& folder : places_.protectedFolders) folder = Canonical(folder);
    AdmitRecordedFolders();
}

// Keeps the recorded folders where an install into this installation's prefix
// puts its files, as packaging/InstallPlaces.cmake chooses them: the program
// folder is <prefix>/opt/Clivora; the data folder is /usr/share for the prefix
// /, the user's data folder for a prefix in the home folder, <prefix>/share
// otherwise; the bin folder is /usr/local/bin for the prefix /, <prefix>/bin
// otherwise.
void Remover::AdmitRecordedFolders() {
    const fs::path& inst = places_.installation;
    if (inst.filename() != "Clivora" || inst.parent_path().filename() != "opt") return;
    const fs::path prefix = inst.parent_path().parent_path();
    std::vector<fs::path> data, bin;
    const fs::path& home = places_.home;
    if (prefix == prefix.root_path()) {
        data = {"/usr/share"};
        bin = {"/usr/local/bin"};
    } else if (home.is_absolute() && home != home.root_path() && IsWithin(prefix, home)) {
        data = {places_.dataHome, Canonical(home / ".local/share")};
        bin = {Canonical(prefix / "bin")};
    } else {
        data = {Canonical(prefix / "share")};
        bin = {Canonical(prefix / "bin")};
    }
    const auto admit = [](const std::vector<fs::path>& recorded,
                          const std::vector<fs::path>& possible, std::vector<fs::path>& out) {
        for (const auto& folder : recorded) {
            if (!folder.is_absolute()) continue;
            const fs::path canonical = Canonical(folder);
            if (std::find(possible.begin(), possible.end(), canonical) != possible.end()) {
                out.push_back(canonical);
            }
        }
    };
    admit(places_.recordedDataFolders, data, dataFolders_);
    admit(places_.recordedBinFolders, bin, binFolders_);
}

// The path with its folder resolved and its last step left as it is, so a
// link there is seen as a link. Nothing for a relative path, a path without
// a last step, or one whose folder does not exist.
std::optional<fs::path> Remover::Resolve(const std::string& text) const {
    if (text.empty() || text.front() != '/') return std::nullopt;
    fs::path path = fs::path(text).lexically_normal();
    if (path.filename().empty()) path = path.parent_path();
    const fs::path name = path.filename();
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    std::error_code ec;
    const fs::path folder = fs::canonical(path.parent_path(), ec);
    if (ec) return std::nullopt;
    return folder / name;
}

bool Remover::InsideInstallation(const fs::path& path) const {
    return IsWithin(path, places_.installation);
}

// The file outside the installation is one the installer wrote: below a
// recorded data folder under an installer file's name, or the clivora-cli link
// in a recorded bin folder.
bool Remover::IsInstalledOutside(const fs::path& path) const {
    for (const auto& folder : dataFolders_) {
        if (IsWithin(path, folder) && path != folder &&
            MatchesDataFile(path.lexically_relative(folder), true)) {
            return true;
        }
    }
    for (const auto& folder : binFolders_) {
        if (path == folder / "clivora-cli" && IsLinkToInstallation(path)) return true;
    }
    return false;
}

// A symbolic link to the installation's clivora-cli, as the installer made it.
bool Remover::IsLinkToInstallation(const fs::path& path) const {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return false;
    fs::path target = fs::read_symlink(path, ec);
    if (ec) return false;
    if (target.is_relative()) target = path.parent_path() / target;
    target = target.lexically_normal();
    const fs::path folder = fs::canonical(target.parent_path(), ec);
    return !ec && folder / target.filename() == places_.installation / "clivora-cli";
}

bool Remover::IsProtected(const fs::path& folder) const {
    if (folder == folder.root_path() || folder.parent_path() == folder.root_path()) return true;
    return std::find(places_.protectedFolders.begin(), places_.protectedFolders.end(), folder) !=
           places_.protectedFolders.end();
}

bool Remover::RemoveFile(const std::string& text) const {
    const auto path = Resolve(text);
    if (!path || !(InsideInstallation(*path) || IsInstalledOutside(*path))) return false;
    return RemoveResolvedFile(*path);
}

bool Remover::RemoveResolvedFile(const fs::path& path) const {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    if (S_ISREG(st.st_mode)) return DeleteFile(path, st);
    // A link goes as a link; a pipe, socket or device node has no content of ours.
    return ::unlink(path.c_str()) == 0;
}

// A folder below a recorded data folder on the way to an installer file.
bool Remover::IsInstallerDataFolder(const fs::path& folder) const {
    for (const auto& data : dataFolders_) {
        if (IsWithin(folder, data) && folder != data &&
            MatchesDataFile(folder.lexically_relative(data), false)) {
            return true;
        }
    }
    return false;
}

bool Remover::RemoveEmptyFolder(const std::string& text) const {
    const auto path = Resolve(text);
    if (!path || !(InsideInstallation(*path) || IsInstallerDataFolder(*path)) ||
        IsProtected(*path)) {
        return false;
    }
    // rmdir refuses a link, so a linked folder is never entered.
    return ::rmdir(path->c_str()) == 0;
}

void Remover::RemoveFolderAndEmptyParents(const std::string& text) const {
    auto path = Resolve(text);
    if (!path) return;
    for (fs::path folder = *path; InsideInstallation(folder) && !IsProtected(folder);
         folder = folder.parent_path()) {
        ::rmdir(folder.c_str());  // fails for a folder that still holds something
    }
}

bool Remover::RemoveDesktopEntry() const {
    const auto path = Resolve(DesktopEntryFile(places_).string());
    return path && RemoveResolvedFile(*path);
}

}  // namespace zapwell
