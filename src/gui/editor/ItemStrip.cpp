/*
 * Draws the item thumbnails in a row on black and turns a press into an item index. The list is
 * only referenced, so it must outlive the strip, and Refresh has to be called when its count or
 * the current item changes.
 */
#include "ItemStrip.h"

#include <QMouseEvent>
#include <QPainter>

#include "EditorRules.h"
#include "SourceItem.h"
#include "SourceListView.h"

namespace clivora {

ItemStrip::ItemStrip(const SourceItemList& list, QWidget* parent) : QWidget(parent), list_(list) {
    setObjectName(QStringLiteral("itemStrip"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ItemStrip::Refresh(int current) {
    current_ = current;
    resize(list_.Count() * editor::kStripItemWidth + 10, height());
    update();
}

void ItemStrip::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), Qt::black);
    const int w = editor::kStripItemWidth;
    // Only the items in the repainted part are drawn.
    const int first = std::max(0, event->rect().left() / w - 1);
    // The extra item on each side covers overhang: a highlight runs from c + 7 to c + 81, past its
    // 74 pixel cell. A repaint from x = 150 thus starts at item 1, whose highlight ends at 155. An
    // empty list gives last = -1 and draws nothing.
    const int last = std::min(list_.Count() - 1, event->rect().right() / w + 1);
    for (int i = first; i <= last; ++i) {
        const int c = w * i;
        if (i == current_) {
            p.setPen(QColor(180, 180, 180));
            p.setBrush(QColor(0, 50, 250));
            p.drawRect(QRect(QPoint(c + 7, 2), QPoint(c + 81, 48)));
        }
        const SourceItem& item = list_.Get(i);
        const auto* thumb = dynamic_cast<const ListThumbnail*>(item.Thumbnail.get());
        if (thumb == nullptr || thumb->image.isNull()) continue;
        const bool title = list_.DVDMode();
        p.drawImage(title ? QPoint(c + 12, 1) : QPoint(c + 19, 7), thumb->image);
    }
}

void ItemStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton || list_.Empty()) return;
    emit itemPressed(editor::StripItemAt(static_cast<int>(event->position().x()), list_.Count()));
}

}  // namespace clivora
