// The editor's two previews: a black picture area that shows a frame centred
// and scaled to fit with nearest-neighbour resampling, and can carry a
// message over it; and the crop box, a rubber-band frame over the left one.
#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

namespace clivora {

class EditorPreview : public QWidget {
    Q_OBJECT

  public:
    explicit EditorPreview(QWidget* parent = nullptr);

    // Shows a copy of `picture` (a null image clears the area).
    void ShowPicture(const QImage& picture);
    const QImage& Picture() const { return picture_; }
    // A text in bold lime across the middle, until the next picture.
    void ShowMessage(const QString& text);
    const QString& Message() const { return message_; }
    // Where the picture stands (view pixels), empty without one.
    QRect PictureRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage picture_;
    QString message_;
};

// A frame the user moves by dragging inside it and resizes by dragging its
// edges or corners. Its rectangle is in the coordinates of its parent and
// stays within `Bounds`.
class CropBoxWidget : public QWidget {
    Q_OBJECT

  public:
    explicit CropBoxWidget(QWidget* parent);

    void SetBounds(const QRect& bounds) { bounds_ = bounds; }
    void SetBox(const QRectF& box);
    const QRectF& Box() const { return box_; }

  signals:
    // While the user moves or resizes the box.
    void resizing();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    enum Grip { None = 0, Left = 1, Right = 2, Top = 4, Bottom = 8, Move = 16 };
    int GripAt(QPointF pos) const;
    void UpdateCursor(int grip);

    QRectF box_;
    QRect bounds_;
    int grip_ = None;
    QPointF grabbed_;
    QRectF grabbedBox_;
};

}  // namespace clivora
