/*
 * Builds the preview's controls and ties them to the player. FollowItem takes over the source and
 * duration of an item, a click on play opens the selected one on the player's thread, and the
 * player's reports come back through a queued dispatcher to switch buttons, labels and the seek
 * bar. Clicks mostly just ask the player for something; the buttons follow when the report
 * arrives. A few flags keep position reports from moving the seek bar while the user drags it and
 * for a while after.
 */
#include "PreviewPanel.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QMouseEvent>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "MessageService.h"
#include "PictureButton.h"
#include "PreviewArt.h"
#include "PreviewDisplay.h"
#include "Settings.h"
#include "ShellService.h"
#include "SourceItem.h"
#include "TextFormats.h"

namespace clivora {
namespace {

// One step per pixel of the designed bar, which is 279 pixels wide.
constexpr int kSeekMax = 279;
constexpr int kSeekThumbWidth = 12;  // the handle's width in the style below
constexpr int kVolumeMax = 128;
constexpr int kDefaultVolume = 80;
// How long after a release the position reports leave the seek bar alone.
constexpr int kSettleMs = 5000;
constexpr int kBlinkMs = 200;

// The skinned look of the two track bars: a thin groove, a round thumb, and
// no groove fill of their own (the gauges below them show the fill).
const char* kTrackBarStyle =
    "QSlider { background: transparent; }"
    "QSlider::groove:horizontal { height: 4px; background: rgba(255,255,255,40);"
    " border-radius: 2px; }"
    "QSlider::handle:horizontal { width: 12px; margin: -5px 0; border-radius: 6px;"
    " background: #e6ebf2; }"
    "QSlider::handle:horizontal:disabled { background: #4c5563; }";
const char* kGaugeStyle = "background: #2f8ff0; border-radius: 2px;";
const char* kLabelStyle = "color: #e6ebf2; font-size: 11px;";

// The place's size becomes the frame size of the picture strip, and its top left corner is where
// the button goes.
PictureButton* MakeButton(QWidget* parent, const char* name, art::PreviewIcon icon, QRect place) {
    auto* button = new PictureButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setPicture(art::PreviewButton(place.size(), icon));
    button->move(place.topLeft());
    return button;
}

QSlider* MakeTrackBar(QWidget* parent, const char* name, QRect place, int maximum) {
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setGeometry(place);
    bar->setRange(0, maximum);
    bar->setStyleSheet(QString::fromLatin1(kTrackBarStyle));
    // Without focus a click on the bar does not take the keyboard away from other widgets.
    bar->setFocusPolicy(Qt::NoFocus);
    return bar;
}

QWidget* MakeGauge(QWidget* parent, const char* name, QRect place) {
    auto* gauge = new QWidget(parent);
    gauge->setObjectName(QString::fromLatin1(name));
    gauge->setGeometry(place);
    gauge->setStyleSheet(QString::fromLatin1(kGaugeStyle));
    gauge->setAttribute(Qt::WA_StyledBackground);
    // Clicks on a gauge pass through to what lies beneath, so it never takes them from the
    // controls.
    gauge->setAttribute(Qt::WA_TransparentForMouseEvents);
    return gauge;
}

QLabel* MakeLabel(QWidget* parent, const char* name, QPoint at, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(QString::fromLatin1(kLabelStyle));
    label->move(at);
    // The size must be right at once, because BuildControls places the separator and the duration
    // by these widths.
    label->adjustSize();
    return label;
}

// Turns a bar value into gauge pixels: volume 80 at 0.5585 gives 44.68, so 45.
int FillWidth(int value, double scale) { return static_cast<int>(RoundHalfEven(value * scale)); }

}  // namespace

// The order matters: the controls must exist before MakeSink is called on the display, and the
// dispatcher is in place before the events are set, so no report comes in on the player's thread.
// The hooks are stored before BuildSnapMenu, which fills in missing dialogs.
PreviewPanel::PreviewPanel(QWidget* window, SourceItemList& list, const SettingsStore& settings,
                           MessageService& messages, ShellService& shell, Hooks hooks)
    : QObject(window),
      window_(window),
      list_(list),
      settings_(settings),
      messages_(messages),
      shell_(shell),
      hooks_(std::move(hooks)) {
    BuildControls(window);
    BuildSnapMenu(window);
    player_.SetVideoSink(display->MakeSink());
    // Every report reaches this object on the window's thread; reports
    // still queued when it is gone are dropped with it.
    player_.SetDispatcher([this](std::function<void()> event) {
        QMetaObject::invokeMethod(this, std::move(event), Qt::QueuedConnection);
    });
    media::FFPlayer::Events events;
    events.OnFileOpen = [this](std::int64_t duration) { onPlayerFileOpen(duration); };
    events.OnPosition = [this](std::int64_t position) { onPlayerPosition(position); };
    events.OnState = [this](media::PlayerState state) { onPlayerState(state); };
    player_.SetEvents(events);
}

// The handlers are taken away before the stop, so that stopping has no slot of this object left to
// call. The stop waits for the player, as its pictures still go to the display.
PreviewPanel::~PreviewPanel() {
    player_.SetEvents({});
    player_.Stop(true);
}

void PreviewPanel::BuildControls(QWidget* window) {
    display = new PreviewDisplay(window);
    display->setGeometry(13, 102, 290, 166);

    playButton = MakeButton(window, "playButton", art::PreviewIcon::Play, {71, 334, 37, 36});
    // Play and pause share one place; ShowPlaying keeps exactly one of them shown.
    pauseButton = MakeButton(window, "pauseButton", art::PreviewIcon::Pause, {71, 334, 37, 36});
    stopButton = MakeButton(window, "stopButton", art::PreviewIcon::Stop, {132, 334, 37, 36});
    playButton->setEnabled(false);
    pauseButton->hide();
    stopButton->setEnabled(false);
    connect(playButton, &PictureButton::clicked, this, &PreviewPanel::onPlayClicked);
    connect(pauseButton, &PictureButton::clicked, this, &PreviewPanel::onPauseClicked);
    connect(stopButton, &PictureButton::clicked, this, &PreviewPanel::onStopClicked);

    // The gauges lie under their track bars.
    seekFill = MakeGauge(window, "seekFill", {20, 278, 0, 12});
    // Created after its gauge, so it is stacked above it and gets the mouse.
    seekBar = MakeTrackBar(window, "seekBar", {19, 274, 279, 20}, kSeekMax);
    seekBar->setPageStep(0);  // a click jumps there (in the event filter), no paging
    seekBar->setEnabled(false);
    seekBar->installEventFilter(this);
    connect(seekBar, &QSlider::valueChanged, this, &PreviewPanel::onSeekBarChanged);

    positionLabel = MakeLabel(window, "positionLabel", {21, 304}, QStringLiteral("00:00:00"));
    separatorLabel = MakeLabel(window, "separatorLabel", {67, 304}, QStringLiteral("/"));
    durationLabel = MakeLabel(window, "durationLabel", {75, 304}, QStringLiteral("00:00:00"));
    // A font wider than the designed one pushes the separator and the
    // duration to the right instead of drawing them over the position.
    separatorLabel->move(
        std::max(separatorLabel->x(), positionLabel->x() + positionLabel->width() + 2),
        separatorLabel->y());
    // With a position label 50 pixels wide the separator moves from 67 to 73; if that is 4 wide,
    // the duration moves from 75 to 79.
    durationLabel->move(
        std::max(durationLabel->x(), separatorLabel->x() + separatorLabel->width() + 2),
        durationLabel->y());

    muteButton = MakeButton(window, "muteButton", art::PreviewIcon::Mute, {161, 299, 26, 24});
    soundButton = MakeButton(window, "soundButton", art::PreviewIcon::Sound, {161, 299, 26, 24});
    // Which of these two is hidden is also the record of the mute state: onPlayClicked reads it
    // from soundButton.
    muteButton->hide();
    connect(soundButton, &PictureButton::clicked, this, &PreviewPanel::onSoundClicked);
    connect(muteButton, &PictureButton::clicked, this, &PreviewPanel::onMuteClicked);

    volumeFill = MakeGauge(window, "volumeFill", {195, 308, 45, 12});
    volumeBar = MakeTrackBar(window, "volumeBar", {195, 304, 83, 20}, kVolumeMax);
    volumeBar->installEventFilter(this);
    connect(volumeBar, &QSlider::valueChanged, this, &PreviewPanel::onVolumeBarChanged);
    // Set after the connection on purpose: the change from 0 runs onVolumeBarChanged, which sizes
    // the gauge and gives the player its first volume.
    volumeBar->setValue(kDefaultVolume);

    seekSettleTimer = new QTimer(this);
    seekSettleTimer->setObjectName(QStringLiteral("seekSettleTimer"));
    // The timer repeats by itself; onSeekSettled stops it after the first timeout.
    seekSettleTimer->setInterval(kSettleMs);
    connect(seekSettleTimer, &QTimer::timeout, this, &PreviewPanel::onSeekSettled);

    snapshotButton =
        MakeButton(window, "snapshotButton", art::PreviewIcon::Camera, {196, 334, 30, 36});
    snapshotMenuButton =
        MakeButton(window, "snapshotMenuButton", art::PreviewIcon::Menu, {226, 334, 18, 36});
    snapshotButton->setEnabled(false);
    connect(snapshotButton, &PictureButton::clicked, this, &PreviewPanel::onSnapshotClicked);
    connect(snapshotMenuButton, &PictureButton::clicked, this,
            &PreviewPanel::onSnapshotMenuClicked);
}

// ---- following the list ----

const SourceItem* PreviewPanel::SelectedItem() const {
    const int selected = list_.Selected();
    // With nothing selected, or an index past the end, callers get null. The pointer leads into
    // the list, so it is fetched anew for each use and not kept.
    if (selected < 0 || selected >= list_.Count()) return nullptr;
    return &list_.Get(selected);
}

// Source and duration come from `position`, but play opens the list's selected item, so the two
// must be the same item. A position outside the list changes nothing, not even the player.
void PreviewPanel::FollowItem(int position) {
    if (position < 0 || position >= list_.Count()) return;
    const SourceItem& item = list_.Get(position);
    player_.Stop(false);
    if (list_.DVDMode()) {
        source_ =
            OpenDvdAddress(hooks_.dvdSource ? hooks_.dvdSource() : std::string(), item.OpenParams);
        // Title durations are in seconds, the panel counts in microseconds: 61.5 becomes 61500000.
        durationUs_ = std::llround(item.Title.Duration * 1000000.0);
        durationLabel->setText(QString::fromStdString(ClockText(durationUs_)));
    } else {
        source_ = item.SourceFile;
        durationUs_ = item.DurationUs;
        durationLabel->setText(QString::fromStdString(item.DurationText));
    }
    durationLabel->adjustSize();
    // Another item starts at its beginning, not where the last one stopped.
    positionLabel->setText(QString::fromStdString(ClockText(0)));
    playButton->setEnabled(true);
    playButton->show();
    pauseButton->hide();
}

void PreviewPanel::StopPreview() { player_.Stop(false); }

// ---- play, pause, stop ----

void PreviewPanel::ShowPlaying(bool playing) {
    pauseButton->setVisible(playing);
    playButton->setVisible(!playing);
}

void PreviewPanel::SetPlayingControlsEnabled(bool enabled) {
    stopButton->setEnabled(enabled);
    snapshotButton->setEnabled(enabled);
    seekBar->setEnabled(enabled);
}

void PreviewPanel::onPlayClicked() {
    // Items under half a second are never opened: the button only blinks.
    if (std::llround(durationUs_ / 1e6) == 0) {
        ShowPlaying(true);
        // Passing `this` as context drops the call if the panel is destroyed before the time is
        // up.
        QTimer::singleShot(kBlinkMs, this, [this] { ShowPlaying(false); });
        return;
    }
    if (player_.Opening()) return;  // the click before is still opening it
    player_.SetAudioVolume(volumeBar->value());
    // isHidden rather than !isVisible: a button in a window not yet shown is invisible without
    // having been hidden, and would count as muted.
    player_.SetMute(soundButton->isHidden());
    // Also the way to play again after the end: the End report leaves the file open, paused and
    // sent back to 0.
    if (player_.IsOpen() && player_.IsPaused()) {
        player_.Resume();
        return;
    }
    player_.Stop(true);
    if (list_.DVDMode()) player_.SetStartPosition(0);
    OpenSelectedItem();
}

// Opens the selected item on the player's own thread; the window stays busy
// until it has opened or failed. A DVD title opens from its first chapter
// that can be read.
void PreviewPanel::OpenSelectedItem() {
    const SourceItem* item = SelectedItem();
    if (!item) return;
    std::vector<std::string> names;
    const bool dvd = list_.DVDMode();
    if (dvd) {
        const std::string source = hooks_.dvdSource ? hooks_.dvdSource() : std::string();
        // One address per chapter, in order, so that the player can go on to the next when one
        // does not open. The parameters are copied, which leaves the list's item untouched.
        for (int k = 1; k <= item->Title.ChapterCount; ++k) {
            ItemOpenParams params = item->OpenParams;
            params.FromChapter = k;
            names.push_back(OpenDvdAddress(source, params));
        }
    } else {
        player_.SetDeinterlaceFile(item->OpenParams.Deinterlace);
        names.push_back(item->SourceFile);
    }
    // Must agree with the 32 bits the display's sink asks for in CopyTo.
    player_.SetFrameBits(32);
    // Comes before OpenAsync, since the completion below calls leaveBusy and the two must pair up
    // in this order.
    if (hooks_.enterBusy) hooks_.enterBusy();
    player_.OpenAsync(std::move(names), [this, dvd](media::FFPlayer::Opened opened) {
        if (hooks_.leaveBusy) hooks_.leaveBusy();
        // A file that fails to open gives no message here; the error box is for DVD titles.
        if (dvd && opened == media::FFPlayer::Opened::No) OpenDvdError();
    });
}

void PreviewPanel::OpenDvdError() {
    messages_.Show(QStringLiteral("Clivora"), tr("Open DVD Error! Code=003"), MessageIcon::Error,
                   MessageButtons::Ok);
}

// Volume and mute are read before the stop and set again after it, so the reopened title sounds as
// before whatever the stop does to them. A stopped preview stays closed; the new choice counts at
// the next play.
void PreviewPanel::ReopenDvdPreview() {
    if (stopped_ || !list_.DVDMode()) return;
    const int volume = player_.AudioVolume();
    const bool mute = player_.Mute();
    player_.Stop(true);
    player_.SetAudioVolume(volume);
    player_.SetMute(mute);
    OpenSelectedItem();
}

void PreviewPanel::onPauseClicked() { player_.Pause(); }

// Asks the player and no more: buttons, screen and seek bar are reset by the Stop report in
// onPlayerState.
void PreviewPanel::onStopClicked() { player_.Stop(false); }

// ---- the player's reports ----

void PreviewPanel::onPlayerFileOpen(std::int64_t) { seekBar->setValue(0); }

void PreviewPanel::onPlayerPosition(std::int64_t positionUs) {
    positionLabel->setText(QString::fromStdString(ClockText(positionUs)));
    positionLabel->adjustSize();
    // The time label above keeps running, but the thumb stays where the user put it. The duration
    // check also guards the division below.
    if (seekLeftDown_ || dragging_ || settling_ || durationUs_ <= 0) return;
    // Multiplying first keeps the integer division exact enough: 30 s of 120 s gives 69.75, so
    // step 69. The change reaches onSeekBarChanged, which just resizes the gauge because the
    // button is not held.
    seekBar->setValue(static_cast<int>(positionUs * kSeekMax / durationUs_));
}

void PreviewPanel::onPlayerState(media::PlayerState state) {
    using media::PlayerState;
    // Every state but Stop counts as not stopped, including End, where the file stays open.
    stopped_ = false;
    switch (state) {
        case PlayerState::Play:
        case PlayerState::Resume:
            ShowPlaying(true);
            SetPlayingControlsEnabled(true);
            break;
        // Stop, snapshot and seek bar keep their state here, so they go on working while paused.
        case PlayerState::Pause:
        case PlayerState::Step:
            ShowPlaying(false);
            break;
        case PlayerState::Stop:
            stopped_ = true;
            display->Clear();
            playButton->setEnabled(true);
            ShowPlaying(false);
            SetPlayingControlsEnabled(false);
            seekBar->setValue(0);
            break;
        case PlayerState::End:
            playButton->setEnabled(true);
            ShowPlaying(false);
            // Pausing at the start instead of closing lets the next play click resume without
            // opening the file again.
            player_.Pause();
            player_.Seek(0, 0, false);
            break;
    }
}

// ---- seek bar ----

bool PreviewPanel::eventFilter(QObject* watched, QEvent* event) {
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if ((press || release) && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        auto* bar = static_cast<QSlider*>(watched);
        if (watched == seekBar && bar->isEnabled()) {
            if (press) {
                // A click jumps to the time under the pointer, playing or
                // paused; the thumb is then under it and can be dragged on.
                onSeekBarPressed();
                // The pressed flag must be set by now, or onSeekBarChanged would take this for a
                // position update and not seek. If the value stays the same there is no signal, no
                // seek, and the release does nothing either.
                seekBar->setValue(SeekValueAt(static_cast<QMouseEvent*>(event)->position().x()));
            } else {
                onSeekBarReleased();
            }
        } else if (watched == volumeBar && press && bar->isEnabled()) {
            // A click on the volume bar jumps there.
            const double x = static_cast<QMouseEvent*>(event)->position().x();
            // Uses the full width without the half-thumb inset of the seek bar: x 41 of 83 pixels
            // gives 63 of 128.
            bar->setValue(static_cast<int>(std::lround(x * bar->maximum() / bar->width())));
        }
    }
    return QObject::eventFilter(watched, event);
}

void PreviewPanel::FitSeekFill() {
    // 0.9535 of a pixel per step on the designed 279-pixel bar; a wider bar
    // (a wider window) scales it.
    const double scale = 0.9535 * seekBar->width() / kSeekMax;
    seekFill->resize(FillWidth(seekBar->value(), scale), seekFill->height());
}

// On the 279-pixel bar the thumb's middle travels 267 pixels: x 95 gives 89 * 279 / 267 = 93.
// Points within half a thumb of either end are clamped to 0 or 279.
int PreviewPanel::SeekValueAt(double x) const {
    // The thumb's middle runs from half a thumb in from the left end to half
    // a thumb in from the right end.
    const double track = seekBar->width() - kSeekThumbWidth;
    if (track <= 0) return 0;
    const double value = (x - kSeekThumbWidth / 2.0) * kSeekMax / track;
    return std::clamp(static_cast<int>(std::lround(value)), 0, kSeekMax);
}

std::int64_t PreviewPanel::SeekTimeAt(double x) const {
    // Step 93 of 279 in a 120 s item is 40 s.
    return durationUs_ * SeekValueAt(x) / kSeekMax;
}

void PreviewPanel::onSeekBarPressed() { seekLeftDown_ = true; }

void PreviewPanel::onSeekBarChanged() {
    const int value = seekBar->value();
    FitSeekFill();
    // Changes made by the program end here; the rest is for the user's drag.
    if (!seekLeftDown_) return;
    // Happens once per drag: later moves find the player paused, and wasPlaying_ remembers until
    // the release that it has to resume.
    if (!player_.IsPausedOrIdle()) {
        player_.Pause();
        wasPlaying_ = true;
    }
    dragging_ = true;
    settling_ = true;
    // The player keeps only the latest target: a drag never waits for a picture.
    player_.Seek(durationUs_ * value / kSeekMax, 0, false);
}

// A press that moved nothing leaves dragging_ false and needs no seek. Otherwise the final seek,
// which unlike those of the drag accepts any frame, goes out before Resume so that playback
// continues from the new place. settling_ stays set until the timer fires.
void PreviewPanel::onSeekBarReleased() {
    seekLeftDown_ = false;
    if (!dragging_) return;
    player_.Seek(durationUs_ * seekBar->value() / kSeekMax, media::kSeekAnyFrame, false);
    if (wasPlaying_) {
        player_.Resume();
        wasPlaying_ = false;
    }
    dragging_ = false;
    seekSettleTimer->start();
}

void PreviewPanel::onSeekSettled() {
    // If this fires during another drag, the held button still keeps position reports off the bar.
    settling_ = false;
    seekSettleTimer->stop();
}

// ---- sound ----

void PreviewPanel::onSoundClicked() {
    soundButton->hide();
    muteButton->show();
    player_.SetMute(true);
    // The event filter checks isEnabled, so clicks do not move the volume while muted.
    volumeBar->setEnabled(false);
}

void PreviewPanel::onMuteClicked() {
    muteButton->hide();
    soundButton->show();
    player_.SetMute(false);
    volumeBar->setEnabled(true);
}

void PreviewPanel::onVolumeBarChanged() {
    const int value = volumeBar->value();
    // The full 128 steps give 71 pixels, the bar's 83 less the 12 of its thumb.
    volumeFill->resize(FillWidth(value, 0.5585), volumeFill->height());
    player_.SetAudioVolume(value);
}

}  // namespace clivora
