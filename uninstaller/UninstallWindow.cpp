#include "UninstallWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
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
    label->adjustSize();
    return label;
}

}  // namespace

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
    setWindowTitle(QString::fromUtf8(kApplicationTitle));
    setWindowIcon(ZapwellIcon(32));
    setFixedSize(kClientWidth, kClientHeight);
    BuildControls();
    startDelayTimer.setObjectName(QStringLiteral("startDelayTimer"));
    startDelayTimer.setSingleShot(true);
    startDelayTimer.setInterval(pace_.startMs);
    connect(&startDelayTimer, &QTimer::timeout, this, &UninstallWindow::onStartDelayElapsed);
    AskAndReadLog();
}

void UninstallWindow::BuildControls() {
    AddLabel(this, QStringLiteral("Uninstall Status"), 27, 10, true);
    AddLabel(this, QStringLiteral("Please wait while Clivora is removed from your computer."), 43,
             32);
    AddLabel(this, QStringLiteral("Uninstall Clivora..."), 43, 80);
    pathLabel = AddLabel(this, QString(), 43, 100);
    pathLabel->setObjectName(QStringLiteral("pathLabel"));
    pathLabel->setFixedWidth(kClientWidth - 43 - 16);
    ShowPath(QString::fromStdString(folder_.string()));

    auto* icon = new QLabel(this);
    icon->setPixmap(ZapwellIcon(32));
    icon->setGeometry(454, 13, 32, 32);

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setGeometry(44, 120, 410, 17);
    progressBar->setTextVisible(false);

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

void UninstallWindow::AskAndReadLog() {
    aborted_ = false;
    if (executable_.filename() == "Zapwell") {
        const auto answer = prompts_.Show(
            QStringLiteral("Tip"),
            QStringLiteral(
                "Are you sure you want to completely remove Clivora and all of it's components?"),
            QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            aborted_ = true;
            return;
        }
    }
    const auto lines = ReadInstallLog(folder_ / kLogFileName);
    if (!lines) {
        aborted_ = true;
        prompts_.Show(QString::fromUtf8(kApplicationTitle), QStringLiteral("Uninstall error!"),
                      QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    lines_ = *lines;
    for (const auto& line : lines_) logList->addItem(QString::fromStdString(line));
}

void UninstallWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!working_ && !startDelayTimer.isActive()) startDelayTimer.start();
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
    p.drawRect(1, kGreyAreaTop, width() - 3, height() - kGreyAreaTop - 2);
    // The raised line above the bottom of the window.
    p.setPen(colours.color(QPalette::Dark));
    p.drawLine(2, kLineY, width() - 3, kLineY);
    p.setPen(colours.color(QPalette::Light));
    p.drawLine(2, kLineY + 1, width() - 3, kLineY + 1);
}

// Once the work has started it runs to its end.
void UninstallWindow::closeEvent(QCloseEvent* event) {
    if (working_) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void UninstallWindow::Wait(int ms) {
    QCoreApplication::processEvents();
    if (ms <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void UninstallWindow::onStartDelayElapsed() {
    startDelayTimer.stop();
    if (aborted_ || working_) return;
    working_ = true;
    const int count = static_cast<int>(lines_.size());
    progressBar->setRange(1, std::max(1, count - 1));
    progressBar->reset();
    show();
    Wait(pace_.settleMs);

    const Remover remover(Places::FromEnvironment(folder_));
    remover.RemoveDesktopEntry();
    for (int i = 2; i <= count; ++i) RemoveLogEntry(remover, i);

    prompts_.Show(QStringLiteral("Tip"),
                  QStringLiteral("Clivora was successfully removed from your computer."),
                  QMessageBox::Question, QMessageBox::Ok);
    QCoreApplication::processEvents();
    working_ = false;
    close();
    emit finished();
}

// Line `line` of the log, counted from 1 for the title line.
void UninstallWindow::RemoveLogEntry(const Remover& remover, int line) {
    // The log's own bytes, not the list's text: a file name need not be UTF-8.
    const std::string& text = lines_[line - 1];
    const LogEntry entry = ParseLogLine(text);
    switch (entry.kind) {
        case EntryKind::FolderAndParents:
            Wait(pace_.folderMs);
            remover.RemoveFolderAndEmptyParents(entry.path);
            progressBar->setValue(line - 1);
            break;
        case EntryKind::File:
            ShowPath(QString::fromStdString(text));
            remover.RemoveFile(entry.path);
            progressBar->setValue(line - 1);
            Wait(pace_.fileMs);
            break;
        case EntryKind::Folder:
            remover.RemoveEmptyFolder(entry.path);
            progressBar->setValue(line - 1);
            break;
    }
}

}  // namespace zapwell
