/*
 * Asks the desktop's file manager over D-Bus to show a file, and reports whether a normal reply
 * came back.
 */
#include "FileManagerService.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QUrl>

namespace clivora {

bool DBusFileManagerService::ShowFile(const QString& file) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    // Blocks the caller for up to 5000 ms; a timeout yields an error message, hence false.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace clivora
