// The program's pictures, drawn in code at start-up: window backgrounds,
// button strips (four frames: normal, hovered, pressed, disabled) and icons.
// One dark theme with a blue accent throughout.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

#include "DarkLook.h"

class QPainter;
class QRectF;

namespace clivora::art {

// The colours of the dark look, shared with the application palette.
namespace palette = look;

// The device pixel ratio the pictures are drawn at: the highest of the
// screens' (1 without a GUI application), so that they are sharp on each.
qreal PictureScale();
// `logical` pixels of a picture drawn at `scale`, rounded up.
int Pixels(int logical, qreal scale);
// A blank picture of `size` logical pixels drawn at `scale`: size × scale
// pixels with that device pixel ratio, so a painter on it works in logical
// pixels and its text and edges are as sharp as the screen allows.
QImage Canvas(QSize size, QImage::Format format, qreal scale = PictureScale());
// A strip of `count` frames of `frame` logical pixels side by side, frame i
// drawn by `draw` into its own rectangle at the screen's pixel ratio. Each
// frame takes the same whole number of pixels, so a frame is exactly a
// `count`th of the strip at any ratio.
QImage FrameStrip(QSize frame, int count, QImage::Format format,
                  const std::function<void(QPainter&, const QRectF&, int)>& draw);

enum class Icon {
    Disc,
    Down,
    Add,
    Clear,
    Edit,
    Options,
    Info,
    Minimise,
    Close,
    Folder,
    OpenFolder,
    Flag,
    Play,
    Stop,
    ChevronDown,
    ChevronUp,
    Pause,
};

// Draws `icon` into `box` with strokes of `color`.
void DrawIcon(QPainter& p, Icon icon, const QRectF& box, const QColor& color);

// Main window backgrounds: 877×516 compact, 877×680 expanded.
QImage MainBackground(bool expanded);
// Toolbar button of the main window (icon over caption) on the toolbar band.
QImage ToolbarButton(QSize frame, Icon icon, const QString& caption);
// Minimise and close buttons of a title bar.
QImage TitleButton(QSize frame, Icon icon, const QColor& band, bool danger);
// A small flat button on the window body, with an icon, a caption or both.
QImage SmallButton(QSize frame, Icon icon, const QString& caption, const QColor& band);
// The round start button (104×104) and the cancel button in its place.
QImage RunButton(bool cancel);
// The 860×15 bar that expands and collapses the main window.
QImage ExpandBar(bool expanded);
// The profile bar field (622×21).
QImage ProfileBar();
// The start-up picture over the list area (860×286, or taller with the
// window; its drawing stays centred).
QImage LogoPanel(int height = 286, int width = 860);
// The start-up splash picture (420×160).
QImage SplashPicture();
// About window background (431×267) and busy window background (353×93).
QImage AboutBackground();
QImage WaitBackground();
// Background of a borderless dialog: a title band with `title` over the body.
QImage DialogBackground(QSize size, const QString& title);
// Frame `index` of `count` of the busy animation; needs no font, so the
// build-time generator of "Load.gif" can draw it without a display.
QImage LoadFrame(int index, int count);
inline constexpr QSize kLoadFrameSize{331, 16};

// Source list cards. The card background (528×118): `list_2` for the selected
// card, `list_1` for the others.
QImage ListRow(bool selected);
// The card's check box (36×36): check_yes_true, check_true, check_yes_false,
// check_false.
QImage CheckPicture(bool checked, bool selected);
// The card's small icons (24×29): 0 effects (selected card), 1 effects,
// 2 crop (selected card), 3 crop.
QImage CardIcon(int index);
// The 1×15 progress pictures, stretched over the bar: blue while
// converting, green when finished.
QImage ProgressPicture(bool finished);
// The list area behind the cards.
inline const QColor kListBackground{look::kPanel};

}  // namespace clivora::art
