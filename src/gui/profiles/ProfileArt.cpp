/*
 * Paints the profile picker's artwork with QPainter: captioned profile icons, small category
 * symbols and the bar that shows a profile's name. For an icon, IconCaption reduces the profile
 * name to a title and a detail line, and ProfileIcon then looks up shape and accent by icon name
 * and paints card, symbol and name band over one another. For the bar, ProfileBarStrip paints four
 * looks side by side, and DrawProfileBar cuts one out and adds symbol and text. Calls share
 * nothing but constant tables and patterns. The drawing helpers may leave the painter's pen and
 * brush changed, so code after them sets its own.
 */
#include "ProfileArt.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegularExpression>
#include <QStringList>
#include <array>

#include "Artwork.h"

namespace clivora::art {

namespace {

using namespace palette;

// The size is in pixels and not in points, so text keeps its proportion to the fixed rectangles
// around it whatever the screen's DPI.
QFont IconFont(int pixelSize, bool bold) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QPen Line(const QColor& c, double width) {
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// DrawShape has a case for each value and no default. A new value without a case there would give
// a card with an empty symbol area.
enum class Shape { Smartphone, FeaturePhone, MediaPlayer, Handheld, Screen, Disc, Film, Audio };

// The name is the key for FindStyle and also the title of an icon whose caption has none.
struct IconStyle {
    const char* name;
    Shape shape;
    QColor accent;
};

// The length is written out and must match the rows: a larger number would leave trailing entries
// with a null name. Names have to be unique, as FindStyle returns the first match.
const std::array<IconStyle, 25> kIconStyles = {{
    {"LUMIA", Shape::Smartphone, QColor(0x00, 0xa3, 0xd9)},
    {"PHONE", Shape::Smartphone, QColor(0x2f, 0x8f, 0xf0)},
    {"3GP", Shape::FeaturePhone, QColor(0x3f, 0xb9, 0x7a)},
    {"IPOD", Shape::MediaPlayer, QColor(0xb0, 0xb8, 0xc6)},
    {"PSP", Shape::Handheld, QColor(0x7d, 0x6b, 0xe8)},
    {"HD", Shape::Screen, QColor(0xe0, 0x9a, 0x2a)},
    {"DVD", Shape::Disc, QColor(0x9b, 0x59, 0xd6)},
    {"VCD", Shape::Disc, QColor(0x4a, 0xa8, 0xc8)},
    {"AVI", Shape::Film, QColor(0x2f, 0x8f, 0xf0)},
    {"MP4", Shape::Film, QColor(0x1f, 0xb5, 0x8f)},
    {"FLV", Shape::Film, QColor(0xe0, 0x4a, 0x4a)},
    {"MKV", Shape::Film, QColor(0x6b, 0x8e, 0xe8)},
    {"MOV", Shape::Film, QColor(0x9a, 0xa6, 0xb8)},
    {"MPG", Shape::Film, QColor(0xd9, 0x7a, 0x2b)},
    {"RM", Shape::Film, QColor(0x3b, 0x6f, 0xd6)},
    {"WEBM", Shape::Film, QColor(0x52, 0xb0, 0x4c)},
    {"WMV", Shape::Film, QColor(0x2a, 0x9d, 0xd8)},
    {"MP3", Shape::Audio, QColor(0xe9, 0x5f, 0x8b)},
    {"MP2", Shape::Audio, QColor(0xd9, 0x7a, 0x2b)},
    {"AAC", Shape::Audio, QColor(0xe0, 0x9a, 0x2a)},
    {"AC3", Shape::Audio, QColor(0x8e, 0x6b, 0xe0)},
    {"FLAC", Shape::Audio, QColor(0x2b, 0xb6, 0xb0)},
    {"OGG", Shape::Audio, QColor(0xd8, 0x5c, 0x3c)},
    {"WAV", Shape::Audio, QColor(0x4f, 0x9e, 0xe8)},
    {"WMA", Shape::Audio, QColor(0x3f, 0x7f, 0xd8)},
}};

// A small landscape picture on a screen: sky, sun and hills in the accent.
void ScreenPicture(QPainter& p, const QRectF& r, const QColor& accent) {
    // restore() undoes the clip as well as pen and brush. Without it, whatever the caller draws
    // next outside r would be cut off.
    p.save();
    p.setClipRect(r);
    // Gradients use the painter's coordinates, so this one is laid between the edges of r and not
    // from zero.
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, accent.lighter(135));
    sky.setColorAt(1, accent.darker(160));
    p.fillRect(r, sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    // Positions are fractions of r, so the picture fits screens of different proportions. Both
    // radii come from the width, which keeps the sun round: on the 28 x 48 phone screen it sits at
    // (47.2, 30.4) with radius 2.5.
    p.drawEllipse(QPointF(r.left() + r.width() * 0.72, r.top() + r.height() * 0.3),
                  r.width() * 0.09, r.width() * 0.09);
    QPainterPath hills;
    hills.moveTo(r.left(), r.bottom());
    hills.lineTo(r.left(), r.top() + r.height() * 0.72);
    hills.quadTo(r.left() + r.width() * 0.3, r.top() + r.height() * 0.45,
                 r.left() + r.width() * 0.55, r.top() + r.height() * 0.7);
    hills.quadTo(r.left() + r.width() * 0.8, r.top() + r.height() * 0.55, r.right(),
                 r.top() + r.height() * 0.68);
    hills.lineTo(r.right(), r.bottom());
    // Translucent black lets the sky show through, so the hills come out as a darker shade of
    // whatever accent is used.
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawPath(hills);
    p.restore();
}

void PlayTriangle(QPainter& p, QPointF centre, double size, const QColor& c) {
    // The tip reaches 0.55 of size to the right and the base 0.4 to the left, so the centre of
    // gravity lies about 0.08 of size left of the given point. With size 9 at x = 42 it falls at
    // 41.25, close to the middle of the film icon's circle at 41.
    QPainterPath tri;
    tri.moveTo(centre.x() - size * 0.4, centre.y() - size * 0.5);
    tri.lineTo(centre.x() + size * 0.55, centre.y());
    tri.lineTo(centre.x() - size * 0.4, centre.y() + size * 0.5);
    tri.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(tri);
}

// The given point is no corner of the drawing: its x is the middle of the left head and its y the
// top of the right stem. With size 28 at x = 28, r is 4.48 and the left head reaches back to 28 -
// 5.6 = 22.4.
void Note(QPainter& p, QPointF at, double size, const QColor& c) {
    // Two beamed eighth notes.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const double r = size * 0.16;
    p.drawEllipse(QPointF(at.x(), at.y() + size * 0.8), r * 1.25, r);
    p.drawEllipse(QPointF(at.x() + size * 0.55, at.y() + size * 0.7), r * 1.25, r);
    p.setPen(Line(c, size * 0.08));
    // Each stem stands 1.1 r right of its head's middle, inside the horizontal radius of 1.25 r,
    // so the two join without a gap.
    p.drawLine(QPointF(at.x() + r * 1.1, at.y() + size * 0.8),
               QPointF(at.x() + r * 1.1, at.y() + size * 0.12));
    p.drawLine(QPointF(at.x() + size * 0.55 + r * 1.1, at.y() + size * 0.7),
               QPointF(at.x() + size * 0.55 + r * 1.1, at.y()));
    // The beam is twice as thick as the stems and covers their tops. It rises by 0.12 of size from
    // left to right, the same as the stem tops do.
    p.setPen(Line(c, size * 0.16));
    p.drawLine(QPointF(at.x() + r * 1.1, at.y() + size * 0.14),
               QPointF(at.x() + size * 0.55 + r * 1.1, at.y() + size * 0.02));
}

// The symbol of an icon in the 82 x 80 area above the name band.
void DrawShape(QPainter& p, const IconStyle& style) {
    // Coordinates are fixed logical pixels. The shapes end at y = 74 or above, clear of the name
    // band, which starts at 76 at the earliest; a new shape has to keep to that.
    const QColor accent = style.accent;
    const QColor body(0x1a, 0x21, 0x2d);
    const QColor bodyEdge(0x4a, 0x58, 0x70);
    switch (style.shape) {
        case Shape::Smartphone: {
            const QRectF phone(24, 9, 34, 64);
            p.setPen(QPen(bodyEdge, 1));
            // One side is a QString, so this compares text and not addresses. The matching style
            // gets a body in its darkened accent, while the other smartphone style uses the
            // neutral body colour.
            p.setBrush(style.name == QStringLiteral("LUMIA") ? accent.darker(150) : body);
            p.drawRoundedRect(phone, 6, 6);
            ScreenPicture(p, QRectF(27, 16, 28, 48), accent);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 120));
            p.drawRoundedRect(QRectF(37, 12, 8, 2), 1, 1);
            p.drawEllipse(QPointF(41, 68.5), 2, 2);
            break;
        }
        case Shape::FeaturePhone: {
            p.setPen(QPen(bodyEdge, 1));
            p.setBrush(body);
            p.drawRoundedRect(QRectF(25, 8, 32, 66), 7, 7);
            ScreenPicture(p, QRectF(29, 15, 24, 22), accent);
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
            p.drawRoundedRect(QRectF(36, 41, 10, 5), 2, 2);
            p.setBrush(QColor(0x8a, 0x96, 0xa8));
            // Twelve keys at a pitch of 8 by 5.5. The last one spans x 46 to 52 and y 66.5 to 70,
            // within a body that ends at 57 and 74.
            for (int row = 0; row < 4; ++row)
                for (int col = 0; col < 3; ++col)
                    p.drawRoundedRect(QRectF(30 + col * 8, 50 + row * 5.5, 6, 3.5), 1, 1);
            break;
        }
        case Shape::MediaPlayer: {
            QLinearGradient g(0, 8, 0, 74);
            g.setColorAt(0, QColor(0xee, 0xf1, 0xf5));
            g.setColorAt(1, QColor(0xb9, 0xc1, 0xcd));
            p.setPen(QPen(QColor(0x9a, 0xa4, 0xb3), 1));
            p.setBrush(g);
            p.drawRoundedRect(QRectF(23, 8, 36, 66), 7, 7);
            // The screen has a fixed blue here; the accent of this style appears just in the
            // stripe of the name band.
            ScreenPicture(p, QRectF(27, 13, 28, 24), QColor(0x2f, 0x8f, 0xf0));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xf7, 0xf8, 0xfa));
            p.drawEllipse(QPointF(41, 56), 13, 13);
            p.setBrush(QColor(0xc9, 0xcf, 0xd8));
            p.drawEllipse(QPointF(41, 56), 4.5, 4.5);
            break;
        }
        case Shape::Handheld: {
            p.setPen(QPen(bodyEdge, 1));
            p.setBrush(body);
            p.drawRoundedRect(QRectF(5, 24, 72, 34), 14, 14);
            ScreenPicture(p, QRectF(22, 28, 38, 26), accent);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x8a, 0x96, 0xa8));
            // Two bars with the common centre (14, 40.5) form a cross. There is no outline, so
            // their overlap does not show.
            p.drawRect(QRectF(10, 39, 8, 3));
            p.drawRect(QRectF(12.5, 36.5, 3, 8));
            for (const QPointF c :
                 {QPointF(69, 36), QPointF(65, 40), QPointF(73, 40), QPointF(69, 44)})
                p.drawEllipse(c, 1.8, 1.8);
            break;
        }
        case Shape::Screen: {
            p.setPen(QPen(bodyEdge, 1));
            p.setBrush(body);
            p.drawRoundedRect(QRectF(6, 14, 70, 46), 4, 4);
            ScreenPicture(p, QRectF(10, 18, 62, 38), accent);
            p.setPen(Qt::NoPen);
            p.setBrush(body);
            p.drawRect(QRectF(37, 60, 8, 7));
            p.drawRoundedRect(QRectF(26, 66, 30, 4), 2, 2);
            // The letters lie in the picture's own rectangle and must be drawn after it, or the
            // picture would cover them.
            p.setPen(Qt::white);
            p.setFont(IconFont(15, true));
            p.drawText(QRectF(10, 18, 62, 38), Qt::AlignCenter, QStringLiteral("HD"));
            break;
        }
        case Shape::Disc: {
            // The centre is up and to the left of the disc's own centre (41, 41), which puts the
            // highlight there. The disc's far edge is about 42 away, beyond the radius of 36, and
            // everything past 36 takes the last colour, the plain accent.
            QRadialGradient g(QPointF(34, 32), 36);
            g.setColorAt(0, QColor(0xf2, 0xf4, 0xf8));
            g.setColorAt(0.5, accent.lighter(150));
            g.setColorAt(1, accent);
            p.setPen(QPen(accent.darker(130), 1));
            p.setBrush(g);
            p.drawEllipse(QPointF(41, 41), 31, 31);
            p.setPen(QPen(QColor(255, 255, 255, 140), 1.5));
            p.setBrush(Qt::NoBrush);
            // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock, so
            // this glint runs from 30 to 90 degrees at radius 23.
            p.drawArc(QRectF(18, 18, 46, 46), 30 * 16, 60 * 16);
            p.setPen(QPen(accent.darker(130), 1));
            // The hole is a painted circle and not a gap, so it has to come after the disc.
            p.setBrush(kPickerBack);
            p.drawEllipse(QPointF(41, 41), 6, 6);
            break;
        }
        case Shape::Film: {
            p.setPen(Qt::NoPen);
            p.setBrush(body);
            p.drawRoundedRect(QRectF(8, 14, 66, 52), 5, 5);
            p.setBrush(kPickerBack);
            // Seven holes along each edge, 9.2 apart. The last spans 66.2 to 71.2 and leaves 2.8
            // to the strip's end at 74, nearly the 3 left before the first.
            for (int i = 0; i < 7; ++i) {
                p.drawRoundedRect(QRectF(11 + i * 9.2, 17, 5, 4), 1, 1);
                p.drawRoundedRect(QRectF(11 + i * 9.2, 59, 5, 4), 1, 1);
            }
            ScreenPicture(p, QRectF(11, 24, 60, 32), accent);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 200));
            p.drawEllipse(QPointF(41, 40), 10, 10);
            PlayTriangle(p, QPointF(42, 40), 9, accent.darker(120));
            break;
        }
        case Shape::Audio: {
            QLinearGradient g(0, 12, 0, 70);
            g.setColorAt(0, accent.lighter(115));
            g.setColorAt(1, accent.darker(125));
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawEllipse(QPointF(41, 41), 29, 29);
            Note(p, QPointF(28, 24), 28, Qt::white);
            break;
        }
    }
}

// Returns a pointer into the constant table, which stays valid and must not be deleted, or null
// for a name without a style.
const IconStyle* FindStyle(const QString& iconName) {
    for (const IconStyle& style : kIconStyles) {
        if (iconName.compare(QLatin1String(style.name), Qt::CaseInsensitive) == 0) return &style;
    }
    return nullptr;
}

}  // namespace

// Works on the wording of the profile name alone. "H.264 PAL 720x576 (*.mp4)" gives the title
// "720x576" and the detail "H.264 PAL MP4". "MP3 Audio (*.mp3)" gives the title "MP3" and an empty
// detail, since the file type would repeat it.
IconCaptionText IconCaption(const QString& profileName, const QString& iconName) {
    // Finds sizes such as "1280x720" or "1080p"; the word boundaries keep it from taking digits
    // out of a longer number. Being static, the patterns are built on the first call and then
    // reused.
    static const QRegularExpression kSize(QStringLiteral("\\b(\\d{3,4}x\\d{3,4}|\\d{3,4}p)\\b"));
    static const QRegularExpression kFileType(QStringLiteral("\\(\\*\\.(\\w+)\\)"));
    // The order is a ranking: the first entry found in the name wins and the search stops, so a
    // name with both H.264 and AAC shows H.264. The search is case-sensitive.
    static const char* const kCodecs[] = {"H.265",  "H.264",  "H.263", "AV1", "VP9",
                                          "MPEG-4", "MPEG-2", "WMV",   "VP8", "Theora",
                                          "Vorbis", "Opus",   "AAC"};
    IconCaptionText caption;
    const QRegularExpressionMatch size = kSize.match(profileName);
    const QRegularExpressionMatch type = kFileType.match(profileName);
    // Stays empty when the name has no part of the form "(*.ext)"; the tests on isEmpty() below
    // depend on that.
    const QString fileType = type.hasMatch() ? type.captured(1).toUpper() : QString();
    // The title: the picture size, else the name's first word when it is a
    // format's short name ("SVCD", or "Opus" for *.opus), else the icon's name.
    const QString firstWord = profileName.section(QLatin1Char(' '), 0, 0);
    // Digits pass as well as capitals, so "3GP" matches. "Opus" does not, and is caught by the
    // comparison with the file type instead.
    static const QRegularExpression kShortName(QStringLiteral("^[A-Z0-9]+$"));
    if (size.hasMatch()) {
        caption.title = size.captured(1);
    } else if (kShortName.match(firstWord).hasMatch()) {
        caption.title = firstWord;
    } else if (!fileType.isEmpty() && firstWord.toUpper() == fileType) {
        caption.title = fileType;
    } else {
        caption.title = iconName.toUpper();
    }
    QStringList detail;
    for (const char* codec : kCodecs) {
        if (profileName.contains(QLatin1String(codec))) {
            detail << QLatin1String(codec);
            break;
        }
    }
    // There is no break here, unlike for codecs, so a name that mentions both norms shows both.
    for (const char* norm : {"PAL", "NTSC"}) {
        if (profileName.contains(QLatin1String(norm))) detail << QLatin1String(norm);
    }
    if (!fileType.isEmpty()) detail << fileType;
    // Nothing said twice, and nothing the title says already.
    QStringList unique;
    // Case is ignored, so the codec "Opus" is dropped under the title "OPUS". For "WMV 640x480
    // (*.wmv)" codec and file type are both WMV, and one of them remains.
    for (const QString& part : detail) {
        const bool said = part.compare(caption.title, Qt::CaseInsensitive) == 0 ||
                          unique.contains(part, Qt::CaseInsensitive);
        if (!said) unique << part;
    }
    detail = unique;
    caption.detail = detail.join(QLatin1Char(' '));
    return caption;
}

// An icon name without a style gives a null image, which the caller can tell by isNull().
QImage ProfileIcon(const QString& iconName, const IconCaptionText& caption) {
    const IconStyle* style = FindStyle(iconName);
    if (style == nullptr) return {};
    QImage img = Canvas(QSize(kProfileIconWidth, kProfileIconHeight), QImage::Format_RGB32);
    img.fill(kPickerBack);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // A soft card behind the symbol and the name band.
    p.setPen(QPen(QColor(0x36, 0x42, 0x57), 1));
    p.setBrush(QColor(0x27, 0x30, 0x40));
    // The half-pixel offset puts the outline, 1 wide, squarely on one row or column of pixels at a
    // device ratio of 1. With it the card covers 82 x 107.
    p.drawRoundedRect(QRectF(0.5, 0.5, 81, 106), 7, 7);
    DrawShape(p, *style);
    const bool twoLines = !caption.detail.isEmpty();
    // Two lines need the band from y 76 to 103; a single line gets a lower one from 82 to 102.
    const QRectF band = twoLines ? QRectF(5, 76, 72, 27) : QRectF(5, 82, 72, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(kPanel);
    p.drawRoundedRect(band, 4, 4);
    p.setBrush(style->accent);
    // The stripe takes the band's left 4 pixels, so the text rectangles below are moved to the
    // right.
    p.drawRoundedRect(QRectF(band.left(), band.top(), 4, band.height()), 2, 2);
    p.setPen(kText);
    const QString title = caption.title.isEmpty() ? QLatin1String(style->name) : caption.title;
    if (!twoLines) {
        // A single line has room for a larger font. Taking 3 pixels off the left shifts the
        // centred text by 1.5, away from the stripe.
        p.setFont(IconFont(12, true));
        p.drawText(band.adjusted(3, 0, 0, 0), Qt::AlignCenter, title);
        return img;
    }
    p.setFont(IconFont(11, true));
    p.drawText(QRectF(band.left() + 4, band.top() + 1, band.width() - 5, 13), Qt::AlignCenter,
               title);
    p.setPen(QColor(0xb4, 0xbe, 0xcc));
    p.setFont(IconFont(9, false));
    p.drawText(QRectF(band.left() + 4, band.top() + 13, band.width() - 5, 12), Qt::AlignCenter,
               caption.detail);
    return img;
}

QImage CategoryIcon(int category) {
    // Categories run from 0 to 12. Others give a null image, which DrawProfileBar accepts and
    // leaves out.
    if (category < 0 || category > 12) return {};
    // This format carries alpha, unlike the RGB32 images elsewhere in the artwork, so the symbol
    // can be laid over the bar's gradient.
    QImage img = Canvas(QSize(16, 16), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = kAccent;
    if (category == 0) {  // recent: a clock
        p.setPen(Line(c, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(8, 8), 6.2, 6.2);
        p.drawLine(QPointF(8, 8), QPointF(8, 4.5));
        p.drawLine(QPointF(8, 8), QPointF(10.5, 9.5));
    } else if (category <= 7) {  // phone families
        // Categories 1 to 7 share this one symbol.
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(4, 1, 8, 14), 2, 2);
        p.setBrush(QColor(0xd9, 0xe8, 0xfb));
        p.drawRect(QRectF(5.5, 3, 5, 8));
        p.setBrush(kText);
        p.drawEllipse(QPointF(8, 13), 0.9, 0.9);
    } else if (category == 8) {  // video
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(1, 3, 14, 10), 2, 2);
        PlayTriangle(p, QPointF(8.3, 8), 6, Qt::white);
    } else if (category == 9) {  // audio
        // At size 11 the left head reaches back to 3 - 2.2 = 0.8, just inside the image.
        Note(p, QPointF(3, 2), 11, c);
    } else if (category == 10) {  // HD
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(0.5, 2.5, 15, 10), 1.5, 1.5);
        p.drawRect(QRectF(5, 13, 6, 1.6));
        p.setPen(Qt::white);
        p.setFont(IconFont(7, true));
        p.drawText(QRectF(0.5, 2.5, 15, 10), Qt::AlignCenter, QStringLiteral("HD"));
    } else if (category == 11) {  // web: a globe
        p.setPen(Line(c, 1.3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(8, 8), 6.3, 6.3);
        // The narrow ellipse has the circle's height, from 1.7 to 14.3, so the two touch at top
        // and bottom and it reads as a pair of meridians.
        p.drawEllipse(QRectF(5, 1.7, 6, 12.6));
        p.drawLine(QPointF(1.8, 8), QPointF(14.2, 8));
        p.drawLine(QPointF(3, 4.8), QPointF(13, 4.8));
        p.drawLine(QPointF(3, 11.2), QPointF(13, 11.2));
    } else {  // modern codecs: a four-pointed spark with a small one beside it
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // The eight corners alternate between tips at distance r and inner corners 0.28 r away in
        // both directions. A smaller factor would make the arms thinner.
        const auto spark = [&p](QPointF m, double r) {
            const double w = r * 0.28;
            p.drawPolygon(QPolygonF({{m.x(), m.y() - r},
                                     {m.x() + w, m.y() - w},
                                     {m.x() + r, m.y()},
                                     {m.x() + w, m.y() + w},
                                     {m.x(), m.y() + r},
                                     {m.x() - w, m.y() + w},
                                     {m.x() - r, m.y()},
                                     {m.x() - w, m.y() - w}}));
        };
        // The large spark spans 0.2 to 12.8 across and 2.7 to 15.3 down, and the small one ends at
        // x = 15.7, so both fit the 16 pixels.
        spark(QPointF(6.5, 9), 6.3);
        spark(QPointF(12.8, 3.6), 2.9);
    }
    return img;
}

// Segments 0 and 3 have the plain look and 1 and 2 the highlighted one. Each holds frame and arrow
// but no text, since DrawProfileBar adds that for a given profile.
QImage ProfileBarStrip() {
    QImage strip = Canvas(QSize(kProfileBarWidth * 4, kProfileBarHeight), QImage::Format_RGB32);
    strip.fill(kPanel);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (int s = 0; s < 4; ++s) {
        // Without save and restore the shifts would add up, and segment 2 would start at three
        // widths instead of two.
        p.save();
        p.translate(s * kProfileBarWidth, 0);
        const bool hot = s == 1 || s == 2;
        p.setPen(QPen(hot ? kAccent : kPanelEdge, 1));
        QLinearGradient g(0, 0, 0, kProfileBarHeight);
        g.setColorAt(0, hot ? QColor(0x1a, 0x24, 0x34) : QColor(0x14, 0x1a, 0x24));
        g.setColorAt(1, hot ? QColor(0x15, 0x1d, 0x2a) : QColor(0x11, 0x16, 0x1f));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(0.5, 0.5, kProfileBarWidth - 1, kProfileBarHeight - 1), 4, 4);
        // The arrow is 15 wide and ends 4 before the segment's right edge. Its place has to agree
        // with the text rectangle in DrawProfileBar.
        DrawIcon(p, Icon::ChevronDown, QRectF(kProfileBarWidth - 19, 3, 15, 15),
                 hot ? kAccent : kMutedText);
        p.restore();
    }
    return strip;
}

QImage DrawProfileBar(const QImage& strip, int segment, const QString& name,
                      const QImage& categoryIcon) {
    // The bar takes over the strip's device ratio, so the segment is copied without being
    // rescaled.
    const qreal scale = strip.devicePixelRatio();
    QImage bar = Canvas(QSize(kProfileBarWidth, kProfileBarHeight), QImage::Format_RGB32, scale);
    bar.fill(kPanel);
    QPainter p(&bar);
    // A negative segment falls back to the plain look of segment 0; the strip holds segments 0 to
    // 3.
    const int left = segment < 0 ? 0 : segment * kProfileBarWidth;
    // The target is in logical units, but the source rectangle counts the strip's real pixels. Its
    // x and width are therefore multiplied by the ratio, while height() is in pixels already. At
    // ratio 2, segment 1 starts at twice kProfileBarWidth.
    p.drawImage(QRectF(0, 0, kProfileBarWidth, kProfileBarHeight), strip,
                QRectF(left * scale, 0, kProfileBarWidth * scale, strip.height()));
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(IconFont(12, false));
    // The text starts at 25, past the 16-pixel symbol that ends at 5 + 16 = 21, and stops 20
    // before the right edge, where the arrow's box begins at 19.
    const QRect textRect(25, 3, kProfileBarWidth - 20 - 25, kProfileBarHeight - 3);
    // Light text: the bar's segments are dark in this look.
    p.setPen(kText);
    // A name wider than the rectangle ends in an ellipsis. The width is measured with the
    // painter's font, so setFont has to come first.
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop,
               p.fontMetrics().elidedText(name, Qt::ElideRight, textRect.width()));
    if (!categoryIcon.isNull()) p.drawImage(QPoint(5, 2), categoryIcon);
    return bar;
}

}  // namespace clivora::art
