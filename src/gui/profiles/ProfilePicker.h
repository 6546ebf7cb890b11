// The profile picker: the bar that shows the current profile and the panel
// with its tabs of animated profile icons. It works with the mouse and with
// the keyboard: arrows move between the icons (and on past a page's ends),
// Tab and Page Up/Down between the pages, Return picks, Esc closes.
#pragma once

#include <QFrame>
#include <QImage>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <map>
#include <memory>

#include "FastBMP.h"
#include "RecentProfiles.h"
#include "Sprites.h"

class QPainter;

namespace clivora {

class ProfileCatalogue;
class SettingsStore;
class HoverImage;

// One tab of the picker and the icons of its page.
struct PickerPage {
    int Left = 0;
    int Top = 0;
    int Width = 65;
    int Height = 30;
    bool Selected = false;
    bool Hover = false;
    QString Caption;
    std::unique_ptr<SpriteEngine> Engine;
};

class ProfilePicker : public QFrame {
    Q_OBJECT

  public:
    static constexpr QPoint kShownAt{7, 94};
    static constexpr QSize kSize{868, 306};
    static constexpr QRect kCanvas{8, 8, 852, 296};
    static constexpr QPoint kHoverNameAt{5, 280};
    // Thirteen tabs side by side inside the canvas's 852 pixels.
    static constexpr int kTabWidth = 65;
    // "As often as the system timer allows" where the animation was tuned,
    // about 15 ms. A real 1 ms timer would run the opening in a few tens of
    // milliseconds and keep a processor busy while the picker is open.
    static constexpr int kAnimationIntervalMs = 15;

    // What the picker asks of its window.
    struct Hooks {
        std::function<bool()> hasSources;    // the source list is not empty
        std::function<bool()> inputRefused;  // the busy window is showing
        std::function<void()> emptyList;     // the bar was pressed without sources
        // A profile the installed FFmpeg cannot carry out was picked; the
        // text says why.
        std::function<void(const QString& reason)> refused;
    };

    ProfilePicker(const ProfileCatalogue& catalogue, const SettingsStore& settings, Hooks hooks,
                  QWidget* parent);
    ~ProfilePicker() override;

    // Builds the pages from the catalogue and the recent list, and shows
    // `currentProfile` on `bar` in its start-up look.
    void Setup(HoverImage* bar, int currentProfile);

    // Opens the panel: places and shows it on the page of the profile shown
    // on the bar (the page last used, when that one holds it too) with that
    // profile selected, restarts the open animation of the page, starts the
    // animation timer and takes the keyboard focus.
    void Open();
    // Hides the panel, stops the timer and forgets that the pointer was in;
    // the keyboard focus goes back to the bar.
    void Close();
    // Why the profile cannot be used with the installed FFmpeg ("" when it can).
    QString UnavailableReason(int profile) const;
    // The profile of the selected icon on the page shown, or -1.
    int SelectedProfile() const;
    // Rebuilds the "Recent" page from the settings file.
    void RebuildRecentPage();
    // Shows `profile`'s name and category icon on the bar over `segment` of
    // its background strip (-1: the whole strip from its left edge).
    void ShowOnBar(int profile, int segment);

    QWidget* canvas = nullptr;
    QTimer animationTimer;
    std::array<PickerPage, kPageCount> pages;
    int currentPage = 1;
    // The icon the keyboard (or the pointer, last) is on, as its place on the
    // page shown; -1 for none.
    int selectedSlot = -1;
    bool entered = false;
    // The off-screen picture the picker is painted into.
    const QImage& Bitmap() const { return bitmap_; }

    // The handlers, public so that tests can drive them with exact points.
    void onCanvasMouseMove(QPoint at);
    void onCanvasMouseDown(QPoint at);
    void onCanvasMouseUp();
    void onFrameMouseMove();
    void onAnimationTick();
    void PaintPicker();

  signals:
    // An icon was picked while the list holds sources.
    void profilePicked(int profileIndex);

  protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab turn the pages: the focus stays in the open picker.
    bool focusNextPrevChild(bool next) override;

  private:
    // Shows page `page` with the icon at `slot` selected (clamped to the page).
    void ShowPage(int page, int slot);
    // Moves the selection by `step` icons, on to the next or previous page
    // past either end of the page.
    void StepSelection(int step);
    // A pick of `profile`: refused with its reason when it cannot be used.
    void Pick(int profile);
    bool InTabStrip(QPoint at) const;
    int TabAt(QPoint at) const;
    void FillPageIcons(int page, const std::vector<int>& profiles);
    void DrawSprites(QPainter& p, const SpriteEngine& engine) const;
    effects::FastBMP IconFor(int profileIndex);
    void BarEntered();
    void BarLeft();
    void BarDown(Qt::MouseButton button);
    void BarUp(Qt::MouseButton button);

    const ProfileCatalogue& catalogue_;
    const SettingsStore& settings_;
    Hooks hooks_;
    HoverImage* bar_ = nullptr;
    int barProfile_ = 0;
    QImage barStrip_;
    QImage bitmap_;
    std::map<int, effects::FastBMP> icons_;  // the sprites' places, by profile index
    std::map<int, QImage> iconPictures_;     // the icons' pictures, by profile index
    std::map<int, QString> unavailable_;     // the reasons, by profile index
};

}  // namespace clivora
