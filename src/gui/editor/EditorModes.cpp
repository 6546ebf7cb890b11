// The editor's item strip, crop and effect modes, crop fields and effect
// levels, and the reset.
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

#include "CoreTexts.h"
#include "CropRules.h"
#include "EditorRules.h"
#include "EditorSupport.h"
#include "EditorWindow.h"
#include "EffectPage.h"
#include "FastBMPImage.h"
#include "FileProbe.h"
#include "ItemStrip.h"
#include "PreviewView.h"
#include "TextFormats.h"
#include "WindowShape.h"

namespace clivora {

using namespace editor;
using namespace editor_window;

// ------------------------------------------------------------ item strip

void EditorWindow::onStripItemPressed(int index) {
    // Pressing the item already being edited does nothing, so its source is not opened again.
    if (index < 0 || index >= list_.Count() || index == current_) return;
    const int previous = current_;
    // The strip marks the new item before its length is checked. If it is too short, only current_
    // and the strip have to go back: the list's selection, the working times and the open source
    // have not been touched yet.
    current_ = index;
    itemStrip->Refresh(current_);
    LetEventsRun();
    const std::int64_t duration = EditableDurationUs(list_.Get(index), list_.DVDMode());
    if (TooShortToEdit(duration)) {
        ShowMessage(CoreText(kTooShortText));
        current_ = previous;
        itemStrip->Refresh(current_);
        return;
    }
    list_.SetSelected(index);
    workDuration_ = duration;
    // The item's trim says where its first picture is.
    LoadItemValues();
    // Has to come before ReopenSource: the busy section remembers each control's state and gives
    // it back at the end, so buttons disabled later would come back enabled. ShowPlayed enables
    // them once a picture has been played.
    setStartButton->setEnabled(false);
    setEndButton->setEnabled(false);
    ReopenSource([this] { LoadFirstFrame(); });
}

// ------------------------------------------------------------ modes

void EditorWindow::PaintModeButtons() {
    // Painting both buttons from cropMode_ alone also replaces a hover cell left by the mouse.
    cropModeButton->setPicture(modeCells_[0][cropMode_ ? 2 : 0]);
    effectModeButton->setPicture(modeCells_[1][cropMode_ ? 0 : 2]);
}

void EditorWindow::SetCropMode() {
    effectPage->hide();
    cropPanel->show();
    // The flag is set before the buttons are painted and the preview is made, since both depend on
    // it: the pipeline asks for it through its EffectModeActive hook.
    cropMode_ = true;
    PaintModeButtons();
    // Brings the box back to the crop stored in the item, fitted to the current picture.
    FitCropToPicture(true);
    cropBox->show();
    cropBox->raise();
    ProcessPreview();
}

// Also called by the constructor and OpenEditor while no source is open, so it makes no preview.
void EditorWindow::SetEffectMode() {
    effectPage->move(kEffectPagePos);
    effectPage->show();
    cropPanel->hide();
    cropBox->hide();
    cropMode_ = false;
    PaintModeButtons();
}

// ------------------------------------------------------------ crop

void EditorWindow::onCropFieldEdited(int which) {
    // setValue emits valueChanged as well; without this guard the writes below would call this
    // method again with half of the fields updated.
    if (writingCrop_) return;
    CropFields f{cropLeftField->value(), cropRightField->value(), cropTopField->value(),
                 cropBottomField->value()};
    // Only the rule for the edge that was edited is applied, so which must follow the order of the
    // array in BuildCropControls.
    switch (which) {
        case 0:
            f = FixLeft(f);
            break;
        case 1:
            f = FixRight(f);
            break;
        case 2:
            f = FixTop(f);
            break;
        default:
            f = FixBottom(f);
            break;
    }
    writingCrop_ = true;
    // The spin box may cut the value to its range, for example 725 to 720 in a picture 720 wide,
    // which is why the fields are read again below.
    cropLeftField->setValue(f.Left);
    cropRightField->setValue(f.Right);
    cropTopField->setValue(f.Top);
    cropBottomField->setValue(f.Bottom);
    writingCrop_ = false;
    // The box follows the (possibly corrected and limited) field values.
    f = {cropLeftField->value(), cropRightField->value(), cropTopField->value(),
         cropBottomField->value()};
    BoxFromFields(pipeline_.Crop, f);
    const effects::CropFrame& c = pipeline_.Crop;
    cropBox->SetBox(QRectF(QPointF(c.BoxLeft, c.BoxTop), QPointF(c.BoxRight, c.BoxBottom)));
    if (!playbackTimer.isActive()) ProcessPreview();
}

// The pipeline's hook for storing a crop. It shows the edges in the fields, stores them in the
// current item and returns whether the item's crop is active, or false without an item. With edges
// 100 and 620 the width field shows 520.
bool EditorWindow::StoreCropFromPipeline(const CropEdges& crop) {
    writingCrop_ = true;
    cropLeftField->setValue(crop.Left);
    cropRightField->setValue(crop.Right);
    cropTopField->setValue(crop.Top);
    cropBottomField->setValue(crop.Bottom);
    cropWidthField->setValue(crop.Right - crop.Left);
    cropHeightField->setValue(crop.Bottom - crop.Top);
    writingCrop_ = false;
    SourceItem* item = Item();
    if (item == nullptr) return false;
    // These copies are taken before StoreCrop writes to the item. Comparing them afterwards limits
    // the new size estimate and the list's repaint to calls that really changed the crop.
    const CropEdges before = item->CropRect;
    const CropSettings stateBefore = item->CropState;
    const bool activeBefore = item->CropActive;
    const CropFields fields{cropLeftField->value(), cropRightField->value(), cropTopField->value(),
                            cropBottomField->value()};
    const bool active =
        StoreCrop(*item, pipeline_.Crop, crop, fields, previewFrame_.Width, previewFrame_.Height);
    if (before != item->CropRect || activeBefore != active ||
        !(stateBefore.CropPicture == item->CropState.CropPicture)) {
        RenewOutputSizeEstimate(*item, list_.DVDMode());
        list_.Changed();
    }
    return active;
}

// ------------------------------------------------------------ effects

void EditorWindow::onEffectLevelChanged(int index, int value) {
    // The scratch lines depend on the level and the picture's width; the width counts as at least
    // 1 while there is no picture. They are rebuilt even while levels are being loaded; only the
    // preview is held back then.
    if (index == kOldFilm) pipeline_.RebuildScratchLines(value, std::max(1, previewFrame_.Width));
    if (!loadingLevels_) ProcessPreview();
}

void EditorWindow::onResetClicked() {
    SourceItem* item = Item();
    if (item == nullptr) return;
    effectPage->SetLevels({});
    // Trim and effects are reset at once, and the working times are then read back from the item.
    // The crop is cleared only in the callback below, after the source has opened again.
    ResetTrimAndEffects(*item, workDuration_);
    item->Effects = effectPage->Levels();
    workEnd_ = item->TrimEndUs;
    workStart_ = item->TrimStartUs;
    RenewOutputSizeEstimate(*item, list_.DVDMode());
    ShowTimes();
    WriteTimeFields();
    durationLabel->setText(Clock(workDuration_));
    PlaceMarkers();
    playedBar->setGeometry(clipBar->x(), kClipTop + 5, 0, 1);
    setStartButton->setEnabled(false);
    setEndButton->setEnabled(false);
    // The list hears of the reset before the length check, so it stands even for an item too short
    // to open.
    list_.Changed();
    if (TooShortToEdit(workDuration_)) {
        ShowMessage(CoreText(kTooShortText));
        return;
    }
    ReopenSource([this] {
        // This runs when the source answers, so the item is looked up again instead of being kept
        // from above.
        SourceItem* item = Item();
        if (item == nullptr) return;
        ClearCrop(*item);
        RenewOutputSizeEstimate(*item, list_.DVDMode());
        // With false the item's crop is left out and the box covers the whole picture. Its size is
        // known, because ReopenSource shows the first picture before calling this.
        FitCropToPicture(false);
        ProcessPreview();
        positionLabel->setText(Clock(workStart_));
        pipeline_.RewindOverlay();
    });
}

}  // namespace clivora
