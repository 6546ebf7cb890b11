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
#include "PreviewView.h"
#include "PictureButton.h"
#include "TextFormats.h"
#include "WindowShape.h"

namespace clivora {

using namespace editor;
using namespace editor_window;

namespace {

// A trim marker: a pointer whose tip (x 10) stands on the strip position.
QImage MarkerPicture(const QColor& color) {
    QImage strip(4 * 12, 17, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (int f = 0; f < 4; ++f) {
        QColor c = f == 1 ? color.lighter(130) : f == 2 ? color.darker(120) : color;
        if (f == 3) c = art::palette::kDisabledText;
        const double x = f * 12;
        const QPointF shape[] = {{x + 5, 0},     {x + 12, 0}, {x + 12, 10},
                                 {x + 10.5, 17}, {x + 9, 17}, {x + 5, 10}};
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPolygon(shape, 6);
    }
    return strip;
}

// Normal, hover and selected cells of a mode button, side by side.
QImage ModeCells(const QString& caption) {
    QImage cells(3 * 99, 46, QImage::Format_RGB32);
    QPainter p(&cells);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fills[] = {art::palette::kPanel, art::palette::kPanelEdge, art::palette::kAccent};
    for (int i = 0; i < 3; ++i) {
        const QRectF cell(i * 99, 0, 99, 46);
        p.fillRect(cell, art::palette::kBody);
        p.setPen(QPen(art::palette::kPanelEdge, 1));
        p.setBrush(fills[i]);
        p.drawRoundedRect(cell.adjusted(2.5, 2.5, -2.5, -2.5), 5, 5);
        p.setPen(art::palette::kText);
        QFont font = p.font();
        font.setBold(true);
        p.setFont(font);
        p.drawText(cell, Qt::AlignCenter, caption);
    }
    return cells;
}

PictureButton* MakeButton(QWidget* parent, const char* name, const QImage& picture, QPoint at) {
    auto* b = new PictureButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setPicture(picture);
    b->move(at);
    return b;
}

QImage Small(QSize size, art::Icon icon, const QString& caption) {
    return art::SmallButton(size, icon, caption, art::palette::kBody);
}

}  // namespace

void EditorWindow::BuildControls() {
    Image32 = new EditorPreview(this);
    Image32->setObjectName(QStringLiteral("Image32"));
    Image32->setGeometry(10, 36, 362, 227);
    Image = new EditorPreview(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setGeometry(376, 36, 365, 227);
    CropBox = new CropBoxWidget(Image32);
    CropBox->setObjectName(QStringLiteral("CropBox"));
    CropBox->hide();
    connect(CropBox, &CropBoxWidget::resizing, this, [this] {
        const QRectF b = CropBox->Box();
        pipeline_.Crop.BoxLeft = b.left();
        pipeline_.Crop.BoxTop = b.top();
        pipeline_.Crop.BoxRight = b.right();
        pipeline_.Crop.BoxBottom = b.bottom();
        if (!Timer1.isActive()) ProcessPreview();
    });
    BuildTrimControls();
    BuildCropControls();
    BuildEffectControls();

    TarvButton3 =
        MakeButton(this, "TarvButton3", Small({115, 25}, art::Icon::Clear, QStringLiteral("Reset")),
                   {540, 576});
    TarvButton1 =
        MakeButton(this, "TarvButton1", Small({75, 25}, art::Icon::Close, QStringLiteral("Close")),
                   {664, 576});
    connect(TarvButton3, &PictureButton::clicked, this, &EditorWindow::ResetClick);
    connect(TarvButton1, &PictureButton::clicked, this, [this] { close(); });
}

void EditorWindow::BuildTrimControls() {
    auto* track = new QWidget(this);
    track->setGeometry(kMarkerOffset + kClipOffset, kClipTop, kStripWidth, 5);
    track->setStyleSheet(QStringLiteral("background: #2c3648;"));
    Image_clip = new QWidget(this);
    Image_clip->setObjectName(QStringLiteral("Image_clip"));
    Image_clip->setStyleSheet(QStringLiteral("background: #2f8ff0;"));
    Image_play = new QWidget(this);
    Image_play->setObjectName(QStringLiteral("Image_play"));
    Image_play->setStyleSheet(QStringLiteral("background: #ffffff;"));
    Image_play->hide();

    TarvButton_start = MakeButton(this, "TarvButton_start", MarkerPicture(QColor(0x3c, 0xc8, 0x5a)),
                                  {kMarkerOffset, kMarkerTop});
    TarvButoon_end = MakeButton(this, "TarvButoon_end", MarkerPicture(QColor(0xe0, 0x4a, 0x4a)),
                                {EndMarkerMax(), kMarkerTop});
    for (PictureButton* marker : {TarvButton_start, TarvButoon_end}) {
        const bool end = marker == TarvButoon_end;
        connect(marker, &PictureButton::mouseDown, this, [this, marker, end](Qt::MouseButton) {
            const int x = QCursor::pos().x();
            (void)marker;
            end ? EndMarkerDown(x) : StartMarkerDown(x);
        });
        connect(marker, &PictureButton::mouseMoved, this, [this, marker, end](QPoint pos) {
            const int x = marker->mapToGlobal(pos).x();
            end ? EndMarkerMove(x) : StartMarkerMove(x);
        });
        connect(marker, &PictureButton::mouseUp, this,
                [this, end](Qt::MouseButton) { MarkerUp(end); });
    }

    auto label = [this](const char* name, const QString& text, QRect at) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(at);
        return l;
    };
    Label8 = label("Label8", QStringLiteral("00:00:00"), {21, 300, 60, 18});
    Label9 = label("Label9", QStringLiteral("/"), {80, 300, 10, 18});
    Label7 = label("Label7", QStringLiteral("00:00:00"), {90, 300, 70, 18});

    Play_Button = MakeButton(this, "Play_Button", Small({36, 28}, art::Icon::Play, {}), {21, 324});
    pause_button =
        MakeButton(this, "pause_button", Small({36, 28}, art::Icon::Minimise, {}), {21, 324});
    pause_button->hide();
    stop_button = MakeButton(this, "stop_button", Small({36, 28}, art::Icon::Stop, {}), {61, 324});
    stop_button->setEnabled(false);
    start_button =
        MakeButton(this, "start_button", Small({62, 28}, art::Icon::Flag, QStringLiteral("Start")),
                   {108, 324});
    end_button = MakeButton(this, "end_button",
                            Small({62, 28}, art::Icon::Flag, QStringLiteral("End")), {174, 324});
    connect(Play_Button, &PictureButton::clicked, this, &EditorWindow::PlayClick);
    connect(pause_button, &PictureButton::clicked, this, &EditorWindow::PauseClick);
    connect(stop_button, &PictureButton::clicked, this, &EditorWindow::StopClick);
    connect(start_button, &PictureButton::clicked, this, &EditorWindow::StartButtonClick);
    connect(end_button, &PictureButton::clicked, this, &EditorWindow::EndButtonClick);

    Label1 = label("Label1", QStringLiteral("Start time："), {250, 329, 78, 18});
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(326, 327, 76, 22);
    Label2 = label("Label2", QStringLiteral("End time："), {414, 329, 70, 18});
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setGeometry(482, 327, 76, 22);
    Label4 = label("Label4", QStringLiteral("Cutted time："), {572, 329, 88, 18});
    Label3 = label("Label3", QStringLiteral("00:00:00"), {660, 329, 80, 18});
    connect(Edit1, &QLineEdit::textChanged, this, &EditorWindow::StartTextChanged);
    connect(Edit2, &QLineEdit::textChanged, this, &EditorWindow::EndTextChanged);

    bsSkinScrollBox2 = new QScrollArea(this);
    bsSkinScrollBox2->setObjectName(QStringLiteral("bsSkinScrollBox2"));
    bsSkinScrollBox2->setGeometry(10, 360, 731, 72);
    bsSkinScrollBox2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bsSkinScrollBox2->setStyleSheet(
        QStringLiteral("QScrollArea { background: black; border: none; }"));
    file_samll_bmp = new ItemStrip(list_);
    file_samll_bmp->resize(10, 52);
    bsSkinScrollBox2->setWidget(file_samll_bmp);
    connect(file_samll_bmp, &ItemStrip::itemPressed, this, &EditorWindow::SelectStripItem);
}

void EditorWindow::BuildCropControls() {
    Crop_button = new HoverImage(this);
    Crop_button->setObjectName(QStringLiteral("Crop_button"));
    Crop_button->setGeometry(6, 452, 99, 46);
    Effect_button = new HoverImage(this);
    Effect_button->setObjectName(QStringLiteral("Effect_button"));
    Effect_button->setGeometry(6, 502, 99, 46);
    const QImage cropCells = ModeCells(QStringLiteral("Crop"));
    const QImage effectCells = ModeCells(QStringLiteral("Effect"));
    for (int i = 0; i < 3; ++i) {
        modeCells_[0].push_back(cropCells.copy(i * 99, 0, 99, 46));
        modeCells_[1].push_back(effectCells.copy(i * 99, 0, 99, 46));
    }
    connect(Crop_button, &HoverImage::mouseDown, this, [this](Qt::MouseButton) { SetCropMode(); });
    connect(Effect_button, &HoverImage::mouseDown, this,
            [this](Qt::MouseButton) { SetEffectMode(); });
    connect(Crop_button, &HoverImage::mouseEntered, this, [this] {
        if (!cropMode_) Crop_button->setPicture(modeCells_[0][1]);
    });
    connect(Effect_button, &HoverImage::mouseEntered, this, [this] {
        if (cropMode_) Effect_button->setPicture(modeCells_[1][1]);
    });
    connect(Crop_button, &HoverImage::mouseLeft, this, [this] { PaintModeButtons(); });
    connect(Effect_button, &HoverImage::mouseLeft, this, [this] { PaintModeButtons(); });

    CropPanel = new QWidget(this);
    CropPanel->setObjectName(QStringLiteral("CropPanel"));
    CropPanel->setGeometry(kEffectPagePos.x(), kEffectPagePos.y(), 630, 100);
    auto field = [this](const char* name, const QString& caption, int x, int y) {
        auto* l = new QLabel(caption, CropPanel);
        l->setGeometry(x, y + 2, 52, 18);
        auto* f = new QSpinBox(CropPanel);
        f->setObjectName(QString::fromLatin1(name));
        f->setRange(0, 0);
        f->setGeometry(x + 54, y, 70, 22);
        return f;
    };
    NEdit1 = field("NEdit1", QStringLiteral("Left:"), 10, 12);
    NEdit3 = field("NEdit3", QStringLiteral("Top:"), 150, 12);
    NEdit2 = field("NEdit2", QStringLiteral("Right:"), 290, 12);
    NEdit4 = field("NEdit4", QStringLiteral("Bottom:"), 430, 12);
    nedit_x = field("nedit_x", QStringLiteral("Width:"), 10, 52);
    nedit_y = field("nedit_y", QStringLiteral("Height:"), 150, 52);
    for (QSpinBox* f : {nedit_x, nedit_y}) {
        f->setReadOnly(true);
        f->setButtonSymbols(QAbstractSpinBox::NoButtons);
        f->setRange(0, 100000);
    }
    const QSpinBox* edges[] = {NEdit1, NEdit2, NEdit3, NEdit4};
    for (int i = 0; i < 4; ++i) {
        connect(edges[i], &QSpinBox::valueChanged, this, [this, i] { CropFieldChanged(i); });
    }
    bsSkinButton6 = new QPushButton(QStringLiteral("Restore"), CropPanel);
    bsSkinButton6->setObjectName(QStringLiteral("bsSkinButton6"));
    bsSkinButton6->setGeometry(430, 52, 124, 24);
    connect(bsSkinButton6, &QPushButton::clicked, this, [this] {
        const QRect whole = Image32->PictureRect();
        pipeline_.Crop.BoxLeft = whole.left();
        pipeline_.Crop.BoxTop = whole.top();
        pipeline_.Crop.BoxRight = whole.left() + whole.width();
        pipeline_.Crop.BoxBottom = whole.top() + whole.height();
        CropBox->SetBox(QRectF(whole));
        ProcessPreview();
    });
}

void EditorWindow::BuildEffectControls() {
    EFFECT_PAGE = new EffectPage(this);
    EFFECT_PAGE->setGeometry(kEffectPagePos.x(), kEffectPagePos.y(), 630, 100);
    connect(EFFECT_PAGE, &EffectPage::levelChanged, this, &EditorWindow::EffectLevelChanged);
    SpeedButton1 = new QPushButton(QStringLiteral("Flip"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2 = new QPushButton(QStringLiteral("Mirror"), this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton1->setGeometry(111, 576, 80, 25);
    SpeedButton2->setGeometry(196, 576, 80, 25);
    for (QPushButton* b : {SpeedButton1, SpeedButton2}) {
        b->setCheckable(true);
        connect(b, &QPushButton::clicked, this, [this] { ProcessPreview(); });
    }
}

}  // namespace clivora
