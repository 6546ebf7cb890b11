// The desktop services against stand-ins of logind, the notification server
// and the session managers, registered on a private session bus that
// dbus-run-session starts for this test. The services are handed that bus in
// place of the system bus, so nothing here can reach the real logind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusUnixFileDescriptor>
#include <QDeadlineTimer>
#include <QVariantMap>

#include "NotificationService.h"
#include "PowerService.h"

struct FakeInhibitor {
    QString what, who, why, mode;
    uint uid = 0, pid = 0;
};
Q_DECLARE_METATYPE(FakeInhibitor)

QDBusArgument& operator<<(QDBusArgument& out, const FakeInhibitor& i) {
    out.beginStructure();
    out << i.what << i.who << i.why << i.mode << i.uid << i.pid;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, FakeInhibitor& i) {
    in.beginStructure();
    in >> i.what >> i.who >> i.why >> i.mode >> i.uid >> i.pid;
    in.endStructure();
    return in;
}

// logind's manager: Inhibit hands out one end of a pipe, so the test sees
// the lock released when its other end reads end-of-file.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

  public:
    ~FakeLogind() override {
        if (lockEnd >= 0) ::close(lockEnd);
    }
    QStringList calls;
    QList<FakeInhibitor> inhibitors;
    int lockEnd = -1;

  public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode) {
        calls << QStringLiteral("Inhibit %1 %2 %3 %4").arg(what, who, why, mode);
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return {};
        if (lockEnd >= 0) ::close(lockEnd);
        lockEnd = ends[0];
        QDBusUnixFileDescriptor lock(ends[1]);
        ::close(ends[1]);
        return lock;
    }
    QList<FakeInhibitor> ListInhibitors() {
        calls << QStringLiteral("ListInhibitors");
        return inhibitors;
    }
    void PowerOff(bool interactive) { calls << QStringLiteral("PowerOff %1").arg(interactive); }
    void Reboot(bool interactive) { calls << QStringLiteral("Reboot %1").arg(interactive); }
};

class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

  public:
    QStringList shown;
    QStringList actions;
    QVariantMap hints;

  public slots:
    uint Notify(const QString& appName, uint, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actionList, const QVariantMap& hintMap,
                int) {
        shown << appName + "|" + icon + "|" + summary + "|" + body;
        actions = actionList;
        hints = hintMap;
        return 40 + uint(shown.size());
    }

  signals:
    void ActionInvoked(uint id, const QString& actionKey);
};

class FakeGnomeSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")

  public:
    QStringList calls;

  public slots:
    void Logout(uint mode) { calls << QStringLiteral("Logout %1").arg(mode); }
};

class FakeXfceSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.xfce.Session.Manager")

  public:
    QStringList calls;

  public slots:
    void Logout(bool showDialog, bool allowSave) {
        calls << QStringLiteral("Logout %1 %2").arg(showDialog).arg(allowSave);
    }
};

class ActionCounter : public QObject {
    Q_OBJECT

  public:
    int count = 0;

  public slots:
    void onActionInvoked(uint, const QString&) { ++count; }
};

namespace clivora {
namespace {

bool WaitFor(const std::function<bool()>& ready) {
    QDeadlineTimer deadline(10000);
    while (!ready()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Whether the pipe's other end is closed everywhere (reads end-of-file).
bool LockReleased(int lockEnd) {
    pollfd p{lockEnd, POLLIN, 0};
    if (::poll(&p, 1, 0) != 1) return false;
    char byte;
    return ::read(lockEnd, &byte, 1) == 0;
}

// The stand-ins live on a connection of their own; the services under test
// use the bus's default connection, so every call crosses the bus.
class DesktopServicesTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        qDBusRegisterMetaType<FakeInhibitor>();
        qDBusRegisterMetaType<QList<FakeInhibitor>>();
    }
    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        ASSERT_TRUE(fakes.isConnected());
        Register("org.freedesktop.login1", "/org/freedesktop/login1", &logind);
        Register("org.freedesktop.Notifications", "/org/freedesktop/Notifications", &notifications);
    }
    void TearDown() override {
        for (const QString& name : names) fakes.unregisterService(name);
        for (const QString& path : paths) fakes.unregisterObject(path);
    }
    void Register(const QString& name, const QString& path, QObject* object) {
        ASSERT_TRUE(fakes.registerObject(
            path, object, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(fakes.registerService(name));
        names << name;
        paths << path;
    }

    QDBusConnection fakes =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fakes"));
    QDBusConnection bus = QDBusConnection::sessionBus();
    QStringList names, paths;
    FakeLogind logind;
    FakeNotifications notifications;
};

TEST_F(DesktopServicesTest, SleepIsHeldOffUntilReleased) {
    LogindSleepInhibitor sleep(bus);
    sleep.Hold(QStringLiteral("Converting videos"));
    ASSERT_TRUE(WaitFor([&] { return sleep.Holding(); }));
    EXPECT_EQ(logind.calls, QStringList{"Inhibit sleep:idle Clivora Converting videos block"});
    EXPECT_FALSE(LockReleased(logind.lockEnd));
    sleep.Hold(QStringLiteral("again"));  // held already: no second lock
    sleep.Release();
    EXPECT_FALSE(sleep.Holding());
    EXPECT_TRUE(LockReleased(logind.lockEnd));
    EXPECT_EQ(logind.calls.size(), 1);

    // Released (a cancel) before logind answered: the lock it sends is let go.
    sleep.Hold(QStringLiteral("Converting videos"));
    sleep.Release();
    ASSERT_TRUE(WaitFor([&] { return logind.calls.size() == 2 && logind.lockEnd >= 0; }));
    ASSERT_TRUE(WaitFor([&] { return LockReleased(logind.lockEnd); }));
    EXPECT_FALSE(sleep.Holding());

    // The end of the program lets go of a held lock.
    {
        LogindSleepInhibitor ending(bus);
        ending.Hold(QStringLiteral("Converting videos"));
        ASSERT_TRUE(WaitFor([&] { return ending.Holding(); }));
    }
    EXPECT_TRUE(LockReleased(logind.lockEnd));
}

// Another program's block on shutting down is respected; delay locks and our
// own locks are not blocks on shutting down.
TEST_F(DesktopServicesTest, ShutDownAndRestartRespectOtherProgramsBlocks) {
    LogindPowerService power(bus, bus);
    power.delayMs = 0;
    const uint ownPid = uint(QCoreApplication::applicationPid());
    logind.inhibitors = {{"shutdown:sleep", "Disk Burner", "Writing a disc", "block", 1000, 4242}};
    power.ShutDown(false);
    ASSERT_TRUE(WaitFor([&] { return logind.calls.size() == 1; }));
    logind.inhibitors = {{"shutdown", "Mail", "Saving", "delay", 1000, 4243},
                         {"sleep", "Player", "Playing", "block", 1000, 4244},
                         {"shutdown", "Clivora", "Converting videos", "block", 0, ownPid}};
    power.ShutDown(true);
    ASSERT_TRUE(WaitFor([&] { return logind.calls.size() == 3; }));
    power.ShutDown(false);
    ASSERT_TRUE(WaitFor([&] { return logind.calls.size() == 5; }));
    // Calls from one connection arrive in order: the blocked PowerOff would
    // stand before the first Reboot.
    EXPECT_EQ(logind.calls, (QStringList{"ListInhibitors", "ListInhibitors", "Reboot 0",
                                         "ListInhibitors", "PowerOff 0"}));
}

TEST_F(DesktopServicesTest, LogOutAsksTheSessionManagerWithoutForce) {
    FakeXfceSession xfce;
    Register("org.xfce.SessionManager", "/org/xfce/SessionManager", &xfce);
    LogindPowerService power(bus, bus);
    power.LogOut();  // no GNOME session manager: Xfce's
    ASSERT_TRUE(WaitFor([&] { return !xfce.calls.isEmpty(); }));
    EXPECT_EQ(xfce.calls, QStringList{"Logout 0 1"});

    FakeGnomeSession gnome;
    Register("org.gnome.SessionManager", "/org/gnome/SessionManager", &gnome);
    power.LogOut();
    ASSERT_TRUE(WaitFor([&] { return !gnome.calls.isEmpty(); }));
    EXPECT_EQ(gnome.calls, QStringList{"Logout 1"});  // 1: no dialog, inhibitors respected
    EXPECT_EQ(xfce.calls.size(), 1);
    EXPECT_TRUE(logind.calls.isEmpty());
}

TEST_F(DesktopServicesTest, ANotificationsActionRunsOnlyForItsOwnNotification) {
    DBusNotificationService service(bus);
    int opened = 0;
    service.Notify(QStringLiteral("Conversion finished"), QStringLiteral("3 converted, 1 failed"),
                   QStringLiteral("Open Output Folder"), [&opened] { ++opened; });
    ASSERT_TRUE(WaitFor([&] { return notifications.shown.size() == 1; }));
    EXPECT_EQ(notifications.shown.front(),
              "Clivora|io.github.clivora.Clivora|Conversion finished|3 converted, 1 failed");
    EXPECT_EQ(notifications.actions, (QStringList{"default", "Open Output Folder"}));
    EXPECT_EQ(notifications.hints.value("desktop-entry").toString(), "io.github.clivora.Clivora");

    // The service learns the id from the reply, which may come after the
    // test saw the call: the action is invoked until it runs.
    ActionCounter seen;
    ASSERT_TRUE(bus.connect("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                            "org.freedesktop.Notifications", "ActionInvoked", &seen,
                            SLOT(onActionInvoked(uint, QString))));
    int emitted = 0;
    auto invoke = [&](uint id) {
        emit notifications.ActionInvoked(id, QStringLiteral("default"));
        ++emitted;
    };
    invoke(99);  // someone else's notification
    ASSERT_TRUE(WaitFor([&] {
        if (opened == 0) invoke(41);
        return opened > 0;
    }));
    invoke(41);  // used up
    // The test's own receiver shares the service's connection and order: once
    // it has every signal, so has the service.
    ASSERT_TRUE(WaitFor([&] { return seen.count >= emitted; }));
    EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace clivora

#include "desktop_services_test.moc"
