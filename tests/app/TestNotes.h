// The notes a started Clivora writes for tests (CLIVORA_TEST_RAISED_FILE):
// "listening" when it owns the single-instance channel, "open PATH" and
// "list N" for files it opens, "raised" when a later start asks it forward.
#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStringList>
#include <QTimer>

namespace clivora {

inline QStringList Notes(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(in.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Waits until the notes hold `note`, woken by changes of the file and its
// folder; false when `ms` pass first.
inline bool WaitForNote(const QString& file, const QString& note, int ms = 30000) {
    QFileSystemWatcher watcher({QFileInfo(file).absolutePath()});
    QDeadlineTimer deadline(ms);
    while (!Notes(file).contains(note)) {
        if (deadline.hasExpired()) return false;
        if (QFile::exists(file) && !watcher.files().contains(file)) watcher.addPath(file);
        QEventLoop loop;
        QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, &loop, &QEventLoop::quit);
        QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, &QEventLoop::quit);
        QTimer::singleShot(static_cast<int>(deadline.remainingTime()), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

}  // namespace clivora
