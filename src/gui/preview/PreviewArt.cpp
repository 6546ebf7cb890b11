/*
 * Paints the preview's button pictures. PreviewButton has FrameStrip call it back for four states,
 * draws a rounded face in the state's colours and passes a centred square on to DrawPreviewIcon.
 * That draws the shape itself or leaves it to the shared DrawIcon or to DrawSpeaker. Shapes are
 * given as fractions of the square and scale with the button, while pen widths and corner radii
 * are fixed.
 */
#include "PreviewArt.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "Artwork.h"

namespace clivora::art {
namespace {

void DrawSpeaker(QPainter& p, const QRectF& box, const QColor& ink, bool muted) {
    auto at = [&](double x, double y) {
        return QPointF(box.left() + x * box.width(), box.top() + y * box.height());
    };
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPolygon(QPolygonF{at(0.1, 0.38), at(0.3, 0.38), at(0.55, 0.15), at(0.55, 0.85),
                            at(0.3, 0.62), at(0.1, 0.62)});
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
    if (muted) {
        p.drawLine(at(0.68, 0.35), at(0.95, 0.65));
        p.drawLine(at(0.68, 0.65), at(0.95, 0.35));
    } else {
        // Qt counts arc angles in sixteenths of a degree from three o'clock, so each wave runs
        // from 50 degrees below to 50 degrees above the axis, open towards the speaker.
        p.drawArc(QRectF(at(0.45, 0.3), at(0.8, 0.7)), -50 * 16, 100 * 16);
        p.drawArc(QRectF(at(0.45, 0.15), at(0.98, 0.85)), -50 * 16, 100 * 16);
    }
}

void DrawPreviewIcon(QPainter& p, PreviewIcon icon, const QRectF& box, const QColor& ink) {
    auto at = [&](double x, double y) {
        return QPointF(box.left() + x * box.width(), box.top() + y * box.height());
    };
    switch (icon) {
        case PreviewIcon::Play:
            DrawIcon(p, Icon::Play, box, ink);
            break;
        case PreviewIcon::Stop:
            DrawIcon(p, Icon::Stop, box, ink);
            break;
        case PreviewIcon::Pause:
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            p.drawRoundedRect(QRectF(at(0.24, 0.18), at(0.42, 0.82)), 1.5, 1.5);
            p.drawRoundedRect(QRectF(at(0.58, 0.18), at(0.76, 0.82)), 1.5, 1.5);
            break;
        case PreviewIcon::Sound:
        case PreviewIcon::Mute:
            DrawSpeaker(p, box, ink, icon == PreviewIcon::Mute);
            break;
        case PreviewIcon::Camera:
            p.setPen(QPen(ink, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(at(0.08, 0.3), at(0.92, 0.85)), 2, 2);
            p.drawRect(QRectF(at(0.35, 0.18), at(0.62, 0.3)));
            p.drawEllipse(QRectF(at(0.36, 0.42), at(0.64, 0.74)));
            break;
        case PreviewIcon::Menu:
            DrawIcon(p, Icon::ChevronDown, box, ink);
            break;
    }
}

}  // namespace

QImage PreviewButton(QSize frame, PreviewIcon icon) {
    using namespace palette;
    return FrameStrip(
        frame, 4, QImage::Format_ARGB32_Premultiplied,
        [icon](QPainter& p, const QRectF& r, int state) {
            p.fillRect(r, kPanel);
            const QColor face = state == 1   ? QColor(0x2e, 0x3a, 0x50)
                                : state == 2 ? QColor(0x18, 0x1f, 0x2b)
                                             : QColor(0x25, 0x2e, 0x3f);
            p.setPen(QPen(state == 1 ? kAccent : kPanelEdge, 1));
            p.setBrush(face);
            // The half-pixel inset keeps the one-pixel outline inside the frame; the corners left
            // outside it show the panel colour filled in above.
            p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
            // A disabled button differs from a normal one in its ink alone, since both get the
            // same face and edge.
            const QColor ink = state == 3 ? kDisabledText : state == 0 ? kText : kAccent;
            // Leaves 6 pixels on both sides of the shorter edge: a 37 by 36 frame gets a 24-pixel
            // icon.
            const double side = std::min(r.width(), r.height()) - 12;
            DrawPreviewIcon(
                p, icon, QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side),
                ink);
        });
}

}  // namespace clivora::art
