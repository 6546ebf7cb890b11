// The editor's playback and trim: play, pause and stop, the trim markers,
// the start and end buttons and the typed times.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <algorithm>

#include "EditorRules.h"
#include "EditorSupport.h"
#include "EditorWindow.h"
#include "ExactSeek.h"
#include "FastBMPImage.h"
#include "ItemStrip.h"
#include "PreviewView.h"
#include "TextFormats.h"
#include "WindowShape.h"

namespace clivora {

using namespace editor;
using namespace editor_window;

namespace {

// How many pictures one playback tick may decode to catch up with the
// clock; beyond that the tick shows what it reached.
constexpr int kMaxPicturesPerTick = 12;

}  // namespace

// ------------------------------------------------------------ playback

void EditorWindow::PlayClick() {
    if (!probe_.IsOpen()) return;
    if (PlayableDuration(probe_.FileInfoText(), probe_.VideoDurationUs())) {
        playOriginUs_ = std::max<std::int64_t>(previewTimeUs_, 0);
        playClock_.start();
        Timer1.start();
        Play_Button->hide();
        pause_button->show();
        stop_button->setEnabled(true);
        return;
    }
    // Too short to play: the pause button flashes.
    LetEventsRun();
    Play_Button->hide();
    pause_button->show();
    QElapsedTimer flash;
    flash.start();
    while (flash.elapsed() < 200) LetEventsRun();
    pause_button->hide();
    Play_Button->show();
}

void EditorWindow::PauseClick() {
    Timer1.stop();
    pause_button->hide();
    Play_Button->show();
}

void EditorWindow::StopPlayback() {
    Timer1.stop();
    LetEventsRun();
    const std::int64_t at = ShownStart(workStart_);
    Label8->setText(Clock(workStart_));
    pause_button->hide();
    Play_Button->show();
    stop_button->setEnabled(false);
    if (probe_.IsOpen() && SeekToPicture(probe_, at) && ShowDecodedPicture()) ProcessPreview();
    start_button->setEnabled(false);
    end_button->setEnabled(false);
    Image_play->resize(0, 1);
    Image_play->hide();
}

void EditorWindow::StopClick() { StopPlayback(); }

void EditorWindow::PlaybackTick() {
    if (pipeline_.Processing() || !probe_.IsOpen()) return;
    // The picture due now: playing started at playOriginUs_ on the clock.
    // Pictures the window could not show in time are skipped.
    const std::int64_t due = playOriginUs_ + playClock_.nsecsElapsed() / 1000;
    bool decoded = false;
    for (int n = 0; n < kMaxPicturesPerTick; ++n) {
        if (!probe_.DecodeNextPicture()) break;
        decoded = true;
        if (probe_.PictureTimeUs() >= due) break;
    }
    if (!decoded) {
        // The end of the source (or a source that stopped giving pictures).
        StopPlayback();
        return;
    }
    const std::int64_t t = probe_.PictureTimeUs();
    if (t >= workEnd_) {
        StopPlayback();
        return;
    }
    ShowDecodedPicture();
    Label8->setText(Clock(t));
    ProcessPreview();
    if (!dragging_) {
        const StripSpan play = PlaySpan(TarvButton_start->x(), workStart_, t, workDuration_);
        Image_play->setGeometry(play.Left, kClipTop + 5, play.Width, 1);
        Image_play->show();
    }
    start_button->setEnabled(true);
    end_button->setEnabled(true);
}

// ------------------------------------------------------------ trim

void EditorWindow::StartMarkerDown(int screenX) {
    dragging_ = true;
    dragX_ = screenX;
}

void EditorWindow::EndMarkerDown(int screenX) { StartMarkerDown(screenX); }

void EditorWindow::StartMarkerMove(int screenX) {
    if (!dragging_) return;
    Image_play->hide();
    const int left = DragStartMarker(TarvButton_start->x(), screenX - dragX_, TarvButoon_end->x());
    dragX_ = screenX;
    // A marker that did not move keeps its exact time.
    if (left == TarvButton_start->x()) return;
    MoveMarker(false, left);
}

void EditorWindow::EndMarkerMove(int screenX) {
    if (!dragging_) return;
    const int left = DragEndMarker(TarvButoon_end->x(), screenX - dragX_, TarvButton_start->x());
    dragX_ = screenX;
    if (left == TarvButoon_end->x()) return;
    MoveMarker(true, left);
}

// A dragged marker's new place gives its trim time, stored at once.
void EditorWindow::MoveMarker(bool endMarker, int left) {
    (endMarker ? TarvButoon_end : TarvButton_start)->move(left, kMarkerTop);
    PlaceClip();
    (endMarker ? workEnd_ : workStart_) = MarkerTime(left, workDuration_);
    StoreTrim(endMarker);
    WriteTimeFields();
    ShowTimes();
}

// An accepted start or end time goes into the item; the list repaints. The
// other end stays as the item has it (an unknown length keeps its marker).
void EditorWindow::StoreTrim(bool end) {
    if (SourceItem* item = Item()) {
        if (end) {
            item->TrimEndUs = workEnd_;
        } else {
            item->TrimStartUs = workStart_;
        }
    }
    list_.Changed();
}

void EditorWindow::MarkerUp(bool endMarker) {
    if (!dragging_) return;
    dragging_ = false;
    SeekAndShow(endMarker);
}

void EditorWindow::SeekAndShow(bool endMarker) {
    if (!probe_.IsOpen()) return;
    const QString wait = QStringLiteral("Seeking please wait...");
    Image32->ShowMessage(wait);
    Image->ShowMessage(wait);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::int64_t target = endMarker ? workEnd_ : ShownStart(workStart_);
    // The exact picture; a picture that landed far off (a source with broken
    // time stamps) gets one more try.
    bool ok = SeekToPicture(probe_, target);
    if (ok && !SeekLanded(probe_.PictureTimeUs(), target, workDuration_)) {
        ok = SeekToPicture(probe_, target);
    }
    if (ok && ShowDecodedPicture()) {
        Label8->setText(Clock(probe_.PictureTimeUs()));
        ProcessPreview();
    } else {
        Image32->ShowMessage({});
        Image->ShowMessage({});
    }
    QApplication::restoreOverrideCursor();
    if (endMarker) {
        const StripSpan play = PlaySpan(TarvButton_start->x(), workStart_, workEnd_, workDuration_);
        Image_play->setGeometry(play.Left, kClipTop + 5, play.Width, 1);
    } else {
        Image_play->setGeometry(TarvButton_start->x() + kClipOffset, kClipTop + 5, 0, 1);
    }
}

void EditorWindow::StartButtonClick() {
    const std::int64_t t = probe_.PictureTimeUs();
    if (t >= 0 && t < workEnd_) {
        workStart_ = t;
        StoreTrim(false);
    }
    Image_play->resize(0, 1);
    WriteTimeFields();
    PlaceMarkers();
    ShowTimes();
    end_button->setEnabled(false);
}

void EditorWindow::EndButtonClick() {
    const std::int64_t t = probe_.PictureTimeUs();
    if (t > workStart_) {
        const StripSpan play = PlaySpan(TarvButton_start->x(), workStart_, t, workDuration_);
        Image_play->resize(play.Width, 1);
        workEnd_ = std::min(t, workDuration_);
        StoreTrim(true);
    }
    WriteTimeFields();
    PlaceMarkers();
    ShowTimes();
    start_button->setEnabled(false);
}

void EditorWindow::StartTextChanged() {
    if (writingTimes_) return;
    const auto value = AcceptStartText(Edit1->text().toStdString(), workEnd_);
    Edit1->setProperty("invalid", !value.has_value());
    Edit1->style()->polish(Edit1);
    if (!value) return;
    workStart_ = *value;
    StoreTrim(false);
    LetEventsRun();
    PlaceMarkers();
    ShowTimes();
    SeekAndShow(false);
}

void EditorWindow::EndTextChanged() {
    if (writingTimes_) return;
    const auto value = AcceptEndText(Edit2->text().toStdString(), workStart_, workDuration_);
    Edit2->setProperty("invalid", !value.has_value());
    Edit2->style()->polish(Edit2);
    if (!value) return;
    workEnd_ = *value;
    StoreTrim(true);
    PlaceMarkers();
    ShowTimes();
    SeekAndShow(true);
}

}  // namespace clivora
