// Zapwell's one window: it asks, reads the install log, then removes the
// desktop entry and everything the log lists while showing its progress.
#pragma once

#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QProgressBar;

namespace zapwell {

class Prompts;
class Remover;

inline constexpr char kApplicationTitle[] =
    QT_TRANSLATE_NOOP("zapwell::UninstallWindow", "Clivora Uninstall");

// The pauses that let the window repaint between steps, in milliseconds.
struct Pace {
    int startMs = 1000;   // from showing the window to starting the work
    int settleMs = 200;   // after showing the empty progress bar
    int folderMs = 1000;  // before each folder-and-parents entry
    int fileMs = 10;      // after each file
};

class UninstallWindow : public QWidget {
    Q_OBJECT

  public:
    // `executable` is Zapwell's own file: its name decides whether to ask, its
    // folder holds the install log and is the installation.
    UninstallWindow(const std::filesystem::path& executable, Prompts& prompts, Pace pace = {},
                    QWidget* parent = nullptr);

    // Set when the uninstall must not run; the program then ends at once.
    bool Aborted() const { return aborted_; }

  signals:
    // The work is done and the success message answered.
    void finished();

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private slots:
    void onStartDelayElapsed();

  private:
    void AskAndReadLog();
    void BuildControls();
    void ShowPath(const QString& path);
    void Wait(int ms);
    void RemoveLogEntry(const Remover& remover, int line);

    Prompts& prompts_;
    Pace pace_;
    std::filesystem::path executable_;
    std::filesystem::path folder_;
    std::vector<std::string> lines_;  // the log, also shown in logList
    bool aborted_ = false;
    bool working_ = false;

    QLabel* pathLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    QListWidget* logList = nullptr;
    QTimer startDelayTimer;
};

}  // namespace zapwell
