/*
 * Scales the player's pictures to the widget and paints them centred on black. The sink runs on
 * the player's thread, reads the size from two atomics that resizeEvent fills, and queues the
 * finished image to the widget's thread, where picture_ is set and painted. Until the first resize
 * the size is 0 and pictures are dropped.
 */
#include "PreviewDisplay.h"

#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <cmath>

namespace clivora {

PreviewDisplay::PreviewDisplay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Display"));
    // Qt no longer erases the background, so paintEvent must cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Fits the width first, then the height if that is too tall: 4:3 in 290 by 166 would need 218
// rows, so it becomes 221 by 166 at x 34.
QRect PreviewDisplay::FitRect(QSize size, double aspect) {
    if (aspect <= 0 || size.isEmpty()) return {};
    int width = size.width();
    int height = static_cast<int>(std::lround(width / aspect));
    if (height > size.height()) {
        height = size.height();
        width = static_cast<int>(std::lround(height * aspect));
    }
    width = std::max(width, 1);
    height = std::max(height, 1);
    return {(size.width() - width) / 2, (size.height() - height) / 2, width, height};
}

media::FFPlayer::VideoSink PreviewDisplay::MakeSink() {
    QPointer<PreviewDisplay> self(this);
    return [this, self](const media::PlayerPicture& picture) {
        const QRect fit = FitRect(QSize(width_.load(), height_.load()), picture.DisplayAspect());
        if (fit.isEmpty()) return;
        QImage image(fit.size(), QImage::Format_RGB32);  // BGRA in memory
        if (!picture.CopyTo(32, fit.width(), fit.height(), image.bits(),
                            static_cast<int>(image.bytesPerLine()))) {
            return;
        }
        // Queued to the widget's thread; dropped when the widget is gone.
        QMetaObject::invokeMethod(
            this,
            [self, image = std::move(image)] {
                if (!self) return;
                self->picture_ = image;
                self->update();
            },
            Qt::QueuedConnection);
    };
}

void PreviewDisplay::Clear() {
    picture_ = QImage();
    update();
}

void PreviewDisplay::resizeEvent(QResizeEvent* event) {
    width_ = width();
    height_ = height();
    QWidget::resizeEvent(event);
}

void PreviewDisplay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (picture_.isNull()) return;
    // Fitted again because the widget may have been resized since the sink scaled this picture.
    const double aspect = static_cast<double>(picture_.width()) / picture_.height();
    p.drawImage(FitRect(size(), aspect), picture_);
}

}  // namespace clivora
