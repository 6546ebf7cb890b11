// Draws Clivora's application icon for the hicolor theme: a phone whose
// screen shows a play mark, on a dark rounded tile. Writes
// <folder>/<size>x<size>/io.github.clivora.Clivora.png for each size given.
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <cstdlib>

namespace {

QImage DrawIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);

    // The tile.
    QLinearGradient tile(0, 0, 0, 256);
    tile.setColorAt(0, QColor(0x2c, 0x36, 0x48));
    tile.setColorAt(1, QColor(0x1d, 0x24, 0x31));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);

    // The phone and its screen.
    p.setBrush(QColor(0xe6, 0xeb, 0xf2));
    p.drawRoundedRect(QRectF(72, 28, 112, 200), 18, 18);
    QLinearGradient screen(0, 48, 0, 196);
    screen.setColorAt(0, QColor(0x2f, 0x8f, 0xf0));
    screen.setColorAt(1, QColor(0x1c, 0x5f, 0xc4));
    p.setBrush(screen);
    p.drawRoundedRect(QRectF(82, 46, 92, 150), 6, 6);
    p.setBrush(QColor(0x2c, 0x36, 0x48));
    p.drawEllipse(QPointF(128, 211), 8, 8);

    // The play mark.
    QPainterPath play;
    play.moveTo(110, 92);
    play.lineTo(156, 121);
    play.lineTo(110, 150);
    play.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(play);
    return image;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make-app-icon FOLDER SIZE...\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        const QString dir = folder + QStringLiteral("/%1x%1").arg(size);
        if (size <= 0 || !QDir().mkpath(dir) ||
            !DrawIcon(size).save(dir + QStringLiteral("/io.github.clivora.Clivora.png"))) {
            std::fprintf(stderr, "make-app-icon: cannot write the %s icon\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
