/*
 * Moves pixels between QImage and the program's own buffers as 24-bit BGR: one way copies them,
 * the other wraps the buffer for drawing.
 */
#include "FastBMPImage.h"

#include <QPainter>
#include <cstring>

namespace clivora::effects {

FastBMP CreateFromImage(const QImage& image) {
    if (image.isNull()) return {};
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    FastBMP bmp = FastBMP::CreateBlank(bgr.width(), bgr.height());
    for (int y = 0; y < bmp.Height; ++y) {
        // Copied row by row because QImage pads its rows to 4 bytes: 5 pixels take 15 bytes in a
        // 16-byte row.
        std::memcpy(bmp.Pixel(0, y), bgr.constScanLine(y), static_cast<std::size_t>(3 * bmp.Width));
    }
    return bmp;
}

QImage ImageView(const FastRGB& bmp) {
    if (bmp.Width <= 0 || bmp.Height <= 0) return {};
    // Rows follow each other at RowStride in one block for every buffer
    // that owns or wraps its pixels.
    return QImage(bmp.PixelData, bmp.Width, bmp.Height, bmp.RowStride, QImage::Format_BGR888);
}

void DrawTo(const FastRGB& bmp, QPainter& painter, int x, int y) {
    const QImage view = ImageView(bmp);
    if (!view.isNull()) painter.drawImage(x, y, view);
}

void DrawTo(const FastRGB& bmp, QImage& target, int x, int y) {
    QPainter painter(&target);
    // Source mode replaces the target's pixels instead of blending with them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    DrawTo(bmp, painter, x, y);
}

}  // namespace clivora::effects
