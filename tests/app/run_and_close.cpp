// The whole program from its entry with the real program folder and the real
// start-up checks: the splash is closed as soon as it shows and the main
// window as soon as it shows. Exit status 0 means start-up and the orderly
// end (windows, plug-in, libraries released) both went through.
#include <QTimer>
#include <QWidget>

#include "app/MainWindow.h"
#include "app/SplashWindow.h"
#include "app/Startup.h"

int main(int argc, char* argv[]) {
    clivora::RunOptions options;
    options.location = clivora::ProgramLocation::ForProgramDir(CLIVORA_PROGRAM_DIR);
    options.splashShown = [](clivora::TLOGO_FLASH& splash) { splash.close(); };
    options.mainShown = [](clivora::TForm1& main) {
        QTimer::singleShot(0, &main, &QWidget::close);
    };
    return clivora::RunProgram(argc, argv, options);
}
