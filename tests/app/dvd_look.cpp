// Not a test: shows the main window on a real display, loads the ISO image
// given as the first argument through "Select ISO File" and the DVD button,
// and saves screenshots of the source menu, the load-mode dialog, the
// progress window and the loaded list into the folder given second. For
// looking at the DVD windows under Xvfb.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>

#include "DVDPlugIn.h"
#include "DvdWindows.h"
#include "MainWindow.h"
#include "MessageService.h"
#include "PictureButton.h"
#include "ShellService.h"
#include "Startup.h"

using namespace clivora;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) return 2;
    const QString iso = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);
    // The title card at its own size and four times enlarged.
    const QImage card = DvdTitleCard(12, QStringLiteral("01:02:03"));
    card.save(out + "/0-card.png");
    card.scaled(card.size() * 4).save(out + "/0-card-x4.png");
    QTemporaryDir dir;
    std::filesystem::copy_file(std::filesystem::path(CLIVORA_PROGRAM_DIR) / "format.dat",
                               std::filesystem::path(dir.path().toStdString()) / "format.dat");
    DialogMessageService messages;
    RecordingShellService shell;
    const StartupChecks checks{
        .mediaLibraries = [] { return true; },
        .soundLibrary = [] { return true; },
        .dvdPlugIn = [] { return ProgramDvdPlugIn().Load(CLIVORA_PROGRAM_DIR); }};
    StartupResult started = CreateProgramWindows(
        ProgramLocation::SelfContained(dir.path().toStdString()), checks, messages, shell);
    if (!started.windows) return 1;
    MainWindow& main = *started.windows->mainWindow;
    DvdLoadDialog& dialog = *started.windows->dvdLoadDialog;
    DvdLoadProgressWindow& progress = *started.windows->dvdLoadProgressWindow;
    main.setIsoOpenService([iso](QWidget*) { return iso; });
    main.show();

    const auto shoot = [&](const char* name) {
        QApplication::processEvents();
        QApplication::primaryScreen()->grabWindow(0).save(out + "/" + name + ".png");
    };
    int progressShots = 0;
    QTimer poll;
    poll.setInterval(30);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (dialog.isVisible()) {
            static int waited = 0;
            if (++waited < 10) return;
            shoot("2-dialog");
            emit dialog.okButton->clicked();
        } else if (progress.isVisible() && progress.progressBar->value() >= 1 &&
                   progressShots++ == 0) {
            shoot("3-progress");
        }
    });
    QTimer::singleShot(800, [&] {
        main.onDvdSourceMenuClicked();
        QTimer::singleShot(400, [&] {
            shoot("1-menu");
            main.dvdSourceMenu->close();
            main.onSelectIsoFile();
            poll.start();
            main.onLoadDvdClicked();
            QEventLoop loading;
            QObject::connect(&main, &MainWindow::dvdLoadEnded, &loading, &QEventLoop::quit);
            if (main.LoadingDvd()) loading.exec();
            poll.stop();
            QTimer::singleShot(500, [&] {
                shoot("4-list");
                main.onExpandClicked();
                QTimer::singleShot(500, [&] {
                    shoot("5-panel");
                    app.quit();
                });
            });
        });
    });
    return app.exec();
}
