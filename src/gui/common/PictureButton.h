// The picture controls every window of the program is built from.
#pragma once

class QPainter;

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <cstdint>

namespace clivora {

// A picture button. Its picture is a horizontal strip of four equal frames:
// 0 normal, 1 hovered, 2 pressed, 3 disabled. Hovering fades from frame 0 to
// frame 1 (and leaving back) in steps of 10 levels every 10 ms.
class PictureButton : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kFadeStep = 10;
    static constexpr int kFadeIntervalMs = 10;

    explicit PictureButton(QWidget* parent = nullptr);

    // Copies the strip; sizes the button to one frame and turns the fade on.
    void setPicture(const QImage& strip);
    const QImage& picture() const { return picture_; }
    QImage frame(int index) const;

    bool ani() const { return ani_; }
    void setAni(bool on) { ani_ = on; }

    // What the button shows right now.
    const QImage& shown() const { return shown_; }
    int fadeLevel() const { return level_; }
    bool fadingIn() const { return fadeIn_; }
    bool fadingOut() const { return fadeOut_; }
    bool fadeTimerActive() const { return fadeTimer_.isActive(); }

    // The blend table entry for level i (0..255) and difference j (-255..255):
    // the 32-bit product i*j shifted right logically by 8; only its low byte
    // is used when blending.
    static std::uint32_t BlendEntry(int i, int j);
    // Moves each colour byte of `normal` toward `hover` by level/256 of the way.
    static void Blend(QImage& normal, const QImage& hover, int level);

  public slots:
    // One step of the fade; run by the 10 ms fade timer.
    void onFadeTick();

  signals:
    void clicked();
    void mouseDown(Qt::MouseButton button);
    void mouseUp(Qt::MouseButton button);
    void mouseMoved(QPoint pos);
    void mouseEntered();
    void mouseLeft();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    // With the keyboard focus (when its focus policy allows it) Space or
    // Enter clicks it, and a frame shows that it has the focus.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void Draw(int frameIndex);
    void Draw(const QImage& image);
    void StopFade();

    QImage picture_;
    QImage shown_;
    QImage blended_;     // frame 0, blended toward...
    QImage hoverFrame_;  // ...frame 1
    QTimer fadeTimer_;
    int level_ = 0;
    bool fadeIn_ = false;
    bool fadeOut_ = false;
    bool ani_ = false;
    bool pressed_ = false;
};

// The frame a picture control draws around itself while it has the focus.
void DrawFocusFrame(QPainter& painter, const QWidget& control);

// A plain picture that also reports the mouse entering and leaving it.
class HoverImage : public QWidget {
    Q_OBJECT

  public:
    explicit HoverImage(QWidget* parent = nullptr);
    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }

  signals:
    void mouseEntered();
    void mouseLeft();
    void clicked();
    void mouseDown(Qt::MouseButton button);
    void mouseUp(Qt::MouseButton button);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Space or Enter with the focus acts as a left press and release.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    QImage picture_;
};

}  // namespace clivora
