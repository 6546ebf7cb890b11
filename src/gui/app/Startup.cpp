#include "Startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocalSocket>
#include <QLockFile>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <memory>
#include <utility>

#include "AboutWindow.h"
#include "AppIcon.h"
#include "DarkLook.h"
#include "DvdWindows.h"
#include "EditorWindow.h"
#include "FileManagerService.h"
#include "HttpService.h"
#include "MainWindow.h"
#include "MessageService.h"
#include "NotificationService.h"
#include "OptionsDialog.h"
#include "PowerService.h"
#include "ShellService.h"
#include "SoundService.h"
#include "SplashWindow.h"
#include "Translations.h"
#include "UpdateCheck.h"
#include "UpdateCompletion.h"
#include "UpdateWindow.h"
#include "WaitWindow.h"
#include "WindowShape.h"

namespace clivora {

namespace {

constexpr int kConnectTimeoutMs = 1000;

// Tests name a file through CLIVORA_TEST_RAISED_FILE; the running copy notes
// there "listening" once it owns the single-instance channel, each file it
// opens ("open PATH"), the size of its list after opening them ("list N"), and
// "raised" each time a second copy asks it to come to the front.
void NoteForTests(const QByteArray& line) {
    const QString file = qEnvironmentVariable("CLIVORA_TEST_RAISED_FILE");
    if (file.isEmpty()) return;
    QFile out(file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Append)) out.write(line + '\n');
}

// A folder only this user can enter. A missing one is made with mode 0700;
// one that is there counts only when it is a real folder (not a link) that
// this user owns, and it is closed to others if it was not. Another user's
// folder of that name is refused: its owner could replace our socket.
bool IsPrivateFolder(const QString& path, bool makeIt) {
    const QByteArray native = QFile::encodeName(path);
    if (makeIt && ::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 077) == 0) return true;
    return makeIt && ::chmod(native.constData(), 0700) == 0;
}

// Opens the files a start was given, or that a second copy handed over,
// once the main window shows.
void OpenFiles(MainWindow& main, const QStringList& files) {
    for (const QString& file : files) NoteForTests("open " + file.toUtf8());
    main.DropPaths(files);
    // Files are probed away from the window's thread: the list is complete
    // when the add ends.
    const auto noteList = [&main] {
        NoteForTests("list " + QByteArray::number(main.Sources().Count()));
    };
    if (!main.Adding()) {
        noteList();
        return;
    }
    auto* once = new QObject(&main);
    QObject::connect(&main, &MainWindow::filesAdded, once, [noteList, once] {
        noteList();
        once->deleteLater();
    });
}

}  // namespace

QString InstanceName() {
    const QString test = qEnvironmentVariable("CLIVORA_TEST_INSTANCE");
    if (!test.isEmpty()) return test;
    // The user id, not $USER, which is empty for services and in containers
    // (every copy there would meet every other user's).
    const QString uid = QString::number(::getuid());
    const QString name = QStringLiteral("Clivora-") + uid;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && IsPrivateFolder(runtime, false))
        return QDir(runtime).filePath(name);
    const QString temporary = QDir(QDir::tempPath()).filePath(QStringLiteral("clivora-") + uid);
    if (IsPrivateFolder(temporary, true)) return QDir(temporary).filePath(name);
    // Another user took the temporary folder's name first.
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!QDir::isAbsolutePath(cache)) cache = QDir::homePath() + QStringLiteral("/.cache");
    QDir().mkpath(cache);
    const QString own = QDir(cache).filePath(QStringLiteral("Clivora"));
    if (IsPrivateFolder(own, true)) return QDir(own).filePath(name);
    return {};
}

QStringList FilesOfArguments(const QStringList& arguments, const QString& workingDir) {
    QStringList files;
    const QDir base(workingDir);
    for (const QString& argument : arguments) {
        if (argument.isEmpty() || argument.startsWith(QLatin1Char('-'))) continue;
        QString path = argument;
        if (argument.startsWith(QLatin1String("file:"))) {
            const QUrl url(argument);
            if (!url.isLocalFile()) continue;
            path = url.toLocalFile();
        } else if (argument.contains(QLatin1String("://"))) {
            continue;  // an address of another kind: not a file here
        }
        files << QDir::cleanPath(base.absoluteFilePath(path));
    }
    return files;
}

SingleInstance::SingleInstance(QString name) : name_(std::move(name)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            auto files = std::make_shared<QStringList>();
            connect(socket, &QLocalSocket::readyRead, this, [this, socket, files] {
                while (socket->canReadLine()) {
                    const QByteArray line = socket->readLine();
                    if (line.startsWith(kOpenRequest) && line.endsWith('\n')) {
                        const QByteArray encoded = line.mid(int(qstrlen(kOpenRequest))).chopped(1);
                        *files << QString::fromUtf8(QByteArray::fromPercentEncoding(encoded));
                    } else if (line == kRaiseRequest) {
                        // Later, from the event loop: opening files runs
                        // events, and this socket may be gone after them.
                        QTimer::singleShot(0, this, [this, handed = std::exchange(*files, {})] {
                            if (!handed.isEmpty()) emit filesHandedOver(handed);
                            emit raiseRequested();
                        });
                    }
                }
            });
        }
    });
}

SingleInstance::Claim SingleInstance::Acquire() {
    if (name_.isEmpty()) return Claim::ChannelUnavailable;
    // Copies started at the same moment would each find nobody answering
    // and the later one would take the channel from the earlier: the lock
    // makes asking and listening one step. A copy that cannot get the lock
    // in time goes on without it.
    QLockFile lock(QDir(QDir::tempPath()).filePath(name_ + QStringLiteral(".lock")));
    lock.tryLock(kConnectTimeoutMs * 5);
    // A copy that answers is running. A socket file nobody answers on was
    // left by a copy that crashed: take it over.
    QLocalSocket probe;
    probe.connectToServer(name_);
    if (probe.waitForConnected(kConnectTimeoutMs)) return Claim::OtherCopyRuns;
    if (!server_.listen(name_)) {
        QLocalServer::removeServer(name_);
        if (!server_.listen(name_)) return Claim::ChannelUnavailable;
    }
    NoteForTests("listening");
    return Claim::Acquired;
}

bool SingleInstance::HandOverToRunningCopy(const QString& name, const QStringList& files) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    QByteArray request;
    for (const QString& file : files)
        request += kOpenRequest + file.toUtf8().toPercentEncoding("/") + '\n';
    request += kRaiseRequest;
    socket.write(request);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kConnectTimeoutMs)) {
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(kConnectTimeoutMs);
    }
    return true;
}

ProgramWindows::~ProgramWindows() = default;

StartupResult CreateProgramWindows(const ProgramLocation& location, const StartupChecks& checks,
                                   MessageService& messages, ShellService& shell) {
    StartupResult result;
    auto windows = std::make_unique<ProgramWindows>();

    // 1. The main window, prepared at once.
    windows->mainWindow = std::make_unique<MainWindow>(location, messages, shell);
    if (auto failure = windows->mainWindow->Prepare(checks)) {
        result.failureCode = *failure;
        result.exitCode = 1;
        return result;
    }
    // 2. The editor.
    windows->editorWindow = std::make_unique<EditorWindow>(windows->mainWindow->Sources(), messages,
                                                           location.programDir.string());
    if (const QString code = windows->editorWindow->CreationFailure(); !code.isEmpty()) {
        messages.Show(QStringLiteral("Clivora"), InitFailedMessage(code), MessageIcon::Error,
                      MessageButtons::Ok);
        result.failureCode = code;
        result.exitCode = 1;
        return result;
    }
    // 3. The About window.
    windows->aboutWindow = std::make_unique<AboutWindow>(shell, windows->mainWindow->Settings(),
                                                         windows->mainWindow.get());
    windows->mainWindow->setAboutWindow(windows->aboutWindow.get());
    // 4. The options dialog.
    windows->optionsDialog = std::make_unique<OptionsDialog>(windows->mainWindow->Settings(),
                                                             messages, windows->mainWindow.get());
    windows->mainWindow->setOptionsDialog(windows->optionsDialog.get());
    // 5. The update window.
    windows->updateWindow =
        std::make_unique<UpdateWindow>(windows->mainWindow->Settings(), messages);
    // 6. The splash.
    windows->splashWindow = std::make_unique<SplashWindow>();
    // 7.-8. The two DVD windows.
    windows->dvdLoadDialog = std::make_unique<DvdLoadDialog>(windows->mainWindow->Settings());
    windows->dvdLoadProgressWindow = std::make_unique<DvdLoadProgressWindow>();
    windows->mainWindow->setDvdLoading(&ProgramDvdPlugIn(), windows->dvdLoadDialog.get(),
                                       windows->dvdLoadProgressWindow.get());
    // 9. The busy window.
    const auto animation = location.programDir / "Load.gif";
    windows->waitWindow = std::make_unique<WaitWindow>(QString::fromStdString(animation.string()));
    windows->waitWindow->setCentreTargets(windows->mainWindow.get(), windows->editorWindow.get());
    windows->mainWindow->setEditorWindow(windows->editorWindow.get());
    windows->editorWindow->busyWindow = [wait = windows->waitWindow.get()](bool busy) {
        if (busy)
            wait->show();
        else
            wait->close();
    };
    windows->mainWindow->setWaitWindow(windows->waitWindow.get());

    result.windows = std::move(windows);
    return result;
}

int RunProgram(int argc, char* argv[], const RunOptions& options) {
    QApplication app(argc, argv);
    look::ApplyDarkLook();
    QApplication::setApplicationName(QStringLiteral("Clivora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Clivora"));
    // The desktop matches windows to the desktop entry, and so to its icon,
    // by this name.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
    QApplication::setWindowIcon(ApplicationIcon());

    const QStringList files =
        FilesOfArguments(QApplication::arguments().mid(1), QDir::currentPath());
    const QString name = InstanceName();
    SingleInstance instance(name);
    switch (instance.Acquire()) {
        case SingleInstance::Claim::OtherCopyRuns:
            if (SingleInstance::HandOverToRunningCopy(name, files)) return 0;
            // The running copy stopped answering: start in its place.
            [[fallthrough]];
        case SingleInstance::Claim::ChannelUnavailable:
            // Something else holds the channel's name and no copy answers on
            // it: start all the same rather than end without a word.
        case SingleInstance::Claim::Acquired:
            break;
    }

    DialogMessageService messages;
    DesktopShellService shell;
    SdlSoundService sound;
    LogindPowerService power;
    LogindSleepInhibitor sleep;
    DBusNotificationService notifications;
    DBusFileManagerService fileManager;
    const ProgramLocation location =
        options.location.value_or(ProgramLocation::ForRunningProgram());
    InstallTranslations(
        app, QString::fromStdString((location.programDir / kTranslationsFolder).string()));
    StartupResult started =
        CreateProgramWindows(location, DefaultStartupChecks(location.programDir), messages, shell);
    if (!started.windows) {
        StopSoundLibrary();
        return started.exitCode;
    }
    MainWindow& main = *started.windows->mainWindow;
    main.setRunServices(sound, power, fileManager);
    main.setDesktopServices(sleep, notifications);
    // The update check: "Check Now" and the main window's first show.
    QtHttpService network;
    HttpService& http = options.http ? *options.http : network;
    ProcessUpgradeLauncher upgrade;
    UpdateWindow& updateWindow = *started.windows->updateWindow;
    updateWindow.setServices(http, upgrade);
    OptionsDialog& optionsDialog = *started.windows->optionsDialog;
    UpdateCheck updateCheck(main.Settings(), messages, shell, http, updateWindow,
                            started.windows->aboutWindow->versionLabel->text());
    optionsDialog.setCheckNow([&] { updateCheck.Check(optionsDialog.isVisible()); });
#ifndef CLIVORA_NO_SELF_UPDATE
    // Queued, so that the main window is drawn before the check runs. A
    // packaged program is updated by the package manager and never checks.
    QObject::connect(
        &main, &MainWindow::firstShown, &optionsDialog,
        [&optionsDialog] { optionsDialog.AutomaticCheck(QDate::currentDate()); },
        Qt::QueuedConnection);
#endif
    // Files given to this start and files handed over by later starts open
    // once the main window shows.
    bool mainVisible = false;
    QStringList waitingFiles = files;
    QObject::connect(&instance, &SingleInstance::filesHandedOver, &main,
                     [&main, &mainVisible, &waitingFiles](const QStringList& handed) {
                         if (mainVisible)
                             OpenFiles(main, handed);
                         else
                             waitingFiles << handed;
                     });
    QObject::connect(&instance, &SingleInstance::raiseRequested, &main, [&main] {
        main.BringToFront();
        NoteForTests("raised");
    });
    // The program ends when the main window closes, even while the busy
    // window or a menu is open.
    main.setAttribute(Qt::WA_QuitOnClose, true);
    QObject::connect(&main, &QObject::destroyed, &app, &QApplication::quit);
    if (options.mainShown) {
        QObject::connect(&main, &MainWindow::firstShown, &main,
                         [&main, &options] { options.mainShown(main); });
    }

    // The splash shows modally, centred on the screen, and goes when it closes.
    if (SplashWindow* splash = started.windows->splashWindow.get()) {
        CentreOnScreen(*splash);
        if (options.splashShown) {
            // At the first fade step, when the splash is on screen and its own
            // event loop runs.
            QObject::connect(
                &splash->fadeTimer, &QTimer::timeout, splash,
                [splash, &options] { options.splashShown(*splash); }, Qt::SingleShotConnection);
        }
        splash->exec();
        started.windows->splashWindow.reset();
    }
    main.show();
    mainVisible = true;
    if (!waitingFiles.isEmpty()) {
        QTimer::singleShot(
            0, &main, [&main, &waitingFiles] { OpenFiles(main, std::exchange(waitingFiles, {})); });
    }
    const int status = app.exec();
    started.windows.reset();
    StopSoundLibrary();
    return status;
}

}  // namespace clivora
