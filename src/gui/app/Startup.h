// The program's start: one running copy per user, the windows in their
// order, the main window's preparation, and the event loop.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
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

// "Clivora-" and the user id, in a folder only this user can enter: the user's
// runtime folder, else a private folder of ours in the temporary folder, else
// one in the cache folder (when another user has taken the temporary one's
// name). The name the running copy listens on.
// CLIVORA_TEST_INSTANCE replaces it so that tests do not meet a copy the user
// has running.
QString InstanceName();

// The requests a second copy sends to the first: "open " and a percent-encoded
// absolute path per file, then "raise".
inline constexpr const char* kRaiseRequest = "raise\n";
inline constexpr const char* kOpenRequest = "open ";

// The files named on a command line (after Qt took its own options): absolute
// paths, "file:" addresses as local paths; options (starting with "-") and
// other addresses are left out.
QStringList FilesOfArguments(const QStringList& arguments, const QString& workingDir);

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
    // Hands `files` to the running copy and asks it to bring its main window
    // to the front; false when no copy answered.
    static bool HandOverToRunningCopy(const QString& name, const QStringList& files = {});

  signals:
    // A second copy's files (possibly none), then its wish to see the window.
    void filesHandedOver(const QStringList& files);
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
