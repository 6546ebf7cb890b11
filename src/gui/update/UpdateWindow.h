// The update window: downloads the files a manifest lists, one after the
// other, shows which file and how much of it has arrived, and when all have
// arrived hands them to "Upgrade" and ends the program.
#pragma once

#include <QDialog>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "UpdateDownloader.h"
#include "UpdateManifest.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace clivora {

class HttpService;
class MessageService;
class SettingsStore;
class UpgradeLauncher;

class UpdateWindow : public QDialog {
    Q_OBJECT

  public:
    static constexpr QSize kSize{436, 131};
    static constexpr int kStartDelayMs = 500;

    UpdateWindow(const SettingsStore& settings, MessageService& messages,
                 QWidget* parent = nullptr);
    ~UpdateWindow() override;

    // The HTTP access and the launcher of "Upgrade"; without them the window
    // downloads nothing.
    void setServices(HttpService& http, UpgradeLauncher& upgrade);
    // What ends the program once "Upgrade" runs (tests replace it).
    void setEndProgram(std::function<void()> endProgram) { endProgram_ = std::move(endProgram); }

    // The files of the manifest, and where the manifest came from.
    void SetDownloads(QList<ManifestFile> files, QUrl manifestAddress);

    QLabel* headingLabel = nullptr;  // "Updating ..."
    QLabel* percentLabel = nullptr;  // percentage of the current file
    QProgressBar* progressBar = nullptr;
    QLabel* fileCountLabel = nullptr;  // "[i/n]"
    QLabel* tipLabel = nullptr;
    QPushButton* downloadButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QTimer startDelayTimer;

  public slots:
    void onStartDelayElapsed();
    void onDownloadClicked();
    void onCancelClicked();
    // Escape and closing the window from outside act as "Cancel".
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

  private:
    void FileStarted(int index, int count, qint64 length);
    void Progress(qint64 received);
    void Finished(UpdateDownloader::Outcome outcome);
    void Complete();
    void Fail(const QString& message);
    void Tip(const QString& text);
    // Closes the window without the questions of "Cancel".
    void Close();

    const SettingsStore& settings_;
    MessageService& messages_;
    HttpService* http_ = nullptr;
    UpgradeLauncher* upgrade_ = nullptr;
    std::function<void()> endProgram_;
    QList<ManifestFile> files_;
    QUrl manifestAddress_;
    std::unique_ptr<UpdateDownloader> downloader_;
    qint64 length_ = 0;
    bool asking_ = false;                               // the cancel question is open
    std::optional<UpdateDownloader::Outcome> pending_;  // arrived while asking
};

}  // namespace clivora
