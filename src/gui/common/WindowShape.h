// The shape and the dragging of the program's borderless picture windows.
#pragma once

#include <QPoint>
#include <QRegion>
#include <QSize>

#include "PictureButton.h"

namespace clivora {

// Corner ellipse of every borderless window.
inline constexpr int kCornerEllipse = 9;

// A rectangle of `size` whose corners are cut by quarter ellipses of
// ellipse × ellipse pixels.
QRegion RoundedRegion(QSize size, int ellipse = kCornerEllipse);

// Shapes `window` to its rounded region for its current size.
void ApplyRoundedRegion(QWidget* window);

// Moves `window` to the middle of its screen (screen size div 2 minus window
// size div 2).
void CentreOnScreen(QWidget& window);

// A window background picture: pressing any mouse button but the right one on
// it drags its window.
class DragBackground : public HoverImage {
    Q_OBJECT

  public:
    using HoverImage::HoverImage;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    // Used where the window system cannot move the window itself.
    bool manualMove_ = false;
    QPoint grabOffset_;
};

}  // namespace clivora
