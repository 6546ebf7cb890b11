/*
 * Runs a frameless modal picture window through a fade-in, a hold and a fade-out by letting two
 * timers take turns. The fade timer moves level_ and copies it to the window opacity; at the top
 * it hands over to the hold timer, which reverses the direction and restarts it. Showing resets
 * the run, and hiding stops both timers.
 */
#include "SplashWindow.h"

#include <QApplication>
#include <QEvent>

#include "Artwork.h"
#include "PictureButton.h"

namespace clivora {

SplashWindow::SplashWindow(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog) {
    setObjectName(QStringLiteral("SplashWindow"));
    setWindowTitle(QStringLiteral("Clivora"));
    setFixedSize(420, 160);
    setModal(true);
    picture = new HoverImage(this);
    picture->setGeometry(0, 0, 420, 160);
    picture->setPicture(art::SplashPicture());
    picture->installEventFilter(this);
    SetAlpha(0);
    fadeTimer.setInterval(30);
    holdTimer.setInterval(2000);
    connect(&fadeTimer, &QTimer::timeout, this, &SplashWindow::onFadeStep);
    connect(&holdTimer, &QTimer::timeout, this, &SplashWindow::onHoldEnded);
}

void SplashWindow::SetAlpha(int alpha) {
    alpha_ = alpha;
    setWindowOpacity(alpha / 255.0);
}

void SplashWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Qt stacks override cursors, so the flag pairs one push here with one pop in hideEvent.
    if (!waitCursor_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        waitCursor_ = true;
    }
    QCoreApplication::processEvents();
    level_ = 0;
    fadingOut_ = false;
    fadeTimer.start();
}

void SplashWindow::hideEvent(QHideEvent* event) {
    fadeTimer.stop();
    holdTimer.stop();
    if (waitCursor_) {
        QApplication::restoreOverrideCursor();
        waitCursor_ = false;
    }
    QDialog::hideEvent(event);
}

void SplashWindow::onFadeStep() {
    // Rising by 15 from 0, tick 18 shows 255 and leaves 270; tick 19 clamps that to 255 and starts
    // the hold. Falling by 10, the last opacity is 5, then -5 closes the window.
    if (level_ > 255) {
        level_ = 255;
        fadeTimer.stop();
        holdTimer.start();
        return;
    }
    SetAlpha(level_);
    level_ += fadingOut_ ? -kFadeOutStep : kFadeInStep;
    if (level_ < 0) close();
}

void SplashWindow::onHoldEnded() {
    fadingOut_ = true;
    holdTimer.stop();
    fadeTimer.start();
}

void SplashWindow::onPictureClicked() {
    // Press and release both arrive here: a press during the fade-in jumps to the hold, and its
    // release then ends the hold. During the fade-out neither branch applies.
    if (fadeTimer.isActive() && !fadingOut_) {
        level_ = 255;
        SetAlpha(255);
        fadeTimer.stop();
        holdTimer.start();
    } else if (holdTimer.isActive()) {
        onHoldEnded();
    }
}

bool SplashWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == picture && (event->type() == QEvent::MouseButtonPress ||
                               event->type() == QEvent::MouseButtonRelease)) {
        onPictureClicked();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace clivora
