// The program's start: one running copy per user, the windows in their
// order, the main window's preparation, and the event loop.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "Settings.h"
#include "StartupChecks.h"

namespace clivora {

class HttpService;
class MessageService;
class ShellService;
class MainWindow;
class EditorWindow;
class AboutWindow;
class DvdLoadDialog;
class DvdLoadProgressWindow;
class OptionsDialog;
class WaitWindow;
class SplashWindow;
class UpdateWindow;

// "Dorvent-" and the user id, in the user's runtime folder when there is one:
// the name the running copy listens on.
// CLIVORA_TEST_INSTANCE replaces it so that tests do not meet a copy the user
// has running.
QString InstanceName();

// The request a second copy sends to the first.
inline constexpr const char* kRaiseRequest = "raise\n";

// The running copy's end of the single-instance channel.
class SingleInstance : public QObject {
    Q_OBJECT

  public:
    explicit SingleInstance(QString name);

    enum class Claim {
        Acquired,            // this is the running copy
        OtherCopyRuns,       // another copy answers on the channel
        ChannelUnavailable,  // no copy answers, yet the channel cannot be opened
    };
    // Tries to become the running copy.
    Claim Acquire();
    // Asks the running copy to bring its main window to the front; false when
    // no copy answered.
    static bool AskRunningCopyToRaise(const QString& name);

  signals:
    void raiseRequested();

  private:
    QString name_;
    QLocalServer server_;
};

// Every window of the program, created in their order and living until the end.
struct ProgramWindows {
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<EditorWindow> editorWindow;
    std::unique_ptr<AboutWindow> aboutWindow;
    std::unique_ptr<UpdateWindow> updateWindow;
    std::unique_ptr<OptionsDialog> optionsDialog;
    std::unique_ptr<SplashWindow> splashWindow;  // destroyed once it has shown
    std::unique_ptr<DvdLoadDialog> dvdLoadDialog;
    std::unique_ptr<DvdLoadProgressWindow> dvdLoadProgressWindow;
    std::unique_ptr<WaitWindow> waitWindow;
    ~ProgramWindows();
};

struct StartupResult {
    std::unique_ptr<ProgramWindows> windows;  // empty after a failure
    QString failureCode;
    int exitCode = 0;
};

// Creates the windows in their order. The main window is prepared as soon as
// it exists; a failure shows its message and returns exit status 1 with no
// window left.
StartupResult CreateProgramWindows(const ProgramLocation& location, const StartupChecks& checks,
                                   MessageService& messages, ShellService& shell);

// What the start-up benchmark changes about a run: the program folder, and a
// look at the start as it happens.
struct RunOptions {
    std::optional<ProgramLocation> location;  // default: the executable's folder
    std::function<void(SplashWindow& splash)> splashShown;
    std::function<void(MainWindow& main)> mainShown;
    HttpService* http = nullptr;  // default: the network, through Qt
};

// The whole program: single-instance check, windows, event loop.
int RunProgram(int argc, char* argv[], const RunOptions& options = {});

}  // namespace clivora
