#include "InstallLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string_view>

namespace zapwell {

namespace {

// The file's bytes, at most `limit` + 1 of them so that a file growing while
// it is read is still seen as too large. Nothing for anything but a regular
// file: a pipe or device named Uninstall.txt is never waited on.
std::optional<std::string> ReadBounded(const std::filesystem::path& file, std::size_t limit) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        bytes.emplace();
        char buffer[65536];
        while (bytes->size() <= limit) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got == 0) break;
            if (got < 0) {
                bytes.reset();
                break;
            }
            bytes->append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return bytes;
}

// Text in a log line: anything but the control characters, tab aside.
// Bytes above 0x7f stay allowed, since a file name need not be UTF-8.
bool IsBinary(std::string_view line) {
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f) return true;
    }
    return false;
}

LogReading Problem(LogProblem problem, std::size_t line = 0) {
    LogReading reading;
    reading.problem = problem;
    reading.problemLine = line;
    return reading;
}

}  // namespace

LogReading ReadInstallLog(const std::filesystem::path& file) {
    const auto bytes = ReadBounded(file, kMaxLogBytes);
    if (!bytes) return Problem(LogProblem::Unreadable);
    if (bytes->size() > kMaxLogBytes) return Problem(LogProblem::TooLarge);

    LogReading reading;
    std::string_view rest(*bytes);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t number = reading.lines.size() + 1;
        if (number == 1 && line != kLogTitle) return Problem(LogProblem::NotALog);
        if (line.size() > kMaxLineBytes) return Problem(LogProblem::LineTooLong, number);
        if (IsBinary(line)) return Problem(LogProblem::BinaryData, number);
        reading.lines.emplace_back(line);
    }
    if (reading.lines.empty()) return Problem(LogProblem::NotALog);
    return reading;
}

LogEntry ParseLogLine(const std::string& line) {
    const auto rest = [&line](std::string_view marker) {
        return line.size() > marker.size() ? line.substr(marker.size()) : std::string();
    };
    if (line.find(kFolderAndParentsMarker) != std::string::npos) {
        return {EntryKind::FolderAndParents, rest(kFolderAndParentsMarker)};
    }
    if (line.find(kFolderMarker) != std::string::npos) {
        return {EntryKind::Folder, rest(kFolderMarker)};
    }
    if (line.rfind(kDataFolderRecord, 0) == 0)
        return {EntryKind::DataFolder, rest(kDataFolderRecord)};
    if (line.rfind(kBinFolderRecord, 0) == 0) return {EntryKind::BinFolder, rest(kBinFolderRecord)};
    return {EntryKind::File, line};
}

}  // namespace zapwell
