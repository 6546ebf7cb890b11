/*
 * Runs the profile picker: pages of profile icons painted into one off-screen bitmap, and the bar
 * that opens the panel. The constructor builds the panel, but Setup must run before Open or
 * PaintPicker, because it creates the sprite engines they dereference. Mouse, key and timer
 * handlers change the shared page, selection and hover state, then PaintPicker redraws the whole
 * bitmap and the canvas widget copies it to the screen. Picks by click or key meet in Pick, which
 * either reports why the profile is unavailable or emits profilePicked. Icons and availability
 * reasons are cached by profile index, so pages can share them.
 */
#include "ProfilePicker.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "Accessibility.h"
#include "Artwork.h"
#include "Catalogue.h"
#include "FastBMPImage.h"
#include "PictureButton.h"
#include "ProfileArt.h"
#include "Settings.h"

namespace clivora {

namespace {

// The selected tab has the panel's colour: it opens into the page.
const QColor kTabSelected = art::kPickerBack;
const QColor kTabHover{0x2c, 0x37, 0x4a};
const QColor kTabNormal{0x23, 0x2b, 0x3a};
const QColor kFrameLine{0x3a, 0x46, 0x5a};
const QColor kSelectionRing = art::palette::kAccent;
const QColor kSelectedTabText{0x5a, 0xa9, 0xf5};
const QColor kTabText{0xae, 0xb8, 0xc6};
// Icons per row on a page (see IconPlaceAt).
constexpr int kIconsPerRow = 8;

// A profile that cannot be used: its icon faded to grey on the picker's back.
QImage Greyed(const QImage& icon) {
    // The copy takes the icon's pixel ratio before painting, so that drawing at 0,0 covers it
    // exactly. At opacity 0.45 a grey of 200 over the back's green of 34 gives 0.45 * 200 + 0.55 *
    // 34, about 109.
    QImage grey(icon.size(), QImage::Format_RGB32);
    grey.setDevicePixelRatio(icon.devicePixelRatio());
    grey.fill(art::kPickerBack);
    QPainter p(&grey);
    p.setOpacity(0.45);
    p.drawImage(0, 0, icon.convertToFormat(QImage::Format_Grayscale8));
    return grey;
}

// The paint box inside the panel: shows the picker bitmap and hands the
// mouse to the picker.
class CanvasWidget : public QWidget {
  public:
    CanvasWidget(ProfilePicker& picker, QWidget* parent) : QWidget(parent), picker_(picker) {
        setMouseTracking(true);
        // paintEvent covers the whole widget with the bitmap, so Qt need not erase the background
        // before each frame of the animation.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(0, 0, picker_.Bitmap());
    }
    // The mouse handlers leave out the base class calls on purpose of effect: QWidget's versions
    // ignore the event, which would pass it on to the picker, and a move arriving there counts as
    // leaving the canvas and closes the panel.
    void mouseMoveEvent(QMouseEvent* event) override {
        picker_.onCanvasMouseMove(event->position().toPoint());
    }
    void mousePressEvent(QMouseEvent* event) override {
        picker_.onCanvasMouseDown(event->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent*) override { picker_.onCanvasMouseUp(); }

  private:
    ProfilePicker& picker_;
};

QFont PickerFont() {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

}  // namespace

ProfilePicker::ProfilePicker(const ProfileCatalogue& catalogue, const SettingsStore& settings,
                             Hooks hooks, QWidget* parent)
    : QFrame(parent), catalogue_(catalogue), settings_(settings), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("profilePicker"));
    SetAccessibleRole(*this, QAccessible::List);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, art::kPickerBack);
    setPalette(pal);
    // Tracking reports moves without a pressed button. The frame needs it as well as the canvas,
    // since onFrameMouseMove closes the panel from such moves.
    setMouseTracking(true);
    resize(kSize);
    // A child hidden explicitly stays hidden when its parent window is shown, so the panel appears
    // only through Open.
    hide();

    canvas = new CanvasWidget(*this, this);
    canvas->setObjectName(QStringLiteral("canvas"));
    canvas->setGeometry(kCanvas);

    // Drawn at the screen's pixel ratio: the sprites place and animate the
    // icons in the canvas's logical pixels, and PaintPicker draws them from
    // their sharp pictures.
    bitmap_ = art::Canvas(kCanvas.size(), QImage::Format_RGB32);
    bitmap_.fill(art::kPickerBack);

    animationTimer.setInterval(kAnimationIntervalMs);
    connect(&animationTimer, &QTimer::timeout, this, &ProfilePicker::onAnimationTick);
    barStrip_ = art::ProfileBarStrip();
}

ProfilePicker::~ProfilePicker() = default;

// Returns the cached sprite image, building it on first use. The reason for the profile must
// already be in unavailable_, because the greyed or normal look is decided once and then kept;
// FillPageIcons sees to that order.
effects::FastBMP ProfilePicker::IconFor(int profileIndex) {
    auto it = icons_.find(profileIndex);
    if (it == icons_.end()) {
        const OutputProfile& profile = catalogue_.At(profileIndex);
        const QString name = QString::fromStdString(profile.IconName);
        QImage icon = art::ProfileIcon(
            name, art::IconCaption(QString::fromStdString(profile.DisplayName), name));
        if (!icon.isNull() && !UnavailableReason(profileIndex).isEmpty()) icon = Greyed(icon);
        // The sprite works in the canvas's logical pixels, with the icon at
        // one pixel per pixel; the picker paints it from the sharp picture.
        QImage logical = icon;
        // At a pixel ratio of 2 an 82 x 107 icon is a 164 x 214 image. It is scaled back to 82 x
        // 107 here, so that sprite sizes and hit tests agree with mouse positions, which are
        // logical too.
        if (!icon.isNull() && icon.devicePixelRatio() != 1.0) {
            logical = icon.scaled(icon.deviceIndependentSize().toSize(), Qt::IgnoreAspectRatio,
                                  Qt::SmoothTransformation);
            logical.setDevicePixelRatio(1.0);
        }
        it = icons_
                 .emplace(profileIndex,
                          icon.isNull() ? effects::FastBMP() : effects::CreateFromImage(logical))
                 .first;
        // Stored even when null: DrawSprites then skips the profile, while its sprite still gets
        // an empty FastBMP.
        iconPictures_[profileIndex] = icon;
    }
    return it->second;
}

// A profile not yet looked up by FillPageIcons also gives an empty string, the same answer as a
// usable one.
QString ProfilePicker::UnavailableReason(int profile) const {
    const auto it = unavailable_.find(profile);
    return it == unavailable_.end() ? QString() : it->second;
}

// The range check also covers an empty page and a slot left over from before RebuildRecentPage
// replaced the engine with a shorter one.
int ProfilePicker::SelectedProfile() const {
    const SpriteEngine& engine = *pages[static_cast<std::size_t>(currentPage)].Engine;
    if (selectedSlot < 0 || selectedSlot >= engine.Count()) return -1;
    return engine.Sprites()[static_cast<std::size_t>(selectedSlot)]->ProfileIndex;
}

void ProfilePicker::FillPageIcons(int page, const std::vector<int>& profiles) {
    // Asked once per profile: whether the installed FFmpeg has its encoders.
    for (const int index : profiles) {
        // The same profile can be on the recent page and on a family page. An empty reason is
        // stored too, so usable profiles are not asked about again.
        if (unavailable_.contains(index)) continue;
        unavailable_[index] =
            QString::fromStdString(ProfileUnavailableReason(catalogue_.At(index)));
    }
    PickerPage& record = pages[static_cast<std::size_t>(page)];
    // Replacing the engine destroys the old page's sprites, so no sprite pointer or reference may
    // be kept across this call. The reasons above must be in place first, as FillPage calls back
    // into IconFor.
    record.Engine = std::make_unique<SpriteEngine>(nullptr);
    FillPage(*record.Engine, catalogue_, profiles, [this](int index) { return IconFor(index); });
}

void ProfilePicker::Setup(HoverImage* bar, int currentProfile) {
    const std::vector<int> recent = ReadRecentProfiles(settings_);
    for (int i = 0; i < kPageCount; ++i) {
        PickerPage& page = pages[static_cast<std::size_t>(i)];
        // Tabs lie edge to edge: tab 0 starts at x 0, tab 1 at 65 and tab 12 at 780, ending at
        // 845.
        page.Left = kTabWidth * i;
        page.Top = 0;
        page.Width = kTabWidth;
        page.Height = 30;
        page.Selected = false;
        page.Hover = false;
        page.Caption = QString::fromLatin1(kPageCaptions[static_cast<std::size_t>(i)]);
        FillPageIcons(i, PageProfiles(catalogue_, i, recent));
    }
    // Page 0 is the recent list and may be empty, so the first catalogue page is the one selected
    // at the start.
    currentPage = 1;
    pages[1].Selected = true;

    bar_ = bar;
    if (bar_ != nullptr) {
        connect(bar_, &HoverImage::mouseEntered, this, &ProfilePicker::BarEntered);
        connect(bar_, &HoverImage::mouseLeft, this, &ProfilePicker::BarLeft);
        connect(bar_, &HoverImage::mouseDown, this, &ProfilePicker::BarDown);
        connect(bar_, &HoverImage::mouseUp, this, &ProfilePicker::BarUp);
    }
    // Segment 3 is the start-up look. It stays until the pointer enters or leaves the bar or a
    // button is released on it, each of which redraws the bar with segment 0 or 1.
    ShowOnBar(currentProfile, 3);
    PaintPicker();
}

void ProfilePicker::RebuildRecentPage() {
    FillPageIcons(0, RecentPageProfiles(catalogue_, ReadRecentProfiles(settings_)));
}

void ProfilePicker::ShowOnBar(int profile, int segment) {
    // Remembered even without a bar, since Open looks for this profile to choose the page and the
    // selected icon. An index outside the catalogue draws a bar with no name and no category icon.
    barProfile_ = profile;
    if (bar_ == nullptr) return;
    QString name;
    QImage icon;
    if (profile >= 0 && profile < catalogue_.Count()) {
        const OutputProfile& format = catalogue_.At(profile);
        name = QString::fromStdString(format.DisplayName);
        icon = art::CategoryIcon(format.Category);
    }
    bar_->setPicture(art::DrawProfileBar(barStrip_, segment, name, icon));
}

void ProfilePicker::BarEntered() { ShowOnBar(barProfile_, 1); }

void ProfilePicker::BarLeft() { ShowOnBar(barProfile_, 0); }

// A hook that is not set never blocks: the input then counts as accepted and the list as filled.
// The busy check comes first, so emptyList is not called while input is refused.
void ProfilePicker::BarDown(Qt::MouseButton button) {
    if (button == Qt::RightButton) return;
    if (hooks_.inputRefused && hooks_.inputRefused()) return;
    if (hooks_.hasSources && !hooks_.hasSources()) {
        if (hooks_.emptyList) hooks_.emptyList();
        return;
    }
    Open();
}

void ProfilePicker::BarUp(Qt::MouseButton button) {
    if (button == Qt::RightButton) return;
    if (hooks_.hasSources && !hooks_.hasSources()) return;
    if (hooks_.inputRefused && hooks_.inputRefused()) return;
    ShowOnBar(barProfile_, 1);
}

void ProfilePicker::Open() {
    // The page last shown when it holds the current profile (the recent page
    // after a pick from it), else the first page that does.
    const auto slotOf = [this](int page) {
        const auto& sprites = pages[static_cast<std::size_t>(page)].Engine->Sprites();
        for (std::size_t i = 0; i < sprites.size(); ++i)
            if (sprites[i]->ProfileIndex == barProfile_) return static_cast<int>(i);
        return -1;
    };
    int page = currentPage;
    int slot = slotOf(page);
    // Tries pages 1, 2 and so on, and page 0 last because i % kPageCount wraps to 0 at the end.
    // With thirteen pages the order is 1 to 12, then 0, so a family page wins over the recent list
    // unless the recent page was the one last shown.
    for (int i = 1; slot < 0 && i <= kPageCount; ++i) {
        page = i % kPageCount;
        slot = slotOf(page);
    }
    // No page holds the profile: the last page is shown again, with slot -1 for no selection.
    if (slot < 0) page = currentPage;
    for (PickerPage& record : pages) record.Selected = false;
    currentPage = page;
    pages[static_cast<std::size_t>(page)].Selected = true;
    selectedSlot = slot;
    move(kShownAt);
    show();
    raise();
    // Reset comes before the first paint, so that the panel does not flash the icons in the state
    // the last opening left them in.
    pages[static_cast<std::size_t>(currentPage)].Engine->Reset();
    PaintPicker();
    animationTimer.start();
    setFocusPolicy(Qt::StrongFocus);
    setFocus(Qt::OtherFocusReason);
}

void ProfilePicker::Close() {
    // Read before hide(), because hiding a focused widget takes the focus from it and the test
    // would then fail.
    const bool hadFocus = hasFocus();
    hide();
    animationTimer.stop();
    entered = false;
    // Back to where the picker was opened from, not to whatever Qt finds next.
    if (hadFocus && bar_ != nullptr && bar_->isVisible()) bar_->setFocus(Qt::OtherFocusReason);
}

void ProfilePicker::ShowPage(int page, int slot) {
    // Wraps in both directions. C++ keeps the sign in %, so for thirteen pages -1 gives -1, plus
    // 13 is 12, and the second % leaves 12; page 13 gives 0.
    page = (page % kPageCount + kPageCount) % kPageCount;
    for (PickerPage& record : pages) record.Selected = false;
    // Only a real change of page restarts the opening animation; Home and End come here with the
    // current page and just move the selection.
    if (page != currentPage) pages[static_cast<std::size_t>(page)].Engine->Reset();
    currentPage = page;
    pages[static_cast<std::size_t>(page)].Selected = true;
    const int count = pages[static_cast<std::size_t>(page)].Engine->Count();
    // An empty page is handled apart because std::clamp needs its lower bound not to exceed the
    // upper one, and count - 1 would be -1.
    selectedSlot = count == 0 ? -1 : std::clamp(slot, 0, count - 1);
    PaintPicker();
    animationTimer.start();
}

void ProfilePicker::StepSelection(int step) {
    const int count = pages[static_cast<std::size_t>(currentPage)].Engine->Count();
    // With nothing selected, a forward step starts at the first icon and a backward step at the
    // last. On an empty page these give 0 and -1, which fall through to the next and the previous
    // page, so the arrows do not get stuck there.
    const int next = selectedSlot < 0 ? (step > 0 ? 0 : count - 1) : selectedSlot + step;
    if (count > 0 && next >= 0 && next < count) {
        selectedSlot = next;
        PaintPicker();
    } else if (next < 0) {
        ShowPage(currentPage - 1, kIconsPerRow * 100);  // the last icon of the page before
    } else {
        ShowPage(currentPage + 1, 0);
    }
}

void ProfilePicker::Pick(int profile) {
    if (profile < 0) return;
    // The reason is reported before the source list is checked, so the user learns why a profile
    // is unavailable even with an empty list. Picking leaves the panel open and the bar as it is;
    // that is up to whoever receives the signal.
    const QString reason = UnavailableReason(profile);
    if (!reason.isEmpty()) {
        if (hooks_.refused) hooks_.refused(reason);
        return;
    }
    if (hooks_.hasSources && !hooks_.hasSources()) return;
    emit profilePicked(profile);
}

void ProfilePicker::keyPressEvent(QKeyEvent* event) {
    const int count = pages[static_cast<std::size_t>(currentPage)].Engine->Count();
    const bool control = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
        case Qt::Key_Left:
            control ? ShowPage(currentPage - 1, 0) : StepSelection(-1);
            break;
        case Qt::Key_Right:
            control ? ShowPage(currentPage + 1, 0) : StepSelection(1);
            break;
        case Qt::Key_Up:
            // Up and Down stay on the page, unlike Left and Right: the guards keep StepSelection
            // from running past either end.
            if (selectedSlot >= kIconsPerRow) StepSelection(-kIconsPerRow);
            break;
        case Qt::Key_Down:
            if (selectedSlot + kIconsPerRow < count) {
                StepSelection(kIconsPerRow);
            } else if (selectedSlot / kIconsPerRow < (count - 1) / kIconsPerRow) {
                selectedSlot = count - 1;  // the shorter last row
                PaintPicker();
            }
            break;
        case Qt::Key_PageUp:
            ShowPage(currentPage - 1, 0);
            break;
        case Qt::Key_PageDown:
            ShowPage(currentPage + 1, 0);
            break;
        case Qt::Key_Home:
            ShowPage(currentPage, 0);
            break;
        case Qt::Key_End:
            ShowPage(currentPage, count - 1);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            Pick(SelectedProfile());
            break;
        case Qt::Key_Escape:
            Close();
            break;
        default:
            QFrame::keyPressEvent(event);
            return;
    }
    event->accept();
}

// Qt asks this on Tab and Shift+Tab before moving the focus. Returning true says the key was dealt
// with, so the focus stays; a hidden picker leaves the normal focus chain alone.
bool ProfilePicker::focusNextPrevChild(bool next) {
    if (isHidden()) return QFrame::focusNextPrevChild(next);
    ShowPage(currentPage + (next ? 1 : -1), 0);
    return true;
}

bool ProfilePicker::InTabStrip(QPoint at) const {
    const PickerPage& first = pages.front();
    const PickerPage& last = pages.back();
    return at.x() > first.Left && at.x() < last.Left + last.Width && at.y() > first.Top &&
           at.y() < first.Top + first.Height;
}

// All four edges are excluded, so x 65 belongs to neither tab 0 nor tab 1 and gives -1 although
// InTabStrip is true there. Callers must handle that case.
int ProfilePicker::TabAt(QPoint at) const {
    for (int i = 0; i < kPageCount; ++i) {
        const PickerPage& page = pages[static_cast<std::size_t>(i)];
        if (at.x() > page.Left && at.x() < page.Left + page.Width && at.y() > page.Top &&
            at.y() < page.Top + page.Height) {
            return i;
        }
    }
    return -1;
}

// Repaints everything from the back forwards: back, page frame, tabs, icons, ring, then the name
// line. Coordinates are logical pixels whatever the bitmap's pixel ratio.
void ProfilePicker::PaintPicker() {
    const QSizeF size = bitmap_.deviceIndependentSize();
    QPainter p(&bitmap_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(PickerFont());
    p.fillRect(QRectF(QPointF(0, 0), size), art::kPickerBack);
    p.setPen(kFrameLine);
    p.setBrush(art::kPickerBack);
    // The frame stops 20 pixels above the bottom to leave room for the name line, which starts at
    // y 280 of 296. The half-pixel offsets centre the one-pixel pen on whole pixels, which keeps
    // antialiased lines crisp.
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 20 - 1), 2.5, 2.5);
    for (const PickerPage& page : pages) {
        const QColor brush = page.Selected ? kTabSelected : page.Hover ? kTabHover : kTabNormal;
        p.setPen(kFrameLine);
        p.setBrush(brush);
        p.drawRoundedRect(QRectF(page.Left + 0.5, page.Top + 0.5, page.Width - 1, page.Height - 1),
                          2.5, 2.5);
        p.setPen(page.Selected ? kSelectedTabText : kTabText);
        p.drawText(QRect(page.Left, page.Top + 8, page.Width, page.Height - 8),
                   Qt::AlignHCenter | Qt::AlignTop, page.Caption);
    }
    // The selected tab opens into the page below it.
    const PickerPage& selectedTab = pages[static_cast<std::size_t>(currentPage)];
    if (selectedTab.Selected) {
        // Covers the tab's bottom line: for a tab 30 high it fills rows 28 to 30, one pixel in
        // from each side so that the side lines remain.
        p.fillRect(QRect(selectedTab.Left + 1, selectedTab.Top + selectedTab.Height - 2,
                         selectedTab.Width - 2, 3),
                   kTabSelected);
    }
    SpriteEngine& engine = *selectedTab.Engine;
    DrawSprites(p, engine);
    // The selected icon (the current profile on opening, then where the
    // arrows or the pointer went) has a ring; its name, or the hovered one's,
    // shows below the icons with why it cannot be used, if so.
    const Sprite* named = nullptr;
    if (selectedSlot >= 0 && selectedSlot < engine.Count()) {
        const Sprite& selected = engine.At(selectedSlot);
        p.setPen(QPen(kSelectionRing, 2));
        p.setBrush(Qt::NoBrush);
        // Seven pixels of margin on each side, so an 82 x 107 sprite gets a 96 x 121 ring.
        p.drawRoundedRect(QRectF(selected.X - 7, selected.Y - 7, selected.W + 14, selected.H + 14),
                          4, 4);
        named = &selected;
    }
    for (const auto& sprite : engine.Sprites()) {
        if (sprite->Hover) named = sprite.get();
    }
    if (named != nullptr) {
        QString text = QString::fromStdString(named->Name);
        const QString reason = UnavailableReason(named->ProfileIndex);
        // The two-argument arg() fills both places in one pass, so a percent sign with a digit in
        // a profile name is not taken for a place marker.
        if (!reason.isEmpty()) text = tr("%1 \u2014 not available: %2").arg(text, reason);
        p.setPen(art::palette::kText);
        p.drawText(QRectF(kHoverNameAt.x(), kHoverNameAt.y(), size.width() - 10, 16),
                   Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    p.end();
    // update() only queues a paint event, so the canvas reads the bitmap after this painter has
    // ended.
    canvas->update();
}

void ProfilePicker::DrawSprites(QPainter& p, const SpriteEngine& engine) const {
    // As a sprite draws itself: resampled smoothly while hovered, else
    // stretched pixel by pixel (an opening icon is squeezed).
    p.save();
    for (const auto& sprite : engine.Sprites()) {
        const SpriteRect& r = sprite->DrawRect;
        const auto picture = iconPictures_.find(sprite->ProfileIndex);
        if (picture == iconPictures_.end() || picture->second.isNull() || r.Width() <= 0 ||
            r.Height() <= 0)
            continue;
        p.setRenderHint(QPainter::SmoothPixmapTransform, sprite->Hover);
        p.drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), picture->second);
    }
    p.restore();
}

void ProfilePicker::onAnimationTick() {
    pages[static_cast<std::size_t>(currentPage)].Engine->Tick();
    PaintPicker();
}

void ProfilePicker::onCanvasMouseMove(QPoint at) {
    // Arms the closing of the panel: only after the pointer has been on the canvas does a move
    // over the surrounding frame close it.
    entered = true;
    for (PickerPage& page : pages) page.Hover = false;
    if (InTabStrip(at)) {
        const int tab = TabAt(at);
        if (tab >= 0) pages[static_cast<std::size_t>(tab)].Hover = true;
        PaintPicker();
        return;
    }
    SpriteEngine& engine = *pages[static_cast<std::size_t>(currentPage)].Engine;
    engine.HitTest(at.x(), at.y(), false);
    QString tip;
    for (int i = 0; i < engine.Count(); ++i) {
        if (!engine.At(i).Hover) continue;
        // The selection follows the hovered icon and stays on it when the pointer moves off, so
        // the arrow keys go on from there. The tip is empty for a usable profile or no icon, which
        // clears the old one.
        selectedSlot = i;
        tip = UnavailableReason(engine.At(i).ProfileIndex);
    }
    canvas->setToolTip(tip);
    PaintPicker();
}

void ProfilePicker::onCanvasMouseDown(QPoint at) {
    if (InTabStrip(at)) {
        const int tab = TabAt(at);
        // A point on the border between two tabs changes nothing, so the
        // page shown keeps its selected tab.
        if (tab >= 0 && tab != currentPage) {
            ShowPage(tab, 0);
        } else if (tab >= 0) {
            pages[static_cast<std::size_t>(tab)].Selected = true;
        }
        PaintPicker();
        animationTimer.start();
        return;
    }
    const int picked =
        pages[static_cast<std::size_t>(currentPage)].Engine->HitTest(at.x(), at.y(), true);
    if (picked < 0) {
        PaintPicker();
        animationTimer.start();
        return;
    }
    Pick(picked);
}

void ProfilePicker::onCanvasMouseUp() {
    // Close already clears the flag, but a canvas move arriving after it would set it again. Left
    // set, the next opening would close at the first move over the frame.
    if (isHidden()) entered = false;
}

// The canvas fills the panel except for a border of 8 pixels at the left, top and right and 2 at
// the bottom, so moves reach the frame itself only there.
void ProfilePicker::onFrameMouseMove() {
    if (entered) Close();
}

void ProfilePicker::mouseMoveEvent(QMouseEvent* event) {
    QFrame::mouseMoveEvent(event);
    onFrameMouseMove();
}

}  // namespace clivora
