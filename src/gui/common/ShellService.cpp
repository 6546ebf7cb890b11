#include "ShellService.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace clivora {

bool DesktopShellService::Open(const QString& target) {
    const QUrl url =
        QFileInfo::exists(target) ? QUrl::fromLocalFile(target) : QUrl::fromUserInput(target);
    if (QDesktopServices::openUrl(url)) return true;
    // The address goes to xdg-open as one argument, never through a shell.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString()});
}

}  // namespace clivora
