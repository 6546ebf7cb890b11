// The whole program from its entry with the real program folder and the real
// start-up checks: the splash is closed as soon as it shows and the main
// window as soon as it shows. Exit status 0 means the main window showed and
// the orderly end (windows, plug-in, libraries released) went through.
// With --block-channel something that is not a running copy already holds
// the single-instance channel's name; the program must start all the same.
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstring>

#include "HttpService.h"
#include "MainWindow.h"
#include "SplashWindow.h"
#include "Startup.h"

int main(int argc, char* argv[]) {
    if (argc > 1 && std::strcmp(argv[1], "--block-channel") == 0) {
        QDir().mkpath(QDir::tempPath() + "/" + clivora::InstanceName());
    }
    // A scratch home: the run makes the config and default output folders.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    bool shown = false;
    clivora::OfflineHttpService offline;  // the update check must not go out
    clivora::RunOptions options;
    options.location = clivora::ProgramLocation::ForProgramDir(CLIVORA_PROGRAM_DIR);
    options.http = &offline;
    options.splashShown = [](clivora::SplashWindow& splash) { splash.close(); };
    options.mainShown = [&shown](clivora::MainWindow& main) {
        shown = true;
        QTimer::singleShot(0, &main, &QWidget::close);
    };
    const int status = clivora::RunProgram(argc, argv, options);
    return shown ? status : 3;
}
