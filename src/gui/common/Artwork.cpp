/*
 * Draws the program's pictures in code with QPainter: button strips, window backgrounds, list rows
 * and small icons. Canvas makes an image sized for the screen's pixel ratio, so the drawing code
 * works in logical units; FrameStrip lays several such canvases side by side, and Strip narrows
 * that to the four button states. DrawIcon scales one set of shapes into whatever box a caller
 * gives. Texts are translated and painted in at drawing time, so a finished picture keeps the
 * language and pixel ratio it was made with and has to be drawn again when either changes.
 */
#include "Artwork.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace clivora::art {

using namespace palette;

namespace {

// The values are also the positions of the frames in a strip, because Strip casts the frame index
// straight to State. Reordering them moves the frames in every button picture.
enum State { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };

// A strip of the four button frames.
QImage Strip(QSize frame, const std::function<void(QPainter&, const QRectF&, State)>& draw) {
    // RGB32 has no alpha, so a button's draw function must first fill its whole rectangle with the
    // colour that lies behind the button; otherwise the area outside the rounded corners stays
    // black. Capturing draw by reference is enough, since FrameStrip makes its calls before it
    // returns.
    return FrameStrip(frame, 4, QImage::Format_RGB32,
                      [&draw](QPainter& p, const QRectF& r, int index) {
                          p.setRenderHint(QPainter::TextAntialiasing);
                          draw(p, r, static_cast<State>(index));
                      });
}

// The size is in pixels and not in points, so text keeps its proportion to the fixed rectangles
// whatever the screen's DPI setting. The cast drops a fraction: 11.5 becomes 11. Qt substitutes
// another family when this one is not installed, so text widths can differ between systems.
QFont UiFont(double pixelSize, bool bold = false) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(static_cast<int>(pixelSize));
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// Round caps reach half the pen width beyond the end points, so a shape drawn with this pen needs
// that much room inside its box.
QPen Stroke(const QColor& c, double width = 2.0) {
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Draws only the mark; text beside it is left to the caller. The save and restore matter to
// callers that go on drawing with the pen and brush they had before.
void Wordmark(QPainter& p, QPointF at, double size) {
    // A rounded square with a play triangle, then the name.
    p.save();
    const QRectF mark(at.x(), at.y(), size, size);
    QLinearGradient g(mark.topLeft(), mark.bottomRight());
    g.setColorAt(0, kAccent);
    g.setColorAt(1, kAccentDark);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(mark, size * 0.25, size * 0.25);
    // The smaller inset on the right moves the centre of the box to 0.52 of the size, which
    // balances a triangle whose weight lies to the left. For size 72 the box is 43.2 by 40.32, and
    // DrawIcon uses the 40.32 square in its middle.
    DrawIcon(p, Icon::Play, mark.adjusted(size * 0.22, size * 0.22, -size * 0.18, -size * 0.22),
             Qt::white);
    p.restore();
}

}  // namespace

// The application's ratio is the highest among its screens, so pictures are made for the densest
// one. Without an application object the ratio is 1.
qreal PictureScale() { return qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0; }

// Rounds up so that a picture covers its last partial pixel: 15 at 1.25 is 18.75 and gives 19. The
// small subtraction absorbs floating-point error: 100 at 1.1 comes out a hair above 110 and would
// otherwise give 111.
int Pixels(int logical, qreal scale) { return static_cast<int>(std::ceil(logical * scale - 1e-6)); }

QImage Canvas(QSize size, QImage::Format format, qreal scale) {
    QImage image(Pixels(size.width(), scale), Pixels(size.height(), scale), format);
    // From here on a painter on this image takes logical coordinates and Qt multiplies them by the
    // ratio.
    image.setDevicePixelRatio(scale);
    // A new QImage has uninitialised pixels, so it is filled even when the caller paints over all
    // of it later.
    image.fill(image.hasAlphaChannel() ? Qt::transparent : Qt::black);
    return image;
}

QImage FrameStrip(QSize frame, int count, QImage::Format format,
                  const std::function<void(QPainter&, const QRectF&, int)>& draw) {
    const qreal scale = PictureScale();
    // One frame is rounded up first and then multiplied, so each frame starts on a whole pixel. A
    // frame 15 wide at 1.25 takes 19 pixels and four take 76, where rounding the total of 60 would
    // give 75 and put the later frames out of step.
    const int frameWidth = Pixels(frame.width(), scale);
    QImage strip(frameWidth * count, Pixels(frame.height(), scale), format);
    strip.fill(strip.hasAlphaChannel() ? Qt::transparent : Qt::black);
    QPainter stripPainter(&strip);
    // Source mode copies the alpha values as they are instead of blending the frame with what the
    // strip already holds.
    stripPainter.setCompositionMode(QPainter::CompositionMode_Source);
    for (int i = 0; i < count; ++i) {
        QImage one = Canvas(frame, format, scale);
        // The whole canvas: at a fractional ratio it is a part of a pixel
        // larger than the frame, and an edge left undrawn would show as a line.
        const QRectF whole(QPointF(0, 0), one.deviceIndependentSize());
        // Each frame gets a new painter, so a pen, brush or font set for one state does not carry
        // over to the next.
        QPainter p(&one);
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipRect(whole);
        draw(p, whole, i);
        // The painter has to finish with the frame before the frame's ratio is changed and it is
        // copied into the strip.
        p.end();
        // With a ratio of 1 the copy is pixel for pixel. The strip has no ratio of its own yet, so
        // a frame that kept its ratio would be drawn shrunken.
        one.setDevicePixelRatio(1);
        stripPainter.drawImage(i * frameWidth, 0, one);
    }
    stripPainter.end();
    // Set only now, because the loop above places the frames in device pixels.
    strip.setDevicePixelRatio(scale);
    return strip;
}

// Draws one icon in a single colour. The shapes are given as fractions of a square, so the same
// numbers serve each size; the caller's pen, brush and render hints come back at the end.
void DrawIcon(QPainter& p, Icon icon, const QRectF& box, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double s = std::min(box.width(), box.height());
    // The largest square that fits, centred in the box. A box of 40 by 24 gives a 24 square that
    // starts 8 from the left, so icons are not stretched.
    const QRectF b(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    // A twelfth of the side, but at least 1.5 so that small icons stay readable: a side of 24
    // gives 2, while a side of 13 would give 1.08 and is raised to 1.5.
    const double w = std::max(1.5, s / 12);
    p.setPen(Stroke(color, w));
    p.setBrush(Qt::NoBrush);
    // Turns fractions of the square into painter coordinates: (0, 0) is its top left corner and
    // (1, 1) its bottom right.
    auto at = [&](double x, double y) { return QPointF(b.left() + x * s, b.top() + y * s); };
    switch (icon) {
        case Icon::Disc:
            p.drawEllipse(b.adjusted(w, w, -w, -w));
            p.drawEllipse(QRectF(at(0.38, 0.38), at(0.62, 0.62)));
            // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. This one
            // runs from 100 to 160 degrees, a glint at the upper left of the disc.
            p.drawArc(QRectF(at(0.2, 0.2), at(0.8, 0.8)), 100 * 16, 60 * 16);
            break;
        case Icon::Down:
        case Icon::ChevronDown:
            p.drawPolyline(QPolygonF{at(0.25, 0.4), at(0.5, 0.65), at(0.75, 0.4)});
            break;
        case Icon::ChevronUp:
            p.drawPolyline(QPolygonF{at(0.25, 0.6), at(0.5, 0.35), at(0.75, 0.6)});
            break;
        case Icon::Add:
            p.drawRoundedRect(QRectF(at(0.1, 0.18), at(0.78, 0.82)), s * 0.08, s * 0.08);
            p.drawLine(at(0.44, 0.36), at(0.44, 0.64));
            p.drawLine(at(0.3, 0.5), at(0.58, 0.5));
            p.drawPolyline(QPolygonF{at(0.78, 0.38), at(0.92, 0.3), at(0.92, 0.7), at(0.78, 0.62)});
            break;
        case Icon::Clear:
            p.drawLine(at(0.2, 0.28), at(0.8, 0.28));
            p.drawPolyline(QPolygonF{at(0.4, 0.28), at(0.42, 0.16), at(0.58, 0.16), at(0.6, 0.28)});
            p.drawPolyline(
                QPolygonF{at(0.28, 0.28), at(0.32, 0.86), at(0.68, 0.86), at(0.72, 0.28)});
            p.drawLine(at(0.44, 0.42), at(0.44, 0.74));
            p.drawLine(at(0.56, 0.42), at(0.56, 0.74));
            break;
        case Icon::Edit: {
            // Scissors: two rings and crossed blades.
            p.drawEllipse(QRectF(at(0.14, 0.6), at(0.38, 0.84)));
            p.drawEllipse(QRectF(at(0.62, 0.6), at(0.86, 0.84)));
            p.drawLine(at(0.33, 0.62), at(0.74, 0.12));
            p.drawLine(at(0.67, 0.62), at(0.26, 0.12));
            break;
        }
        case Icon::Options: {
            const QPointF c = b.center();
            const double outer = s * 0.42;
            const double inner = s * 0.3;
            QPainterPath gear;
            // Sixteen steps of 22.5 degrees, alternately on the outer and the inner radius, make
            // eight teeth. Each step draws a flat from p1 to p2, and the next starts at the same
            // angle on the other radius, which gives the side of a tooth. Starting half a step
            // back centres the first tooth on three o'clock.
            for (int i = 0; i < 16; ++i) {
                const double a = i * std::numbers::pi / 8 - std::numbers::pi / 16;
                const double r = (i % 2 == 0) ? outer : inner;
                const double a2 = a + std::numbers::pi / 8;
                const QPointF p1(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
                const QPointF p2(c.x() + r * std::cos(a2), c.y() + r * std::sin(a2));
                if (i == 0) gear.moveTo(p1);
                gear.lineTo(p1);
                gear.lineTo(p2);
            }
            gear.closeSubpath();
            p.drawPath(gear);
            p.drawEllipse(c, s * 0.12, s * 0.12);
            break;
        }
        case Icon::Info:
            p.drawEllipse(b.adjusted(w, w, -w, -w));
            p.drawLine(at(0.5, 0.45), at(0.5, 0.72));
            // The brush is needed for the dot alone, so it is set after the ring, which would
            // otherwise be filled too.
            p.setBrush(color);
            p.drawEllipse(at(0.5, 0.3), w * 0.6, w * 0.6);
            break;
        case Icon::Minimise:
            p.drawLine(at(0.28, 0.62), at(0.72, 0.62));
            break;
        case Icon::Close:
            p.drawLine(at(0.3, 0.3), at(0.7, 0.7));
            p.drawLine(at(0.7, 0.3), at(0.3, 0.7));
            break;
        case Icon::Folder:
        case Icon::OpenFolder: {
            QPainterPath path;
            path.moveTo(at(0.1, 0.28));
            path.lineTo(at(0.38, 0.28));
            path.lineTo(at(0.46, 0.36));
            path.lineTo(at(0.9, 0.36));
            path.lineTo(at(0.9, 0.78));
            path.lineTo(at(0.1, 0.78));
            path.closeSubpath();
            p.drawPath(path);
            // The two folder icons share the outline; this one adds an arrow pointing up inside
            // it.
            if (icon == Icon::OpenFolder) {
                p.drawLine(at(0.5, 0.68), at(0.5, 0.46));
                p.drawPolyline(QPolygonF{at(0.4, 0.55), at(0.5, 0.45), at(0.6, 0.55)});
            }
            break;
        }
        case Icon::Flag:
            p.drawLine(at(0.25, 0.15), at(0.25, 0.88));
            p.drawPolygon(QPolygonF{at(0.25, 0.18), at(0.78, 0.32), at(0.25, 0.5)});
            break;
        case Icon::Play:
            // The solid icons go without a pen, so their edges lie exactly on the given points and
            // are not widened by an outline.
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawPolygon(QPolygonF{at(0.28, 0.15), at(0.88, 0.5), at(0.28, 0.85)});
            break;
        case Icon::Stop:
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawRoundedRect(QRectF(at(0.22, 0.22), at(0.78, 0.78)), s * 0.08, s * 0.08);
            break;
        case Icon::Pause:  // two upright bars
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawRoundedRect(QRectF(at(0.26, 0.18), at(0.43, 0.82)), s * 0.05, s * 0.05);
            p.drawRoundedRect(QRectF(at(0.57, 0.18), at(0.74, 0.82)), s * 0.05, s * 0.05);
            break;
    }
    p.restore();
}

QImage MainBackground(bool expanded) {
    // The expanded form only adds 164 units at the bottom. Everything above keeps its place, so
    // controls laid over the picture need not move when it grows.
    const int height = expanded ? 680 : 516;
    QImage img = Canvas(QSize(877, height), QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // rect() is in device pixels while the painter counts in logical units, so above a ratio of 1
    // this rectangle is larger than the picture and is clipped. It thus also covers the partial
    // pixel at the right and bottom edges.
    p.fillRect(img.rect(), kBody);
    p.fillRect(0, 0, 877, 24, kTitleBar);
    p.fillRect(0, 24, 877, 72, kToolbar);
    p.fillRect(0, 95, 877, 1, kPanelEdge);

    Wordmark(p, QPointF(10, 4), 16);
    p.setPen(kText);
    p.setFont(UiFont(13, true));
    p.drawText(QRectF(32, 0, 300, 24), Qt::AlignVCenter, QStringLiteral("Clivora"));
    p.setPen(kMutedText);
    p.setFont(UiFont(11));
    p.drawText(QRectF(96, 0, 400, 24), Qt::AlignVCenter,
               QCoreApplication::translate("Artwork", "Video and DVD converter"));

    // Panels behind the preview and the source list.
    p.setPen(QPen(kPanelEdge, 1));
    p.setBrush(kPanel);
    // The half units put the middle of a one-unit pen in the middle of a pixel at ratio 1, so the
    // line fills one pixel row instead of spreading faintly over two.
    p.drawRoundedRect(QRectF(8.5, 99.5, 300, 280), 6, 6);
    p.drawRoundedRect(QRectF(312.5, 99.5, 556, 280), 6, 6);

    // Profile and output rows.
    p.drawRoundedRect(QRectF(8.5, 389.5, 722, 96), 6, 6);
    p.setPen(kMutedText);
    p.setFont(UiFont(12, true));
    p.drawText(QRectF(20, 402, 72, 24), Qt::AlignVCenter,
               QCoreApplication::translate("Artwork", "Profile"));
    p.drawText(QRectF(20, 439, 72, 24), Qt::AlignVCenter,
               QCoreApplication::translate("Artwork", "Output"));

    if (expanded) {
        p.setPen(QPen(kPanelEdge, 1));
        p.setBrush(kPanel);
        p.drawRoundedRect(QRectF(8.5, 510.5, 860, 160), 6, 6);
        p.setPen(kMutedText);
        p.setFont(UiFont(12, true));
        p.drawText(QRectF(20, 514, 400, 20), Qt::AlignVCenter,
                   QCoreApplication::translate("Artwork", "Output parameters"));
    }
    return img;
}

// Normal and disabled frames show the bare toolbar colour, with the face and the accent line added
// for hover and pressed. With a caption the text ends at 56, or 57 when pressed, so such a frame
// must be at least that high.
QImage ToolbarButton(QSize frame, Icon icon, const QString& caption) {
    return Strip(frame, [&](QPainter& p, const QRectF& r, State s) {
        p.fillRect(r, kToolbar);
        const QRectF face = r.adjusted(2, 2, -2, -2);
        if (s == kHover || s == kPressed) {
            QLinearGradient g(face.topLeft(), face.bottomLeft());
            g.setColorAt(0, s == kHover ? QColor(0x2a, 0x34, 0x47) : QColor(0x14, 0x19, 0x23));
            g.setColorAt(1, s == kHover ? QColor(0x22, 0x2b, 0x3b) : QColor(0x18, 0x1e, 0x2a));
            p.setPen(QPen(s == kHover ? kPanelEdge : kAccentDark, 1));
            p.setBrush(g);
            p.drawRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
            p.fillRect(QRectF(face.left() + 10, face.bottom() - 3, face.width() - 20, 2), kAccent);
        }
        const QColor ink = s == kDisabled ? kDisabledText : s == kPressed ? kAccent : kText;
        // The pressed frame moves icon and caption down by one unit, which makes the button seem
        // to sink.
        const double shift = s == kPressed ? 1 : 0;
        const bool withCaption = !caption.isEmpty();
        // Above a caption the icon sits at a fixed height of 9; alone it is slightly smaller and
        // centred in both directions.
        const QRectF iconBox =
            withCaption ? QRectF(r.center().x() - 12, 9 + shift, 24, 24)
                        : QRectF(r.center().x() - 11, r.center().y() - 11 + shift, 22, 22);
        // The icon turns to the accent colour already on hover, while the caption does so only
        // when pressed.
        DrawIcon(p, icon, iconBox, s == kDisabled ? kDisabledText : s == kNormal ? kText : kAccent);
        if (withCaption) {
            p.setPen(ink);
            p.setFont(UiFont(12, true));
            p.drawText(QRectF(0, 36 + shift, r.width(), 20), Qt::AlignCenter, caption);
        }
    });
}

// The band is the colour of the window strip the button lies on and shows through around its
// rounded face. The danger flag changes only the hover and pressed faces; at rest such a button
// looks like the others.
QImage TitleButton(QSize frame, Icon icon, const QColor& band, bool danger) {
    return Strip(frame, [&](QPainter& p, const QRectF& r, State s) {
        p.fillRect(r, band);
        if (s == kHover || s == kPressed) {
            QColor face = danger ? kDanger : QColor(0x2a, 0x34, 0x47);
            // A factor of 130 divides the brightness by 1.3, so the pressed face keeps about 77
            // percent of it.
            if (s == kPressed) face = face.darker(130);
            p.setPen(Qt::NoPen);
            p.setBrush(face);
            p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 4, 4);
        }
        const QColor ink = s == kDisabled ? kDisabledText : (s == kNormal ? kMutedText : kText);
        // The shorter side less a margin of 2 all round: a frame of 20 by 18 gives an icon of 14.
        const double side = std::min(r.width(), r.height()) - 4;
        DrawIcon(p, icon, QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side),
                 ink);
    });
}

QImage SmallButton(QSize frame, Icon icon, const QString& caption, const QColor& band) {
    return Strip(frame, [&](QPainter& p, const QRectF& r, State s) {
        p.fillRect(r, band);
        const QColor face = s == kHover     ? QColor(0x2e, 0x3a, 0x50)
                            : s == kPressed ? QColor(0x18, 0x1f, 0x2b)
                                            : QColor(0x25, 0x2e, 0x3f);
        p.setPen(QPen(s == kHover ? kAccent : kPanelEdge, 1));
        p.setBrush(face);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        const QColor ink = s == kDisabled ? kDisabledText : s == kNormal ? kText : kAccent;
        // The icon keeps 4 units free above and below. In a frame of 90 by 24 it is 16 wide; with
        // a caption it starts at 6, and the text has the room from 24 to 88.
        const double side = r.height() - 8;
        double x = caption.isEmpty() ? r.center().x() - side / 2 : 6;
        DrawIcon(p, icon, QRectF(x, 4, side, side), ink);
        if (!caption.isEmpty()) {
            p.setPen(s == kDisabled ? kDisabledText : kText);
            p.setFont(UiFont(11, true));
            p.drawText(QRectF(x + side + 2, 0, r.width() - x - side - 4, r.height()),
                       Qt::AlignCenter, caption);
        }
    });
}

// Both forms share one geometry, so exchanging the Convert strip for the Cancel strip changes the
// colours, the icon and the word without moving the disc.
QImage RunButton(bool cancel) {
    return Strip(QSize(104, 104), [&](QPainter& p, const QRectF& r, State s) {
        p.fillRect(r, kBody);
        const QColor top = cancel ? QColor(0xf0, 0x64, 0x5a) : QColor(0x4d, 0xa6, 0xff);
        const QColor bottom = cancel ? QColor(0xb8, 0x2e, 0x2e) : kAccentDark;
        QRadialGradient halo(r.center(), 52);
        // The disc has a radius of 42 and the halo one of 52. The colour held up to 0.8, which is
        // 41.6, therefore lies hidden under the disc, and what shows is a ring that fades into the
        // window colour at the frame's edge.
        halo.setColorAt(0.8, s == kHover ? top.darker(250) : kPanel);
        halo.setColorAt(1.0, kBody);
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
        p.drawEllipse(r);
        const QRectF disc = r.adjusted(10, 10, -10, -10).translated(0, s == kPressed ? 1 : 0);
        QLinearGradient g(disc.topLeft(), disc.bottomLeft());
        if (s == kDisabled) {
            g.setColorAt(0, QColor(0x3a, 0x42, 0x50));
            g.setColorAt(1, QColor(0x2a, 0x30, 0x3b));
        } else {
            g.setColorAt(0, s == kHover ? top.lighter(112) : top);
            g.setColorAt(1, s == kPressed ? bottom.darker(115) : bottom);
        }
        p.setBrush(g);
        p.setPen(QPen(s == kDisabled ? kPanelEdge : top.lighter(130), 1.5));
        p.drawEllipse(disc);
        const QColor ink = s == kDisabled ? kDisabledText : Qt::white;
        // The triangle is moved 3 units to the right, because centred by its box it would look too
        // far left; the square needs no such shift.
        DrawIcon(p, cancel ? Icon::Stop : Icon::Play,
                 QRectF(disc.center().x() - 16 + (cancel ? 0 : 3), disc.top() + 16, 32, 32), ink);
        p.setPen(ink);
        p.setFont(UiFont(11, true));
        p.drawText(QRectF(disc.left(), disc.top() + 52, disc.width(), 18), Qt::AlignCenter,
                   cancel ? QCoreApplication::translate("Artwork", "Cancel")
                          : QCoreApplication::translate("Artwork", "Convert"));
    });
}

QImage ExpandBar(bool expanded) {
    return Strip(QSize(860, 15), [&](QPainter& p, const QRectF& r, State s) {
        p.fillRect(r, kBody);
        const QColor line = s == kNormal ? kPanelEdge : s == kDisabled ? kPanel : kAccentDark;
        p.fillRect(QRectF(0, 7, r.width(), 1), line);
        // The tab is centred on the bar, from about 360 to 500, and its opaque brush covers the
        // line that was drawn across the full width first.
        const QRectF tab(r.center().x() - 70, 0, 140, 15);
        p.setPen(QPen(line, 1));
        p.setBrush(s == kHover ? QColor(0x22, 0x2b, 0x3b) : kBody);
        p.drawRoundedRect(tab.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        const QColor ink = s == kDisabled ? kDisabledText : s == kNormal ? kMutedText : kText;
        // Arrow and text name what a click will do and not the present state, so the expanded form
        // points up and offers fewer settings.
        DrawIcon(p, expanded ? Icon::ChevronUp : Icon::ChevronDown,
                 QRectF(tab.left() + 8, 1, 13, 13), ink);
        p.setPen(ink);
        p.setFont(UiFont(10));
        p.drawText(tab.adjusted(22, 0, -4, 0), Qt::AlignVCenter,
                   expanded ? QCoreApplication::translate("Artwork", "Fewer settings")
                            : QCoreApplication::translate("Artwork", "More settings"));
    });
}

QImage ProfileBar() {
    QImage img = Canvas(QSize(622, 21), QImage::Format_RGB32);
    // The fill supplies the panel colour outside the rounded corners, as the picture has no
    // transparency.
    img.fill(kPanel);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kPanelEdge, 1));
    p.setBrush(QColor(0x12, 0x17, 0x1f));
    p.drawRoundedRect(QRectF(0.5, 0.5, 621, 20), 4, 4);
    // The arrow takes the room from 600 to 615, so text laid over the bar should end before it.
    DrawIcon(p, Icon::ChevronDown, QRectF(600, 3, 15, 15), kMutedText);
    return img;
}

QImage LogoPanel(int height, int width) {
    // The artwork was laid out for 860 by 286, so smaller requests are raised to that size and the
    // result can be larger than what was asked for.
    height = std::max(height, 286);
    width = std::max(width, 860);
    QImage img = Canvas(QSize(width, height), QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient g(0, 0, width, height);
    g.setColorAt(0, QColor(0x18, 0x22, 0x34));
    g.setColorAt(1, QColor(0x12, 0x17, 0x20));
    p.fillRect(img.rect(), g);
    // Centres the artwork in a larger panel. The integer division keeps the offset whole, so lines
    // stay sharp: a width of 901 moves it by 20.
    p.translate((width - 860) / 2, (height - 286) / 2);
    // Soft light behind the mark.
    QRadialGradient glow(QPointF(215, 143), 190);
    // Both stops have the same colour and only the opacity falls to zero. The circle below has the
    // gradient's own radius, so the light ends without a visible rim.
    glow.setColorAt(0, QColor(0x2f, 0x8f, 0xf0, 70));
    glow.setColorAt(1, QColor(0x2f, 0x8f, 0xf0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(215, 143), 190, 190);
    // A film strip running into a phone.
    p.setBrush(QColor(0x26, 0x30, 0x42));
    p.drawRoundedRect(QRectF(90, 108, 170, 70), 8, 8);
    p.setBrush(kBody);
    // Eight holes, 10 wide and 20 apart, run from 100 to 250 and leave 10 free at both ends of the
    // strip. The two rows keep 6 units from its upper and lower edges.
    for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(100 + i * 20, 114, 10, 7));
        p.drawRect(QRectF(100 + i * 20, 165, 10, 7));
    }
    p.setBrush(QColor(0x3a, 0x4a, 0x66));
    p.drawRect(QRectF(100, 126, 70, 34));
    p.drawRect(QRectF(180, 126, 70, 34));
    p.setPen(Stroke(kAccent, 3));
    // The arrow lies in the gap between the strip, which ends at 260, and the phone, which starts
    // at 312.
    p.drawLine(QPointF(272, 143), QPointF(296, 143));
    p.drawPolyline(QPolygonF{QPointF(287, 134), QPointF(297, 143), QPointF(287, 152)});
    p.setPen(QPen(QColor(0x5a, 0x6b, 0x86), 3));
    p.setBrush(QColor(0x10, 0x14, 0x1c));
    p.drawRoundedRect(QRectF(312, 78, 76, 132), 12, 12);
    QLinearGradient screen(320, 92, 380, 190);
    screen.setColorAt(0, kAccent);
    screen.setColorAt(1, kAccentDark);
    p.setPen(Qt::NoPen);
    p.setBrush(screen);
    // The screen leaves 8 units of the case at the sides, 14 above and 18 below.
    p.drawRoundedRect(QRectF(320, 92, 60, 100), 4, 4);
    DrawIcon(p, Icon::Play, QRectF(338, 130, 26, 26), Qt::white);

    p.setPen(kText);
    p.setFont(UiFont(44, true));
    p.drawText(QRectF(450, 70, 400, 60), Qt::AlignVCenter, QStringLiteral("Clivora"));
    p.setPen(kMutedText);
    p.setFont(UiFont(15));
    p.drawText(QRectF(452, 130, 400, 24), Qt::AlignVCenter,
               QCoreApplication::translate("Artwork", "Convert videos and DVDs for your phone"));
    p.setFont(UiFont(12));
    p.drawText(
        QRectF(452, 170, 400, 20), Qt::AlignVCenter,
        QCoreApplication::translate("Artwork", "Start with \"Add Video\" or \"Load DVD\" above."));
    p.resetTransform();
    p.setPen(QPen(kPanelEdge, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(0.5, 0.5, 859, height - 1), 6, 6);
    return img;
}

QImage SplashPicture() {
    QImage img = Canvas(QSize(420, 160), QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient g(0, 0, 420, 160);
    g.setColorAt(0, QColor(0x1c, 0x2a, 0x42));
    g.setColorAt(1, QColor(0x11, 0x16, 0x1f));
    p.fillRect(img.rect(), g);
    // The light is centred on the mark drawn below: a mark of 72 placed at (40, 44) has its middle
    // at (76, 80). Move both together.
    QRadialGradient glow(QPointF(76, 80), 90);
    glow.setColorAt(0, QColor(0x2f, 0x8f, 0xf0, 90));
    glow.setColorAt(1, QColor(0x2f, 0x8f, 0xf0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(76, 80), 90, 90);
    Wordmark(p, QPointF(40, 44), 72);
    p.setPen(kText);
    p.setFont(UiFont(38, true));
    p.drawText(QRectF(134, 36, 280, 52), Qt::AlignVCenter, QStringLiteral("Clivora"));
    p.setPen(kMutedText);
    p.setFont(UiFont(13));
    // The version stays outside the translated text, so this phrase is the same key as in the main
    // window and the about picture and needs one translation.
    p.drawText(QRectF(136, 88, 280, 22), Qt::AlignVCenter,
               QCoreApplication::translate("Artwork", "Video and DVD converter") +
                   QStringLiteral("  6.0"));
    p.fillRect(QRectF(136, 118, 120, 3), kAccent);
    p.setPen(QPen(kPanelEdge, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, 419, 159));
    return img;
}

QImage AboutBackground() {
    QImage img = Canvas(QSize(431, 267), QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient g(0, 0, 0, 267);
    g.setColorAt(0, QColor(0x1b, 0x24, 0x36));
    g.setColorAt(1, kBody);
    p.fillRect(img.rect(), g);
    p.fillRect(0, 0, 431, 24, kTitleBar);
    p.setPen(kMutedText);
    p.setFont(UiFont(11));
    p.drawText(QRectF(12, 0, 300, 24), Qt::AlignVCenter,
               QCoreApplication::translate("Artwork", "About Clivora"));
    Wordmark(p, QPointF(30, 56), 56);
    p.setPen(kText);
    p.setFont(UiFont(30, true));
    p.drawText(QRectF(104, 52, 300, 40), Qt::AlignVCenter, QStringLiteral("Clivora"));
    p.setPen(kMutedText);
    p.setFont(UiFont(12));
    // Both values go into a single arg call, which replaces the markers in one pass; a percent
    // sign inside the translated description is not taken for a marker. The markers also let a
    // translation change the order.
    p.drawText(QRectF(106, 90, 300, 20), Qt::AlignVCenter,
               QCoreApplication::translate("Artwork", "Version %1  -  %2")
                   .arg(QStringLiteral("6.0"),
                        QCoreApplication::translate("Artwork", "Video and DVD converter")));
    p.setPen(QPen(kPanelEdge, 1));
    p.drawLine(QPointF(30, 136), QPointF(401, 136));
    p.setPen(kMutedText);
    p.setFont(UiFont(11));
    // This label and the next end at 110. The rest of their rows is left blank for whatever is
    // laid over the picture.
    p.drawText(QRectF(30, 146, 80, 20), Qt::AlignVCenter,
               QCoreApplication::translate("Artwork", "Home page"));
    p.drawText(QRectF(30, 172, 80, 20), Qt::AlignVCenter,
               QCoreApplication::translate("Artwork", "Product"));
    p.drawText(QRectF(30, 226, 380, 20), Qt::AlignVCenter,
               QCoreApplication::translate("Artwork",
                                           "Built on the FFmpeg libraries, SDL and libdvdread."));
    p.setPen(QPen(kPanelEdge, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, 430, 266));
    return img;
}

QImage DialogBackground(QSize size, const QString& title) {
    QImage img = Canvas(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(0x1b, 0x24, 0x36));
    g.setColorAt(1, kBody);
    p.fillRect(img.rect(), g);
    p.fillRect(0, 0, size.width(), 24, kTitleBar);
    p.setPen(kMutedText);
    p.setFont(UiFont(11));
    // The title gets the room from 12 up to 68 units before the right edge and is clipped there,
    // so a long one does not run over the end of the title bar.
    p.drawText(QRectF(12, 0, size.width() - 80, 24), Qt::AlignVCenter, title);
    p.setPen(QPen(kPanelEdge, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1));
    return img;
}

QImage WaitBackground() {
    QImage img = Canvas(QSize(353, 93), QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient g(0, 0, 0, 93);
    g.setColorAt(0, QColor(0x1f, 0x28, 0x3a));
    g.setColorAt(1, kBody);
    p.fillRect(img.rect(), g);
    Wordmark(p, QPointF(12, 14), 26);
    p.setPen(kText);
    p.setFont(UiFont(14, true));
    p.drawText(QRectF(48, 12, 290, 30), Qt::AlignVCenter,
               QCoreApplication::translate("Artwork", "Working, please wait..."));
    p.setPen(QPen(kPanelEdge, 1));
    // No brush is set in this function: the painter starts without one and Wordmark gives back
    // what it found, so this draws only the outline. With a brush left active it would paint over
    // the text.
    p.drawRect(QRectF(0.5, 0.5, 352, 92));
    return img;
}

QImage LoadFrame(int index, int count) {
    // Frames of a picture file: always at one pixel per pixel.
    QImage img = Canvas(kLoadFrameSize, QImage::Format_RGB32, 1.0);
    img.fill(QColor(0x18, 0x1e, 0x2a));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The track stands 3.5 units in from the top and bottom, and the clip set below keeps the
    // stripes inside its border.
    const QRectF track(0.5, 3.5, kLoadFrameSize.width() - 1, kLoadFrameSize.height() - 7);
    p.setPen(QPen(QColor(0x2c, 0x36, 0x48), 1));
    p.setBrush(QColor(0x10, 0x14, 0x1c));
    p.drawRoundedRect(track, 4, 4);
    // Diagonal stripes that slide one stripe width per cycle.
    p.setClipRect(track.adjusted(1, 1, -1, -1));
    const double period = 24;
    // The offset grows from 0 towards one full period: with 12 frames, frame 3 is moved by 6. A
    // frame numbered 12 would equal frame 0, so the cycle repeats without a jump. The lower limit
    // of 1 avoids dividing by zero.
    const double offset = period * index / std::max(1, count);
    p.setPen(Qt::NoPen);
    // Starts two periods to the left, because a slanted stripe is 22 wide and has to enter from
    // outside the picture. At offset 0 the first one spans -48 to -26.
    for (double x = -period * 2 + offset; x < kLoadFrameSize.width() + period; x += period) {
        // The stripe is 12 wide in a period of 24, so colour and gap are equal, and its top leans
        // 10 units to the right.
        QPolygonF stripe{QPointF(x, 16), QPointF(x + 12, 16), QPointF(x + 22, 0),
                         QPointF(x + 10, 0)};
        QLinearGradient g(0, 0, 0, 16);
        g.setColorAt(0, QColor(0x4d, 0xa6, 0xff));
        g.setColorAt(1, QColor(0x1c, 0x5f, 0xc4));
        p.setBrush(g);
        p.drawPolygon(stripe);
    }
    return img;
}

QImage ListRow(bool selected) {
    QImage row = Canvas(QSize(528, 118), QImage::Format_RGB32);
    // Shows in the narrow margin around the card and outside its rounded corners.
    row.fill(kListBackground);
    QPainter p(&row);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(1.5, 2.5, 525, 113);
    QLinearGradient g(card.topLeft(), card.bottomLeft());
    if (selected) {
        g.setColorAt(0, QColor(0x20, 0x36, 0x55));
        g.setColorAt(1, QColor(0x1a, 0x2c, 0x46));
    } else {
        g.setColorAt(0, QColor(0x25, 0x2d, 0x3c));
        g.setColorAt(1, QColor(0x20, 0x27, 0x34));
    }
    p.setBrush(g);
    p.setPen(QPen(selected ? kAccent : kPanelEdge, selected ? 1.5 : 1.0));
    p.drawRoundedRect(card, 7, 7);
    // The track of the progress bar and a thin divider between the source and
    // destination facts.
    p.setPen(Qt::NoPen);
    // Dark, under the white status text.
    p.setBrush(selected ? QColor(0x2b, 0x45, 0x68) : QColor(0x2e, 0x38, 0x4a));
    // The track is 15 high, the same as ProgressPicture, so that picture fills it without being
    // scaled in height.
    p.drawRect(QRectF(2, 98, 522, 15));
    p.setPen(QPen(selected ? QColor(0x30, 0x4d, 0x74) : QColor(0x33, 0x3e, 0x52), 1));
    // Runs from 38 to 90, between the horizontal line at 33.5 and the progress track at 98, and
    // touches neither.
    p.drawLine(QPointF(316.5, 38), QPointF(316.5, 90));
    p.drawLine(QPointF(79, 33.5), QPointF(516, 33.5));
    return row;
}

QImage CheckPicture(bool checked, bool selected) {
    // Has alpha, unlike the row pictures, so that one box can lie on a selected or a plain card.
    QImage pic = Canvas(QSize(36, 36), QImage::Format_ARGB32_Premultiplied);
    pic.fill(Qt::transparent);
    QPainter p(&pic);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(7.5, 7.5, 21, 21);
    if (checked) {
        p.setPen(QPen(kAccentDark, 1));
        p.setBrush(kAccent);
    } else {
        // Selection matters only for the empty box; a checked one looks the same on both kinds of
        // row.
        p.setPen(QPen(selected ? kAccent : QColor(0x5a, 0x6b, 0x86), 1.5));
        p.setBrush(look::kField);
    }
    p.drawRoundedRect(box, 4, 4);
    if (checked) {
        QPainterPath tick;
        tick.moveTo(12, 18.5);
        tick.lineTo(16.2, 22.5);
        tick.lineTo(24, 13.5);
        p.setBrush(Qt::NoBrush);
        // The wide round pen draws the tick as a line. The brush is cleared first, because
        // drawPath would otherwise fill the area between its arms.
        p.setPen(Stroke(Qt::white, 2.6));
        p.drawPath(tick);
    }
    return pic;
}

QImage CardIcon(int index) {
    QImage pic = Canvas(QSize(24, 29), QImage::Format_ARGB32_Premultiplied);
    pic.fill(Qt::transparent);
    QPainter p(&pic);
    p.setRenderHint(QPainter::Antialiasing);
    // The index holds two choices: an even one is the selected form, and one below 2 is the
    // effects icon. So 0 and 1 are effects selected and plain, 2 and 3 are crop selected and
    // plain.
    const bool selected = index % 2 == 0;
    const QColor ink = selected ? QColor(0x8c, 0xc4, 0xff) : QColor(0x9a, 0xa6, 0xb8);
    p.setPen(Qt::NoPen);
    p.setBrush(selected ? QColor(0x24, 0x42, 0x6a) : QColor(0x2e, 0x38, 0x4a));
    p.drawRoundedRect(QRectF(0.5, 2.5, 23, 23), 5, 5);
    p.setPen(Stroke(ink, 1.8));
    p.setBrush(Qt::NoBrush);
    if (index < 2) {
        // Effects: a four-pointed sparkle and a small one.
        QPainterPath star;
        const QPointF c(10.5, 15);
        star.moveTo(c.x(), c.y() - 7);
        // Each curve joins two neighbouring tips with the centre as its control point, which pulls
        // the sides inwards and leaves four sharp points.
        star.quadTo(c, QPointF(c.x() + 7, c.y()));
        star.quadTo(c, QPointF(c.x(), c.y() + 7));
        star.quadTo(c, QPointF(c.x() - 7, c.y()));
        star.quadTo(c, QPointF(c.x(), c.y() - 7));
        p.setBrush(ink);
        p.setPen(Qt::NoPen);
        p.drawPath(star);
        p.drawEllipse(QPointF(18, 8.5), 1.8, 1.8);
    } else {
        // Crop: two interlocking corners.
        QPainterPath crop;
        crop.moveTo(7, 5.5);
        crop.lineTo(7, 20);
        crop.lineTo(21, 20);
        // A second moveTo begins a separate corner, so no line joins it to the end of the first.
        crop.moveTo(3, 9.5);
        crop.lineTo(17, 9.5);
        crop.lineTo(17, 24);
        p.drawPath(crop);
    }
    return pic;
}

QImage ProgressPicture(bool finished) {
    QImage pic = Canvas(QSize(1, 15), QImage::Format_RGB32);
    const QColor top = finished ? QColor(0xb9, 0xf0, 0xc4) : QColor(0xb5, 0xdc, 0xff);
    const QColor bottom = finished ? QColor(0x3f, 0xb8, 0x5f) : QColor(0x36, 0x8f, 0xe6);
    // setPixelColor works in device pixels, so the loop takes the real height of the image: 15
    // rows at ratio 1 and 30 at ratio 2.
    const int rows = pic.height();
    for (int y = 0; y < rows; ++y) {
        // Dividing by one less than the row count gives the first row exactly the top colour and
        // the last exactly the bottom one; with 15 rows, row 7 is halfway. A single row takes the
        // top colour and avoids dividing by zero.
        const double t = rows > 1 ? double(y) / (rows - 1) : 0.0;
        pic.setPixelColor(0, y,
                          QColor::fromRgbF(top.redF() + (bottom.redF() - top.redF()) * t,
                                           top.greenF() + (bottom.greenF() - top.greenF()) * t,
                                           top.blueF() + (bottom.blueF() - top.blueF()) * t));
    }
    return pic;
}

}  // namespace clivora::art
