#include "SkippedFiles.h"

#include <QFileInfo>

#include "FileProbe.h"

namespace clivora {

QString SkipReasonText(const std::string& probeReason) {
    if (probeReason == kSkipCannotOpen) return QStringLiteral("cannot be opened");
    if (probeReason == kSkipNoPicture) return QStringLiteral("no picture");
    if (probeReason == kSkipTooShort) return QStringLiteral("only one frame long");
    return QString::fromStdString(probeReason);
}

QString SkippedFilesMessage(const std::vector<SkippedFile>& skipped, int maxLines) {
    if (skipped.empty()) return {};
    QString text = skipped.size() == 1 ? QStringLiteral("This file was not added:\n")
                                       : QStringLiteral("These files were not added:\n");
    const int count = static_cast<int>(skipped.size());
    const int shown = count > maxLines ? maxLines - 1 : count;
    for (int i = 0; i < shown; ++i) {
        const SkippedFile& file = skipped[static_cast<std::size_t>(i)];
        const QString name = QFileInfo(file.path).fileName();
        text += QStringLiteral("\n") + (name.isEmpty() ? file.path : name) + QStringLiteral(": ") +
                file.reason;
    }
    if (shown < count) text += QStringLiteral("\n... and %1 more").arg(count - shown);
    return text;
}

}  // namespace clivora
