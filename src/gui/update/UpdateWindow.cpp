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

const char* const kStyle =
    "QDialog { background: #151a23; }"
    "QWidget { color: #e6ebf2; font: 12px 'DejaVu Sans'; }"
    "QLabel { background: transparent; }"
    "QLabel#Label2 { color: #8a96a8; font-size: 10px; }"
    "QProgressBar { background: #12171f; border: 1px solid #2c3648; border-radius: 3px; }"
    "QProgressBar::chunk { background: #2f8ff0; }"
    "QPushButton { background: #2a3446; border: 1px solid #3a475c; border-radius: 4px;"
    " padding: 2px 10px; }"
    "QPushButton:hover { background: #2f8ff0; border-color: #2f8ff0; }"
    "QPushButton:disabled { color: #4c5563; }";

const QString kNoConnection =
    QStringLiteral("Can not updating, please check your network connection!");
const QString kDownloadError = QStringLiteral("Downloading error! Please try again later.");

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect where) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(where);
    return label;
}

}  // namespace

Tform_updata::Tform_updata(const SettingsStore& settings, MessageService& messages, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint),
      settings_(settings),
      messages_(messages),
      endProgram_([] { QCoreApplication::exit(0); }) {
    setObjectName(QStringLiteral("Tform_updata"));
    setWindowTitle(QStringLiteral("Update"));
    setFixedSize(kSize);
    setStyleSheet(QLatin1String(kStyle));

    Label6 = MakeLabel(this, "Label6", QStringLiteral("Updating ..."), {22, 12, 200, 20});
    Label3 = MakeLabel(this, "Label3", QStringLiteral("0%"), {335, 12, 80, 20});
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setGeometry(22, 37, 393, 17);
    Gauge1->setTextVisible(false);
    Gauge1->setRange(0, 1);
    Gauge1->setValue(0);
    Label1 = MakeLabel(this, "Label1", QStringLiteral("[1/1]"), {22, 56, 120, 18});
    Label2 = MakeLabel(
        this, "Label2",
        QStringLiteral(
            "Tip: After the downloading has been completed, it will restart automatically."),
        {22, 74, 394, 26});
    Label2->setWordWrap(true);
    Button_OK = new QPushButton(QStringLiteral("Download Now"), this);
    Button_OK->setObjectName(QStringLiteral("Button_OK"));
    Button_OK->setGeometry(214, 102, 110, 24);
    CANCEL_BUTTON = new QPushButton(QStringLiteral("Cancel"), this);
    CANCEL_BUTTON->setObjectName(QStringLiteral("CANCEL_BUTTON"));
    CANCEL_BUTTON->setGeometry(332, 102, 84, 24);

    Timer1.setInterval(kStartDelayMs);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, &Tform_updata::Timer1Timer);
    connect(Button_OK, &QPushButton::clicked, this, &Tform_updata::Button_OKClick);
    connect(CANCEL_BUTTON, &QPushButton::clicked, this, &Tform_updata::CANCEL_BUTTONClick);
}

Tform_updata::~Tform_updata() = default;

void Tform_updata::setServices(HttpService& http, UpgradeLauncher& upgrade) {
    http_ = &http;
    upgrade_ = &upgrade;
}

void Tform_updata::SetDownloads(QList<ManifestFile> files, QUrl manifestAddress) {
    files_ = std::move(files);
    manifestAddress_ = std::move(manifestAddress);
}

void Tform_updata::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Label1->setText(QStringLiteral("[1/%1]").arg(files_.size()));
    Label3->setText(QStringLiteral("0%"));
    Gauge1->setRange(0, 1);
    Gauge1->setValue(0);
    QCoreApplication::processEvents();
    Timer1.start();
}

void Tform_updata::Timer1Timer() {
    Timer1.stop();
    Button_OKClick();
}

void Tform_updata::Button_OKClick() {
    if (downloader_ || !http_ || !upgrade_) return;
    Button_OK->setEnabled(false);
    pending_.reset();
    length_ = 0;
    const auto plan = PlanDownloads(files_, manifestAddress_, settings_.Location().programDir);
    if (!plan) {
        // A file that would land outside the program folder refuses the
        // whole update before anything is fetched.
        Fail(kDownloadError);
        return;
    }
    downloader_ = std::make_unique<UpdateDownloader>(*http_, UpdateStagingDir(settings_.Location()),
                                                     TransferTimeoutMs(settings_));
    connect(downloader_.get(), &UpdateDownloader::fileStarted, this, &Tform_updata::FileStarted);
    connect(downloader_.get(), &UpdateDownloader::progress, this, &Tform_updata::Progress);
    connect(downloader_.get(), &UpdateDownloader::finished, this, &Tform_updata::Finished);
    downloader_->Start(*plan);
}

void Tform_updata::FileStarted(int index, int count, qint64 length) {
    length_ = length;
    // A file of no length shows as full at once.
    Gauge1->setRange(0, static_cast<int>(std::clamp<qint64>(length, 1, INT_MAX)));
    Gauge1->setValue(length > 0 ? 0 : 1);
    Label1->setText(QStringLiteral("[%1/%2]").arg(index).arg(count));
    Label3->setText(PercentText(0, length));
}

void Tform_updata::Progress(qint64 received) {
    // The bar counts in steps of at most INT_MAX for files past 2 GiB.
    const double share = length_ > 0 ? double(received) / double(length_) : 1.0;
    Gauge1->setValue(static_cast<int>(share * Gauge1->maximum()));
    Label3->setText(PercentText(received, length_));
}

void Tform_updata::Finished(UpdateDownloader::Outcome outcome) {
    if (asking_) {
        pending_ = outcome;
        return;
    }
    switch (outcome) {
        case UpdateDownloader::Outcome::Complete:
            Complete();
            break;
        case UpdateDownloader::Outcome::LengthUnavailable:
            Fail(kNoConnection);
            break;
        case UpdateDownloader::Outcome::Failed:
            Fail(kDownloadError);
            break;
        case UpdateDownloader::Outcome::Cancelled:
            Close();
            break;
    }
}

void Tform_updata::Complete() {
    Label3->setText(QStringLiteral("100 %"));
    Tip(QStringLiteral("Downloading finished, the software will restart to complete update."));
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (!CompleteUpdate(settings_, downloader_->StagedFiles(), executable, QDate::currentDate(),
                        *upgrade_)) {
        Fail(kDownloadError);
        return;
    }
    // The window goes first: ending the program must not meet a window that
    // asks whether to stop the download.
    Close();
    endProgram_();
}

void Tform_updata::Fail(const QString& message) {
    Tip(message);
    Close();
}

void Tform_updata::Tip(const QString& text) {
    messages_.Show(QStringLiteral("Tips"), text, MessageIcon::Information, MessageButtons::Ok);
}

void Tform_updata::CANCEL_BUTTONClick() {
    if (!downloader_) {
        Close();
        return;
    }
    if (Gauge1->value() > 0 && length_ > 0) {
        asking_ = true;
        const MessageAnswer answer = messages_.Show(
            QStringLiteral("Tips"), QStringLiteral("In updating process, are you sure to exit?"),
            MessageIcon::Question, MessageButtons::OkCancel);
        asking_ = false;
        if (answer != MessageAnswer::Ok) {
            // Downloading goes on; an end that came meanwhile is taken now.
            if (pending_) Finished(*std::exchange(pending_, std::nullopt));
            return;
        }
    }
    if (pending_ == UpdateDownloader::Outcome::Complete) {
        // Everything had arrived, but the user chose to stop: nothing stays staged.
        std::error_code ec;
        std::filesystem::remove_all(UpdateStagingDir(settings_.Location()), ec);
    }
    pending_.reset();
    downloader_->Cancel();
    Close();
}

void Tform_updata::reject() { CANCEL_BUTTONClick(); }

void Tform_updata::Close() { done(QDialog::Rejected); }

void Tform_updata::done(int result) {
    Timer1.stop();
    if (downloader_) {
        // Closing while files arrive stops them; nothing is kept.
        // This may run inside the downloader's own signal: delete it later.
        downloader_->disconnect(this);
        downloader_->Cancel();
        downloader_.release()->deleteLater();
    }
    Button_OK->setEnabled(true);
    QDialog::done(result);
}

}  // namespace clivora
