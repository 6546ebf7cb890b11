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

#include "CropRules.h"
#include "EditorRules.h"
#include "EditorSupport.h"
#include "EditorWindow.h"
#include "EffectPage.h"
#include "ExactSeek.h"
#include "FastBMPImage.h"
#include "ItemStrip.h"
#include "PreviewView.h"
#include "TextFormats.h"
#include "WindowShape.h"

namespace clivora {

using namespace editor;
using namespace editor_window;

// ------------------------------------------------------------ item strip

void EditorWindow::SelectStripItem(int index) {
    if (index < 0 || index >= list_.Count() || index == current_) return;
    const int previous = current_;
    current_ = index;
    file_samll_bmp->Refresh(current_);
    LetEventsRun();
    const std::int64_t duration = EditableDurationUs(list_.Get(index), list_.DVDMode());
    if (TooShortToEdit(duration)) {
        ShowMessage(QString::fromLatin1(kTooShortText));
        current_ = previous;
        file_samll_bmp->Refresh(current_);
        return;
    }
    list_.SetSelected(index);
    workDuration_ = duration;
    if (!ReopenSource([this] {
            LoadItemValues();
            LoadFirstFrame();
        })) {
        return;
    }
    start_button->setEnabled(false);
    end_button->setEnabled(false);
}

// ------------------------------------------------------------ modes

void EditorWindow::PaintModeButtons() {
    Crop_button->setPicture(modeCells_[0][cropMode_ ? 2 : 0]);
    Effect_button->setPicture(modeCells_[1][cropMode_ ? 0 : 2]);
}

void EditorWindow::SetCropMode() {
    EFFECT_PAGE->hide();
    CropPanel->show();
    cropMode_ = true;
    PaintModeButtons();
    FitCropToPicture(true);
    CropBox->show();
    CropBox->raise();
    ProcessPreview();
}

void EditorWindow::SetEffectMode() {
    EFFECT_PAGE->move(kEffectPagePos);
    EFFECT_PAGE->show();
    CropPanel->hide();
    CropBox->hide();
    cropMode_ = false;
    PaintModeButtons();
}

// ------------------------------------------------------------ crop

void EditorWindow::CropFieldChanged(int which) {
    if (writingCrop_) return;
    CropFields f{NEdit1->value(), NEdit2->value(), NEdit3->value(), NEdit4->value()};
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
    NEdit1->setValue(f.Left);
    NEdit2->setValue(f.Right);
    NEdit3->setValue(f.Top);
    NEdit4->setValue(f.Bottom);
    writingCrop_ = false;
    // The box follows the (possibly corrected and limited) field values.
    f = {NEdit1->value(), NEdit2->value(), NEdit3->value(), NEdit4->value()};
    BoxFromFields(pipeline_.Crop, f);
    const effects::CropFrame& c = pipeline_.Crop;
    CropBox->SetBox(QRectF(QPointF(c.BoxLeft, c.BoxTop), QPointF(c.BoxRight, c.BoxBottom)));
    if (!Timer1.isActive()) ProcessPreview();
}

bool EditorWindow::StoreCropFromPipeline(const CropEdges& crop) {
    writingCrop_ = true;
    NEdit1->setValue(crop.Left);
    NEdit2->setValue(crop.Right);
    NEdit3->setValue(crop.Top);
    NEdit4->setValue(crop.Bottom);
    nedit_x->setValue(crop.Right - crop.Left);
    nedit_y->setValue(crop.Bottom - crop.Top);
    writingCrop_ = false;
    SourceItem* item = Item();
    if (item == nullptr) return false;
    const CropEdges before = item->CropRect;
    const CropSettings stateBefore = item->CropState;
    const bool activeBefore = item->CropActive;
    const CropFields fields{NEdit1->value(), NEdit2->value(), NEdit3->value(), NEdit4->value()};
    const bool active =
        StoreCrop(*item, pipeline_.Crop, crop, fields, previewFrame_.Width, previewFrame_.Height);
    if (before != item->CropRect || activeBefore != active ||
        !(stateBefore.CropPicture == item->CropState.CropPicture)) {
        list_.Changed();
    }
    return active;
}

// ------------------------------------------------------------ effects

void EditorWindow::EffectLevelChanged(int index, int value) {
    if (index == kOldFilm) pipeline_.RebuildScratchLines(value, std::max(1, previewFrame_.Width));
    if (!loadingLevels_) ProcessPreview();
}

void EditorWindow::ResetClick() {
    SourceItem* item = Item();
    if (item == nullptr) return;
    EFFECT_PAGE->SetLevels({});
    ResetTrimAndEffects(*item, workDuration_);
    item->Effects = EFFECT_PAGE->Levels();
    workEnd_ = item->TrimEndUs;
    workStart_ = item->TrimStartUs;
    ShowTimes();
    WriteTimeFields();
    Label7->setText(Clock(workDuration_));
    PlaceMarkers();
    Image_play->setGeometry(Image_clip->x(), kClipTop + 5, 0, 1);
    start_button->setEnabled(false);
    end_button->setEnabled(false);
    list_.Changed();
    if (TooShortToEdit(workDuration_)) {
        ShowMessage(QString::fromLatin1(kTooShortText));
        return;
    }
    ReopenSource([this, item] {
        if (SeekToPicture(probe_, ShownStart(workStart_))) ShowDecodedPicture();
        ClearCrop(*item);
        FitCropToPicture(false);
        ProcessPreview();
        Label8->setText(Clock(workStart_));
        pipeline_.RewindOverlay();
    });
}

}  // namespace clivora
