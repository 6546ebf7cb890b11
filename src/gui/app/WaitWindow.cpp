/*
 * Shows a small animated window while work runs, and locks another window's controls for that
 * time. The window polls its movie with a timer and places itself over the editor or main window
 * at each show. BusyMode counts nested Enter and Leave calls: the outermost pair sets and restores
 * cursor, controls and wait window, while EndWaiting can drop the cursor and wait window earlier.
 */
#include "WaitWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <algorithm>
#include <utility>

#include "Artwork.h"
#include "WindowShape.h"

namespace clivora {

namespace {

void CentreOn(QWidget& window, const QWidget& target) {
    // The frame geometry includes the title bar and borders. A target at left 100, 800 wide, puts
    // a 353 wide window at 100 + 447 / 2 = 323.
    const QRect t = target.frameGeometry();
    window.move(t.left() + (t.width() - window.width()) / 2,
                t.top() + (t.height() - window.height()) / 2);
}

// The animation's frames have one pixel per pixel: smoothed up to the
// screen's ratio, as the window's other pictures are drawn at.
QPixmap AtScreenRatio(const QPixmap& frame, qreal scale) {
    if (frame.isNull() || scale == 1.0) return frame;
    QPixmap sharp =
        frame.scaled(frame.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // At scale 1.5 a 100 x 40 frame becomes 150 x 60 pixels; the ratio keeps it 100 x 40 in layout
    // units.
    sharp.setDevicePixelRatio(scale);
    return sharp;
}

}  // namespace

WaitWindow::WaitWindow(const QString& animation, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("WaitWindow"));
    setWindowTitle(QStringLiteral("Clivora"));
    setFixedSize(353, 93);
    setAttribute(Qt::WA_ShowWithoutActivating);

    background = new DragBackground(this);
    background->setGeometry(0, 0, 353, 93);
    background->setPicture(art::WaitBackground());

    animationLabel = new QLabel(this);
    animationLabel->setObjectName(QStringLiteral("animationLabel"));
    animationLabel->setGeometry(11, 54, art::kLoadFrameSize.width(), art::kLoadFrameSize.height());

    movie_ = std::make_unique<QMovie>(animation);
    movie_->setCacheMode(QMovie::CacheAll);
    // Puts the first frame in the label before the window is ever shown.
    if (QFileInfo::exists(animation) && movie_->isValid() && movie_->jumpToFrame(0)) onFrameTick();

    frameTimer.setInterval(100);
    connect(&frameTimer, &QTimer::timeout, this, &WaitWindow::onFrameTick);
    ApplyRoundedRegion(this);
}

void WaitWindow::setCentreTargets(QWidget* mainWindow, QWidget* editor) {
    mainWindow_ = mainWindow;
    editor_ = editor;
}

void WaitWindow::onFrameTick() {
    if (movie_->isValid())
        animationLabel->setPixmap(AtScreenRatio(movie_->currentPixmap(), art::PictureScale()));
}

void WaitWindow::showEvent(QShowEvent* event) {
    if (mainWindow_ && mainWindow_->isVisible()) CentreOn(*this, *mainWindow_);
    // Comes second so that a visible editor wins over the main window.
    if (editor_ && editor_->isVisible()) CentreOn(*this, *editor_);
    if (movie_->isValid()) movie_->start();
    frameTimer.start();
    QWidget::showEvent(event);
}

void WaitWindow::hideEvent(QHideEvent* event) {
    frameTimer.stop();
    movie_->stop();
    QWidget::hideEvent(event);
}

BusyMode::BusyMode(QWidget& window, WaitWindow* waitWindow, std::vector<QWidget*> keptOut)
    : window_(window), wait_(waitWindow), keptOut_(std::move(keptOut)) {}

void BusyMode::Enter(const std::vector<QWidget*>& excluded) {
    // Counted before events are processed, so an Enter reached from them returns here. A nested
    // call's exclusions have no effect.
    if (depth_++ > 0) return;
    QCoreApplication::processEvents();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    waiting_ = true;
    QCoreApplication::processEvents();
    memory_.clear();
    const auto skipped = [&](QWidget* w) {
        return qobject_cast<QLabel*>(w) != nullptr || w->isWindow() ||
               std::find(keptOut_.begin(), keptOut_.end(), w) != keptOut_.end() ||
               std::find(excluded.begin(), excluded.end(), w) != excluded.end();
    };
    // Direct children are enough, since Qt disables a widget's descendants along with it.
    for (QWidget* child : window_.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (skipped(child)) continue;
        // Keeps the earlier state, so a control that was already disabled stays so after Leave.
        memory_.emplace_back(child, child->isEnabled());
        child->setEnabled(false);
    }
    if (wait_) wait_->show();
    QCoreApplication::processEvents();
}

void BusyMode::EndWaiting() {
    // Clearing waiting_ here keeps Leave from popping the cursor a second time; the controls stay
    // disabled until then.
    if (depth_ == 0 || !std::exchange(waiting_, false)) return;
    QApplication::restoreOverrideCursor();
    if (wait_) wait_->close();
}

void BusyMode::Leave() {
    // An unmatched Leave does nothing. For two nested pairs depth_ runs 1, 2, 1, 0, and just the
    // last Leave gets past this line.
    if (depth_ == 0 || --depth_ > 0) return;
    if (std::exchange(waiting_, false)) QApplication::restoreOverrideCursor();
    for (auto& [control, enabled] : memory_) {
        if (control) control->setEnabled(enabled);
    }
    memory_.clear();
    QCoreApplication::processEvents();
    if (wait_) wait_->close();
}

}  // namespace clivora
