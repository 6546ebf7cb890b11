/*
 * Turns probe results into readable skip reasons and builds the message listing files that were
 * not added. Reasons are kept in English and translated only when the message is put together.
 */
#include "SkippedFiles.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "FileProbe.h"

namespace clivora {

QString SkipReasonText(const std::string& probeReason) {
    // QT_TRANSLATE_NOOP only marks the text for the translation tools and returns it unchanged;
    // the context must match the one used in SkippedFilesMessage.
    if (probeReason == kSkipCannotOpen)
        return QString::fromLatin1(QT_TRANSLATE_NOOP("SkippedFiles", "cannot be opened"));
    if (probeReason == kSkipNoPicture)
        return QString::fromLatin1(QT_TRANSLATE_NOOP("SkippedFiles", "no picture"));
    if (probeReason == kSkipTooShort)
        return QString::fromLatin1(QT_TRANSLATE_NOOP("SkippedFiles", "only one frame long"));
    // An unknown reason is passed on as it is.
    return QString::fromStdString(probeReason);
}

QString SkippedFilesMessage(const std::vector<SkippedFile>& skipped, int maxLines) {
    if (skipped.empty()) return {};
    QString text = skipped.size() == 1
                       ? QCoreApplication::translate("SkippedFiles", "This file was not added:")
                       : QCoreApplication::translate("SkippedFiles", "These files were not added:");
    text += QLatin1Char('\n');
    const int count = static_cast<int>(skipped.size());
    // The "more" line counts towards the limit, so maxLines should be at least 1. With 12 files
    // and a limit of 10, 9 are named and "... and 3 more" follows; exactly 10 files are all named.
    const int shown = count > maxLines ? maxLines - 1 : count;
    for (int i = 0; i < shown; ++i) {
        const SkippedFile& file = skipped[static_cast<std::size_t>(i)];
        const QString name = QFileInfo(file.path).fileName();
        // A path ending in a slash has no file name, so the whole path is shown.
        text += QStringLiteral("\n") + (name.isEmpty() ? file.path : name) + QStringLiteral(": ") +
                QCoreApplication::translate("SkippedFiles", file.reason.toUtf8().constData());
    }
    if (shown < count) {
        text += QLatin1Char('\n') +
                QCoreApplication::translate("SkippedFiles", "... and %1 more").arg(count - shown);
    }
    return text;
}

}  // namespace clivora
