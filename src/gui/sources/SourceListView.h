// The source list: one painted card per source item, the vertical scroll
// bar of the scroll area beside it, and the mouse rules for
// selecting items and toggling their check marks. The view owns no data; it
// reads the list and its selected position.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "SourceItem.h"

class QScrollArea;

namespace clivora {

// The thumbnail an item keeps (50×38 for a file).
struct ListThumbnail : ItemPicture {
    explicit ListThumbnail(QImage picture) : image(std::move(picture)) {}
    QImage image;
};

// The texts a card shows for one item.
struct ItemCardTexts {
    QString caption;           // "Item 3" / "Title 3"
    QString outputName;        // "Output File Name:clip_avi_Output_1.mp4"
    QString sourceSize;        // "Size:2.31 MB"
    QString sourceDuration;    // "Duration:00:00:03"
    QString sourceFormat;      // "Format:AVI"
    QString sourceResolution;  // "Resolution:320x240"
    QString destSize;
    QString destDuration;
    QString destFormat;  // "Format:MP4", or "Format:Unknow" for an extension without "."
    QString destResolution;
    QString percent;  // "45%", empty while Progress is 0
    QString status;
    bool effectsIcon = false;
    bool cropIcon = false;
};
ItemCardTexts CardTexts(const SourceItem& item, int index, bool dvdMode);

// Right end of a progress bar starting at x 2 (ties round to even).
int ProgressBarRight(int progress);

class SourceListView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kRowHeight = 118;
    static constexpr int kWidth = 549;
    static constexpr int kHeight = 276;
    static constexpr int kVisibleCards = 7;
    static constexpr int kWheelStep = 30;

    // `scrollBox` is the scroll area beside the view: its widget is sized to
    // the cards' height and its scroll bar scrolls them.
    SourceListView(SourceItemList& list, QScrollArea& scrollBox, QWidget* parent);

    // A conversion is running: clicks do nothing then.
    void setConvertingCheck(std::function<bool()> converting) {
        converting_ = std::move(converting);
    }

    const SourceItemList& Items() const { return list_; }

    // Applies the scroll bar rule and repaints.
    void Refresh();
    int ScrollPosition() const;
    void ScrollBy(int pixels);
    // The mouse wheel over the main window: one step per message.
    void WheelTurn(bool forward);
    bool HandPointer() const { return handPointer_; }
    // The off-screen picture the paint box shows.
    QImage Render() const;
    // Makes `row` the selected item as a click on it does (nothing while
    // converting or for a row that does not exist) and scrolls it into view.
    void SelectRow(int row);
    // Scrolls the least needed to show the whole card of `row`.
    void ScrollIntoView(int row);

  signals:
    // A press made `position` the selected item.
    void itemSelected(int position);
    // A release toggled the selected item's mark.
    void checkToggled();
    // A right-button release: the list menu opens at `globalPos`.
    void menuRequested(QPoint globalPos);
    // Keys with the focus on the list: Delete and Enter.
    void deleteRequested();
    void editRequested();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Up and Down move the selection, Space toggles the selected item's mark,
    // Delete and Enter ask for the list menu's Delete and Edit.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void onListMouseDown(int y);
    void onListMouseMove(int x, int y);
    void onListMouseUp(Qt::MouseButton button, QPoint globalPos);
    void onListDoubleClick(int y);
    bool Converting() const { return converting_ && converting_(); }
    void DrawCard(QPainter& p, const SourceItem& item, int index, int top) const;

    SourceItemList& list_;
    ListSubscription listChanged_;  // repaints on every change of the list
    QScrollArea& scrollBox_;
    std::function<bool()> converting_;
    bool handPointer_ = false;
    bool pressed_ = false;
    std::optional<quint64> lastPressAt_;  // time stamp of the last press on the list
    QImage rows_[2];
    QImage checks_[4];
    QImage icons_[4];
    QImage progress_[2];
};

}  // namespace clivora
