/*
 * Sends notifications to the desktop's server over D-Bus and runs an action when the server
 * reports a click. Notify does not wait: the id arrives later in the reply, and only then is the
 * action stored in actions_ under it. The two signal slots take entries out again, on a click or
 * when the notification closes.
 */
#include "NotificationService.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QVariantMap>

namespace clivora {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kActionKey = QStringLiteral("default");
}  // namespace

DBusNotificationService::DBusNotificationService(QDBusConnection sessionBus)
    : bus_(std::move(sessionBus)) {
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(onActionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(onNotificationClosed(uint, uint)));
}

void DBusNotificationService::Notify(const QString& title, const QString& body,
                                     const QString& actionLabel, std::function<void()> onAction) {
    const QString appId = QString::fromLatin1(kApplicationId);
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // "default" is also what a click on the notification itself invokes.
    const QStringList actions =
        actionLabel.isEmpty() ? QStringList() : QStringList{kActionKey, actionLabel};
    const QVariantMap hints{{QStringLiteral("desktop-entry"), appId}};
    // The argument types must match the method's D-Bus signature, hence 0u and qint32. The 0 asks
    // for a new notification rather than a replacement, and -1 leaves the display time to the
    // server.
    call << QStringLiteral("Clivora") << 0u << appId << title << body << actions << hints
         << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, onAction = std::move(onAction)] {
                const QDBusMessage reply = watcher->reply();
                watcher->deleteLater();
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
                    !onAction)
                    return;
                actions_.insert(reply.arguments().front().toUInt(), onAction);
            });
}

void DBusNotificationService::onActionInvoked(uint id, const QString& actionKey) {
    // Taking the entry out first means a stored action runs at most once. An unknown id, such as
    // that of another program's notification, gives an empty function and is ignored.
    const auto action = actions_.take(id);
    if (action && actionKey == kActionKey) action();
}

void DBusNotificationService::onNotificationClosed(uint id, uint) { actions_.remove(id); }

}  // namespace clivora
