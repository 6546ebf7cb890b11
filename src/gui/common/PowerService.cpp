/*
 * Sends power, log-out and sleep-lock requests over D-Bus without blocking the calling thread;
 * where the answer matters, a shared helper passes the reply to a callback. A shutdown first waits
 * out a delay, then fetches the list of inhibitors, and only then sends the power call. The sleep
 * lock is a file descriptor kept between Hold and Release, with two flags that settle calls
 * arriving while a request is still pending.
 */
#include "PowerService.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QTimer>
#include <functional>

namespace clivora {

namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");

// Calls `method` and hands the reply to `done` on this thread.
void CallAsync(QDBusConnection& bus, const QDBusMessage& call, QObject* context,
               std::function<void(const QDBusMessage&)> done) {
    // The watcher is a child of `context`, which is also the connection's receiver, so destroying
    // the service drops the callback before it could use a dead `this`.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, done = std::move(done)] {
                         done(watcher->reply());
                         // Deferred, because the watcher is still emitting its own signal here.
                         watcher->deleteLater();
                     });
}

// Whether another program holds a "block" inhibitor on shutting down.
bool ShutdownBlockedByOthers(const QDBusMessage& reply) {
    // An error or an empty reply counts as not blocked, so the shutdown then goes ahead.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    const QDBusArgument list = reply.arguments().front().value<QDBusArgument>();
    const uint ownPid = static_cast<uint>(QCoreApplication::applicationPid());
    bool blocked = false;
    list.beginArray();
    while (!list.atEnd()) {
        QString what, who, why, mode;
        uint uid = 0, pid = 0;
        list.beginStructure();
        list >> what >> who >> why >> mode >> uid >> pid;
        list.endStructure();
        // `what` is a colon-separated list: "sleep:shutdown" matches through its second part.
        // Inhibitors in "delay" mode and our own do not count.
        if (mode == QLatin1String("block") && what.split(QLatin1Char(':')).contains("shutdown") &&
            pid != ownPid)
            blocked = true;
    }
    list.endArray();
    return blocked;
}

}  // namespace

LogindPowerService::LogindPowerService(QDBusConnection systemBus, QDBusConnection sessionBus)
    : systemBus_(std::move(systemBus)), sessionBus_(std::move(sessionBus)) {}

void LogindPowerService::ShutDown(bool restart) {
    // Bound to `this`, so destroying the service during the delay cancels the request.
    QTimer::singleShot(delayMs, this, [this, restart] { ShutDownUnlessBlocked(restart); });
}

void LogindPowerService::ShutDownUnlessBlocked(bool restart) {
    const QDBusMessage list = QDBusMessage::createMethodCall(kLogind, kLogindPath, kLogindManager,
                                                             QStringLiteral("ListInhibitors"));
    CallAsync(systemBus_, list, this, [this, restart](const QDBusMessage& reply) {
        if (ShutdownBlockedByOthers(reply)) return;
        QDBusMessage call = QDBusMessage::createMethodCall(
            kLogind, kLogindPath, kLogindManager,
            restart ? QStringLiteral("Reboot") : QStringLiteral("PowerOff"));
        call << false;  // not interactive: no password question
        systemBus_.asyncCall(call);
    });
}

void LogindPowerService::LogOut() {
    // GNOME's session manager (mode 1: no confirmation, inhibitors respected),
    // else Xfce's (no dialog, the session may be saved).
    QDBusMessage gnome = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.SessionManager"), QStringLiteral("/org/gnome/SessionManager"),
        QStringLiteral("org.gnome.SessionManager"), QStringLiteral("Logout"));
    // The method takes an unsigned integer; a plain 1 would be sent as a signed one and not match
    // its signature.
    gnome << 1u;
    CallAsync(sessionBus_, gnome, this, [this](const QDBusMessage& reply) {
        // A normal reply means GNOME took the request; an error, such as no such service on the
        // bus, leads on to Xfce.
        if (reply.type() == QDBusMessage::ReplyMessage) return;
        QDBusMessage xfce = QDBusMessage::createMethodCall(
            QStringLiteral("org.xfce.SessionManager"), QStringLiteral("/org/xfce/SessionManager"),
            QStringLiteral("org.xfce.Session.Manager"), QStringLiteral("Logout"));
        xfce << false << true;
        sessionBus_.asyncCall(xfce);
    });
}

LogindSleepInhibitor::LogindSleepInhibitor(QDBusConnection systemBus)
    : bus_(std::move(systemBus)) {}

LogindSleepInhibitor::~LogindSleepInhibitor() { Release(); }

void LogindSleepInhibitor::Hold(const QString& why) {
    wanted_ = true;
    // `wanted_` is set before this return, so Hold, Release, Hold during one pending request still
    // keeps the lock when the answer comes.
    if (fd_ >= 0 || asking_) return;
    asking_ = true;
    QDBusMessage call = QDBusMessage::createMethodCall(kLogind, kLogindPath, kLogindManager,
                                                       QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:idle") << QStringLiteral("Clivora") << why
         << QStringLiteral("block");
    CallAsync(bus_, call, this, [this](const QDBusMessage& reply) {
        // Cleared before the early returns, so that a later Hold can ask again after a failure.
        asking_ = false;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
        // `lock` closes its own descriptor when destroyed, so only the duplicate made below
        // outlives this callback.
        const auto lock = reply.arguments().front().value<QDBusUnixFileDescriptor>();
        if (!lock.isValid()) return;
        // Our own copy, not handed down to the programs we start.
        const int fd = ::fcntl(lock.fileDescriptor(), F_DUPFD_CLOEXEC, 3);
        if (fd < 0) return;
        if (!wanted_) {
            // Released while logind was answering.
            ::close(fd);
            return;
        }
        fd_ = fd;
        emit held();
    });
}

// While a request is pending this only withdraws the wish, and the callback closes the late
// descriptor. Resetting `fd_` keeps a second call, or the destructor, from closing a number that
// may since belong to another file.
void LogindSleepInhibitor::Release() {
    wanted_ = false;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace clivora
