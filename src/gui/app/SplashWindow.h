// The start-up splash: fades in, holds for two seconds, fades out. A click
// hurries it along.
#pragma once

#include <QDialog>
#include <QTimer>

namespace clivora {

class HoverImage;

class SplashWindow : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kFadeInStep = 15;
    static constexpr int kFadeOutStep = 10;

    explicit SplashWindow(QWidget* parent = nullptr);

    HoverImage* picture = nullptr;
    QTimer fadeTimer;  // 30 ms fade steps
    QTimer holdTimer;  // 2000 ms hold

    int level() const { return level_; }
    bool fadingOut() const { return fadingOut_; }
    // The window opacity last set, 0..255.
    int alpha() const { return alpha_; }

  public slots:
    void onFadeStep();
    void onHoldEnded();
    void onPictureClicked();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void SetAlpha(int alpha);

    int level_ = 0;
    int alpha_ = 0;
    bool fadingOut_ = false;
    bool waitCursor_ = false;
};

}  // namespace clivora
