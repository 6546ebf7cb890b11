#include "SplashWindow.h"

#include <QApplication>
#include <QEvent>

#include "Artwork.h"
#include "PictureButton.h"

namespace clivora {

SplashWindow::SplashWindow(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog) {
    setObjectName(QStringLiteral("SplashWindow"));
    setWindowTitle(QStringLiteral("Clivora"));
    setFixedSize(420, 160);
    setModal(true);
    Image1 = new HoverImage(this);
    Image1->setGeometry(0, 0, 420, 160);
    Image1->setPicture(art::SplashPicture());
    Image1->installEventFilter(this);
    SetAlpha(0);
    Timer1.setInterval(30);
    Timer2.setInterval(2000);
    connect(&Timer1, &QTimer::timeout, this, &SplashWindow::Timer1Timer);
    connect(&Timer2, &QTimer::timeout, this, &SplashWindow::Timer2Timer);
}

void SplashWindow::SetAlpha(int alpha) {
    alpha_ = alpha;
    setWindowOpacity(alpha / 255.0);
}

void SplashWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!waitCursor_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        waitCursor_ = true;
    }
    QCoreApplication::processEvents();
    level_ = 0;
    fadingOut_ = false;
    Timer1.start();
}

void SplashWindow::hideEvent(QHideEvent* event) {
    Timer1.stop();
    Timer2.stop();
    if (waitCursor_) {
        QApplication::restoreOverrideCursor();
        waitCursor_ = false;
    }
    QDialog::hideEvent(event);
}

void SplashWindow::Timer1Timer() {
    if (level_ > 255) {
        level_ = 255;
        Timer1.stop();
        Timer2.start();
        return;
    }
    SetAlpha(level_);
    level_ += fadingOut_ ? -kFadeOutStep : kFadeInStep;
    if (level_ < 0) close();
}

void SplashWindow::Timer2Timer() {
    fadingOut_ = true;
    Timer2.stop();
    Timer1.start();
}

void SplashWindow::Image1MouseDown() {
    if (Timer1.isActive() && !fadingOut_) {
        level_ = 255;
        SetAlpha(255);
        Timer1.stop();
        Timer2.start();
    } else if (Timer2.isActive()) {
        Timer2Timer();
    }
}

bool SplashWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Image1 && (event->type() == QEvent::MouseButtonPress ||
                              event->type() == QEvent::MouseButtonRelease)) {
        Image1MouseDown();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace clivora
