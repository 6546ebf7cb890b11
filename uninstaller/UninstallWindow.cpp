/*
 * Takes an installation apart by working through its log line by line, driven by three single-shot
 * timers. The constructor asks for consent and reads the log, which leaves either lines to work on
 * or the aborted flag. Showing the window starts a delay, then a short settling pause, then steps
 * that re-arm themselves until the last line is done. The stage is the shared state: timer slots
 * return when it is not the one they expect, and a close request is granted, questioned or ignored
 * by it. It must therefore change before a message is shown or the window is closed.
 */
#include "UninstallWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <algorithm>

#include "InstallLog.h"
#include "Prompts.h"
#include "Remover.h"
#include "ZapwellIcon.h"

namespace zapwell {
namespace fs = std::filesystem;

namespace {

constexpr int kClientWidth = 496;
constexpr int kClientHeight = 360;
constexpr int kGreyAreaTop = 61;
constexpr int kLineY = 312;

QLabel* AddLabel(QWidget* parent, const QString& text, int x, int y, bool bold = false) {
    auto* label = new QLabel(text, parent);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    label->move(x, y);
    // Measured after the font is set, because bold text is wider and would be cut off at the plain
    // width.
    label->adjustSize();
    return label;
}

}  // namespace

// Defined here because the header only forward-declares Remover, and the unique_ptr needs the
// complete type to delete it.
UninstallWindow::~UninstallWindow() = default;

// The prompts are held by reference and must outlive the window. The question and any log error
// are shown from inside the constructor, so the caller has to check Aborted() before showing the
// window.
UninstallWindow::UninstallWindow(const fs::path& executable, Prompts& prompts, Pace pace,
                                 QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      prompts_(prompts),
      pace_(pace),
      executable_(executable),
      folder_(executable.parent_path()) {
    setObjectName(QStringLiteral("UninstallWindow"));
    setWindowTitle(tr(kApplicationTitle));
    setWindowIcon(ZapwellIcon(32));
    setFixedSize(kClientWidth, kClientHeight);
    BuildControls();
    startDelayTimer.setObjectName(QStringLiteral("startDelayTimer"));
    startDelayTimer.setSingleShot(true);
    startDelayTimer.setInterval(pace_.startMs);
    connect(&startDelayTimer, &QTimer::timeout, this, &UninstallWindow::onStartDelayElapsed);
    settleTimer.setSingleShot(true);
    connect(&settleTimer, &QTimer::timeout, this, &UninstallWindow::onSettled);
    stepTimer.setSingleShot(true);
    // A zero interval fires once the event loop has dealt with the pending events, so painting and
    // close requests get their turn between two steps.
    stepTimer.setInterval(0);
    connect(&stepTimer, &QTimer::timeout, this, &UninstallWindow::onStep);
    // Comes after BuildControls, because the lines read from the log are put into logList.
    AskAndReadLog();
}

void UninstallWindow::BuildControls() {
    AddLabel(this, tr("Uninstall Status"), 27, 10, true);
    AddLabel(this, tr("Please wait while Clivora is removed from your computer."), 43, 32);
    AddLabel(this, tr("Uninstall Clivora..."), 43, 80);
    pathLabel = AddLabel(this, QString(), 43, 100);
    pathLabel->setObjectName(QStringLiteral("pathLabel"));
    // The fixed width, 496 - 43 - 16 = 437 pixels, must be set before ShowPath, which shortens the
    // text to the label's current width. The label was sized for an empty string until now.
    pathLabel->setFixedWidth(kClientWidth - 43 - 16);
    ShowPath(QString::fromStdString(folder_.string()));

    auto* icon = new QLabel(this);
    icon->setPixmap(ZapwellIcon(32));
    icon->setGeometry(454, 13, 32, 32);

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setGeometry(44, 120, 410, 17);
    progressBar->setTextVisible(false);

    countLabel = AddLabel(this, QString(), 44, 142);
    countLabel->setObjectName(QStringLiteral("countLabel"));

    logList = new QListWidget(this);
    logList->setObjectName(QStringLiteral("logList"));
    logList->hide();
}

// A long path keeps its start and its file name; the whole path is the tip.
void UninstallWindow::ShowPath(const QString& path) {
    pathLabel->setText(
        pathLabel->fontMetrics().elidedText(path, Qt::ElideMiddle, pathLabel->width()));
    pathLabel->setToolTip(path);
}

// The message for a log that cannot be worked through; empty for a good one.
QString UninstallWindow::LogErrorText(const LogReading& reading) const {
    const QString error = tr("Uninstall error!");
    const QString file = QString::fromStdString((folder_ / kLogFileName).string());
    const QString line = QString::number(reading.problemLine);
    switch (reading.problem) {
        case LogProblem::None:
            return QString();
        case LogProblem::Unreadable:
        case LogProblem::NotALog:
            return error;
        case LogProblem::TooLarge:
            return error + QStringLiteral("\n\n") +
                   tr("The install log %1 is larger than %2 MB, more than any installation "
                      "of Clivora writes. Nothing was removed.")
                       .arg(file)
                       .arg(kMaxLogBytes / (1024 * 1024));
        case LogProblem::LineTooLong:
            return error + QStringLiteral("\n\n") +
                   tr("Line %1 of the install log %2 is longer than %3 bytes. Nothing was "
                      "removed.")
                       .arg(line, file)
                       .arg(kMaxLineBytes);
        case LogProblem::BinaryData:
            return error + QStringLiteral("\n\n") +
                   tr("Line %1 of the install log %2 holds binary data, which an install log "
                      "never does. Nothing was removed.")
                       .arg(line, file);
    }
    return error;
}

void UninstallWindow::AskAndReadLog() {
    aborted_ = false;
    // The exact file name decides: under any other name the question is skipped and the log is
    // read straight away.
    if (executable_.filename() == "Zapwell") {
        const auto answer = prompts_.Show(
            tr("Tip"),
            tr("Are you sure you want to completely remove Clivora and all of its components?"),
            QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
        // Any answer but Yes counts as a refusal, and the log is then not even opened.
        if (answer != QMessageBox::Yes) {
            aborted_ = true;
            return;
        }
    }
    LogReading reading = ReadInstallLog(folder_ / kLogFileName);
    if (!reading.ok()) {
        aborted_ = true;
        prompts_.Show(tr(kApplicationTitle), LogErrorText(reading), QMessageBox::Warning,
                      QMessageBox::Ok);
        return;
    }
    lines_ = std::move(reading.lines);
    QStringList items;
    items.reserve(static_cast<int>(lines_.size()));
    // The list gets text decoded as UTF-8, while lines_ keeps the original bytes for the removal.
    for (const auto& line : lines_) items << QString::fromStdString(line);
    logList->addItems(items);
}

void UninstallWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window can be shown more than once, for instance when restored after being minimised. The
    // timer checks keep a repeated event from starting the delay again while either pause is
    // running.
    if (stage_ == Stage::Waiting && !startDelayTimer.isActive() && !settleTimer.isActive()) {
        startDelayTimer.start();
    }
}

void UninstallWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& colours = palette();
    // The top panel with its lowered bevel.
    p.fillRect(rect(), colours.color(QPalette::Base));
    p.setPen(colours.color(QPalette::Dark));
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    // The work area with its edge.
    p.setPen(colours.color(QPalette::Midlight));
    p.setBrush(colours.color(QPalette::Window));
    // A one-pixel outline reaches x + width and y + height. At 496 by 360 it spans columns 1 to
    // 494 and rows 61 to 358, which leaves the outermost pixels to the panel behind it.
    p.drawRect(1, kGreyAreaTop, width() - 3, height() - kGreyAreaTop - 2);
    // The raised line above the bottom of the window.
    p.setPen(colours.color(QPalette::Dark));
    p.drawLine(2, kLineY, width() - 3, kLineY);
    p.setPen(colours.color(QPalette::Light));
    p.drawLine(2, kLineY + 1, width() - 3, kLineY + 1);
}

// Before the work nothing has changed and the window simply closes. During
// the work the user chooses whether to stop; a stop comes between two entries,
// so the one under way is always completed.
void UninstallWindow::closeEvent(QCloseEvent* event) {
    switch (stage_) {
        case Stage::Waiting:
            // Both pauses are cancelled so that no removal begins after the window has closed.
            // finished() is not emitted on this path.
            startDelayTimer.stop();
            settleTimer.stop();
            stage_ = Stage::Done;
            QWidget::closeEvent(event);
            return;
        case Stage::Working:
            if (!AskToStop()) {
                event->ignore();
                return;
            }
            stopped_ = true;
            stage_ = Stage::Done;
            QWidget::closeEvent(event);
            // After the window has gone, as at the end of a full run.
            QTimer::singleShot(0, this, &UninstallWindow::finished);
            return;
        // A message is still waiting for its answer, so the window must stay until the code that
        // opened it has returned.
        case Stage::Asking:
        case Stage::Finishing:
            event->ignore();
            return;
        case Stage::Done:
            QWidget::closeEvent(event);
            return;
    }
}

// True when the user chose to stop; otherwise the work goes on.
bool UninstallWindow::AskToStop() {
    // Leaving Working first makes a further close request be ignored while the question is up, and
    // onStep do nothing if it is called meanwhile.
    stage_ = Stage::Asking;
    stepTimer.stop();
    const auto answer = prompts_.Show(
        QString::fromUtf8(kApplicationTitle),
        tr("Stop removing Clivora?\n\nWhat is removed so far stays removed; the rest of the "
           "installation and its install log stay in place."),
        QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes) return true;
    stage_ = Stage::Working;
    // nextLine_ was not touched, so the work resumes at the entry where it paused.
    stepTimer.start();
    return false;
}

void UninstallWindow::onStartDelayElapsed() {
    startDelayTimer.stop();
    if (aborted_ || stage_ != Stage::Waiting) return;
    const int count = static_cast<int>(lines_.size());
    progressBar->setRange(1, std::max(1, count - 1));
    // Puts the bar back before its minimum, so it looks empty until the first step reports.
    progressBar->reset();
    show();
    settleTimer.start(pace_.settleMs);
}

void UninstallWindow::onSettled() {
    if (stage_ != Stage::Waiting) return;
    stage_ = Stage::Working;
    Places places = Places::FromEnvironment(folder_);
    // The folders recorded in the log must be added before the places are moved into the Remover.
    AddRecordedFolders(lines_, places);
    remover_ = std::make_unique<Remover>(std::move(places));
    remover_->RemoveDesktopEntry();
    nextLine_ = 2;
    onStep();
}

// Handles one batch and re-arms the timer. With 600 entries and no step running out of time, the
// batches are 256, 256 and 88; after the first, nextLine_ is 258 and the label says 256 of 600.
void UninstallWindow::onStep() {
    if (stage_ != Stage::Working) return;
    const int count = static_cast<int>(lines_.size());
    QElapsedTimer clock;
    clock.start();
    int lastFileLine = 0;
    for (int done = 0; nextLine_ <= count && done < kStepEntries; ++done) {
        if (RemoveLogEntry(nextLine_)) lastFileLine = nextLine_;
        ++nextLine_;
        // Tested after the entry, so each step completes at least one while any remain, however
        // slow it was.
        if (clock.elapsed() >= kStepMs) break;
    }
    // Only the last file of the batch is shown; a batch without file lines leaves the previous
    // path in place.
    if (lastFileLine > 0) ShowPath(QString::fromStdString(lines_[lastFileLine - 1]));
    ShowProgress(nextLine_ - 1);
    // Something connected to the progress bar may have closed the window.
    if (stage_ != Stage::Working) return;
    if (nextLine_ > count) {
        Finish();
    } else {
        stepTimer.start();
    }
}

// The progress after line `line`, counted from 1 for the title.
void UninstallWindow::ShowProgress(int line) {
    const int entries = static_cast<int>(lines_.size()) - 1;
    if (line >= 2) progressBar->setValue(line - 1);
    countLabel->setText(tr("%1 of %2 entries").arg(std::max(0, line - 1)).arg(entries));
    countLabel->adjustSize();
}

void UninstallWindow::Finish() {
    stage_ = Stage::Finishing;
    prompts_.Show(tr("Tip"), tr("Clivora was successfully removed from your computer."),
                  QMessageBox::Question, QMessageBox::Ok);
    // Still in the Finishing stage, so a close request among the pending events is ignored.
    QCoreApplication::processEvents();
    // Must precede close(), because closeEvent turns the request down in the Finishing stage.
    stage_ = Stage::Done;
    close();
    emit finished();
}

// Line `line` of the log, counted from 1 for the title line. An entry that
// is refused or fails is passed over.
bool UninstallWindow::RemoveLogEntry(int line) {
    // The log's own bytes, not the list's text: a file name need not be UTF-8.
    const LogEntry entry = ParseLogLine(lines_[line - 1]);
    switch (entry.kind) {
        case EntryKind::FolderAndParents:
            remover_->RemoveFolderAndEmptyParents(entry.path);
            return false;
        case EntryKind::File:
            remover_->RemoveFile(entry.path);
            // True marks the kind of line, not the outcome: onStep uses it to choose the path to
            // display.
            return true;
        case EntryKind::Folder:
            remover_->RemoveEmptyFolder(entry.path);
            return false;
        // These entries remove nothing themselves, though they still count towards the progress.
        case EntryKind::DataFolder:
        case EntryKind::BinFolder:
            return false;
    }
    return false;
}

}  // namespace zapwell
