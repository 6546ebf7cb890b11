#include "PowerService.h"

#include <QProcess>
#include <QTimer>

namespace clivora {

void SystemdPowerService::ShutDown(bool restart) {
    const QStringList arguments{restart ? QStringLiteral("reboot") : QStringLiteral("poweroff"),
                                QStringLiteral("--ignore-inhibitors")};
    QTimer::singleShot(
        1000, [arguments] { QProcess::startDetached(QStringLiteral("systemctl"), arguments); });
}

}  // namespace clivora
