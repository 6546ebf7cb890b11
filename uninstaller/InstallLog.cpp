#include "InstallLog.h"

#include <fstream>

namespace zapwell {

std::optional<std::vector<std::string>> ReadInstallLog(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    if (in.bad() || lines.empty() || lines.front() != kLogTitle) return std::nullopt;
    return lines;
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
    return {EntryKind::File, line};
}

}  // namespace zapwell
