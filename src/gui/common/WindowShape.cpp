/*
 * Gives borderless windows their rounded mask, lets their background drag them, and centres them
 * on a screen.
 */
#include "WindowShape.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>
#include <cmath>

namespace clivora {

QRegion RoundedRegion(QSize size, int ellipse) {
    const int w = size.width();
    const int h = size.height();
    if (w <= 0 || h <= 0) return {};
    const double r = ellipse / 2.0;
    // Capped at half the height, so the top and bottom corner rows never overlap.
    const int cornerRows = std::min(ellipse / 2 + 1, h / 2);
    QRegion region(0, cornerRows, w, h - 2 * cornerRows);
    for (int row = 0; row < cornerRows; ++row) {
        // Distance of the pixel row's centre from the ellipse centre.
        const double dy = r - (row + 0.5);
        const double half = dy >= r ? 0.0 : std::sqrt(r * r - dy * dy);
        // With ellipse 9, row 0 has dy 4 and half 2.06, so the inset is 2; row 1 gives 1 and later
        // rows 0.
        const int inset = static_cast<int>(std::lround(r - half));
        const int width = w - 2 * inset;
        if (width <= 0) continue;
        region += QRect(inset, row, width, 1);
        region += QRect(inset, h - 1 - row, width, 1);
    }
    return region;
}

void ApplyRoundedRegion(QWidget* window) { window->setMask(RoundedRegion(window->size())); }

void DragBackground::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->ignore();
        return;
    }
    QWidget* top = window();
    QWindow* handle = top->windowHandle();
    // Once the system has taken over the move, the manual drag must stay off.
    if (handle != nullptr && handle->startSystemMove()) return;
    manualMove_ = true;
    // The grab point relative to the window's corner stays fixed, so the window follows the
    // pointer without jumping.
    grabOffset_ = event->globalPosition().toPoint() - top->pos();
}

void DragBackground::mouseMoveEvent(QMouseEvent* event) {
    if (manualMove_) window()->move(event->globalPosition().toPoint() - grabOffset_);
}

void DragBackground::mouseReleaseEvent(QMouseEvent* event) {
    manualMove_ = false;
    HoverImage::mouseReleaseEvent(event);
}

void CentreOnScreen(QWidget& window) {
    const QScreen* screen =
        window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    // The screen's left and top matter where it does not start at 0. Each half is rounded down
    // separately: 1366 and 501 give 683 - 250 = 433.
    const QRect s = screen->geometry();
    window.move(s.left() + s.width() / 2 - window.width() / 2,
                s.top() + s.height() / 2 - window.height() / 2);
}

}  // namespace clivora
