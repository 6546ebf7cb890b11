// The picker's pictures, drawn in code: one icon per icon name used by
// "format.dat" (a device silhouette or a format badge with the name under
// it), the category icons of the profile bar and the bar's background strip.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace clivora::art {

// The picker's panel colour, behind the icons.
inline const QColor kPickerBack{0x1b, 0x22, 0x30};

inline constexpr int kProfileIconWidth = 82;
inline constexpr int kProfileIconHeight = 107;

// What the band under an icon says about its profile: the picture size (or
// the icon's name when the profile names no size) over the codec and the file
// type, so that the icons of one family tell their profiles apart.
struct IconCaptionText {
    QString title;
    QString detail;
};
IconCaptionText IconCaption(const QString& profileName, const QString& iconName);

// The pictures are drawn at the screen's pixel ratio (see Canvas in
// Artwork.h); sizes here are logical pixels.
//
// The 82 x 107 icon of an icon name (matched without regard to case) with
// `caption` in its band (the icon's name when the caption is empty); a null
// image for a name the program has no icon for.
QImage ProfileIcon(const QString& iconName, const IconCaptionText& caption = {});

// The category icons (16 x 16, transparent around the symbol), indexed by
// picker page: 0 the recent list, 1..7 the phone families, 8 video, 9 audio,
// 10 HD, 11 web. A null image outside 0..11.
QImage CategoryIcon(int category);

// The bar's backgrounds: four 622 x 21 segments side by side (normal,
// hovered, pressed, the look at start-up).
inline constexpr int kProfileBarWidth = 622;
inline constexpr int kProfileBarHeight = 21;
QImage ProfileBarStrip();

// The bar as it shows: segment `segment` of the strip (or the whole strip
// from its left edge, which shows segment 0, for -1), the profile's name
// from x 25 to the right edge minus 20 cut with an ellipsis, and the
// category icon at 5,2.
QImage DrawProfileBar(const QImage& strip, int segment, const QString& name,
                      const QImage& categoryIcon);

}  // namespace clivora::art
