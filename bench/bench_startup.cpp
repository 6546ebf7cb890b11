// Start-up time of the whole program: its own process, the real program
// folder, the windows created and prepared, the event loop running. Prints
// the wall clock (ns since the epoch) when the splash is on screen and when
// the main window shows; bench_startup.py measures from just before it
// starts the process. With --skip-splash the splash is closed as soon as it
// shows, which leaves out its fixed fade-in, hold and fade-out (about 3.3 s
// by its timers) from the time to the main window.
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "HttpService.h"
#include "MainWindow.h"
#include "SplashWindow.h"
#include "Startup.h"

namespace {

long long NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

int main(int argc, char* argv[]) {
    const bool skipSplash = argc > 1 && std::strcmp(argv[1], "--skip-splash") == 0;
    clivora::OfflineHttpService offline;  // the update check must not go out
    clivora::RunOptions options;
    options.http = &offline;
    options.location = clivora::ProgramLocation::ForProgramDir(CLIVORA_PROGRAM_DIR);
    options.splashShown = [skipSplash](clivora::SplashWindow& splash) {
        std::printf("splash %lld\n", NowNs());
        std::fflush(stdout);
        if (skipSplash) splash.close();
    };
    options.mainShown = [](clivora::MainWindow& main) {
        std::printf("main %lld\n", NowNs());
        std::fflush(stdout);
        QTimer::singleShot(0, &main, &QWidget::close);
    };
    return clivora::RunProgram(argc, argv, options);
}
