/*
 * Runs one update from a dialog: showing it resets the display and starts a short timer, and the
 * timer or the button then plans the downloads and starts a downloader whose signals move the bar
 * and labels. The downloader's outcome ends in Complete() or Fail(), or closes the window quietly
 * after a cancel. A set `downloader_` means a run is under way, and done() lets go of it whichever
 * of these paths closes the window. setServices() and SetDownloads() have to come before the
 * window is shown. `asking_` and `pending_` hold back an outcome that arrives while the cancel
 * question is open.
 */
#include "UpdateWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <climits>
#include <filesystem>

#include "MessageService.h"
#include "Settings.h"
#include "UpdateCompletion.h"
#include "UpdatePaths.h"
#include "UpdateSettings.h"

namespace clivora {

namespace {

// The `#tipLabel` rule matches by object name, so it applies only as long as the constructor gives
// the label that name.
const char* const kStyle =
    "QDialog { background: #151a23; }"
    "QWidget { color: #e6ebf2; font: 12px 'DejaVu Sans'; }"
    "QLabel { background: transparent; }"
    "QLabel#tipLabel { color: #8a96a8; font-size: 10px; }"
    "QProgressBar { background: #12171f; border: 1px solid #2c3648; border-radius: 3px; }"
    "QProgressBar::chunk { background: #2f8ff0; }"
    "QPushButton { background: #2a3446; border: 1px solid #3a475c; border-radius: 4px;"
    " padding: 2px 10px; }"
    "QPushButton:hover { background: #2f8ff0; border-color: #2f8ff0; }"
    "QPushButton:disabled { color: #4c5563; }";

// The macro only marks the text for the translation tools; the lookup happens in tr() where the
// message is shown. The context has to stay the full class name, or tr() finds no translation.
const char* const kNoConnection = QT_TRANSLATE_NOOP(
    "clivora::UpdateWindow", "Can not updating, please check your network connection!");
const char* const kDownloadError =
    QT_TRANSLATE_NOOP("clivora::UpdateWindow", "Downloading error! Please try again later.");

// The parent owns the label. The object name is what style sheet selectors go by.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect where) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(where);
    return label;
}

}  // namespace

// The title bar is asked for without a close button, so the Cancel button is the visible way out.
// Ending the program is a replaceable function that by default leaves the event loop with code 0.
UpdateWindow::UpdateWindow(const SettingsStore& settings, MessageService& messages, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint),
      settings_(settings),
      messages_(messages),
      endProgram_([] { QCoreApplication::exit(0); }) {
    setObjectName(QStringLiteral("UpdateWindow"));
    setWindowTitle(tr("Update"));
    setFixedSize(kSize);
    setStyleSheet(QLatin1String(kStyle));

    headingLabel = MakeLabel(this, "headingLabel", tr("Updating ..."), {22, 12, 200, 20});
    percentLabel = MakeLabel(this, "percentLabel", QStringLiteral("0%"), {335, 12, 80, 20});
    percentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setGeometry(22, 37, 393, 17);
    progressBar->setTextVisible(false);
    // The range is 0 to 1 because Qt draws a bar with the range 0 to 0 as a moving busy indicator.
    progressBar->setRange(0, 1);
    progressBar->setValue(0);
    fileCountLabel = MakeLabel(this, "fileCountLabel", QStringLiteral("[1/1]"), {22, 56, 120, 18});
    tipLabel = MakeLabel(
        this, "tipLabel",
        tr("Tip: After the downloading has been completed, it will restart automatically."),
        {22, 74, 394, 26});
    tipLabel->setWordWrap(true);
    downloadButton = new QPushButton(tr("Download Now"), this);
    downloadButton->setObjectName(QStringLiteral("downloadButton"));
    downloadButton->setGeometry(214, 102, 110, 24);
    cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setGeometry(332, 102, 84, 24);

    startDelayTimer.setInterval(kStartDelayMs);
    startDelayTimer.setSingleShot(true);
    connect(&startDelayTimer, &QTimer::timeout, this, &UpdateWindow::onStartDelayElapsed);
    connect(downloadButton, &QPushButton::clicked, this, &UpdateWindow::onDownloadClicked);
    connect(cancelButton, &QPushButton::clicked, this, &UpdateWindow::onCancelClicked);
}

UpdateWindow::~UpdateWindow() = default;

// Only the addresses are kept, so both objects must outlive their use by this window.
void UpdateWindow::setServices(HttpService& http, UpgradeLauncher& upgrade) {
    http_ = &http;
    upgrade_ = &upgrade;
}

void UpdateWindow::SetDownloads(QList<ManifestFile> files, QUrl manifestAddress) {
    files_ = std::move(files);
    manifestAddress_ = std::move(manifestAddress);
}

// Each showing starts from a clean display: with three files it reads "[1/3]" and "0%" until the
// downloader reports its first file.
void UpdateWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    fileCountLabel->setText(QStringLiteral("[1/%1]").arg(files_.size()));
    percentLabel->setText(QStringLiteral("0%"));
    progressBar->setRange(0, 1);
    progressBar->setValue(0);
    // Lets waiting events, such as the first painting, run before the delay begins.
    QCoreApplication::processEvents();
    startDelayTimer.start();
}

void UpdateWindow::onStartDelayElapsed() {
    // The slot is public; when it is called directly, this keeps the timer from firing a second
    // time.
    startDelayTimer.stop();
    onDownloadClicked();
}

void UpdateWindow::onDownloadClicked() {
    // The timer and the button both lead here. If the user clicks during the delay, the timer
    // finds `downloader_` set and starts nothing more.
    if (downloader_ || !http_ || !upgrade_) return;
    downloadButton->setEnabled(false);
    // Clears what an earlier run left. With `length_` at 0, Cancel asks no question until a file
    // has started.
    pending_.reset();
    length_ = 0;
    const auto plan = PlanDownloads(files_, manifestAddress_, settings_.Location().programDir);
    if (!plan) {
        // A file that would land outside the program folder refuses the
        // whole update before anything is fetched.
        Fail(tr(kDownloadError));
        return;
    }
    downloader_ = std::make_unique<UpdateDownloader>(*http_, UpdateStagingDir(settings_.Location()),
                                                     TransferTimeoutMs(settings_));
    // The signals are connected before Start(), so that none is missed, even one sent during that
    // call.
    connect(downloader_.get(), &UpdateDownloader::fileStarted, this, &UpdateWindow::FileStarted);
    connect(downloader_.get(), &UpdateDownloader::progress, this, &UpdateWindow::Progress);
    connect(downloader_.get(), &UpdateDownloader::finished, this, &UpdateWindow::Finished);
    downloader_->Start(*plan);
}

// Begins the display of one file. A file of 3,000,000,000 bytes gets a bar that ends at
// 2,147,483,647, the largest int, and Progress() scales to that.
void UpdateWindow::FileStarted(int index, int count, qint64 length) {
    length_ = length;
    // A file of no length shows as full at once.
    progressBar->setRange(0, static_cast<int>(std::clamp<qint64>(length, 1, INT_MAX)));
    progressBar->setValue(length > 0 ? 0 : 1);
    fileCountLabel->setText(QStringLiteral("[%1/%2]").arg(index).arg(count));
    percentLabel->setText(PercentText(0, length));
}

// Works by share, not by bytes: 1,500,000,000 of 3,000,000,000 bytes is 0.5, which sets the bar to
// half its maximum. A file of no length counts as full, which also avoids dividing by zero.
void UpdateWindow::Progress(qint64 received) {
    // The bar counts in steps of at most INT_MAX for files past 2 GiB.
    const double share = length_ > 0 ? double(received) / double(length_) : 1.0;
    progressBar->setValue(static_cast<int>(share * progressBar->maximum()));
    percentLabel->setText(PercentText(received, length_));
}

void UpdateWindow::Finished(UpdateDownloader::Outcome outcome) {
    // The outcome can arrive while the question waits for its answer. Acting on it now would close
    // the window beneath the question, so onCancelClicked() deals with it afterwards.
    if (asking_) {
        pending_ = outcome;
        return;
    }
    switch (outcome) {
        case UpdateDownloader::Outcome::Complete:
            Complete();
            break;
        case UpdateDownloader::Outcome::LengthUnavailable:
            Fail(tr(kNoConnection));
            break;
        case UpdateDownloader::Outcome::Failed:
            Fail(tr(kDownloadError));
            break;
        case UpdateDownloader::Outcome::Cancelled:
            Close();
            break;
    }
}

// The staged files are read from `downloader_`, so this must happen before Close() lets go of it.
// If the hand-over fails, the window closes with an error and the program keeps running.
void UpdateWindow::Complete() {
    percentLabel->setText(QStringLiteral("100 %"));
    Tip(tr("Downloading finished, the software will restart to complete update."));
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (!CompleteUpdate(settings_, downloader_->StagedFiles(), executable, QDate::currentDate(),
                        *upgrade_)) {
        Fail(tr(kDownloadError));
        return;
    }
    // The window goes first: ending the program must not meet a window that
    // asks whether to stop the download.
    Close();
    endProgram_();
}

// Closing also enables the download button again, so the window can be shown for another try.
void UpdateWindow::Fail(const QString& message) {
    Tip(message);
    Close();
}

void UpdateWindow::Tip(const QString& text) {
    messages_.Show(tr("Tips"), text, MessageIcon::Information, MessageButtons::Ok);
}

void UpdateWindow::onCancelClicked() {
    if (!downloader_) {
        Close();
        return;
    }
    // Asks only when part of the current file has arrived. A file of no length fills the bar but
    // leaves `length_` at 0, so it raises no question.
    if (progressBar->value() > 0 && length_ > 0) {
        asking_ = true;
        const MessageAnswer answer =
            messages_.Show(tr("Tips"), tr("In updating process, are you sure to exit?"),
                           MessageIcon::Question, MessageButtons::OkCancel);
        asking_ = false;
        if (answer != MessageAnswer::Ok) {
            // Downloading goes on; an end that came meanwhile is taken now.
            if (pending_) Finished(*std::exchange(pending_, std::nullopt));
            return;
        }
    }
    // An empty `pending_` compares unequal, so this holds only if the whole download ended during
    // the question.
    if (pending_ == UpdateDownloader::Outcome::Complete) {
        // Everything had arrived, but the user chose to stop: nothing stays staged.
        std::error_code ec;
        // With an error code the call does not throw, and a folder that cannot be removed does not
        // stop the closing.
        std::filesystem::remove_all(UpdateStagingDir(settings_.Location()), ec);
    }
    pending_.reset();
    // If this reports the cancelling at once, Finished() closes the window within the call. The
    // Close() below then finds `downloader_` empty and does no harm.
    downloader_->Cancel();
    Close();
}

void UpdateWindow::reject() { onCancelClicked(); }

// Goes to done() directly, because reject() leads to onCancelClicked(), which calls Close() again.
void UpdateWindow::Close() { done(QDialog::Rejected); }

void UpdateWindow::done(int result) {
    // Without this, a window closed during the delay would still start downloading while hidden.
    startDelayTimer.stop();
    if (downloader_) {
        // Closing while files arrive stops them; nothing is kept.
        // This may run inside the downloader's own signal: delete it later.
        downloader_->disconnect(this);
        // The disconnect comes first, so that an outcome reported by Cancel() cannot lead back
        // into this method.
        downloader_->Cancel();
        // Releasing the pointer also empties it, which is what lets onDownloadClicked() start a
        // new run.
        downloader_.release()->deleteLater();
    }
    downloadButton->setEnabled(true);
    QDialog::done(result);
}

}  // namespace clivora
