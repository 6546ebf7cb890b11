/*
 * Makes temporary names for outputs, moves finished files to their final names and clears
 * leftovers. PartialOutputName puts the process id into the name and WriterOf reads it back, so
 * the two must agree on the prefix and on the '-' after the id. RemoveStalePartialOutputs depends
 * on that id to ask whether the writer still runs. PublishOutput renames directly or, given a
 * rule, tries one name after another through RenameWithoutReplacing. The serial counter is the
 * only state kept between calls.
 */
#include "OutputFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>

namespace clivora::media {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = ".clivora-partial-";

// "pipe:1", "file:x.mp4": a protocol name before the first ':' and no '/'
// before it. A single letter is a drive, not a protocol.
bool HasProtocol(const std::string& name) {
    const std::size_t colon = name.find(':');
    if (colon == std::string::npos || colon < 2) return false;
    // In "a/b:c" the '/' fails this test, so the name counts as a path although it holds a colon.
    for (std::size_t i = 0; i < colon; ++i) {
        // std::isalnum is undefined for negative values, which the bytes of a UTF-8 name can be
        // where char is signed.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!std::isalnum(c) && c != '+' && c != '.' && c != '-') return false;
    }
    return true;
}

// The writer's process id in a partial file name; 0 when there is none.
pid_t WriterOf(std::string_view fileName) {
    if (fileName.substr(0, kPrefix.size()) != kPrefix) return 0;
    fileName.remove_prefix(kPrefix.size());
    long pid = 0;
    const auto [end, ec] = std::from_chars(fileName.data(), fileName.data() + fileName.size(), pid);
    // ".clivora-partial-4711-3.mp4" gives 4711; without digits, or without a '-' right after them,
    // the name is not ours. The end must be ruled out before `*end` is read, as a string_view has
    // no terminator. A number too large for long arrives as an error in `ec`.
    if (ec != std::errc() || end == fileName.data() || end == fileName.data() + fileName.size() ||
        *end != '-' || pid <= 0) {
        return 0;
    }
    return static_cast<pid_t>(pid);
}

// Signal 0 delivers nothing and only checks the process. EPERM means that it exists but belongs to
// another user, so its file must stay.
bool ProcessIsAlive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

bool NotSupported(int error) {
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// Renames `from` to `to` unless `to` exists: 0, or the errno (EEXIST when
// the name is taken).
int RenameWithoutReplacing(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    int error = errno;
    if (!NotSupported(error)) return error;
    // A file system without the exclusive rename: a hard link is exclusive too.
    if (::link(from, to) == 0) {
        ::unlink(from);
        return 0;
    }
    error = errno;
    // Hard links refused by the file system (EPERM on FAT).
    if (!NotSupported(error) && error != EPERM) return error;
    // Neither (FAT, some network file systems): the best left is to look first.
    struct stat status;
    // lstat does not follow links, so a symbolic link whose target is gone still counts as a taken
    // name.
    if (::lstat(to, &status) == 0) return EEXIST;
    return std::rename(from, to) == 0 ? 0 : errno;
}

}  // namespace

bool WritesThroughPartialFile(const std::string& outputName) {
    if (outputName.empty() || HasProtocol(outputName)) return false;
    std::error_code ec;
    const fs::file_status status = fs::status(outputName, ec);
    // A missing path may be created, so it passes; an existing directory, pipe or device does not,
    // because a rename could not stand in for writing into it.
    return !fs::exists(status) || fs::is_regular_file(status);
}

std::string PartialOutputName(const std::string& outputName) {
    static std::atomic<unsigned> serial{0};
    const fs::path output(outputName);
    // For "out/clip.mp4" in process 4711 the first name is "out/.clivora-partial-4711-1.mp4". The
    // atomic serial keeps tasks on several threads of one process apart.
    const std::string name = std::string(kPrefix) + std::to_string(::getpid()) + "-" +
                             std::to_string(++serial) + output.extension().string();
    return (output.parent_path() / name).string();
}

bool IsPartialOutputName(std::string_view fileName) { return WriterOf(fileName) != 0; }

bool PublishOutput(const std::string& partialName, const std::string& outputName,
                   const FreeNameRule& nextFreeName, std::string& published, std::string& error) {
    // On failure the partial file stays where it is, here and below; removing it is left to the
    // caller.
    if (!nextFreeName) {
        if (std::rename(partialName.c_str(), outputName.c_str()) == 0) {
            published = outputName;
            return true;
        }
        error = "Cannot finish " + outputName + ": " + std::strerror(errno);
        return false;
    }
    std::set<std::string> taken;
    std::string name = outputName;
    for (;;) {
        const int result = RenameWithoutReplacing(partialName.c_str(), name.c_str());
        if (result == 0) {
            published = name;
            return true;
        }
        if (result != EEXIST) {
            error = "Cannot finish " + name + ": " + std::strerror(result);
            return false;
        }
        taken.insert(name);
        try {
            // The rule gets the name first wanted, not the last one tried, so endings do not pile
            // up: after "a.mp4" and "a-1.mp4" are both found taken, it is asked about "a.mp4"
            // again with both in `taken`.
            name = nextFreeName(outputName, taken);
        } catch (const std::exception& e) {
            error = "Cannot finish " + outputName + ": " + e.what();
            return false;
        }
        // A rule that repeats a name would otherwise keep this loop running for as long as that
        // name is taken.
        if (name.empty() || taken.count(name) > 0) {
            error = "Cannot finish " + outputName + ": no free name is left";
            return false;
        }
    }
}

void RemoveStalePartialOutputs(const std::string& folder) {
    std::error_code ec;
    // An empty folder means the current one, matching the empty parent path of a bare output name.
    fs::directory_iterator entries(folder.empty() ? fs::path(".") : fs::path(folder), ec);
    if (ec) return;
    for (const fs::directory_entry& entry : entries) {
        const pid_t writer = WriterOf(entry.path().filename().native());
        // This process counts as alive too, so the partial files of its own running tasks are
        // kept.
        if (writer == 0 || ProcessIsAlive(writer)) continue;
        std::error_code ignored;
        if (entry.is_regular_file(ignored)) fs::remove(entry.path(), ignored);
    }
}

}  // namespace clivora::media
