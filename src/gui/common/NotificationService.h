// Desktop notifications: a short message with one action, shown by the
// desktop's notification server. Tests put a recorder in its place, or run
// the real one against a stand-in server on a private bus.
#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace clivora {

// The application id: the desktop entry's name, the AppStream id, and the
// name the desktop knows the program's windows and notifications by.
inline constexpr const char* kApplicationId = "io.github.clivora.Clivora";

class NotificationService {
  public:
    virtual ~NotificationService() = default;
    // `onAction` runs when the user picks the action named `actionLabel`.
    virtual void Notify(const QString& title, const QString& body, const QString& actionLabel,
                        std::function<void()> onAction) = 0;
};

// The freedesktop org.freedesktop.Notifications server on the session bus.
class DBusNotificationService : public QObject, public NotificationService {
    Q_OBJECT

  public:
    explicit DBusNotificationService(QDBusConnection sessionBus = QDBusConnection::sessionBus());
    void Notify(const QString& title, const QString& body, const QString& actionLabel,
                std::function<void()> onAction) override;

  private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

  private:
    QDBusConnection bus_;
    QHash<uint, std::function<void()>> actions_;
};

class RecordingNotificationService : public NotificationService {
  public:
    void Notify(const QString& title, const QString& body, const QString& actionLabel,
                std::function<void()> onAction) override {
        shown << title + "|" + body + "|" + actionLabel;
        lastAction = std::move(onAction);
    }
    QStringList shown;
    std::function<void()> lastAction;
};

}  // namespace clivora
