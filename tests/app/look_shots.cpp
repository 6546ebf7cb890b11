// Not a test: shows the program's windows on a real display and saves a
// screenshot of each into the folder given as the first argument, with the
// media files given after it in the list. For looking at the dark look and
// at high screen densities under Xvfb, e.g. with QT_SCALE_FACTOR=2.
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <vector>

#include "DarkLook.h"
#include "MainWindow.h"
#include "MessageService.h"
#include "ProfilePicker.h"
#include "ShellService.h"
#include "Startup.h"

using namespace clivora;

// Builds the windows over a temporary program folder, then lets a timer run one step per tick
// until the last step quits the event loop. Exit code 2 means no output folder was given, 1 that
// start-up failed.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    look::ApplyDarkLook();
    if (argc < 2) return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QStringList files;
    for (int i = 2; i < argc; ++i) files << QString::fromLocal8Bit(argv[i]);

    // Declared before the windows, so it is destroyed after them; its destructor deletes the
    // folder.
    QTemporaryDir dir;
    const std::filesystem::path root = dir.path().toStdString();
    const std::filesystem::path program = CLIVORA_PROGRAM_DIR;
    std::filesystem::copy_file(program / "format.dat", root / "format.dat");
    std::filesystem::create_directories(root / "Data");
    std::filesystem::copy_file(program / "Data" / "oldfilm.dat", root / "Data" / "oldfilm.dat");
    DialogMessageService messages;
    RecordingShellService shell;
    // The checks are stubbed to pass, so the screenshots do not depend on what a library check
    // finds.
    const StartupChecks checks{.mediaLibraries = [] { return true; },
                               .soundLibrary = [] { return true; },
                               .dvdPlugIn = [] { return true; }};
    StartupResult started =
        CreateProgramWindows(ProgramLocation::SelfContained(root), checks, messages, shell);
    if (!started.windows) return 1;
    MainWindow& main = *started.windows->mainWindow;
    main.show();
    main.DropPaths(files);

    const auto shoot = [&](const QString& name) {
        QApplication::processEvents();
        QApplication::primaryScreen()->grabWindow(0).save(out + "/" + name + ".png");
    };
    // Each step shows something; a modal one is shot and closed from a timer
    // while it runs.
    const auto shootModal = [&](const QString& name) {
        // This must be called before the modal window opens, because the opening call returns
        // after that window has closed. The name is captured by value: the caller's temporary
        // string is gone when the timer fires.
        QTimer::singleShot(1200, [&, name] {
            shoot(name);
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
    };
    std::vector<std::function<void()>> steps = {
        [&] { shoot("1-main"); },
        [&] { main.profilePicker->Open(); },
        [&] {
            shoot("2-picker");
            main.profilePicker->Close();
            main.onExpandClicked();
        },
        [&] {
            shoot("3-expanded");
            main.onExpandClicked();
            shootModal("4-options");
            main.onOptionsClicked();
        },
        [&] {
            shootModal("5-message");
            messages.Show(QStringLiteral("Clivora"), QStringLiteral("Convert the ticked items?"),
                          MessageIcon::Question, MessageButtons::YesNo);
        },
        [&] {
            shootModal("6-file-dialog");
            main.onAddVideoClicked();
        },
        [&] {
            shootModal("7-about");
            main.onAbout();
        },
        [&] {
            // Set before onEditClicked, so it can fire even while that call runs an event loop of
            // its own. The editor is looked up by object name among the top-level windows, since
            // it need not be the active modal one.
            QTimer::singleShot(2500, [&] {
                shoot("8-editor");
                if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == QStringLiteral("EditorWindow")) w->close();
            });
            main.onEditClicked();
        },
        [&] { app.quit(); },
    };
    std::size_t next = 0;
    QTimer stepper;
    stepper.setInterval(1500);
    QObject::connect(&stepper, &QTimer::timeout, [&] {
        // The index moves on before the step runs, so a tick that arrives while a step is still
        // busy could not start the same step twice.
        if (next < steps.size()) steps[next++]();
    });
    stepper.start();
    return app.exec();
}
