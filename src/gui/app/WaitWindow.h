// The busy window shown while a long operation runs, and the busy mode that
// keeps the user from starting a second operation meanwhile.
#pragma once

#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

namespace clivora {

class DragBackground;

class WaitWindow : public QWidget {
    Q_OBJECT

  public:
    // `animation` is "Load.gif" in the program folder; a missing file leaves
    // the picture empty.
    explicit WaitWindow(const QString& animation, QWidget* parent = nullptr);

    // The windows the busy window is centred on when it shows: the editor when
    // it is showing, else the main window when that is showing.
    void setCentreTargets(QWidget* mainWindow, QWidget* editor);

    DragBackground* background = nullptr;
    QLabel* animationLabel = nullptr;
    QTimer frameTimer;
    const QMovie& movie() const { return *movie_; }

  public slots:
    void onFrameTick();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    std::unique_ptr<QMovie> movie_;
    QPointer<QWidget> mainWindow_;
    QPointer<QWidget> editor_;
};

// Busy mode on a window: every direct child control that is not a label, not
// the window's background and not excluded is remembered and disabled, the
// cursor becomes the hourglass and the busy window shows. Leaving gives every
// control back exactly the state it had. Nested entries leave at the outermost.
class BusyMode {
  public:
    BusyMode(QWidget& window, WaitWindow* waitWindow, std::vector<QWidget*> keptOut);

    void Enter(const std::vector<QWidget*>& excluded = {});
    void Leave();
    // Closes the busy window and gives the cursor back while the controls
    // stay disabled (an operation that shows windows of its own next).
    void EndWaiting();
    bool Active() const { return depth_ > 0; }

  private:
    QWidget& window_;
    QPointer<WaitWindow> wait_;
    std::vector<QWidget*> keptOut_;  // never touched (the backgrounds)
    std::vector<std::pair<QPointer<QWidget>, bool>> memory_;
    int depth_ = 0;
    bool waiting_ = false;  // the hourglass and the busy window show
};

// Enters busy mode for its lifetime, so every exit path of an operation leaves it.
class BusyScope {
  public:
    explicit BusyScope(BusyMode& mode, const std::vector<QWidget*>& excluded = {}) : mode_(mode) {
        mode_.Enter(excluded);
    }
    ~BusyScope() { mode_.Leave(); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    BusyMode& mode_;
};

}  // namespace clivora
