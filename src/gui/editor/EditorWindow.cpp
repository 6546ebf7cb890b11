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

#include "CoreTexts.h"
#include "CropRules.h"
#include "EditorRules.h"
#include "EditorSupport.h"
#include "EffectPage.h"
#include "ExactSeek.h"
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
      programDir_(programDir) {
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
    pipeline_.Host.LetEventsRun = LetEventsRun;
    pipeline_.Host.StoreCrop = [this](const CropEdges& crop) {
        return StoreCropFromPipeline(crop);
    };

    playbackTimer.setInterval(kTickMs);
    connect(&playbackTimer, &QTimer::timeout, this, &EditorWindow::onPlaybackTick);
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
    if (!pipeline_.OpenOverlay(overlay)) {
        creationFailure_ = QStringLiteral("005");
    }
    SetEffectMode();
}

EditorWindow::~EditorWindow() = default;

// ------------------------------------------------------------ opening

void EditorWindow::PrepareShowing(const std::string& dvdSource) {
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
        if (isVisible()) Activate();
    });
}

void EditorWindow::Activate() {
    if (editorClosed_ || activated_) return;
    activated_ = true;
    OpenEditor();
}

SourceItem* EditorWindow::Item() {
    if (current_ < 0 || current_ >= list_.Count()) return nullptr;
    return &list_.Get(current_);
}

void EditorWindow::OpenEditor() {
    current_ = list_.Selected();
    if (current_ < 0 || current_ >= list_.Count()) current_ = 0;
    if (Item() == nullptr) return;
    LetEventsRun();
    SetEffectMode();
    workDuration_ = EditableDurationUs(*Item(), list_.DVDMode());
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

// Stops playback and opens the current item's source under the busy section;
// `then` runs inside it once the source is open. A source that does not open
// is told.
bool EditorWindow::ReopenSource(const std::function<void()>& then) {
    bool opened = false;
    {
        BusySection busy(*this);
        playbackTimer.stop();
        pauseButton->hide();
        playButton->show();
        opened = OpenSource();
        if (opened) then();
    }
    if (!opened) ShowMessage(CoreText(kLoadFailedText));
    return opened;
}

void EditorWindow::LoadItemValues() {
    SourceItem& item = *Item();
    loadingLevels_ = true;
    effectPage->SetLevels(item.Effects);
    loadingLevels_ = false;
    pipeline_.Settings.Levels = effectPage->Levels();
    pipeline_.RebuildScratchLines(item.Effects[kOldFilm], std::max(1, previewFrame_.Width));
    workEnd_ = item.TrimEndUs > 0 ? item.TrimEndUs : workDuration_;
    workStart_ = item.TrimStartUs;
    ShowTimes();
    WriteTimeFields();
    durationLabel->setText(Clock(workDuration_));
    PlaceMarkers();
    playedBar->setGeometry(clipBar->x(), kClipTop + 5, 0, 1);
    playedBar->hide();
}

void EditorWindow::ShowTimes() { trimmedLengthLabel->setText(Clock(workEnd_ - workStart_)); }

void EditorWindow::WriteTimeFields() {
    writingTimes_ = true;
    startTimeEdit->setText(Clock(workStart_));
    endTimeEdit->setText(Clock(workEnd_));
    for (QLineEdit* e : {startTimeEdit, endTimeEdit}) {
        e->setProperty("invalid", false);
        e->style()->polish(e);
    }
    writingTimes_ = false;
}

void EditorWindow::PlaceMarkers() {
    startMarkerButton->move(MarkerLeft(workStart_, workDuration_), kMarkerTop);
    endMarkerButton->move(MarkerLeft(workEnd_, workDuration_), kMarkerTop);
    PlaceClip();
}

void EditorWindow::PlaceClip() {
    const StripSpan span = ClipSpan(startMarkerButton->x(), endMarkerButton->x());
    clipBar->setGeometry(span.Left, kClipTop, span.Width, 5);
}

bool EditorWindow::OpenSource() {
    probe_.Close();
    const SourceItem& item = *Item();
    if (!list_.DVDMode()) return probe_.Open(item.SourceFile) && probe_.StreamCount() > 0;
    ItemOpenParams params = item.OpenParams;
    params.TitleNumber = item.OpenParams.TitleNumber;
    for (int chapter = 1; chapter <= std::max(1, item.Title.ChapterCount); ++chapter) {
        LetEventsRun();
        params.FromChapter = chapter;
        if (probe_.Open(OpenDvdAddress(dvdSource_, params)) && probe_.StreamCount() > 0) {
            return true;
        }
    }
    return false;
}

void EditorWindow::LoadFirstFrame() {
    const std::int64_t at = ShownStart(workStart_);
    if (SeekToPicture(probe_, at)) ShowDecodedPicture();
    FitCropToPicture(true);
    ProcessPreview();
    positionLabel->setText(Clock(workStart_));
}

void EditorWindow::FitCropToPicture(bool fromItem) {
    const int w = previewFrame_.Width, h = previewFrame_.Height;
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

bool EditorWindow::ShowDecodedPicture() {
    const int w = probe_.PictureWidth(), h = probe_.PictureHeight();
    if (!probe_.HasPicture() || w <= 0 || h <= 0) return false;
    previewFrame_.SetSize(w, h);
    if (!probe_.CopyPictureTo(24, previewFrame_.PixelData, previewFrame_.RowStride)) return false;
    previewTimeUs_ = probe_.PictureTimeUs();
    sourcePreview->ShowPicture(effects::ImageView(previewFrame_));
    return true;
}

void EditorWindow::ProcessPreview() {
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
    editorClosed_ = true;
    activated_ = false;
    playbackTimer.stop();
    if (SourceItem* item = Item()) {
        item->Effects = effectPage->Levels();
        list_.Changed();
    }
}

}  // namespace clivora
