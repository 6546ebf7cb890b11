// Building the editor window's controls: previews, trim strip and markers,
// playback buttons, the crop and effect panels.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>

#include "Artwork.h"
#include "CropRules.h"
#include "EditorRules.h"
#include "EditorSupport.h"
#include "EditorWindow.h"
#include "EffectPage.h"
#include "FastBMPImage.h"
#include "ItemStrip.h"
#include "PictureButton.h"
#include "PreviewView.h"
#include "TextFormats.h"
#include "WindowShape.h"

namespace clivora {

using namespace editor;
using namespace editor_window;

namespace {

// A trim marker: a pointer whose tip (x 10) stands on the strip position.
// `band` is the window's background where the markers run.
QImage MarkerPicture(const QColor& color, const QColor& band) {
    // The lambda tells the four frames apart by f: 0 is the plain colour, 1 a lighter one, 2 a
    // darker one and 3 the disabled grey text colour, whatever colour the marker has.
    return art::FrameStrip(
        QSize(12, 17), 4, QImage::Format_RGB32,
        [&color, &band](QPainter& p, const QRectF& r, int f) {
            // The button shows no transparency: its corners are the band.
            p.fillRect(r, band);
            QColor c = f == 1 ? color.lighter(130) : f == 2 ? color.darker(120) : color;
            if (f == 3) c = art::palette::kDisabledText;
            // The body runs from x 5 to x 12 down to y 10, then narrows to a foot between x 9 and
            // x 10.5 at y 17. The middle of the foot is 9.75, the tip that stands on the strip
            // position, so a change of this shape must keep it there. The 6 below is the number of
            // these points.
            const QPointF shape[] = {{5, 0}, {12, 0}, {12, 10}, {10.5, 17}, {9, 17}, {5, 10}};
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawPolygon(shape, 6);
        });
}

// Normal, hover and selected cells of a mode button.
std::vector<QImage> ModeCells(const QString& caption) {
    // The order is the cell number used elsewhere: PaintModeButtons takes cells 0 and 2, and the
    // mouse-over handlers take cell 1.
    const QColor fills[] = {art::palette::kPanel, art::palette::kPanelEdge, art::palette::kAccent};
    std::vector<QImage> cells;
    for (const QColor& fill : fills) {
        QImage cell = art::Canvas(QSize(99, 46), QImage::Format_RGB32);
        // RGB32 holds no transparency, so the area outside the rounded box has to be painted in
        // the window's body colour.
        cell.fill(art::palette::kBody);
        QPainter p(&cell);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QRectF box(0, 0, 99, 46);
        p.setPen(QPen(art::palette::kPanelEdge, 1));
        p.setBrush(fill);
        // The half pixel puts the one-pixel outline on whole pixels: at 2.5 the pen covers 2 to 3.
        // With an edge at 2 it would cover 1.5 to 2.5 and be smeared over two pixels.
        p.drawRoundedRect(box.adjusted(2.5, 2.5, -2.5, -2.5), 5, 5);
        p.setPen(art::palette::kText);
        QFont font = p.font();
        font.setBold(true);
        p.setFont(font);
        p.drawText(box, Qt::AlignCenter, caption);
        // The painter has to be finished before the copy below, since QImage makes a deep copy of
        // an image that is still being painted on.
        p.end();
        cells.push_back(cell);
    }
    return cells;
}

// Callers give only the top left corner, in the parent's coordinates; no size is set here. The
// object name is read as Latin-1, so it must stay plain text.
PictureButton* MakeButton(QWidget* parent, const char* name, const QImage& picture, QPoint at) {
    auto* b = new PictureButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setPicture(picture);
    b->move(at);
    return b;
}

// Fixes the background to the body colour, for buttons that stand directly on the window. Buttons
// with an icon alone pass an empty caption.
QImage Small(QSize size, art::Icon icon, const QString& caption) {
    return art::SmallButton(size, icon, caption, art::palette::kBody);
}

}  // namespace

// Runs once from the constructor, which then hooks up the pipeline and chooses the first mode, so
// every control those steps touch must exist when this returns. The window's background picture
// must be there already, because BuildTrimControls reads a colour from it.
void EditorWindow::BuildControls() {
    sourcePreview = new EditorPreview(this);
    sourcePreview->setObjectName(QStringLiteral("sourcePreview"));
    sourcePreview->setGeometry(10, 36, 362, 227);
    effectPreview = new EditorPreview(this);
    effectPreview->setObjectName(QStringLiteral("effectPreview"));
    effectPreview->setGeometry(376, 36, 365, 227);
    // As a child of the source preview the box works in that preview's coordinates, the same ones
    // pipeline_.Crop uses for its Box edges. It also goes disabled with the preview while the
    // window is busy.
    cropBox = new CropBoxWidget(sourcePreview);
    cropBox->setObjectName(QStringLiteral("cropBox"));
    cropBox->hide();
    // Only the pipeline's box edges are taken over here. The number fields and the item follow
    // through StoreCropFromPipeline, the hook the pipeline has for storing a crop.
    connect(cropBox, &CropBoxWidget::resizing, this, [this] {
        const QRectF b = cropBox->Box();
        pipeline_.Crop.BoxLeft = b.left();
        pipeline_.Crop.BoxTop = b.top();
        pipeline_.Crop.BoxRight = b.right();
        pipeline_.Crop.BoxBottom = b.bottom();
        // During playback ShowPlayed processes each picture it shows, so the new edges appear with
        // the next one and no extra preview is needed.
        if (!playbackTimer.isActive()) ProcessPreview();
    });
    BuildTrimControls();
    BuildCropControls();
    BuildEffectControls();

    resetButton = MakeButton(this, "resetButton", Small({115, 25}, art::Icon::Clear, tr("Reset")),
                             {540, 576});
    closeButton =
        MakeButton(this, "closeButton", Small({75, 25}, art::Icon::Close, tr("Close")), {664, 576});
    connect(resetButton, &PictureButton::clicked, this, &EditorWindow::onResetClicked);
    // The constructor removes this connection again and puts in a handler that also stops the
    // playback timer and marks the editor closed.
    connect(closeButton, &PictureButton::clicked, this, [this] { close(); });
}

// Siblings created later lie on top, so the order here is also the stacking: track, clip bar,
// played bar, then the markers.
void EditorWindow::BuildTrimControls() {
    auto* track = new QWidget(this);
    // A marker's left edge plus kClipOffset is its place on the strip, so the track begins where
    // the start marker points when it is furthest left. It covers y 291 to 295; the played bar is
    // a one-pixel line right below, at kClipTop + 5 = 296.
    track->setGeometry(kMarkerOffset + kClipOffset, kClipTop, kStripWidth, 5);
    track->setStyleSheet(QStringLiteral("background: #2c3648;"));
    clipBar = new QWidget(this);
    clipBar->setObjectName(QStringLiteral("clipBar"));
    clipBar->setStyleSheet(QStringLiteral("background: #2f8ff0;"));
    playedBar = new QWidget(this);
    playedBar->setObjectName(QStringLiteral("playedBar"));
    playedBar->setStyleSheet(QStringLiteral("background: #ffffff;"));
    playedBar->hide();

    const QImage& backdrop = background->picture();
    const qreal scale = backdrop.devicePixelRatio();
    // Pixels are addressed in the picture's own resolution while the layout is in window units,
    // hence the scale: at a ratio of 2, y 272 + 8 = 280 is read from row 560. The 8 is about half
    // the marker's height of 17. One sample serves both markers, which presumes an even colour
    // along the strip.
    const QColor band =
        backdrop.pixelColor(qRound(kMarkerOffset * scale), qRound((kMarkerTop + 8) * scale));
    startMarkerButton =
        MakeButton(this, "startMarkerButton", MarkerPicture(QColor(0x3c, 0xc8, 0x5a), band),
                   {kMarkerOffset, kMarkerTop});
    // This is only a starting place; PlaceMarkers moves both markers once an item's times are
    // loaded.
    endMarkerButton =
        MakeButton(this, "endMarkerButton", MarkerPicture(QColor(0xe0, 0x4a, 0x4a), band),
                   {EndMarkerMax(), kMarkerTop});
    for (PictureButton* marker : {startMarkerButton, endMarkerButton}) {
        const bool end = marker == endMarkerButton;
        connect(marker, &PictureButton::mouseDown, this, [this, marker, end](Qt::MouseButton) {
            // The press signal carries the button but no position, so the screen position comes
            // from the cursor.
            const int x = QCursor::pos().x();
            (void)marker;
            end ? onEndMarkerPressed(x) : onStartMarkerPressed(x);
        });
        connect(marker, &PictureButton::mouseMoved, this, [this, marker, end](QPoint pos) {
            // Dragging is measured in screen coordinates because the marker moves along with the
            // mouse. Positions inside the marker would shift back by each step it makes, and the
            // distance would come out wrong.
            const int x = marker->mapToGlobal(pos).x();
            end ? onEndMarkerMoved(x) : onStartMarkerMoved(x);
        });
        connect(marker, &PictureButton::mouseUp, this,
                [this, end](Qt::MouseButton) { onMarkerReleased(end); });
    }

    auto label = [this](const char* name, const QString& text, QRect at) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(at);
        return l;
    };
    positionLabel = label("positionLabel", QStringLiteral("00:00:00.000"), {21, 300, 88, 18});
    timeSeparatorLabel = label("timeSeparatorLabel", QStringLiteral("/"), {110, 300, 10, 18});
    durationLabel = label("durationLabel", QStringLiteral("00:00:00.000"), {120, 300, 96, 18});

    playButton = MakeButton(this, "playButton", Small({36, 28}, art::Icon::Play, {}), {21, 324});
    // Play and pause share one place, so whatever starts or stops playback has to hide one and
    // show the other.
    pauseButton = MakeButton(this, "pauseButton", Small({36, 28}, art::Icon::Pause, {}), {21, 324});
    pauseButton->hide();
    stopButton = MakeButton(this, "stopButton", Small({36, 28}, art::Icon::Stop, {}), {61, 324});
    stopButton->setEnabled(false);
    setStartButton = MakeButton(this, "setStartButton",
                                Small({62, 28}, art::Icon::Flag, tr("Start")), {108, 324});
    setEndButton =
        MakeButton(this, "setEndButton", Small({62, 28}, art::Icon::Flag, tr("End")), {174, 324});
    connect(playButton, &PictureButton::clicked, this, &EditorWindow::onPlayClicked);
    connect(pauseButton, &PictureButton::clicked, this, &EditorWindow::onPauseClicked);
    connect(stopButton, &PictureButton::clicked, this, &EditorWindow::onStopClicked);
    connect(setStartButton, &PictureButton::clicked, this, &EditorWindow::onSetStartClicked);
    connect(setEndButton, &PictureButton::clicked, this, &EditorWindow::onSetEndClicked);

    startTimeCaption = label("startTimeCaption", tr("Start time："), {242, 329, 78, 18});
    startTimeEdit = new QLineEdit(this);
    startTimeEdit->setObjectName(QStringLiteral("startTimeEdit"));
    startTimeEdit->setGeometry(318, 327, 92, 22);
    endTimeCaption = label("endTimeCaption", tr("End time："), {416, 329, 66, 18});
    endTimeEdit = new QLineEdit(this);
    endTimeEdit->setObjectName(QStringLiteral("endTimeEdit"));
    endTimeEdit->setGeometry(480, 327, 92, 22);
    // Times to the millisecond fit the fields in a slightly smaller type.
    for (QLineEdit* field : {startTimeEdit, endTimeEdit})
        field->setStyleSheet(QStringLiteral("font: 11px 'DejaVu Sans'; padding: 0 2px;"));
    trimmedLengthCaption = label("trimmedLengthCaption", tr("Cutted time："), {578, 329, 80, 18});
    trimmedLengthLabel =
        label("trimmedLengthLabel", QStringLiteral("00:00:00.000"), {656, 329, 92, 18});
    // textChanged also fires when the program sets the text. WriteTimeFields raises writingTimes_
    // meanwhile, or its own text would be taken for typing and start a seek.
    connect(startTimeEdit, &QLineEdit::textChanged, this, &EditorWindow::onStartTimeEdited);
    connect(endTimeEdit, &QLineEdit::textChanged, this, &EditorWindow::onEndTimeEdited);

    itemStripScroll = new QScrollArea(this);
    itemStripScroll->setObjectName(QStringLiteral("itemStripScroll"));
    itemStripScroll->setGeometry(10, 360, 731, 72);
    itemStripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    itemStripScroll->setStyleSheet(
        QStringLiteral("QScrollArea { background: black; border: none; }"));
    itemStrip = new ItemStrip(list_);
    // The scroll area is 72 high and the strip 52, which leaves 20 below it for the horizontal
    // scroll bar; the vertical one is switched off.
    itemStrip->resize(10, 52);
    // The strip was made without a parent; setWidget hands it to the scroll area, which deletes
    // it.
    itemStripScroll->setWidget(itemStrip);
    connect(itemStrip, &ItemStrip::itemPressed, this, &EditorWindow::onStripItemPressed);
}

void EditorWindow::BuildCropControls() {
    cropModeButton = new HoverImage(this);
    cropModeButton->setObjectName(QStringLiteral("cropModeButton"));
    cropModeButton->setGeometry(6, 452, 99, 46);
    effectModeButton = new HoverImage(this);
    effectModeButton->setObjectName(QStringLiteral("effectModeButton"));
    effectModeButton->setGeometry(6, 502, 99, 46);
    // The first index is the button (0 crop, 1 effect), the second the cell from ModeCells.
    modeCells_[0] = ModeCells(tr("Crop"));
    modeCells_[1] = ModeCells(tr("Effect"));
    connect(cropModeButton, &HoverImage::mouseDown, this,
            [this](Qt::MouseButton) { SetCropMode(); });
    connect(effectModeButton, &HoverImage::mouseDown, this,
            [this](Qt::MouseButton) { SetEffectMode(); });
    connect(cropModeButton, &HoverImage::mouseEntered, this, [this] {
        // Only the button of the mode that is off lights up, so the selected cell is not painted
        // over.
        if (!cropMode_) cropModeButton->setPicture(modeCells_[0][1]);
    });
    connect(effectModeButton, &HoverImage::mouseEntered, this, [this] {
        if (cropMode_) effectModeButton->setPicture(modeCells_[1][1]);
    });
    // Leaving repaints from cropMode_ instead of putting back an earlier picture, so it is also
    // right when a press changed the mode in between.
    connect(cropModeButton, &HoverImage::mouseLeft, this, [this] { PaintModeButtons(); });
    connect(effectModeButton, &HoverImage::mouseLeft, this, [this] { PaintModeButtons(); });

    cropPanel = new QWidget(this);
    cropPanel->setObjectName(QStringLiteral("cropPanel"));
    // The same rectangle as the effect page; SetCropMode and SetEffectMode show one and hide the
    // other.
    cropPanel->setGeometry(kEffectPagePos.x(), kEffectPagePos.y(), 630, 100);
    auto field = [this](const char* name, const QString& caption, int x, int y) {
        auto* l = new QLabel(caption, cropPanel);
        l->setGeometry(x, y + 2, 52, 18);
        auto* f = new QSpinBox(cropPanel);
        f->setObjectName(QString::fromLatin1(name));
        // The range stays at 0 until FitCropToPicture knows the picture's size. A spin box limits
        // what setValue gives it, so earlier values would end up as 0.
        f->setRange(0, 0);
        f->setGeometry(x + 54, y, 70, 22);
        return f;
    };
    cropLeftField = field("cropLeftField", tr("Left:"), 10, 12);
    cropTopField = field("cropTopField", tr("Top:"), 150, 12);
    cropRightField = field("cropRightField", tr("Right:"), 290, 12);
    cropBottomField = field("cropBottomField", tr("Bottom:"), 430, 12);
    cropWidthField = field("cropWidthField", tr("Width:"), 10, 52);
    cropHeightField = field("cropHeightField", tr("Height:"), 150, 52);
    for (QSpinBox* f : {cropWidthField, cropHeightField}) {
        f->setReadOnly(true);
        f->setButtonSymbols(QAbstractSpinBox::NoButtons);
        // These two show results written by StoreCropFromPipeline. Read-only stops typing but not
        // setValue, and without the wide range each size would be cut to 0.
        f->setRange(0, 100000);
    }
    // The position in this array is the number onCropFieldEdited switches on: 0 left, 1 right, 2
    // top, 3 bottom. It differs from the order in which the fields are created.
    const QSpinBox* edges[] = {cropLeftField, cropRightField, cropTopField, cropBottomField};
    for (int i = 0; i < 4; ++i) {
        connect(edges[i], &QSpinBox::valueChanged, this, [this, i] { onCropFieldEdited(i); });
    }
    restoreCropButton = new QPushButton(tr("Restore"), cropPanel);
    restoreCropButton->setObjectName(QStringLiteral("restoreCropButton"));
    restoreCropButton->setGeometry(430, 52, 124, 24);
    connect(restoreCropButton, &QPushButton::clicked, this, [this] {
        const QRect whole = sourcePreview->PictureRect();
        pipeline_.Crop.BoxLeft = whole.left();
        pipeline_.Crop.BoxTop = whole.top();
        // QRect::right() is one less than left plus width, so the edge is added up: left 10 and
        // width 300 give 310, where right() says 309. QRectF(whole) below ends at the same 310.
        pipeline_.Crop.BoxRight = whole.left() + whole.width();
        pipeline_.Crop.BoxBottom = whole.top() + whole.height();
        cropBox->SetBox(QRectF(whole));
        ProcessPreview();
    });
}

void EditorWindow::BuildEffectControls() {
    effectPage = new EffectPage(this);
    effectPage->setGeometry(kEffectPagePos.x(), kEffectPagePos.y(), 630, 100);
    connect(effectPage, &EffectPage::levelChanged, this, &EditorWindow::onEffectLevelChanged);
    flipButton = new QPushButton(tr("Flip"), this);
    flipButton->setObjectName(QStringLiteral("flipButton"));
    mirrorButton = new QPushButton(tr("Mirror"), this);
    mirrorButton->setObjectName(QStringLiteral("mirrorButton"));
    flipButton->setGeometry(111, 576, 80, 25);
    mirrorButton->setGeometry(196, 576, 80, 25);
    for (QPushButton* b : {flipButton, mirrorButton}) {
        // The checked state is the only place a flip or mirror is kept here. Qt toggles the button
        // before it emits clicked, so ProcessPreview already reads the new state.
        b->setCheckable(true);
        connect(b, &QPushButton::clicked, this, [this] { ProcessPreview(); });
    }
}

}  // namespace clivora
