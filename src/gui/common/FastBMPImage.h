// FastBMP and Qt's QImage, the platform bitmap of this program: a buffer
// made from an image, and a buffer drawn back onto a painter or an image.
// QImage needs no display, so neither does this.
#pragma once

#include <QImage>

#include "FastBMP.h"

class QPainter;

namespace clivora::effects {

// A buffer of the image's size with its pixels converted to 24-bit BGR.
FastBMP CreateFromImage(const QImage& image);
// An image that shares the buffer's pixels (valid while the buffer lives
// and keeps its size).
QImage ImageView(const FastRGB& bmp);
// Copies the whole buffer, unscaled, with its top-left corner at (x, y).
void DrawTo(const FastRGB& bmp, QPainter& painter, int x, int y);
void DrawTo(const FastRGB& bmp, QImage& target, int x, int y);

}  // namespace clivora::effects
