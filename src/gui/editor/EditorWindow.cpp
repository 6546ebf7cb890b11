/*
 * Runs the editor window's life from showing to closing, and the path of pictures from the source
 * to the two previews. Activation leads once per showing to OpenEditor, which loads the item's
 * values into the controls and has ReopenSource ask for the first picture. Requests return a
 * serial number at once; Await keeps that number with one callback, and onPictureArrived runs the
 * callback when the matching result comes. ShowPicture then keeps the picture in previewFrame_,
 * from which ProcessPreview makes the effect preview. StopWaiting and the busy section undo the
 * waiting state and must run before a source is reopened or the window goes.
 */
#include "EditorWindow.h"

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
#include <filesystem>
#include <limits>

#include "CoreTexts.h"
#include "CropRules.h"
#include "EditorPictures.h"
#include "EditorRules.h"
#include "EditorSupport.h"
#include "EffectPage.h"
#include "FastBMPImage.h"
#include "ItemStrip.h"
#include "MessageService.h"
#include "PictureButton.h"
#include "PreviewView.h"
#include "TextFormats.h"
#include "WindowShape.h"

namespace clivora {

using namespace editor;
using namespace editor_window;

EditorWindow::EditorWindow(SourceItemList& list, MessageService& messages,
                           const std::string& programDir, QWidget* parent)
    : PictureWindow(QStringLiteral("EditorWindow"), tr("Edit"), kSize, parent),
      list_(list),
      messages_(messages),
      programDir_(programDir),
      pictures_(std::make_unique<EditorPictures>()) {
    // The rule for invalid fields depends on a dynamic property. Qt does not apply it again by
    // itself when the property changes, so code that sets the property also polishes the field.
    setStyleSheet(QStringLiteral(
        "QLabel { color: #e6ebf2; }"
        "QLineEdit, QSpinBox { background: #12171f; color: #e6ebf2; border: 1px solid #2c3648; }"
        "QLineEdit[invalid=\"true\"] { color: #ff3b3b; }"
        "QTabWidget::pane { border: 1px solid #2c3648; background: #1d2431; }"
        "QTabBar::tab { background: #19202c; color: #8a96a8; padding: 3px 6px; }"
        "QTabBar::tab:selected { background: #1d2431; color: #e6ebf2; }"
        "QPushButton { background: #242d3d; color: #e6ebf2; border: 1px solid #2c3648;"
        " padding: 2px 8px; }"
        "QPushButton:checked { background: #1c5fc4; }"));
    BuildControls();

    pipeline_.Host.EffectModeActive = [this] { return !cropMode_; };
    // The pipeline can let events run in the middle of a frame, so clicks, ticks and arriving
    // pictures can come in then. That is why several methods ask pipeline_.Processing() first.
    pipeline_.Host.LetEventsRun = LetEventsRun;
    pipeline_.Host.StoreCrop = [this](const CropEdges& crop) {
        return StoreCropFromPipeline(crop);
    };

    connect(pictures_.get(), &EditorPictures::arrived, this, &EditorWindow::onPictureArrived);
    playbackTimer.setInterval(kTickMs);
    connect(&playbackTimer, &QTimer::timeout, this, &EditorWindow::onPlaybackTick);
    // Drops the plain close connection made in BuildControls, so one click runs only the handler
    // below.
    disconnect(closeButton, nullptr, this, nullptr);
    connect(closeButton, &PictureButton::clicked, this, [this] {
        playbackTimer.stop();
        editorClosed_ = true;
        close();
    });

    // The decoding libraries are linked into the program, so they are always
    // loaded; the Old Film clip must be there.
    const std::string overlay =
        (std::filesystem::path(programDir_) / "Data" / "oldfilm.dat").string();
    // A clip that cannot be opened does not stop the construction; it is only recorded in
    // creationFailure_.
    if (!pipeline_.OpenOverlay(overlay)) {
        creationFailure_ = QStringLiteral("005");
    }
    // Gives cropMode_, both panels and both mode buttons their first state.
    SetEffectMode();
}

EditorWindow::~EditorWindow() {
    // Done here, while the members and controls still exist: ending the busy section enables
    // controls again and calls busyWindow, and StopWaiting gives back a seek's cursor.
    StopWaiting();
    busy_.reset();
}

// ------------------------------------------------------------ opening

void EditorWindow::PrepareShowing(const std::string& dvdSource) {
    // Needed before each showing after a close: Activate does nothing while editorClosed_ is set.
    // The DVD source is used by SourceNames in DVD mode.
    dvdSource_ = dvdSource;
    editorClosed_ = false;
}

bool EditorWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) Activate();
    return PictureWindow::event(event);
}

void EditorWindow::showEvent(QShowEvent* event) {
    PictureWindow::showEvent(event);
    // Window systems without activation (offscreen) still set the window up.
    QTimer::singleShot(0, this, [this] {
        // The window may have been hidden before the timer fires. If the activation event came
        // first, Activate finds activated_ set and returns.
        if (isVisible()) Activate();
    });
}

void EditorWindow::Activate() {
    if (editorClosed_ || activated_) return;
    // Set before OpenEditor, which lets events run; a second activation arriving there would
    // otherwise open the editor twice.
    activated_ = true;
    OpenEditor();
}

// Returns null when current_ is outside the list, as with an empty one. Callers ask again after
// events have run instead of keeping the pointer.
SourceItem* EditorWindow::Item() {
    if (current_ < 0 || current_ >= list_.Count()) return nullptr;
    return &list_.Get(current_);
}

void EditorWindow::OpenEditor() {
    current_ = list_.Selected();
    // A selection outside the list, such as -1, falls back to the first item; with an empty list
    // the next line leaves.
    if (current_ < 0 || current_ >= list_.Count()) current_ = 0;
    if (Item() == nullptr) return;
    LetEventsRun();
    SetEffectMode();
    workDuration_ = EditableDurationUs(*Item(), list_.DVDMode());
    // Must come before ReopenSource, which opens the source at the workStart_ loaded here.
    LoadItemValues();
    itemStrip->Refresh(current_);
    setStartButton->setEnabled(false);
    setEndButton->setEnabled(false);
    if (TooShortToEdit(workDuration_)) {
        ShowMessage(CoreText(kTooShortText));
        return;
    }
    ReopenSource([this] {
        LoadFirstFrame();
        pipeline_.RewindOverlay();
    });
}

// Stops playback and opens the current item's source under the busy section,
// which lasts until the source answers. Once it opened and its first picture
// (at the shown start) is there, `then` runs. A source that does not open is
// told.
void EditorWindow::ReopenSource(std::function<void()> then) {
    StopWaiting();
    playbackTimer.stop();
    // The old section must end before the new one is made. Otherwise the new one would note the
    // controls as disabled, and they would stay so when it ends.
    busy_.reset();
    busy_ = std::make_unique<BusySection>(*this);
    pauseButton->hide();
    playButton->show();
    sourceOpen_ = false;
    const std::uint64_t serial = pictures_->Open(SourceNames(), ShownStart(workStart_));
    // Registering after Open is in time: results are queued to the window's thread and cannot be
    // delivered before this method returns to the event loop.
    Await(serial, [this, then = std::move(then)](const PictureResult& result) {
        sourceOpen_ = result.opened;
        fileInfo_ = result.fileInfo;
        videoDurationUs_ = result.videoDurationUs;
        if (result.opened) {
            ShowPicture(result);
            // Runs for any source that opened, even if its first picture failed and ShowPicture
            // kept the old one.
            then();
        }
        // The controls come back only after the first preview is made, and before a failure is
        // told, so the message does not appear under the hourglass.
        busy_.reset();
        if (!result.opened) ShowMessage(CoreText(kLoadFailedText));
    });
}

void EditorWindow::LoadItemValues() {
    // There must be a current item; both callers check that before they get here.
    SourceItem& item = *Item();
    loadingLevels_ = true;
    effectPage->SetLevels(item.Effects);
    loadingLevels_ = false;
    pipeline_.Settings.Levels = effectPage->Levels();
    pipeline_.RebuildScratchLines(item.Effects[kOldFilm], std::max(1, previewFrame_.Width));
    // An end of 0 means none is stored, so the whole length counts: with a duration of 60000000
    // the end marker stands at one minute.
    workEnd_ = item.TrimEndUs > 0 ? item.TrimEndUs : workDuration_;
    workStart_ = item.TrimStartUs;
    ShowTimes();
    WriteTimeFields();
    durationLabel->setText(Clock(workDuration_));
    PlaceMarkers();
    playedBar->setGeometry(clipBar->x(), kClipTop + 5, 0, 1);
    playedBar->hide();
}

// Times are in microseconds: a start of 1500000 and an end of 4000000 show 2.5 seconds.
void EditorWindow::ShowTimes() { trimmedLengthLabel->setText(Clock(workEnd_ - workStart_)); }

void EditorWindow::WriteTimeFields() {
    writingTimes_ = true;
    startTimeEdit->setText(Clock(workStart_));
    endTimeEdit->setText(Clock(workEnd_));
    for (QLineEdit* e : {startTimeEdit, endTimeEdit}) {
        // The text now comes from accepted times, so a mark left by refused typing is cleared.
        e->setProperty("invalid", false);
        e->style()->polish(e);
    }
    writingTimes_ = false;
}

// Goes only from times to positions. The working times keep their exact values although a marker
// can stand only on whole pixels.
void EditorWindow::PlaceMarkers() {
    startMarkerButton->move(MarkerLeft(workStart_, workDuration_), kMarkerTop);
    endMarkerButton->move(MarkerLeft(workEnd_, workDuration_), kMarkerTop);
    PlaceClip();
}

void EditorWindow::PlaceClip() {
    // Taken from the markers' places and not from the times, so the bar follows them during a
    // drag.
    const StripSpan span = ClipSpan(startMarkerButton->x(), endMarkerButton->x());
    clipBar->setGeometry(span.Left, kClipTop, span.Width, 5);
}

// What the source tries to open, in order: the item's file, or its DVD
// title from each chapter on until one opens.
std::vector<std::string> EditorWindow::SourceNames() {
    const SourceItem& item = *Item();
    if (!list_.DVDMode()) return {item.SourceFile};
    std::vector<std::string> names;
    ItemOpenParams params = item.OpenParams;
    // A title with 3 chapters gives addresses starting at chapters 1, 2 and 3; a count of 0 still
    // gives one. params is a copy, so the item's own chapter is left alone.
    for (int chapter = 1; chapter <= std::max(1, item.Title.ChapterCount); ++chapter) {
        params.FromChapter = chapter;
        names.push_back(OpenDvdAddress(dvdSource_, params));
    }
    return names;
}

// Once the first picture is shown (or none came): the crop box fits it.
void EditorWindow::LoadFirstFrame() {
    FitCropToPicture(true);
    ProcessPreview();
    positionLabel->setText(Clock(workStart_));
}

// Sets the field limits, the pipeline's crop and the box for the current picture. The field values
// are not written here; callers run ProcessPreview afterwards, whose pipeline has the hook for
// that.
void EditorWindow::FitCropToPicture(bool fromItem) {
    const int w = previewFrame_.Width, h = previewFrame_.Height;
    // Lowering a maximum can change the value: 700 becomes 640 when the new picture is 640 wide.
    // The guard keeps that from counting as an edit and overwriting the crop.
    writingCrop_ = true;
    cropLeftField->setMaximum(w);
    cropRightField->setMaximum(w);
    cropTopField->setMaximum(h);
    cropBottomField->setMaximum(h);
    writingCrop_ = false;
    const ViewRect view = FitPicture(w, h, sourcePreview->width(), sourcePreview->height());
    pipeline_.Crop = WholePictureFrame(view, w, h);
    if (fromItem && Item() != nullptr) BoxFromItem(pipeline_.Crop, *Item());
    cropBox->SetBounds(QRect(view.Left, view.Top, view.Width(), view.Height()));
    const effects::CropFrame& c = pipeline_.Crop;
    cropBox->SetBox(QRectF(QPointF(c.BoxLeft, c.BoxTop), QPointF(c.BoxRight, c.BoxBottom)));
}

// ------------------------------------------------------------ pictures

void EditorWindow::Await(std::uint64_t serial, Arrival then) {
    // There is one place for a waiting callback, so a new request replaces the last and the older
    // result is ignored. Played pictures must be newer than this serial: after a seek with serial
    // 7, number 6 is dropped and 8 is shown.
    awaited_ = serial;
    sceneSerial_ = serial;
    onAwaited_ = std::move(then);
}

// Nothing asked for so far is wanted any more: the source drops it, and what
// is already on its way is not shown.
void EditorWindow::StopWaiting() {
    pictures_->Cancel();
    awaited_ = 0;
    onAwaited_ = {};
    // No serial is greater than this, so played pictures are refused until the next Await.
    sceneSerial_ = std::numeric_limits<std::uint64_t>::max();
    // Must be checked before EndSeekWait, which clears the flag.
    if (waitCursor_) {
        sourcePreview->ShowMessage({});
        effectPreview->ShowMessage({});
    }
    EndSeekWait();
}

void EditorWindow::EndSeekWait() {
    // Qt keeps override cursors on a stack, so each one set needs exactly one restore. The flag
    // keeps this pair apart from the busy section's own.
    if (!waitCursor_) return;
    waitCursor_ = false;
    QApplication::restoreOverrideCursor();
}

void EditorWindow::onPictureArrived(const PictureResult& result) {
    // The preview being made lets events run; its frame must not change
    // under it, so the picture waits for it.
    if (pipeline_.Processing()) {
        // The lambda holds its own copy of the result, and the timer is dropped if the window
        // goes. This repeats until the preview is done.
        QTimer::singleShot(0, this, [this, result] { onPictureArrived(result); });
        return;
    }
    if (result.kind == PictureResult::Kind::Played) {
        if (Playing() && result.serial > sceneSerial_) ShowPlayed(result);
        return;
    }
    if (result.serial != awaited_) return;
    // The waiting state is cleared before the callback runs, because the callback may let events
    // run or ask for another picture; clearing it afterwards would wipe that new request.
    awaited_ = 0;
    const Arrival then = std::move(onAwaited_);
    onAwaited_ = {};
    // Whatever was asked for last ends a seek's wait: its text goes with
    // the picture, or without one.
    const bool seeking = waitCursor_;
    EndSeekWait();
    then(result);
    if (!seeking) return;
    for (EditorPreview* preview : {sourcePreview, effectPreview}) {
        if (!preview->Message().isEmpty()) preview->ShowMessage({});
    }
}

bool EditorWindow::ShowPicture(const PictureResult& result) {
    // A failed result leaves the last picture and its time in place. That time is what the start
    // and end buttons take over.
    if (!result.ok) return false;
    previewFrame_.Assign(result.picture);
    previewTimeUs_ = result.timeUs;
    sourcePreview->ShowPicture(effects::ImageView(previewFrame_));
    return true;
}

void EditorWindow::ProcessPreview() {
    // Does nothing without a picture, or when called again from an event handled during
    // processing. Levels, flip and mirror are read from the controls each time.
    if (previewFrame_.Width <= 0 || pipeline_.Processing()) return;
    pipeline_.Settings.Levels = effectPage->Levels();
    pipeline_.Settings.Flip = flipButton->isChecked();
    pipeline_.Settings.Mirror = mirrorButton->isChecked();
    pipeline_.ProcessFrame(previewFrame_, false);
    effectPreview->ShowPicture(effects::ImageView(pipeline_.Preview()));
}

void EditorWindow::ShowMessage(const QString& text) {
    messages_.Show(QStringLiteral("Clivora"), text, MessageIcon::Information, MessageButtons::Ok);
}

// ------------------------------------------------------------ closing

void EditorWindow::done(int result) {
    Closing();
    PictureWindow::done(result);
}

void EditorWindow::Closing() {
    // Set first, since ending the busy section lets events run and an activation then must not
    // open the editor again. Clearing activated_ lets the next showing open it after
    // PrepareShowing.
    editorClosed_ = true;
    activated_ = false;
    playbackTimer.stop();
    StopWaiting();
    busy_.reset();
    // The next showing opens the source again.
    sourceOpen_ = false;
    if (SourceItem* item = Item()) {
        // Trim and crop were stored as they changed; the levels on the page go into the current
        // item here.
        item->Effects = effectPage->Levels();
        list_.Changed();
    }
}

}  // namespace clivora
