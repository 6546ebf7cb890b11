// Zapwell's one window: it asks, reads the install log, then removes the
// desktop entry and everything the log lists while showing its progress. The
// removal runs in short steps between which the window keeps answering;
// closing it meanwhile asks whether to stop.
#pragma once

#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QProgressBar;

namespace zapwell {

class Prompts;
class Remover;
struct LogReading;

inline constexpr char kApplicationTitle[] =
    QT_TRANSLATE_NOOP("zapwell::UninstallWindow", "Clivora Uninstall");

// The pauses before the work, in milliseconds. The entries themselves follow
// each other without a pause.
struct Pace {
    int startMs = 1000;  // from showing the window to starting the work
    int settleMs = 200;  // after showing the empty progress bar
};

// One step of the removal works through at most this many entries, or
// stops sooner once kStepMs have passed, and then lets the window answer.
inline constexpr int kStepEntries = 256;
inline constexpr int kStepMs = 20;

class UninstallWindow : public QWidget {
    Q_OBJECT

  public:
    // `executable` is Zapwell's own file: its name decides whether to ask, its
    // folder holds the install log and is the installation.
    UninstallWindow(const std::filesystem::path& executable, Prompts& prompts, Pace pace = {},
                    QWidget* parent = nullptr);
    ~UninstallWindow() override;

    // Set when the uninstall must not run; the program then ends at once.
    bool Aborted() const { return aborted_; }
    // Set when the user stopped the removal before its end.
    bool Stopped() const { return stopped_; }

  signals:
    // The work is done and the success message answered, or the work was
    // stopped; the window has closed.
    void finished();

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private slots:
    void onStartDelayElapsed();
    void onSettled();
    void onStep();

  private:
    enum class Stage {
        Waiting,    // shown, the work not begun: closing ends without a change
        Working,    // removing, step by step
        Asking,     // the user is asked whether to stop
        Finishing,  // the success message is up
        Done,
    };

    void AskAndReadLog();
    QString LogErrorText(const LogReading& reading) const;
    void BuildControls();
    void ShowPath(const QString& path);
    void ShowProgress(int line);
    // Removes line `line` of the log; true when it was a file line.
    bool RemoveLogEntry(int line);
    void Finish();
    bool AskToStop();

    Prompts& prompts_;
    Pace pace_;
    std::filesystem::path executable_;
    std::filesystem::path folder_;
    std::vector<std::string> lines_;  // the log, also shown in logList
    bool aborted_ = false;
    bool stopped_ = false;
    Stage stage_ = Stage::Waiting;
    std::unique_ptr<Remover> remover_;
    int nextLine_ = 2;  // the next line to work on, counted from 1 for the title

    QLabel* pathLabel = nullptr;
    QLabel* countLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    QListWidget* logList = nullptr;
    QTimer startDelayTimer;
    QTimer settleTimer;
    QTimer stepTimer;
};

}  // namespace zapwell
