/*
 * Paints a fitted picture with an optional message, and lets the user drag a crop frame. A press
 * records the grip, the pointer position and the box; each move computes a new box from that
 * record, limits it to the bounds and announces it; a release ends the drag. With no drag under
 * way, moves only change the cursor.
 */
#include "PreviewView.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "CropRules.h"

namespace clivora {

namespace {

// The smallest box the mouse can make, in view pixels.
constexpr double kMinBox = 4;
// How close to an edge a press grabs the edge.
constexpr double kGripReach = 5;

}  // namespace

EditorPreview::EditorPreview(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void EditorPreview::ShowPicture(const QImage& picture) {
    // The deep copy lets the caller reuse or free its pixel buffer afterwards.
    picture_ = picture.copy();
    message_.clear();
    update();
}

void EditorPreview::ShowMessage(const QString& text) {
    message_ = text;
    // Paints at once instead of queueing an update, so the text appears even if the caller then
    // keeps the event loop busy.
    repaint();
}

QRect EditorPreview::PictureRect() const {
    if (picture_.isNull()) return {};
    const editor::ViewRect r =
        editor::FitPicture(picture_.width(), picture_.height(), width(), height());
    return QRect(QPoint(r.Left, r.Top), QSize(r.Width(), r.Height()));
}

void EditorPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!picture_.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(PictureRect(), picture_);
    }
    if (!message_.isEmpty()) {
        QFont font = p.font();
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(0, 255, 0));
        p.drawText(rect(), Qt::AlignCenter, message_);
    }
}

CropBoxWidget::CropBoxWidget(QWidget* parent) : QWidget(parent) {
    // The size is taken from the parent once, here, so the parent must exist and already have its
    // geometry.
    setGeometry(parent->rect());
    // Without tracking, moves would arrive only with a button held and the cursor could not follow
    // the hover.
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
}

// Emits nothing, so a box placed by code does not raise resizing().
void CropBoxWidget::SetBox(const QRectF& box) {
    box_ = box;
    update();
}

void CropBoxWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A one pixel outline covers one pixel more than the rectangle's width and height, hence the
    // -1: a box 100 wide is drawn on pixels 0 to 99.
    const QRect r = box_.toRect().adjusted(0, 0, -1, -1);
    // A stipple of 4 red and 3 yellow pixels along the frame.
    QPen red(QColor(255, 0, 0));
    red.setDashPattern({4, 3});
    QPen yellow(QColor(255, 255, 0));
    yellow.setDashPattern({3, 4});
    // Moves the yellow dashes to pixels 4 to 6 of every 7, the gaps the red pen leaves.
    yellow.setDashOffset(-4);
    p.setPen(yellow);
    p.drawRect(r);
    p.setPen(red);
    p.drawRect(r);
}

// Edges combine as bits, so a press near the left and top edges gives Left | Top = 5. The outer
// test comes first because an edge's x alone would also match far above the box. In a box too
// narrow to tell the sides apart, Left and Top win.
int CropBoxWidget::GripAt(QPointF pos) const {
    const QRectF outer = box_.adjusted(-kGripReach, -kGripReach, kGripReach, kGripReach);
    if (!outer.contains(pos)) return None;
    int grip = None;
    if (std::abs(pos.x() - box_.left()) <= kGripReach)
        grip |= Left;
    else if (std::abs(pos.x() - box_.right()) <= kGripReach)
        grip |= Right;
    if (std::abs(pos.y() - box_.top()) <= kGripReach)
        grip |= Top;
    else if (std::abs(pos.y() - box_.bottom()) <= kGripReach)
        grip |= Bottom;
    return grip == None ? Move : grip;
}

void CropBoxWidget::UpdateCursor(int grip) {
    // Corners are tested before single edges, since a corner also has a Left or Right bit set.
    if (grip == Move)
        setCursor(Qt::SizeAllCursor);
    else if (grip == (Left | Top) || grip == (Right | Bottom))
        setCursor(Qt::SizeFDiagCursor);
    else if (grip == (Right | Top) || grip == (Left | Bottom))
        setCursor(Qt::SizeBDiagCursor);
    else if (grip & (Left | Right))
        setCursor(Qt::SizeHorCursor);
    else if (grip & (Top | Bottom))
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
}

void CropBoxWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    grip_ = GripAt(event->position());
    grabbed_ = event->position();
    grabbedBox_ = box_;
}

void CropBoxWidget::mouseMoveEvent(QMouseEvent* event) {
    if (grip_ == None) {
        UpdateCursor(GripAt(event->position()));
        return;
    }
    // The offset counts from the press, not from the last move, so a pointer that overshoots the
    // bounds and returns finds the box in step again.
    const QPointF d = event->position() - grabbed_;
    const QRectF b(bounds_);
    QRectF r = grabbedBox_;
    if (grip_ == Move) {
        // QRect::right() is the last pixel inside, so + 1 gives the real edge. With bounds 0 to
        // 299 and a box ending at 280, a drag of 50 moves it by 20. The box must fit the bounds,
        // as std::clamp needs its low limit not above the high one.
        const double dx = std::clamp(d.x(), b.left() - r.left(), b.right() + 1 - r.right());
        const double dy = std::clamp(d.y(), b.top() - r.top(), b.bottom() + 1 - r.bottom());
        r.translate(dx, dy);
    } else {
        // The opposite edge stays put and stops this one kMinBox short: with the right edge at
        // 100, the left one goes no further than 96.
        if (grip_ & Left) r.setLeft(std::clamp(r.left() + d.x(), b.left(), r.right() - kMinBox));
        if (grip_ & Right)
            r.setRight(std::clamp(r.right() + d.x(), r.left() + kMinBox, b.right() + 1.0));
        if (grip_ & Top) r.setTop(std::clamp(r.top() + d.y(), b.top(), r.bottom() - kMinBox));
        if (grip_ & Bottom)
            r.setBottom(std::clamp(r.bottom() + d.y(), r.top() + kMinBox, b.bottom() + 1.0));
    }
    SetBox(r);
    emit resizing();
}

void CropBoxWidget::mouseReleaseEvent(QMouseEvent*) { grip_ = None; }

}  // namespace clivora
