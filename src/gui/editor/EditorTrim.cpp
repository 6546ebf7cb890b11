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

#include "EditorPictures.h"
#include "EditorRules.h"
#include "EditorSupport.h"
#include "EditorWindow.h"
#include "FastBMPImage.h"
#include "FileProbe.h"
#include "ItemStrip.h"
#include "PreviewView.h"
#include "TextFormats.h"
#include "WindowShape.h"

namespace clivora {

using namespace editor;
using namespace editor_window;

// ------------------------------------------------------------ playback

void EditorWindow::onPlayClicked() {
    if (!sourceOpen_) return;
    if (PlayableDuration(fileInfo_, videoDurationUs_)) {
        playOriginUs_ = std::max<std::int64_t>(previewTimeUs_, 0);
        playClock_.start();
        playbackTimer.start();
        playButton->hide();
        pauseButton->show();
        stopButton->setEnabled(true);
        return;
    }
    // Too short to play: the pause button flashes.
    LetEventsRun();
    playButton->hide();
    pauseButton->show();
    QElapsedTimer flash;
    flash.start();
    while (flash.elapsed() < 200) LetEventsRun();
    pauseButton->hide();
    playButton->show();
}

void EditorWindow::onPauseClicked() {
    playbackTimer.stop();
    pauseButton->hide();
    playButton->show();
}

void EditorWindow::StopPlayback() {
    playbackTimer.stop();
    LetEventsRun();
    const std::int64_t at = ShownStart(workStart_);
    positionLabel->setText(Clock(workStart_));
    pauseButton->hide();
    playButton->show();
    stopButton->setEnabled(false);
    if (sourceOpen_) {
        Await(pictures_->Seek(at), [this](const PictureResult& result) {
            if (ShowPicture(result)) ProcessPreview();
        });
    }
    setStartButton->setEnabled(false);
    setEndButton->setEnabled(false);
    playedBar->resize(0, 1);
    playedBar->hide();
}

void EditorWindow::onStopClicked() { StopPlayback(); }

// Asks for the picture due now: playing started at playOriginUs_ on the
// clock. The source skips pictures the window could not show in time.
void EditorWindow::onPlaybackTick() {
    if (pipeline_.Processing() || !sourceOpen_) return;
    pictures_->Play(PlaybackClockUs());
}

void EditorWindow::ShowPlayed(const PictureResult& result) {
    // The end of the source (or a source that stopped giving pictures), or
    // of the trim.
    if (!result.ok || result.timeUs >= workEnd_) {
        StopPlayback();
        return;
    }
    const std::int64_t t = result.timeUs;
    ShowPicture(result);
    positionLabel->setText(Clock(t));
    ProcessPreview();
    if (!dragging_) {
        const StripSpan play = PlaySpan(startMarkerButton->x(), workStart_, t, workDuration_);
        playedBar->setGeometry(play.Left, kClipTop + 5, play.Width, 1);
        playedBar->show();
    }
    setStartButton->setEnabled(true);
    setEndButton->setEnabled(true);
}

// ------------------------------------------------------------ trim

void EditorWindow::onStartMarkerPressed(int screenX) {
    dragging_ = true;
    dragX_ = screenX;
}

void EditorWindow::onEndMarkerPressed(int screenX) { onStartMarkerPressed(screenX); }

void EditorWindow::onStartMarkerMoved(int screenX) {
    if (!dragging_) return;
    playedBar->hide();
    const int left =
        DragStartMarker(startMarkerButton->x(), screenX - dragX_, endMarkerButton->x());
    dragX_ = screenX;
    // A marker that did not move keeps its exact time.
    if (left == startMarkerButton->x()) return;
    MoveMarker(false, left);
}

void EditorWindow::onEndMarkerMoved(int screenX) {
    if (!dragging_) return;
    const int left = DragEndMarker(endMarkerButton->x(), screenX - dragX_, startMarkerButton->x());
    dragX_ = screenX;
    if (left == endMarkerButton->x()) return;
    MoveMarker(true, left);
}

// A dragged marker's new place gives its trim time, stored at once.
void EditorWindow::MoveMarker(bool endMarker, int left) {
    (endMarker ? endMarkerButton : startMarkerButton)->move(left, kMarkerTop);
    PlaceClip();
    (endMarker ? workEnd_ : workStart_) = MarkerTime(left, workDuration_);
    StoreTrim(endMarker);
    WriteTimeFields();
    ShowTimes();
}

// An accepted start or end time goes into the item with a new size
// estimate; the list repaints. The
// other end stays as the item has it (an unknown length keeps its marker).
void EditorWindow::StoreTrim(bool end) {
    if (SourceItem* item = Item()) {
        if (end) {
            item->TrimEndUs = workEnd_;
        } else {
            item->TrimStartUs = workStart_;
        }
        // The card's size estimate is for the trimmed part.
        RenewOutputSizeEstimate(*item, list_.DVDMode());
    }
    list_.Changed();
}

void EditorWindow::onMarkerReleased(bool endMarker) {
    if (!dragging_) return;
    dragging_ = false;
    SeekAndShow(endMarker);
}

// The wait text and the hourglass stay until the picture comes (or whatever
// the window asked the source for after it).
void EditorWindow::SeekAndShow(bool endMarker) {
    if (!sourceOpen_) return;
    const QString wait = tr("Seeking please wait...");
    sourcePreview->ShowMessage(wait);
    effectPreview->ShowMessage(wait);
    if (!waitCursor_) {
        waitCursor_ = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    const std::int64_t target = endMarker ? workEnd_ : ShownStart(workStart_);
    // The exact picture; one that landed far off (a source with broken time
    // stamps) gets one more try.
    Await(pictures_->Seek(target, workDuration_), [this](const PictureResult& result) {
        if (!ShowPicture(result)) return;
        positionLabel->setText(Clock(result.timeUs));
        ProcessPreview();
    });
    if (endMarker) {
        const StripSpan play =
            PlaySpan(startMarkerButton->x(), workStart_, workEnd_, workDuration_);
        playedBar->setGeometry(play.Left, kClipTop + 5, play.Width, 1);
    } else {
        playedBar->setGeometry(startMarkerButton->x() + kClipOffset, kClipTop + 5, 0, 1);
    }
}

void EditorWindow::onSetStartClicked() {
    const std::int64_t t = previewTimeUs_;
    if (t >= 0 && t < workEnd_) {
        workStart_ = t;
        StoreTrim(false);
    }
    playedBar->resize(0, 1);
    WriteTimeFields();
    PlaceMarkers();
    ShowTimes();
    setEndButton->setEnabled(false);
}

void EditorWindow::onSetEndClicked() {
    const std::int64_t t = previewTimeUs_;
    if (t > workStart_) {
        const StripSpan play = PlaySpan(startMarkerButton->x(), workStart_, t, workDuration_);
        playedBar->resize(play.Width, 1);
        workEnd_ = std::min(t, workDuration_);
        StoreTrim(true);
    }
    WriteTimeFields();
    PlaceMarkers();
    ShowTimes();
    setStartButton->setEnabled(false);
}

void EditorWindow::onStartTimeEdited() {
    if (writingTimes_) return;
    const auto value = AcceptStartText(startTimeEdit->text().toStdString(), workEnd_);
    startTimeEdit->setProperty("invalid", !value.has_value());
    startTimeEdit->style()->polish(startTimeEdit);
    if (!value) return;
    workStart_ = *value;
    StoreTrim(false);
    LetEventsRun();
    PlaceMarkers();
    ShowTimes();
    SeekAndShow(false);
}

void EditorWindow::onEndTimeEdited() {
    if (writingTimes_) return;
    const auto value = AcceptEndText(endTimeEdit->text().toStdString(), workStart_, workDuration_);
    endTimeEdit->setProperty("invalid", !value.has_value());
    endTimeEdit->style()->polish(endTimeEdit);
    if (!value) return;
    workEnd_ = *value;
    StoreTrim(true);
    PlaceMarkers();
    ShowTimes();
    SeekAndShow(true);
}

}  // namespace clivora
