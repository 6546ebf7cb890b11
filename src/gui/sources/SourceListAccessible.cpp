/*
 * Presents the painted source list to assistive tools as a list with one child per row. Qt hands
 * the installed factory a class name and receives the list's interface, which makes the card
 * interfaces on demand and keeps them. Texts, states and positions are read from the view at the
 * moment of the call, so a card holds only its row number. The cards have no QObject behind them,
 * so the list's interface registers them with Qt and deletes them at its own end.
 */
#include "SourceListAccessible.h"

#include <QAccessibleWidget>
#include <QStringList>
#include <vector>

#include "Accessibility.h"
#include "SourceItem.h"
#include "SourceListView.h"

namespace clivora {

namespace {

// One card: its position in the list is its identity, so an interface made
// before the list changed answers for whatever card is at that place now.
class SourceCardAccessible : public QAccessibleInterface {
  public:
    SourceCardAccessible(SourceListView& view, int row) : view_(view), row_(row) {}

    // Only the upper bound needs a test, as child() refuses negative rows. A card whose row has
    // gone turns invalid, and valid again once the list is long enough.
    bool isValid() const override { return row_ < view_.Items().Count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_.window()->windowHandle(); }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(&view_);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        const SourceItemList& items = view_.Items();
        const ItemCardTexts card = CardTexts(items.Get(row_), row_, items.DVDMode());
        if (t == QAccessible::Name) {
            // Percent and status are left out while empty, so that no stray separators are read.
            // Row 2 at 45% without a status gives "Item 3, Output File Name:clip.mp4, 45%".
            QStringList parts{card.caption, card.outputName};
            if (!card.percent.isEmpty()) parts << card.percent;
            if (!card.status.isEmpty()) parts << card.status;
            return parts.join(QStringLiteral(", "));
        }
        if (t == QAccessible::Description) {
            return QStringList{card.sourceFormat, card.sourceResolution, card.sourceDuration,
                               card.sourceSize}
                .join(QStringLiteral(", "));
        }
        return {};
    }

    QRect rect() const override {
        // Row 2 with the list scrolled by 100 starts at 2 * 118 - 100 = 136 below the view's top.
        // The result is not clipped to the view, which state() relies on to find cards scrolled
        // out of sight.
        const int top = row_ * SourceListView::kRowHeight - view_.ScrollPosition();
        const QRect local(0, top, view_.width(), SourceListView::kRowHeight);
        return QRect(view_.mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.checkable = true;
        s.selected = view_.Items().Selected() == row_;
        // The keyboard focus belongs to the view as a whole, so the selected card stands for it.
        s.focused = s.selected && view_.hasFocus();
        s.checked = view_.Items().Get(row_).Checked;
        const QRect shown(view_.mapToGlobal(QPoint(0, 0)), view_.size());
        s.invisible = !view_.isVisible();
        s.offscreen = !shown.intersects(rect());
        return s;
    }

  private:
    SourceListView& view_;
    int row_;
};

class SourceListViewAccessible : public PaintedControlAccessible {
  public:
    explicit SourceListViewAccessible(SourceListView* view)
        : PaintedControlAccessible(view, QAccessible::List), view_(*view) {}
    ~SourceListViewAccessible() override {
        // The cards were registered with Qt, so they are deleted through their ids, which also
        // drops them from its registry.
        for (QAccessibleInterface* card : cards_)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(card));
    }

    int childCount() const override { return view_.Items().Count(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        // Qt keeps the interfaces it is given; one per row, made once.
        while (static_cast<int>(cards_.size()) <= index) {
            // Filled in row order without gaps, so a card's index here equals its row: asking for
            // row 4 with two cards kept makes rows 2, 3 and 4.
            auto* card = new SourceCardAccessible(view_, static_cast<int>(cards_.size()));
            QAccessible::registerAccessibleInterface(card);
            cards_.push_back(card);
        }
        return cards_[static_cast<std::size_t>(index)];
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Cards kept from a longer list are still found here, but count as no child once their row
        // is past the end.
        for (std::size_t i = 0; i < cards_.size(); ++i)
            if (cards_[i] == child) return static_cast<int>(i) < childCount() ? int(i) : -1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* card = child(i);
            if (card->rect().contains(x, y)) return card;
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const int selected = view_.Items().Selected();
        // A selected position past the end gives null as well, through child().
        return view_.hasFocus() && selected >= 0 ? child(selected) : nullptr;
    }

  private:
    SourceListView& view_;
    mutable std::vector<QAccessibleInterface*> cards_;
};

QAccessibleInterface* SourceListFactory(const QString& className, QObject* object) {
    // Null tells Qt to look elsewhere; the cast below rests on this name check.
    if (className != QLatin1String("clivora::SourceListView")) return nullptr;
    return new SourceListViewAccessible(static_cast<SourceListView*>(object));
}

}  // namespace

void InstallSourceListAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(SourceListFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace clivora
