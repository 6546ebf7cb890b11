// Restarting, shutting down or logging out after a batch, and keeping the
// computer awake while a batch runs. The real services ask logind and the
// session manager over D-Bus; tests put recorders in their place, or run the
// real ones against stand-ins on a private bus.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

namespace clivora {

class PowerService {
  public:
    virtual ~PowerService() = default;
    // Failures are not reported: the program simply keeps running. Another
    // program's inhibitor is respected: the request is then dropped.
    virtual void ShutDown(bool restart) = 0;
    virtual void LogOut() = 0;
};

// logind's PowerOff and Reboot, not interactive, one second after the
// request and only when no other program blocks shutting down; the session
// manager's Logout without its confirmation, which respects inhibitors.
class LogindPowerService : public QObject, public PowerService {
    Q_OBJECT

  public:
    explicit LogindPowerService(QDBusConnection systemBus = QDBusConnection::systemBus(),
                                QDBusConnection sessionBus = QDBusConnection::sessionBus());
    void ShutDown(bool restart) override;
    void LogOut() override;
    // Milliseconds between a request and the call (one second; tests shorten it).
    int delayMs = 1000;

  private:
    void ShutDownUnlessBlocked(bool restart);
    QDBusConnection systemBus_;
    QDBusConnection sessionBus_;
};

class RecordingPowerService : public PowerService {
  public:
    void ShutDown(bool restart) override { requests << (restart ? "reboot" : "poweroff"); }
    void LogOut() override { requests << "logout"; }
    QStringList requests;
};

// Keeps the computer from sleeping while held: a logind "block" inhibitor
// whose file descriptor is the lock. Closing it releases the lock, and the
// system closes it when the program ends in any way, a crash included.
class SleepInhibitor {
  public:
    virtual ~SleepInhibitor() = default;
    virtual void Hold(const QString& why) = 0;
    virtual void Release() = 0;
};

class LogindSleepInhibitor : public QObject, public SleepInhibitor {
    Q_OBJECT

  public:
    explicit LogindSleepInhibitor(QDBusConnection systemBus = QDBusConnection::systemBus());
    ~LogindSleepInhibitor() override;
    void Hold(const QString& why) override;
    void Release() override;
    // Whether logind's lock is in our hands now.
    bool Holding() const { return fd_ >= 0; }

  signals:
    void held();

  private:
    QDBusConnection bus_;
    int fd_ = -1;
    bool wanted_ = false;
    bool asking_ = false;
};

class RecordingSleepInhibitor : public SleepInhibitor {
  public:
    void Hold(const QString& why) override { events << "hold " + why; }
    void Release() override { events << "release"; }
    QStringList events;
};

}  // namespace clivora
