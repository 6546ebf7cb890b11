/*
 * Turns a target into a URL, trying an existing local path before a web address, and opens it.
 */
#include "ShellService.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace clivora {

void DesktopShellService::Open(const QString& target) {
    const QUrl url =
        QFileInfo::exists(target) ? QUrl::fromLocalFile(target) : QUrl::fromUserInput(target);
    QDesktopServices::openUrl(url);
}

}  // namespace clivora
