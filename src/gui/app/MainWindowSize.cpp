// The main window can be made taller and wider than its designed size (and
// maximised). Taller: the preview and the list grow, everything below them
// moves down. Wider: the preview's column grows as far as its picture's
// aspect asks for the height it got, the list takes the rest, and what sits
// at the right edge keeps to it. The background pictures are stretched in
// bands of plain colour between the controls.
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QSizeGrip>
#include <QSlider>
#include <algorithm>
#include <cmath>

#include "Artwork.h"
#include "MainWindow.h"
#include "PreviewDisplay.h"
#include "PreviewPanel.h"
#include "ProfilePicker.h"
#include "SourceListView.h"
#include "WindowShape.h"

namespace clivora {

namespace {

// Controls at or below this row of the designed layout move down as the
// window grows; the background's row above it is repeated. It lies inside
// the preview (which covers it) and the list.
constexpr int kStretchRow = 200;
// The first row below the preview and the list boxes.
constexpr int kBelowList = 380;
// Columns repeated when the window widens: one inside the preview's column,
// one between the output row and the controls that keep to the right edge.
constexpr int kPreviewStretchX = 290;
constexpr int kRightStretchX = 737;
// Controls whose left edge is at or right of this column keep to the right edge.
constexpr int kRightColumn = 725;
constexpr int kListTop = 100;
constexpr int kListLeft = 315;
constexpr int kScrollBoxTop = 101;
constexpr int kScrollBoxHeight = 275;
constexpr int kLogoHeight = 286;
constexpr int kLogoWidth = 860;
constexpr QRect kDisplay{13, 102, 290, 166};
constexpr int kSeekBarWidth = 279;

// `image` with `count` copies of column `at` - 1 inserted at `at`.
QImage WithColumns(const QImage& image, int at, int count) {
    if (count <= 0 || image.isNull()) return image;
    QImage grown(image.width() + count, image.height(), image.format());
    QPainter p(&grown);
    p.drawImage(0, 0, image, 0, 0, at, image.height());
    p.drawImage(QRect(at, 0, count, image.height()), image, QRect(at - 1, 0, 1, image.height()));
    p.drawImage(at + count, 0, image, at, 0, image.width() - at, image.height());
    return grown;
}

// `designed` with `extraHeight` copies of the row above kStretchRow inserted
// there, widened by `previewGrowth` columns in the preview's column and by the
// rest of `extraWidth` at the right; below the boxes, all of it at the right.
QImage StretchedBackground(const QImage& designed, int extraHeight, int extraWidth,
                           int previewGrowth) {
    if (designed.isNull() || (extraHeight <= 0 && extraWidth <= 0)) return designed;
    QImage tall(designed.width(), designed.height() + extraHeight, designed.format());
    {
        QPainter p(&tall);
        p.drawImage(0, 0, designed, 0, 0, designed.width(), kStretchRow);
        p.drawImage(QRect(0, kStretchRow, designed.width(), extraHeight), designed,
                    QRect(0, kStretchRow - 1, designed.width(), 1));
        p.drawImage(0, kStretchRow + extraHeight, designed, 0, kStretchRow, designed.width(),
                    designed.height() - kStretchRow);
    }
    if (extraWidth <= 0) return tall;
    const int split = kBelowList + extraHeight;
    const QImage top = WithColumns(WithColumns(tall.copy(0, 0, tall.width(), split), kRightStretchX,
                                               extraWidth - previewGrowth),
                                   kPreviewStretchX, previewGrowth);
    const QImage bottom = WithColumns(tall.copy(0, split, tall.width(), tall.height() - split),
                                      kRightStretchX, extraWidth);
    QImage wide(tall.width() + extraWidth, tall.height(), tall.format());
    QPainter p(&wide);
    p.drawImage(0, 0, top);
    p.drawImage(0, split, bottom);
    return wide;
}

}  // namespace

void MainWindow::SetDesignedHeight(int designed) {
    designedHeight_ = designed;
    setMinimumSize(kWidth, designed);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(kWidth + extraWidth_, designed + extra_);
    // A window already of that size gets no resize event: lay out anyway.
    LayOutForHeight();
}

void MainWindow::LayOutForHeight() {
    if (compactBackground == nullptr || sourceList == nullptr) return;
    if (sizeGrip_ == nullptr) {
        // Dragging the bottom right corner resizes the window.
        sizeGrip_ = new QSizeGrip(this);
        sizeGrip_->setObjectName(QStringLiteral("SizeGrip"));
        sizeGrip_->resize(14, 14);
    }
    const int extra = std::max(0, height() - designedHeight_);
    const int extraWidth = std::max(0, width() - kWidth);
    // The preview keeps its aspect at its new height as far as the extra
    // width allows; the list keeps at least its designed width.
    const int growth =
        std::min(extraWidth, static_cast<int>(std::lround(static_cast<double>(extra) *
                                                          kDisplay.width() / kDisplay.height())));
    const int down = extra - extra_;
    const int right = extraWidth - extraWidth_;
    if (down != 0 || right != 0 || growth != previewGrowth_) {
        PreviewDisplay* display = preview_ ? preview_->display : nullptr;
        QSlider* seekBar = preview_ ? preview_->seekBar : nullptr;
        QWidget* seekFill = preview_ ? preview_->seekFill : nullptr;
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow() || child == compactBackground || child == expandedBackground ||
                child == sizeGrip_ || child == sourceList || child == sourceListScroll ||
                child == logoPanel || child == display || child == profilePicker ||
                child == dropHighlight)
                continue;
            const int x =
                child->x() >= kRightColumn + extraWidth_ ? child->x() + right : child->x();
            const int y = child->y() >= kStretchRow + extra_ ? child->y() + down : child->y();
            child->move(x, y);
        }
        extra_ = extra;
        extraWidth_ = extraWidth;
        previewGrowth_ = growth;
        if (display != nullptr)
            display->setGeometry(kDisplay.x(), kDisplay.y(), kDisplay.width() + growth,
                                 kDisplay.height() + extra);
        if (seekBar != nullptr && seekFill != nullptr) {
            seekBar->resize(kSeekBarWidth + growth, seekBar->height());
            preview_->FitSeekFill();
        }
        sourceList->setGeometry(kListLeft + growth, kListTop,
                                SourceListView::kWidth + extraWidth - growth,
                                SourceListView::kHeight + extra);
        sourceListScroll->setGeometry(kWidth - 30 + extraWidth - (sourceListScroll->width() - 17),
                                      kScrollBoxTop, sourceListScroll->width(),
                                      kScrollBoxHeight + extra);
        sourceList->Refresh();
        // The start-up picture covers the grown list area too.
        logoPanel->resize(kLogoWidth + extraWidth, kLogoHeight + extra);
        logoPanel->setPicture(art::LogoPanel(kLogoHeight + extra, kLogoWidth + extraWidth));
    }
    if (compactBackground->size() != QSize(kWidth + extraWidth_, kCompactHeight + extra_)) {
        compactBackground->setGeometry(0, 0, kWidth + extraWidth_, kCompactHeight + extra_);
        // Drawn once; stretched at every size.
        static const QImage compact = art::MainBackground(false);
        static const QImage expanded = art::MainBackground(true);
        compactBackground->setPicture(
            StretchedBackground(compact, extra_, extraWidth_, previewGrowth_));
        expandedBackground->setGeometry(0, 0, kWidth + extraWidth_, kExpandedHeight + extra_);
        expandedBackground->setPicture(
            StretchedBackground(expanded, extra_, extraWidth_, previewGrowth_));
    }
    sizeGrip_->move(width() - sizeGrip_->width() - 2, height() - sizeGrip_->height() - 2);
    sizeGrip_->raise();
}

}  // namespace clivora
