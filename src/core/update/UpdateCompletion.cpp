/*
 * Hands a finished download over to the program that installs it. The order matters: the list of
 * files goes to disk first, because the launcher is started last and needs it there. When either
 * of these two steps fails, DiscardUpdate() takes away the list together with the staging folder,
 * while a failed day count stops nothing.
 */
#include "UpdateCompletion.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSaveFile>

#include "UpdatePaths.h"
#include "UpdateSettings.h"

namespace fs = std::filesystem;

namespace clivora {

namespace {

QString PathText(const fs::path& path) { return QString::fromStdString(path.string()); }

bool WriteUpdateList(const fs::path& listFile, const QStringList& lines) {
    QSaveFile file(PathText(listFile));
    if (!file.open(QIODevice::WriteOnly)) return false;
    // A failed write is remembered by QSaveFile and makes commit() return false, so it needs no
    // check here.
    for (const QString& line : lines) file.write(line.toUtf8() + '\n');
    return file.commit();
}

void DiscardUpdate(const ProgramLocation& location) {
    std::error_code ec;
    fs::remove(UpdateListFile(location), ec);
    fs::remove_all(UpdateStagingDir(location), ec);
}

}  // namespace

bool ProcessUpgradeLauncher::Start(const ProgramLocation& location) {
    const QString program = PathText(location.programDir / kUpgradeProgram);
    // Detached, so that it goes on after this process, whose id it is given, has ended.
    return QProcess::startDetached(
        program,
        {QStringLiteral("--wait-pid"), QString::number(QCoreApplication::applicationPid())},
        PathText(location.programDir));
}

bool CompleteUpdate(const SettingsStore& settings, const QStringList& stagedFiles,
                    const QString& executableName, const QDate& today, UpgradeLauncher& upgrade) {
    const ProgramLocation& location = settings.Location();
    std::error_code ec;
    fs::create_directories(location.configDir, ec);
    if (!WriteUpdateList(UpdateListFile(location), QStringList{executableName} + stagedFiles)) {
        DiscardUpdate(location);
        return false;
    }
    try {
        ResetStartDays(settings, today);
    } catch (const SettingsWriteError&) {
        // The day count is only a convenience; the update goes on.
    }
    if (!upgrade.Start(location)) {
        DiscardUpdate(location);
        return false;
    }
    return true;
}

}  // namespace clivora
