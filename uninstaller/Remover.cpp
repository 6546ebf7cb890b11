#include "Remover.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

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

}  // namespace

Places Places::FromEnvironment(const fs::path& installation) {
    const fs::path home = EnvFolder("HOME", "/");
    Places places;
    places.installation = Canonical(installation);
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

Remover::Remover(Places places) : places_(std::move(places)) {
    places_.installation = Canonical(places_.installation);
    places_.dataHome = Canonical(places_.dataHome);
    for (auto& folder : places_.protectedFolders) folder = Canonical(folder);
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

// The installer's desktop entry, icons, man pages and bash completion in any
// data folder, and the clivora-cli link in a bin folder.
bool Remover::IsInstallerDesktopFile(const fs::path& path) const {
    const fs::path name = path.filename();
    const fs::path folder = path.parent_path();
    // The files named after the application id io.github.clivora.Clivora,
    // and the older names.
    if (name == "Clivora.desktop" || name == "io.github.clivora.Clivora.desktop")
        return folder.filename() == "applications";
    if (name == "io.github.clivora.Clivora.metainfo.xml") return folder.filename() == "metainfo";
    if (name == "clivora.1.gz" || name == "clivora-cli.1.gz") {
        return folder.filename() == "man1" && folder.parent_path().filename() == "man";
    }
    if (name == "clivora-cli") {
        struct stat st {};
        return (folder.filename() == "completions" &&
                folder.parent_path().filename() == "bash-completion") ||
               (folder.filename() == "bin" && ::lstat(path.c_str(), &st) == 0 &&
                S_ISLNK(st.st_mode));
    }
    if (name != "clivora.png" && name != "clivora.svg" && name != "io.github.clivora.Clivora.png" &&
        name != "io.github.clivora.Clivora.svg")
        return false;
    const fs::path theme = folder.parent_path().parent_path();
    return folder.filename() == "apps" && theme.filename() == "hicolor" &&
           theme.parent_path().filename() == "icons";
}

bool Remover::IsProtected(const fs::path& folder) const {
    if (folder == folder.root_path() || folder.parent_path() == folder.root_path()) return true;
    return std::find(places_.protectedFolders.begin(), places_.protectedFolders.end(), folder) !=
           places_.protectedFolders.end();
}

bool Remover::RemoveFile(const std::string& text) const {
    const auto path = Resolve(text);
    if (!path || !(InsideInstallation(*path) || IsInstallerDesktopFile(*path))) return false;
    return RemoveResolvedFile(*path);
}

bool Remover::RemoveResolvedFile(const fs::path& path) const {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    if (S_ISREG(st.st_mode)) return DeleteFile(path, st);
    // A link goes as a link; a pipe, socket or device node has no content of ours.
    return ::unlink(path.c_str()) == 0;
}

// The folders below the user's data folder that hold the installer's files.
bool Remover::IsInstallerDataFolder(const fs::path& folder) const {
    if (!IsWithin(folder, places_.dataHome) || folder == places_.dataHome) return false;
    const fs::path relative = folder.lexically_relative(places_.dataHome);
    const std::string top = relative.begin()->string();
    return top == "applications" || top == "icons" || top == "man" || top == "bash-completion" ||
           top == "metainfo";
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
