// Files that adding (by the open dialog or by dropping) did not turn into
// items, and the one message that lists them with the reason for each.
#pragma once

#include <QString>
#include <string>
#include <vector>

namespace clivora {

struct SkippedFile {
    QString path;
    QString reason;  // a few words: "cannot be opened", "already in the list", ...
};

// The reasons a file is skipped, as the message words them (in English; the
// message shows them in the user's language).
inline constexpr const char* kSkippedDuplicate =
    QT_TRANSLATE_NOOP("SkippedFiles", "already in the list");
inline constexpr const char* kSkippedNoVideos =
    QT_TRANSLATE_NOOP("SkippedFiles", "a folder without video files");
inline constexpr const char* kSkippedDvd =
    QT_TRANSLATE_NOOP("SkippedFiles", "a DVD; drop it on its own or use Load DVD");
// The user's words for a reason of the file probe.
QString SkipReasonText(const std::string& probeReason);

// "These files were not added:" and one line per file (name: reason), at most
// `maxLines` of them and then how many more; empty when nothing was skipped.
QString SkippedFilesMessage(const std::vector<SkippedFile>& skipped, int maxLines = 15);

}  // namespace clivora
