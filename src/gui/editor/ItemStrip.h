// The strip of item thumbnails, 74 pixels per item, the current item
// highlighted. A press (not with the right button) asks for the item under it.
#pragma once

#include <QWidget>

namespace clivora {

class SourceItemList;

class ItemStrip : public QWidget {
    Q_OBJECT

  public:
    ItemStrip(const SourceItemList& list, QWidget* parent = nullptr);

    // Sizes the strip for the list (count x 74 + 10) and repaints it.
    void Refresh(int current);
    int Current() const { return current_; }

  signals:
    void itemPressed(int index);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    const SourceItemList& list_;
    int current_ = 0;
};

}  // namespace clivora
