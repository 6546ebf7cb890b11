#include "PreviewPanel.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QMouseEvent>
#include <QSlider>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "SourceItem.h"
#include "MessageService.h"
#include "PreviewArt.h"
#include "PreviewDisplay.h"
#include "Settings.h"
#include "ShellService.h"
#include "PictureButton.h"
#include "TextFormats.h"

namespace clivora {
namespace {

constexpr int kSeekMax = 279;
constexpr int kVolumeMax = 128;
constexpr int kDefaultVolume = 80;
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
    bar->setFocusPolicy(Qt::NoFocus);
    return bar;
}

QWidget* MakeGauge(QWidget* parent, const char* name, QRect place) {
    auto* gauge = new QWidget(parent);
    gauge->setObjectName(QString::fromLatin1(name));
    gauge->setGeometry(place);
    gauge->setStyleSheet(QString::fromLatin1(kGaugeStyle));
    gauge->setAttribute(Qt::WA_StyledBackground);
    gauge->setAttribute(Qt::WA_TransparentForMouseEvents);
    return gauge;
}

QLabel* MakeLabel(QWidget* parent, const char* name, QPoint at, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(QString::fromLatin1(kLabelStyle));
    label->move(at);
    label->adjustSize();
    return label;
}

int FillWidth(int value, double scale) { return static_cast<int>(RoundHalfEven(value * scale)); }

void LetMessagesRun() { QCoreApplication::processEvents(); }

}  // namespace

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
    player_.SetVideoSink(Display->MakeSink());
    // Every report reaches this object on the window's thread; reports
    // still queued when it is gone are dropped with it.
    player_.SetDispatcher([this](std::function<void()> event) {
        QMetaObject::invokeMethod(this, std::move(event), Qt::QueuedConnection);
    });
    media::FFPlayer::Events events;
    events.OnFileOpen = [this](std::int64_t duration) { FFPlayerFileOpen(duration); };
    events.OnPosition = [this](std::int64_t position) { FFPlayerPosition(position); };
    events.OnState = [this](media::PlayerState state) { FFPlayerState(state); };
    player_.SetEvents(events);
}

PreviewPanel::~PreviewPanel() {
    player_.SetEvents({});
    player_.Stop(true);
}

void PreviewPanel::BuildControls(QWidget* window) {
    Display = new PreviewDisplay(window);
    Display->setGeometry(13, 102, 290, 166);

    Play_Button = MakeButton(window, "Play_Button", art::PreviewIcon::Play, {71, 334, 37, 36});
    Pause_Button = MakeButton(window, "Pause_Button", art::PreviewIcon::Pause, {71, 334, 37, 36});
    Stop_Button = MakeButton(window, "Stop_Button", art::PreviewIcon::Stop, {132, 334, 37, 36});
    Play_Button->setEnabled(false);
    Pause_Button->hide();
    Stop_Button->setEnabled(false);
    connect(Play_Button, &PictureButton::clicked, this, &PreviewPanel::Play_ButtonClick);
    connect(Pause_Button, &PictureButton::clicked, this, &PreviewPanel::Pause_ButtonClick);
    connect(Stop_Button, &PictureButton::clicked, this, &PreviewPanel::Stop_ButtonClick);

    // The gauges lie under their track bars.
    Gauge1 = MakeGauge(window, "Gauge1", {20, 278, 0, 12});
    bsSkinTrackBar1 = MakeTrackBar(window, "bsSkinTrackBar1", {19, 274, 279, 20}, kSeekMax);
    bsSkinTrackBar1->setPageStep(0);  // a click on the bar does not jump
    bsSkinTrackBar1->setEnabled(false);
    bsSkinTrackBar1->installEventFilter(this);
    connect(bsSkinTrackBar1, &QSlider::valueChanged, this, &PreviewPanel::bsSkinTrackBar1Change);

    Label8 = MakeLabel(window, "Label8", {21, 304}, QStringLiteral("00:00:00"));
    Label9 = MakeLabel(window, "Label9", {67, 304}, QStringLiteral("/"));
    Label7 = MakeLabel(window, "Label7", {75, 304}, QStringLiteral("00:00:00"));
    // A font wider than the designed one pushes the separator and the
    // duration to the right instead of drawing them over the position.
    Label9->move(std::max(Label9->x(), Label8->x() + Label8->width() + 2), Label9->y());
    Label7->move(std::max(Label7->x(), Label9->x() + Label9->width() + 2), Label7->y());

    Mute_button = MakeButton(window, "Mute_button", art::PreviewIcon::Mute, {161, 299, 26, 24});
    SOUND_button = MakeButton(window, "SOUND_button", art::PreviewIcon::Sound, {161, 299, 26, 24});
    Mute_button->hide();
    connect(SOUND_button, &PictureButton::clicked, this, &PreviewPanel::SOUND_buttonClick);
    connect(Mute_button, &PictureButton::clicked, this, &PreviewPanel::Mute_buttonClick);

    Gauge2 = MakeGauge(window, "Gauge2", {195, 308, 45, 12});
    bsSkinTrackBar2 = MakeTrackBar(window, "bsSkinTrackBar2", {195, 304, 83, 20}, kVolumeMax);
    bsSkinTrackBar2->installEventFilter(this);
    connect(bsSkinTrackBar2, &QSlider::valueChanged, this, &PreviewPanel::bsSkinTrackBar2Change);
    bsSkinTrackBar2->setValue(kDefaultVolume);

    seek_timer = new QTimer(this);
    seek_timer->setObjectName(QStringLiteral("seek_timer"));
    seek_timer->setInterval(kSettleMs);
    connect(seek_timer, &QTimer::timeout, this, &PreviewPanel::seek_timerTimer);

    snap_button = MakeButton(window, "snap_button", art::PreviewIcon::Camera, {196, 334, 30, 36});
    snot_button = MakeButton(window, "snot_button", art::PreviewIcon::Menu, {226, 334, 18, 36});
    snap_button->setEnabled(false);
    connect(snap_button, &PictureButton::clicked, this, &PreviewPanel::snap_buttonClick);
    connect(snot_button, &PictureButton::clicked, this, &PreviewPanel::snot_buttonClick);
}

// ---- following the list ----

const SourceItem* PreviewPanel::SelectedItem() const {
    const int selected = list_.Selected();
    if (selected < 0 || selected >= list_.Count()) return nullptr;
    return &list_.Get(selected);
}

void PreviewPanel::FollowItem(int position) {
    if (position < 0 || position >= list_.Count()) return;
    const SourceItem& item = list_.Get(position);
    player_.Stop(false);
    if (list_.DVDMode()) {
        source_ =
            OpenDvdAddress(hooks_.dvdSource ? hooks_.dvdSource() : std::string(), item.OpenParams);
        durationUs_ = std::llround(item.Title.Duration * 1000000.0);
        Label7->setText(QString::fromStdString(ClockText(durationUs_)));
    } else {
        source_ = item.SourceFile;
        durationUs_ = item.DurationUs;
        Label7->setText(QString::fromStdString(item.DurationText));
    }
    Label7->adjustSize();
    // Another item starts at its beginning, not where the last one stopped.
    Label8->setText(QString::fromStdString(ClockText(0)));
    Play_Button->setEnabled(true);
    Play_Button->show();
    Pause_Button->hide();
}

void PreviewPanel::StopPreview() { player_.Stop(false); }

// ---- play, pause, stop ----

void PreviewPanel::ShowPlaying(bool playing) {
    Pause_Button->setVisible(playing);
    Play_Button->setVisible(!playing);
}

void PreviewPanel::SetPlayingControlsEnabled(bool enabled) {
    Stop_Button->setEnabled(enabled);
    snap_button->setEnabled(enabled);
    bsSkinTrackBar1->setEnabled(enabled);
}

void PreviewPanel::Play_ButtonClick() {
    // Items under half a second are never opened: the button only blinks.
    if (std::llround(durationUs_ / 1e6) == 0) {
        ShowPlaying(true);
        LetMessagesRun();
        QThread::msleep(kBlinkMs);
        ShowPlaying(false);
        LetMessagesRun();
        return;
    }
    player_.SetAudioVolume(bsSkinTrackBar2->value());
    player_.SetMute(SOUND_button->isHidden());
    if (player_.IsOpen() && player_.IsPaused()) {
        player_.Resume();
        return;
    }
    player_.Stop(true);
    if (list_.DVDMode()) player_.SetStartPosition(0);
    if (hooks_.enterBusy) hooks_.enterBusy();
    bool opened = false;
    if (list_.DVDMode()) {
        opened = OpenDvdTitle();
    } else if (SelectedItem()) {
        player_.Open(SelectedItem()->SourceFile);
    }
    player_.SetFrameBits(32);
    if (hooks_.leaveBusy) hooks_.leaveBusy();
    if (list_.DVDMode() && !opened) OpenDvdError();
}

bool PreviewPanel::OpenDvdTitle() {
    const SourceItem* item = SelectedItem();
    if (!item) return false;
    const std::string source = hooks_.dvdSource ? hooks_.dvdSource() : std::string();
    for (int k = 1; k <= item->Title.ChapterCount; ++k) {
        ItemOpenParams params = item->OpenParams;
        params.FromChapter = k;
        LetMessagesRun();
        if (player_.Open(OpenDvdAddress(source, params))) return true;
    }
    return false;
}

void PreviewPanel::OpenDvdError() {
    messages_.Show(QStringLiteral("Clivora"), QStringLiteral("Open DVD Error! Code=003"),
                   MessageIcon::Error, MessageButtons::Ok);
}

void PreviewPanel::ReopenDvdPreview() {
    if (stopped_ || !list_.DVDMode()) return;
    const int volume = player_.AudioVolume();
    const bool mute = player_.Mute();
    player_.Stop(true);
    if (hooks_.enterBusy) hooks_.enterBusy();
    player_.SetAudioVolume(volume);
    player_.SetMute(mute);
    const bool opened = OpenDvdTitle();
    if (hooks_.leaveBusy) hooks_.leaveBusy();
    if (!opened) OpenDvdError();
}

void PreviewPanel::Pause_ButtonClick() { player_.Pause(); }

void PreviewPanel::Stop_ButtonClick() { player_.Stop(false); }

// ---- the player's reports ----

void PreviewPanel::FFPlayerFileOpen(std::int64_t) { bsSkinTrackBar1->setValue(0); }

void PreviewPanel::FFPlayerPosition(std::int64_t positionUs) {
    Label8->setText(QString::fromStdString(ClockText(positionUs)));
    Label8->adjustSize();
    if (seekLeftDown_ || dragging_ || settling_ || durationUs_ <= 0) return;
    bsSkinTrackBar1->setValue(static_cast<int>(positionUs * kSeekMax / durationUs_));
}

void PreviewPanel::FFPlayerState(media::PlayerState state) {
    using media::PlayerState;
    stopped_ = false;
    switch (state) {
        case PlayerState::Play:
        case PlayerState::Resume:
            ShowPlaying(true);
            SetPlayingControlsEnabled(true);
            break;
        case PlayerState::Pause:
        case PlayerState::Step:
            ShowPlaying(false);
            break;
        case PlayerState::Stop:
            stopped_ = true;
            Display->Clear();
            Play_Button->setEnabled(true);
            ShowPlaying(false);
            SetPlayingControlsEnabled(false);
            bsSkinTrackBar1->setValue(0);
            break;
        case PlayerState::End:
            Play_Button->setEnabled(true);
            ShowPlaying(false);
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
        if (watched == bsSkinTrackBar1 && bar->isEnabled()) {
            press ? bsSkinTrackBar1MouseDown() : bsSkinTrackBar1MouseUp();
        } else if (watched == bsSkinTrackBar2 && press && bar->isEnabled()) {
            // A click on the volume bar jumps there.
            const double x = static_cast<QMouseEvent*>(event)->position().x();
            bar->setValue(static_cast<int>(std::lround(x * bar->maximum() / bar->width())));
        }
    }
    return QObject::eventFilter(watched, event);
}

void PreviewPanel::bsSkinTrackBar1MouseDown() { seekLeftDown_ = true; }

void PreviewPanel::bsSkinTrackBar1Change() {
    const int value = bsSkinTrackBar1->value();
    Gauge1->resize(FillWidth(value, 0.9535), Gauge1->height());
    if (!seekLeftDown_) return;
    if (!player_.IsPausedOrIdle()) {
        player_.Pause();
        wasPlaying_ = true;
    }
    dragging_ = true;
    settling_ = true;
    player_.Seek(durationUs_ * value / kSeekMax, 0, true);
}

void PreviewPanel::bsSkinTrackBar1MouseUp() {
    seekLeftDown_ = false;
    if (!dragging_) return;
    player_.Seek(durationUs_ * bsSkinTrackBar1->value() / kSeekMax, media::kSeekAnyFrame, false);
    if (wasPlaying_) {
        player_.Resume();
        wasPlaying_ = false;
    }
    dragging_ = false;
    seek_timer->start();
}

void PreviewPanel::seek_timerTimer() {
    settling_ = false;
    seek_timer->stop();
}

// ---- sound ----

void PreviewPanel::SOUND_buttonClick() {
    SOUND_button->hide();
    Mute_button->show();
    player_.SetMute(true);
    bsSkinTrackBar2->setEnabled(false);
}

void PreviewPanel::Mute_buttonClick() {
    Mute_button->hide();
    SOUND_button->show();
    player_.SetMute(false);
    bsSkinTrackBar2->setEnabled(true);
}

void PreviewPanel::bsSkinTrackBar2Change() {
    const int value = bsSkinTrackBar2->value();
    Gauge2->resize(FillWidth(value, 0.5585), Gauge2->height());
    player_.SetAudioVolume(value);
}

}  // namespace clivora
