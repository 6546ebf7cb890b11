// The main window can be made taller than its designed size (and maximised):
// the list grows and shows more cards, everything below it moves down, and
// the background pictures are stretched in the band between the two.
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QSizeGrip>
#include <algorithm>

#include "Artwork.h"
#include "MainWindow.h"
#include "SourceListView.h"
#include "WindowShape.h"

namespace clivora {

namespace {

// The first row below the list in the designed layout: controls at or below
// it move down as the window grows, the background is stretched there.
constexpr int kBelowList = 380;
constexpr int kListTop = 100;
constexpr int kScrollBoxTop = 101;
constexpr int kScrollBoxHeight = 275;
constexpr int kLogoHeight = 286;

// `designed` with `extra` copies of the row above kBelowList inserted there.
QImage StretchedBackground(const QImage& designed, int extra) {
    if (extra <= 0 || designed.isNull()) return designed;
    QImage grown(designed.width(), designed.height() + extra, designed.format());
    QPainter p(&grown);
    p.drawImage(0, 0, designed, 0, 0, designed.width(), kBelowList);
    p.drawImage(QRect(0, kBelowList, designed.width(), extra), designed,
                QRect(0, kBelowList - 1, designed.width(), 1));
    p.drawImage(0, kBelowList + extra, designed, 0, kBelowList, designed.width(),
                designed.height() - kBelowList);
    return grown;
}

}  // namespace

void MainWindow::SetDesignedHeight(int designed) {
    designedHeight_ = designed;
    setMinimumSize(kWidth, designed);
    setMaximumSize(kWidth, QWIDGETSIZE_MAX);
    resize(kWidth, designed + extra_);
    // A window already of that size gets no resize event: lay out anyway.
    LayOutForHeight();
}

void MainWindow::LayOutForHeight() {
    if (compactBackground == nullptr || sourceList == nullptr) return;
    if (sizeGrip_ == nullptr) {
        // Dragging the bottom right corner makes the window taller.
        sizeGrip_ = new QSizeGrip(this);
        sizeGrip_->setObjectName(QStringLiteral("SizeGrip"));
        sizeGrip_->resize(14, 14);
    }
    const int extra = std::max(0, height() - designedHeight_);
    const int delta = extra - extra_;
    if (delta != 0) {
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow() || child == compactBackground || child == expandedBackground ||
                child == sizeGrip_ || child == sourceList || child == sourceListScroll)
                continue;
            if (child->y() >= kBelowList + extra_) child->move(child->x(), child->y() + delta);
        }
        extra_ = extra;
        sourceList->setGeometry(sourceList->x(), kListTop, sourceList->width(),
                                SourceListView::kHeight + extra);
        sourceListScroll->setGeometry(sourceListScroll->x(), kScrollBoxTop,
                                      sourceListScroll->width(), kScrollBoxHeight + extra);
        sourceList->Refresh();
        // The start-up picture covers the grown list area too.
        logoPanel->resize(logoPanel->width(), kLogoHeight + extra);
        logoPanel->setPicture(art::LogoPanel(kLogoHeight + extra));
    }
    if (compactBackground->height() != kCompactHeight + extra_) {
        compactBackground->setGeometry(0, 0, kWidth, kCompactHeight + extra_);
        // Drawn once; stretched at every size.
        static const QImage compact = art::MainBackground(false);
        static const QImage expanded = art::MainBackground(true);
        compactBackground->setPicture(StretchedBackground(compact, extra_));
        expandedBackground->setGeometry(0, 0, kWidth, kExpandedHeight + extra_);
        expandedBackground->setPicture(StretchedBackground(expanded, extra_));
    }
    sizeGrip_->move(width() - sizeGrip_->width() - 2, height() - sizeGrip_->height() - 2);
    sizeGrip_->raise();
}

}  // namespace clivora
