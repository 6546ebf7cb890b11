/*
 * Shows a button from a four-frame picture strip, and a plain picture that reports mouse events.
 * Entering and leaving the button set a fade direction and start a timer; each tick blends frame 0
 * toward frame 1 by a level that both directions share, and stores the result for paintEvent.
 * Pressing, releasing or a change of the enabled state stops the fade and sets a frame directly.
 */
#include "TarvButton.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <array>

namespace clivora {

namespace {

constexpr int kTableRows = 256;
constexpr int kTableColumns = 511;  // differences -255..255

using BlendTable = std::array<std::uint32_t, kTableRows * kTableColumns>;

const BlendTable& Table() {
    // Built once, on the first call, and shared by all buttons: 256 × 511 entries of 4 bytes.
    static const BlendTable table = [] {
        BlendTable t{};
        for (int i = 0; i < kTableRows; ++i) {
            for (int j = -255; j <= 255; ++j) {
                // A negative product wraps modulo 2^32, and its second byte still holds the
                // quotient rounded down: 128 * -3 = -384 gives 0xFE, which is -2.
                const auto product = static_cast<std::uint32_t>(i * j);
                t[static_cast<std::size_t>(i * kTableColumns + j + 255)] = product >> 8;
            }
        }
        return t;
    }();
    return table;
}

}  // namespace

TTarvButton::TTarvButton(QWidget* parent) : QWidget(parent) {
    resize(105, 105);
    setMouseTracking(true);
    fadeTimer_.setInterval(kFadeIntervalMs);
    connect(&fadeTimer_, &QTimer::timeout, this, &TTarvButton::FadeTimerTimer);
}

std::uint32_t TTarvButton::BlendEntry(int i, int j) {
    return Table()[static_cast<std::size_t>(i * kTableColumns + j + 255)];
}

// Both images need 3 bytes per pixel, and `hover` must be at least as large as `normal`.
void TTarvButton::Blend(QImage& normal, const QImage& hover, int level) {
    const BlendTable& table = Table();
    // Points at the entry for difference 0 in this level's row, so that adding a negative
    // difference stays within the row.
    const std::size_t row = static_cast<std::size_t>(level * kTableColumns + 255);
    for (int y = 0; y < normal.height(); ++y) {
        uchar* n = normal.scanLine(y);
        const uchar* h = hover.constScanLine(y);
        for (int x = 0; x < normal.width() * 3; ++x) {
            const int diff = int(h[x]) - int(n[x]);
            // The cast drops the carry, which makes the byte act as a signed step: from 200 toward
            // 100 at level 128 the entry is 206, and 406 wraps to 150.
            n[x] = static_cast<uchar>(n[x] + (table[row + diff] & 0xFF));
        }
    }
}

void TTarvButton::setPicture(const QImage& strip) {
    // Blend walks three bytes per pixel, so the strip must be in this format.
    picture_ = strip.convertToFormat(QImage::Format_RGB888);
    if (picture_.width() / 4 > 0 && picture_.height() > 0) {
        resize(picture_.width() / 4, picture_.height());
    }
    ani_ = true;
    shown_ = frame(0);
    update();
}

QImage TTarvButton::frame(int index) const {
    // Rounds down, so leftover columns are not shown; a strip under four pixels wide gives a null
    // frame.
    const int w = picture_.width() / 4;
    if (w <= 0) return {};
    return picture_.copy(index * w, 0, w, picture_.height());
}

void TTarvButton::Draw(int frameIndex) { Draw(frame(frameIndex)); }

void TTarvButton::Draw(const QImage& image) {
    shown_ = image;
    update();
}

void TTarvButton::StopFade() {
    fadeTimer_.stop();
    fadeIn_ = false;
    fadeOut_ = false;
}

void TTarvButton::FadeTimerTimer() {
    // Fresh copies each tick, because Blend overwrites its first image and the steps would
    // otherwise add up.
    work1_ = frame(0);
    work2_ = frame(1);
    if (work1_.isNull()) {
        StopFade();
        return;
    }
    if (fadeIn_) {
        Blend(work1_, work2_, level_);
        Draw(work1_);
        level_ += kFadeStep;
    }
    if (fadeOut_) {
        Blend(work1_, work2_, level_);
        Draw(work1_);
        level_ -= kFadeStep;
    }
    // Fading in from 0, the tick that blends at 250 raises the level to 260 and so ends on the
    // exact frame 1 at 255. Fading out from 255, the tick at 5 reaches -5 and ends on frame 0.
    if (level_ > 255 || level_ < 0) {
        if (fadeIn_) {
            level_ = 255;
            Draw(1);
        }
        if (fadeOut_) {
            level_ = 0;
            Draw(0);
        }
        StopFade();
    }
}

void TTarvButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QImage& image = isEnabled() ? shown_ : frame(3);
    if (!image.isNull()) p.drawImage(rect(), image);
}

void TTarvButton::enterEvent(QEnterEvent* event) {
    if (ani_ && isEnabled()) {
        // The level is kept, so entering during a fade out turns it round from where it stands.
        fadeIn_ = true;
        fadeOut_ = false;
        fadeTimer_.start();
    } else if (isEnabled()) {
        Draw(1);
    }
    QWidget::enterEvent(event);
    emit mouseEntered();
}

void TTarvButton::leaveEvent(QEvent* event) {
    if (ani_ && isEnabled()) {
        fadeOut_ = true;
        fadeIn_ = false;
        fadeTimer_.start();
    } else if (isEnabled()) {
        Draw(0);
    }
    QWidget::leaveEvent(event);
    emit mouseLeft();
}

void TTarvButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        StopFade();
        // Leaving after a press then fades back from the full hover picture.
        level_ = 255;
        Draw(2);
        pressed_ = true;
    }
    emit mouseDown(event->button());
}

void TTarvButton::mouseReleaseEvent(QMouseEvent* event) {
    // Worked out before `pressed_` is cleared below: a click needs a left press that began here
    // and a release inside.
    const bool click = event->button() == Qt::LeftButton && pressed_ &&
                       rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        StopFade();
        Draw(1);
        pressed_ = false;
    }
    emit mouseUp(event->button());
    if (click) emit clicked();
}

void TTarvButton::mouseMoveEvent(QMouseEvent* event) {
    emit mouseMoved(event->position().toPoint());
}

void TTarvButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // A button enabled again starts from its normal picture.
        StopFade();
        level_ = 0;
        shown_ = frame(0);
        update();
    }
    QWidget::changeEvent(event);
}

TTarvImage::TTarvImage(QWidget* parent) : QWidget(parent) {}

void TTarvImage::setPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void TTarvImage::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter p(this);
    p.drawImage(rect(), picture_);
}

void TTarvImage::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    emit mouseEntered();
}

void TTarvImage::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit mouseLeft();
}

void TTarvImage::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    emit mouseDown(event->button());
}

void TTarvImage::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    emit mouseUp(event->button());
    // Unlike the button, this asks for no earlier press here.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}

}  // namespace clivora
