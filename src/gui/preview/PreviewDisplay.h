// The preview screen `Display`: a black panel that shows the player's
// pictures scaled to fit, with the picture's aspect kept (black bars).
#pragma once

#include <QImage>
#include <QWidget>
#include <atomic>

#include "Player.h"

namespace clivora {

class PreviewDisplay : public QWidget {
    Q_OBJECT

  public:
    explicit PreviewDisplay(QWidget* parent = nullptr);

    // The sink that turns each picture into the screen's picture; it runs on
    // the player's thread and hands the result to this widget's thread.
    media::FFPlayer::VideoSink MakeSink();
    // Forgets the picture (the screen turns black).
    void Clear();
    const QImage& Picture() const { return picture_; }

    // Where a picture of `aspect` (width / height) lies in a `size` screen.
    static QRect FitRect(QSize size, double aspect);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QImage picture_;
    std::atomic<int> width_{0}, height_{0};
};

}  // namespace clivora
