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
#include <map>
#include <utility>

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

// The pictures are drawn at the screen's pixel ratio: their rows and columns
// here are logical ones, each `scale` pixels.
int InPixels(int logical, qreal scale) { return qRound(logical * scale); }

// `image` with `count` copies of column `at` - 1 inserted at `at`.
QImage WithColumns(const QImage& image, int at, int count) {
    if (count <= 0 || image.isNull()) return image;
    const qreal scale = image.devicePixelRatio();
    QImage source = image;
    source.setDevicePixelRatio(1);
    const int atPx = InPixels(at, scale);
    const int countPx = InPixels(count, scale);
    QImage grown(source.width() + countPx, source.height(), source.format());
    {
        QPainter p(&grown);
        p.drawImage(0, 0, source, 0, 0, atPx, source.height());
        p.drawImage(QRect(atPx, 0, countPx, source.height()), source,
                    QRect(atPx - 1, 0, 1, source.height()));
        p.drawImage(atPx + countPx, 0, source, atPx, 0, source.width() - atPx, source.height());
    }
    grown.setDevicePixelRatio(scale);
    return grown;
}

// `designed` with `extraHeight` copies of the row above kStretchRow inserted
// there, widened by `previewGrowth` columns in the preview's column and by the
// rest of `extraWidth` at the right; below the boxes, all of it at the right.
QImage StretchedBackground(const QImage& designed, int extraHeight, int extraWidth,
                           int previewGrowth) {
    if (designed.isNull() || (extraHeight <= 0 && extraWidth <= 0)) return designed;
    const qreal scale = designed.devicePixelRatio();
    QImage source = designed;
    source.setDevicePixelRatio(1);
    const int stretchRow = InPixels(kStretchRow, scale);
    const int extraRows = InPixels(extraHeight, scale);
    QImage tall(source.width(), source.height() + extraRows, source.format());
    {
        QPainter p(&tall);
        p.drawImage(0, 0, source, 0, 0, source.width(), stretchRow);
        p.drawImage(QRect(0, stretchRow, source.width(), extraRows), source,
                    QRect(0, stretchRow - 1, source.width(), 1));
        p.drawImage(0, stretchRow + extraRows, source, 0, stretchRow, source.width(),
                    source.height() - stretchRow);
    }
    tall.setDevicePixelRatio(scale);
    if (extraWidth <= 0) return tall;
    const int split = InPixels(kBelowList + extraHeight, scale);
    QImage top = tall.copy(0, 0, tall.width(), split);
    QImage bottom = tall.copy(0, split, tall.width(), tall.height() - split);
    top.setDevicePixelRatio(scale);
    bottom.setDevicePixelRatio(scale);
    top = WithColumns(WithColumns(top, kRightStretchX, extraWidth - previewGrowth),
                      kPreviewStretchX, previewGrowth);
    bottom = WithColumns(bottom, kRightStretchX, extraWidth);
    top.setDevicePixelRatio(1);
    bottom.setDevicePixelRatio(1);
    // At a fractional ratio the two halves may differ by a rounded pixel.
    QImage wide(top.width(), tall.height(), tall.format());
    {
        QPainter p(&wide);
        p.drawImage(0, 0, top);
        p.drawImage(QRect(0, split, wide.width(), bottom.height()), bottom);
    }
    wide.setDevicePixelRatio(scale);
    return wide;
}

// The designed backgrounds, drawn once for each pixel ratio and stretched at
// every size.
const QImage& DesignedBackground(bool expanded) {
    static std::map<std::pair<qreal, bool>, QImage> drawn;
    QImage& image = drawn[{art::PictureScale(), expanded}];
    if (image.isNull()) image = art::MainBackground(expanded);
    return image;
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
        compactBackground->setPicture(
            StretchedBackground(DesignedBackground(false), extra_, extraWidth_, previewGrowth_));
        expandedBackground->setGeometry(0, 0, kWidth + extraWidth_, kExpandedHeight + extra_);
        expandedBackground->setPicture(
            StretchedBackground(DesignedBackground(true), extra_, extraWidth_, previewGrowth_));
    }
    sizeGrip_->move(width() - sizeGrip_->width() - 2, height() - sizeGrip_->height() - 2);
    sizeGrip_->raise();
}

}  // namespace clivora
