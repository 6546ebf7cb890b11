/*
 * Widgets that paint pictures and act as buttons. PictureButton cuts its strip into four equal
 * frames and keeps the picture to paint in shown_, which mouse, timer and enabled-state events
 * replace. With ani_ set, entering and leaving choose a direction and start fadeTimer_; onFadeTick
 * then moves level_ and blends frame 0 towards frame 1, so a change of direction carries on from
 * the current level. HoverImage paints one picture and reports the mouse through signals. Both
 * share ActivationKey and DrawFocusFrame.
 */
#include "PictureButton.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <array>

#include "Accessibility.h"

namespace clivora {

namespace {

constexpr int kTableRows = 256;
constexpr int kTableColumns = 511;  // differences -255..255

using BlendTable = std::array<std::uint32_t, kTableRows * kTableColumns>;

// Holds level * difference / 256 for each pair, so Blend needs no multiplication per byte. The 256
// * 511 = 130816 entries are built once, on the first call.
const BlendTable& Table() {
    static const BlendTable table = [] {
        BlendTable t{};
        for (int i = 0; i < kTableRows; ++i) {
            for (int j = -255; j <= 255; ++j) {
                // A negative product wraps to a large unsigned value, but after the shift its low
                // byte is still right modulo 256, and Blend uses no more than that. 128 * -100 =
                // -12800 gives -50, whose low byte is 206.
                const auto product = static_cast<std::uint32_t>(i * j);
                t[static_cast<std::size_t>(i * kTableColumns + j + 255)] = product >> 8;
            }
        }
        return t;
    }();
    return table;
}

}  // namespace

PictureButton::PictureButton(QWidget* parent) : QWidget(parent) {
    InstallPictureControlAccessibility();
    resize(105, 105);
    setMouseTracking(true);
    fadeTimer_.setInterval(kFadeIntervalMs);
    connect(&fadeTimer_, &QTimer::timeout, this, &PictureButton::onFadeTick);
}

// Needs i in 0..255 and j in -255..255, as nothing is checked here; adding 255 makes the column
// start at 0.
std::uint32_t PictureButton::BlendEntry(int i, int j) {
    return Table()[static_cast<std::size_t>(i * kTableColumns + j + 255)];
}

// Both pictures must have three bytes per pixel, and hover must be at least as large as normal,
// whose size alone bounds the loops.
void PictureButton::Blend(QImage& normal, const QImage& hover, int level) {
    const BlendTable& table = Table();
    const std::size_t row = static_cast<std::size_t>(level * kTableColumns + 255);
    for (int y = 0; y < normal.height(); ++y) {
        uchar* n = normal.scanLine(y);
        const uchar* h = hover.constScanLine(y);
        for (int x = 0; x < normal.width() * 3; ++x) {
            const int diff = int(h[x]) - int(n[x]);
            // The sum wraps to a byte, so adding the 206 that stands for -50 subtracts: 150 + 206
            // = 356 becomes 100.
            n[x] = static_cast<uchar>(n[x] + (table[row + diff] & 0xFF));
        }
    }
}

void PictureButton::setPicture(const QImage& strip) {
    picture_ = strip.convertToFormat(QImage::Format_RGB888);
    // A strip drawn at a higher pixel ratio holds more pixels than the
    // button covers.
    const qreal scale = picture_.devicePixelRatio();
    // A strip 840 pixels wide at ratio 2 has frames of 210 pixels and makes the button 105 wide.
    // Without a usable picture the button keeps its size.
    if (picture_.width() / 4 > 0 && picture_.height() > 0) {
        resize(qRound(picture_.width() / 4 / scale), qRound(picture_.height() / scale));
    }
    ani_ = true;
    shown_ = frame(0);
    update();
}

// With no picture, or one under four pixels wide, the result is a null image, which paintEvent
// skips and onFadeTick takes as a reason to stop.
QImage PictureButton::frame(int index) const {
    const int w = picture_.width() / 4;
    if (w <= 0) return {};
    QImage one = picture_.copy(index * w, 0, w, picture_.height());
    one.setDevicePixelRatio(picture_.devicePixelRatio());
    return one;
}

void PictureButton::Draw(int frameIndex) { Draw(frame(frameIndex)); }

void PictureButton::Draw(const QImage& image) {
    shown_ = image;
    update();
}

void PictureButton::StopFade() {
    fadeTimer_.stop();
    fadeIn_ = false;
    fadeOut_ = false;
}

void PictureButton::onFadeTick() {
    // Taken afresh on each tick, because Blend overwrites its first picture and level_ is measured
    // from the untouched normal frame, not from the last blend.
    blended_ = frame(0);
    hoverFrame_ = frame(1);
    if (blended_.isNull()) {
        StopFade();
        return;
    }
    if (fadeIn_) {
        Blend(blended_, hoverFrame_, level_);
        Draw(blended_);
        level_ += kFadeStep;
    }
    if (fadeOut_) {
        Blend(blended_, hoverFrame_, level_);
        Draw(blended_);
        level_ -= kFadeStep;
    }
    // The fade ends once a step leaves 0..255. level_ goes back to the limit so that the next fade
    // starts on a valid table row, and the exact frame is drawn because level 255 falls just
    // short: 255 * 255 / 256 gives 254.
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

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Smooth where the picture's pixel ratio is not the screen's.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The disabled frame is chosen at paint time and never stored in shown_.
    const QImage& image = isEnabled() ? shown_ : frame(3);
    if (!image.isNull()) p.drawImage(rect(), image);
    if (hasFocus()) DrawFocusFrame(p, *this);
}

namespace {
bool ActivationKey(const QKeyEvent* event) {
    return event->modifiers() == Qt::NoModifier &&
           (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
            event->key() == Qt::Key_Enter);
}
}  // namespace

void DrawFocusFrame(QPainter& painter, const QWidget& control) {
    painter.save();
    // A 2-pixel pen reaches 1 pixel to either side of its path, so the rectangle is moved in by 1
    // to keep the stroke inside the control.
    painter.setPen(QPen(QColor(0x2f, 0x8f, 0xf0), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(control.rect()).adjusted(1, 1, -1, -1), 4, 4);
    painter.restore();
}

void PictureButton::keyPressEvent(QKeyEvent* event) {
    if (!ActivationKey(event) || !isEnabled()) {
        QWidget::keyPressEvent(event);
        return;
    }
    emit clicked();
}

void PictureButton::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // paintEvent draws the focus frame from hasFocus(), so a change of focus needs a repaint.
    update();
}

void PictureButton::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void HoverImage::keyPressEvent(QKeyEvent* event) {
    if (!ActivationKey(event) || !isEnabled()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The same signals in the same order as a left click, so listeners to mouseDown or mouseUp
    // also work from the keyboard.
    emit mouseDown(Qt::LeftButton);
    emit mouseUp(Qt::LeftButton);
    emit clicked();
}

void HoverImage::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void HoverImage::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void PictureButton::enterEvent(QEnterEvent* event) {
    if (ani_ && isEnabled()) {
        fadeIn_ = true;
        fadeOut_ = false;
        fadeTimer_.start();
    } else if (isEnabled()) {
        Draw(1);
    }
    QWidget::enterEvent(event);
    emit mouseEntered();
}

void PictureButton::leaveEvent(QEvent* event) {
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

void PictureButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        StopFade();
        // Leaving the button later then fades out from the full hover picture.
        level_ = 255;
        Draw(2);
        pressed_ = true;
    }
    emit mouseDown(event->button());
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event) {
    // Worked out before pressed_ is cleared below: a click needs a left press on this button and a
    // release inside it.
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

void PictureButton::mouseMoveEvent(QMouseEvent* event) {
    emit mouseMoved(event->position().toPoint());
}

void PictureButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // A button enabled again starts from its normal picture.
        StopFade();
        level_ = 0;
        shown_ = frame(0);
        update();
    }
    QWidget::changeEvent(event);
}

HoverImage::HoverImage(QWidget* parent) : QWidget(parent) { InstallPictureControlAccessibility(); }

void HoverImage::setPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void HoverImage::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), picture_);
    if (hasFocus()) DrawFocusFrame(p, *this);
}

void HoverImage::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    emit mouseEntered();
}

void HoverImage::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit mouseLeft();
}

void HoverImage::mousePressEvent(QMouseEvent* event) {
    // QWidget's handler ignores the event, so the press also goes on to the parent widget.
    QWidget::mousePressEvent(event);
    emit mouseDown(event->button());
}

void HoverImage::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    emit mouseUp(event->button());
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}

}  // namespace clivora
