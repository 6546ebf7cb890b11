#include "SourceListView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "Artwork.h"
#include "CoreTexts.h"
#include "PictureButton.h"
#include "Progress.h"
#include "SourceListAccessible.h"
#include "TextFormats.h"

namespace clivora {

namespace {

// Light inks on the dark cards.
const QColor kCaptionColour(0x5a, 0xa9, 0xf5);
const QColor kSelectedRowColour = art::palette::kText;
const QColor kOtherRowColour(0xae, 0xb8, 0xc6);

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// The status line in the user's language. The core writes it in English from
// its marked phrases: a whole phrase, or "Elapsed time: <clock>" followed by
// the separator and "Remaining time: <clock>" or "Finishing...". Other lines
// (the notes of a finished task, which name files) are shown as written.
QString StatusText(const std::string& line) {
    for (const char* whole : {kWaitingText, kCancelledText, kFailedText, kStoppedText}) {
        if (line == whole) return CoreText(whole);
    }
    const std::string_view elapsed(kElapsedTimeText);
    const std::size_t separator = line.find(kStatusSeparator, elapsed.size());
    if (!line.starts_with(elapsed) || separator == std::string::npos) return Text(line);
    const std::string clock = line.substr(elapsed.size(), separator - elapsed.size());
    const std::string rest = line.substr(separator + std::string_view(kStatusSeparator).size());
    QString text = CoreText(kElapsedTimeText) + Text(clock) + QLatin1String(kStatusSeparator);
    if (rest == kFinishingText) return text + CoreText(kFinishingText);
    if (!rest.starts_with(kRemainingTimeText)) return Text(line);
    return text + CoreTextWithPrefix(rest, kRemainingTimeText);
}

QFont Arial(int points, bool bold = false) {
    QFont f;
    // Arial, or a face of the same width where it is not installed.
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans Condensed")});
    // Points at 96 dots per inch, so the cards look the same on every screen.
    f.setPixelSize(points * 96 / 72);
    f.setBold(bold);
    return f;
}

bool InsideCheckArea(int x, int yInRow) { return x > 16 && x < 52 && yInRow > 36 && yInRow < 72; }

// Text whose top left corner is at `x`, `y`.
void TextAt(QPainter& p, int x, int y, const QString& text) {
    p.drawText(QRect(x, y, 1000, 40), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

// Where a card's second column starts: at its designed place, or further
// right when a text of the first column (a longer translation) reaches it.
int SecondColumnX(const QPainter& p, int firstX, int designedX, const QString& upper,
                  const QString& lower) {
    const QFontMetrics metrics = p.fontMetrics();
    const int widest = std::max(metrics.horizontalAdvance(upper), metrics.horizontalAdvance(lower));
    return std::max(designedX, firstX + widest + 6);
}

// One line in `box`, cut with an ellipsis at the end.
void TextIn(QPainter& p, const QRect& box, const QString& text) {
    const QString shown = p.fontMetrics().elidedText(text, Qt::ElideRight, box.width());
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
}

}  // namespace

ItemCardTexts CardTexts(const SourceItem& item, int index, bool dvdMode) {
    ItemCardTexts t;
    t.caption = (dvdMode ? SourceListView::tr("Title ") : SourceListView::tr("Item ")) +
                QString::number(index + 1);
    // After a run, the name the output was written under.
    t.outputName = SourceListView::tr("Output File Name:") +
                   (item.WrittenFile.empty() ? Text(item.OutputName) + Text(item.OutExtension)
                                             : Text(item.WrittenFile));
    t.sourceSize = SourceListView::tr("Size:") + Text(item.SourceSizeText);
    t.sourceDuration = SourceListView::tr("Duration:") + Text(item.DurationText);
    t.sourceFormat = SourceListView::tr("Format:") + Text(item.SourceFormat);
    t.sourceResolution = SourceListView::tr("Resolution:") + QString::number(item.Title.Width) +
                         QStringLiteral("x") + QString::number(item.Title.Height);
    t.destSize = SourceListView::tr("Size:") + Text(item.OutputSizeText);
    t.destDuration = SourceListView::tr("Duration:") + Text(item.OutputDurationText());
    const QString extension = Text(item.OutExtension);
    t.destFormat = SourceListView::tr("Format:") + (extension.contains(QLatin1Char('.'))
                                                        ? extension.mid(1).toUpper()
                                                        : SourceListView::tr("Unknown"));
    t.destResolution =
        SourceListView::tr("Resolution:") +
        (item.OutWidth == -1 ? QString::number(item.SourceWidth) + QStringLiteral("x") +
                                   QString::number(item.SourceHeight)
                             : QString::number(item.OutWidth) + QStringLiteral("x") +
                                   QString::number(item.OutHeight));
    if (item.Progress > 0) t.percent = QString::number(item.Progress) + QStringLiteral("%");
    t.status = StatusText(item.StatusLine);
    t.effectsIcon = std::any_of(item.Effects.begin(), item.Effects.end(),
                                [](std::int32_t level) { return level != 0; });
    t.cropIcon = item.CropActive;
    return t;
}

namespace {

// The rectangle from left,top up to but not including right,bottom.
QRect Box(int left, int top, int right, int bottom) {
    return {left, top, right - left, bottom - top};
}

}  // namespace

int ProgressBarRight(int progress) {
    // nearbyint rounds half to even in the default rounding mode.
    return 2 + static_cast<int>(std::nearbyint(progress * 5.22));
}

SourceListView::SourceListView(SourceItemList& list, QScrollArea& scrollBox, QWidget* parent)
    : QWidget(parent), list_(list), scrollBox_(scrollBox) {
    setObjectName(QStringLiteral("sourceList"));
    InstallSourceListAccessibility();
    resize(kWidth, kHeight);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    rows_[0] = art::ListRow(false);
    rows_[1] = art::ListRow(true);
    checks_[0] = art::CheckPicture(true, true);    // check_yes_true
    checks_[1] = art::CheckPicture(true, false);   // check_true
    checks_[2] = art::CheckPicture(false, true);   // check_yes_false
    checks_[3] = art::CheckPicture(false, false);  // check_false
    for (int i = 0; i < 4; ++i) icons_[i] = art::CardIcon(i);
    progress_[0] = art::ProgressPicture(false);
    progress_[1] = art::ProgressPicture(true);
    connect(scrollBox_.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    listChanged_ = list_.Subscribe([this] { Refresh(); });
}

int SourceListView::ScrollPosition() const { return scrollBox_.verticalScrollBar()->value(); }

void SourceListView::ScrollBy(int pixels) {
    QScrollBar* bar = scrollBox_.verticalScrollBar();
    bar->setValue(std::clamp(bar->value() + pixels, bar->minimum(), bar->maximum()));
    update();
}

void SourceListView::WheelTurn(bool forward) { ScrollBy(forward ? -kWheelStep : kWheelStep); }

void SourceListView::Refresh() {
    const int needed = list_.Count() * kRowHeight;
    QWidget* panel = scrollBox_.widget();
    // The view is kHeight high in the window's designed size and grows with it.
    if (needed >= height()) {
        scrollBox_.show();
        if (panel != nullptr) panel->resize(panel->width(), needed);
    } else {
        if (panel != nullptr) panel->resize(panel->width(), height());
        scrollBox_.hide();
    }
    update();
}

QImage SourceListView::Render() const {
    // Cards are as wide as the view; a wider window widens them.
    // Drawn at the screen's pixel ratio, so the texts are sharp.
    QImage picture = art::Canvas(QSize(555 + std::max(0, width() - kWidth), height()),
                                 QImage::Format_RGB32, devicePixelRatioF());
    picture.fill(art::kListBackground);
    if (list_.Empty()) return picture;
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const int s = ScrollPosition();
    int index = s / kRowHeight;
    int top = -(s % kRowHeight);
    const int cards = std::max(kVisibleCards, height() / kRowHeight + 2);
    for (int drawn = 0; drawn < cards && index < list_.Count(); ++drawn) {
        DrawCard(p, list_.Get(index), index, top);
        ++index;
        top += kRowHeight;
    }
    return picture;
}

void SourceListView::DrawCard(QPainter& p, const SourceItem& item, int index, int top) const {
    const bool selected = index == list_.Selected();
    const ItemCardTexts t = CardTexts(item, index, list_.DVDMode());

    // In a view wider than designed the card's middle is drawn wider: the
    // destination block keeps to the right, the name gets the room.
    const int dx = std::max(0, width() - kWidth);
    const QImage& row = rows_[selected ? 1 : 0];
    if (dx == 0) {
        p.drawImage(0, top, row);
    } else {
        constexpr int kStretchX = 300;
        const int rowWidth = qRound(row.deviceIndependentSize().width());
        // Columns of the picture, which may hold more than one pixel per column.
        const auto columns = [&row](int x, int count) {
            const qreal scale = row.devicePixelRatio();
            return QRectF(x * scale, 0, count * scale, row.height());
        };
        p.drawImage(QRectF(0, top, kStretchX, kRowHeight), row, columns(0, kStretchX));
        p.drawImage(QRectF(kStretchX, top, dx, kRowHeight), row, columns(kStretchX, 1));
        p.drawImage(QRectF(kStretchX + dx, top, rowWidth - kStretchX, kRowHeight), row,
                    columns(kStretchX, rowWidth - kStretchX));
    }
    const int check = (item.Checked ? 0 : 2) + (selected ? 0 : 1);
    p.drawImage(16, top + 38, checks_[check]);

    p.setPen(selected ? kSelectedRowColour : kOtherRowColour);
    p.setFont(Arial(8, true));
    TextIn(p, Box(86, top + 36, 258, top + 52), SourceListView::tr("Source File"));
    TextIn(p, Box(328 + dx, top + 36, 500 + dx, top + 52), SourceListView::tr("Destination File"));
    p.setFont(Arial(8));
    const int sourceSecond = SecondColumnX(p, 86, 160, t.sourceSize, t.sourceFormat);
    TextAt(p, 86, top + 58, t.sourceSize);
    TextAt(p, sourceSecond, top + 58, t.sourceDuration);
    TextAt(p, 86, top + 75, t.sourceFormat);
    TextAt(p, sourceSecond, top + 75, t.sourceResolution);
    const int destSecond = SecondColumnX(p, 328 + dx, 402 + dx, t.destSize, t.destFormat);
    TextAt(p, 328 + dx, top + 58, t.destSize);
    TextAt(p, destSecond, top + 58, t.destDuration);
    TextAt(p, 328 + dx, top + 75, t.destFormat);
    TextAt(p, destSecond, top + 75, t.destResolution);

    if (t.effectsIcon) p.drawImage(461 + dx, top + 2, icons_[selected ? 0 : 1]);
    if (t.cropIcon)
        p.drawImage((t.effectsIcon ? 490 : 461) + dx, top + 2, icons_[selected ? 2 : 3]);

    p.setPen(kCaptionColour);
    p.setFont(Arial(10));
    TextAt(p, 15, top + 19, t.caption);
    const int right = ((t.effectsIcon || t.cropIcon) ? 450 : 508) + dx;
    TextIn(p, Box(79, top + 10, right, top + 30), t.outputName);

    const QRect bar = Box(2, top + 98, ProgressBarRight(item.Progress), top + 112);
    if (bar.width() > 0) p.drawImage(bar, progress_[item.Progress >= 100 ? 1 : 0]);
    if (item.Progress > 0) TextAt(p, 278, top + 55, t.percent);
    p.setPen(Qt::white);
    TextAt(p, 220, top + 97, t.status);
}

void SourceListView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, Render());
    if (hasFocus()) DrawFocusFrame(p, *this);
}

void SourceListView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void SourceListView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void SourceListView::SelectRow(int row) {
    if (Converting() || row < 0 || row >= list_.Count()) return;
    ScrollIntoView(row);
    list_.SetSelected(row);
    emit itemSelected(row);
    list_.Changed();
}

void SourceListView::ScrollIntoView(int row) {
    QScrollBar* bar = scrollBox_.verticalScrollBar();
    const int top = row * kRowHeight;
    const int bottom = top + kRowHeight;
    const int visible = height();
    int position = ScrollPosition();
    if (top < position)
        position = top;
    else if (bottom > position + visible)
        position = bottom - visible;
    if (position != ScrollPosition()) {
        // The scroll range follows the list's panel, which a hidden window
        // resizes only when shown: make room for the position now.
        Refresh();
        bar->setMaximum(std::max(bar->maximum(), list_.Count() * kRowHeight - height()));
        bar->setValue(position);
        update();
    }
}

void SourceListView::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & ~(Qt::KeypadModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int selected = list_.Selected();
    switch (event->key()) {
        case Qt::Key_Up:
            SelectRow(std::max(0, selected - 1));
            break;
        case Qt::Key_Down:
            SelectRow(std::min(list_.Count() - 1, selected + 1));
            break;
        case Qt::Key_Space:
            if (Converting() || selected < 0 || selected >= list_.Count()) break;
            list_.Get(selected).Checked = !list_.Get(selected).Checked;
            list_.Changed();
            emit checkToggled();
            break;
        case Qt::Key_Delete:
            if (!Converting()) emit deleteRequested();
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!Converting()) emit editRequested();
            break;
        default:
            QWidget::keyPressEvent(event);
    }
}

void SourceListView::onListMouseMove(int x, int y) {
    if (y > list_.Count() * kRowHeight) return;
    handPointer_ = InsideCheckArea(x, y % kRowHeight);
    setCursor(handPointer_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void SourceListView::onListMouseDown(int y) {
    // The list takes the focus, so its keys work and the wheel scrolls it.
    setFocus(Qt::MouseFocusReason);
    if (Converting()) return;
    const int row = y / kRowHeight;
    if (y < 0 || row >= list_.Count()) return;
    list_.SetSelected(row);
    emit itemSelected(row);
}

void SourceListView::onListMouseUp(Qt::MouseButton button, QPoint globalPos) {
    if (Converting()) return;
    if (list_.Selected() >= 0 && list_.Selected() < list_.Count() && handPointer_) {
        SourceItem& item = list_.Get(list_.Selected());
        item.Checked = !item.Checked;
        list_.Changed();
        emit checkToggled();
    }
    if (button == Qt::RightButton) emit menuRequested(globalPos);
}

void SourceListView::onListDoubleClick(int y) {
    if (Converting()) return;
    const int row = y / kRowHeight;
    if (y >= 0 && row < list_.Count()) {
        list_.SetSelected(row);
        SourceItem& item = list_.Get(row);
        item.Checked = !item.Checked;
    }
    list_.Changed();
}

void SourceListView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    onListMouseMove(at.x(), at.y() + ScrollPosition());
}

void SourceListView::mousePressEvent(QMouseEvent* event) {
    pressed_ = true;
    lastPressAt_ = event->timestamp();
    const QPoint at = event->position().toPoint();
    // The pointer is where the last move put it; a press without a move
    // before it (a synthetic click) gets the same cursor rule first.
    onListMouseMove(at.x(), at.y() + ScrollPosition());
    onListMouseDown(at.y() + ScrollPosition());
}

// A release or a double click counts only after a press on the list itself.
// A double click on a profile icon closes the picker with its first press,
// and the window system then hands the rest of it to whatever lies beneath:
// it must not select or toggle an item there.
void SourceListView::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_) return;
    pressed_ = false;
    onListMouseUp(event->button(), event->globalPosition().toPoint());
}

void SourceListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The events' own time stamps tell whether this belongs to a press here.
    if (!lastPressAt_ || event->timestamp() - *lastPressAt_ >
                             static_cast<quint64>(QApplication::doubleClickInterval()))
        return;
    pressed_ = true;
    // The second press of a double click is a press as well.
    const QPoint at = event->position().toPoint();
    onListMouseMove(at.x(), at.y() + ScrollPosition());
    onListMouseDown(at.y() + ScrollPosition());
    onListDoubleClick(at.y() + ScrollPosition());
}

}  // namespace clivora
