#include "ZapwellIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace zapwell {

QPixmap ZapwellIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);

    // The box: a front face and an open lid.
    const QColor box(0x3b, 0x6e, 0xc8);
    const QColor lid(0x6f, 0x9b, 0xe8);
    p.setPen(QPen(QColor(0x1f, 0x3f, 0x7a), 1.2));
    p.setBrush(box);
    p.drawRoundedRect(QRectF(4, 13, 20, 15), 2, 2);
    QPainterPath flap;
    flap.moveTo(4, 13);
    flap.lineTo(1.5, 8);
    flap.lineTo(14, 8);
    flap.lineTo(14, 13);
    flap.closeSubpath();
    p.setBrush(lid);
    p.drawPath(flap);
    p.drawPath(QTransform(-1, 0, 0, 1, 28, 0).map(flap));

    // The badge: a red disc with a white bar.
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(QColor(0xd9, 0x3b, 0x3b));
    p.drawEllipse(QPointF(24, 23), 7, 7);
    p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20.5, 23), QPointF(27.5, 23));
    return pixmap;
}

}  // namespace zapwell
