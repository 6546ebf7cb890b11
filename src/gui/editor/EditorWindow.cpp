#include "EditorWindow.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <algorithm>
#include <filesystem>

#include "Artwork.h"
#include "CropRules.h"
#include "EditorRules.h"
#include "EffectPage.h"
#include "ExactSeek.h"
#include "FastBMPImage.h"
#include "ItemStrip.h"
#include "MessageService.h"
#include "PreviewView.h"
#include "TarvButton.h"
#include "TextFormats.h"
#include "WindowShape.h"

namespace clivora {

using namespace editor;

namespace {

constexpr int kMarkerTop = 272;
constexpr int kClipTop = 291;
constexpr QPoint kEffectPagePos{111, 465};
// How many pictures one playback tick may decode to catch up with the
// clock; beyond that the tick shows what it reached.
constexpr int kMaxPicturesPerTick = 12;

QString Text(const std::string& s) { return QString::fromStdString(s); }
QString Clock(std::int64_t us) { return Text(ClockText(us)); }

void LetEventsRun() { QApplication::processEvents(); }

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
        const QPointF shape[] = {{x + 5, 0}, {x + 12, 0}, {x + 12, 10}, {x + 10.5, 17},
                                 {x + 9, 17}, {x + 5, 10}};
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

TTarvButton* MakeButton(QWidget* parent, const char* name, const QImage& picture, QPoint at) {
    auto* b = new TTarvButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setPicture(picture);
    b->move(at);
    return b;
}

QImage Small(QSize size, art::Icon icon, const QString& caption) {
    return art::SmallButton(size, icon, caption, art::palette::kBody);
}

}  // namespace

// The window busy while a source opens: hourglass, every direct child
// control disabled (their states remembered), the busy window shown; all
// given back however the work ends.
class TForm_EDIT::BusySection {
  public:
    explicit BusySection(TForm_EDIT& window) : window_(window) {
        LetEventsRun();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        LetEventsRun();
        for (QObject* child : window_.children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (w == nullptr || w == window_.MAIN_BACK) continue;
            states_.emplace_back(w, w->isEnabled());
            w->setEnabled(false);
        }
        if (window_.busyWindow) window_.busyWindow(true);
        LetEventsRun();
    }
    ~BusySection() {
        QApplication::restoreOverrideCursor();
        for (auto& [w, enabled] : states_) w->setEnabled(enabled);
        LetEventsRun();
        if (window_.busyWindow) window_.busyWindow(false);
    }
    BusySection(const BusySection&) = delete;
    BusySection& operator=(const BusySection&) = delete;

  private:
    TForm_EDIT& window_;
    std::vector<std::pair<QWidget*, bool>> states_;
};

TForm_EDIT::TForm_EDIT(TDVDItemList& list, MessageService& messages,
                       const std::string& programDir, QWidget* parent)
    : TPictureWindow(QStringLiteral("TForm_EDIT"), QStringLiteral("Edit"), kSize, parent),
      list_(list),
      messages_(messages),
      programDir_(programDir) {
    setStyleSheet(QStringLiteral(
        "QLabel { color: #e6ebf2; }"
        "QLineEdit, QSpinBox { background: #12171f; color: #e6ebf2; border: 1px solid #2c3648; }"
        "QLineEdit[invalid=\"true\"] { color: #ff3b3b; }"
        "QTabWidget::pane { border: 1px solid #2c3648; background: #1d2431; }"
        "QTabBar::tab { background: #19202c; color: #8a96a8; padding: 3px 6px; }"
        "QTabBar::tab:selected { background: #1d2431; color: #e6ebf2; }"
        "QPushButton { background: #242d3d; color: #e6ebf2; border: 1px solid #2c3648;"
        " padding: 2px 8px; }"
        "QPushButton:checked { background: #1c5fc4; }"));
    BuildControls();

    pipeline_.Host.EffectModeActive = [this] { return !cropMode_; };
    pipeline_.Host.LetEventsRun = LetEventsRun;
    pipeline_.Host.StoreCrop = [this](const TCropEdges& crop) { return StoreCropFromPipeline(crop); };

    Timer1.setInterval(kTickMs);
    connect(&Timer1, &QTimer::timeout, this, &TForm_EDIT::PlaybackTick);
    disconnect(sys_max, nullptr, this, nullptr);
    connect(sys_max, &TTarvButton::clicked, this, [this] {
        Timer1.stop();
        editorClosed_ = true;
        close();
    });

    // The decoding libraries are linked into the program, so they are always
    // loaded; the Old Film clip must be there.
    const std::string overlay = (std::filesystem::path(programDir_) / "Data" / "oldfilm.dat").string();
    if (!pipeline_.OpenOverlay(overlay)) {
        creationFailure_ = QStringLiteral("005");
    }
    SetEffectMode();
}

TForm_EDIT::~TForm_EDIT() = default;

void TForm_EDIT::BuildControls() {
    Image32 = new TPreview(this);
    Image32->setObjectName(QStringLiteral("Image32"));
    Image32->setGeometry(10, 36, 362, 227);
    Image = new TPreview(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setGeometry(376, 36, 365, 227);
    CropBox = new TCropBox(Image32);
    CropBox->setObjectName(QStringLiteral("CropBox"));
    CropBox->hide();
    connect(CropBox, &TCropBox::resizing, this, [this] {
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

    TarvButton3 = MakeButton(this, "TarvButton3",
                             Small({115, 25}, art::Icon::Clear, QStringLiteral("Reset")), {540, 576});
    TarvButton1 = MakeButton(this, "TarvButton1",
                             Small({75, 25}, art::Icon::Close, QStringLiteral("Close")), {664, 576});
    connect(TarvButton3, &TTarvButton::clicked, this, &TForm_EDIT::ResetClick);
    connect(TarvButton1, &TTarvButton::clicked, this, [this] { close(); });
}

void TForm_EDIT::BuildTrimControls() {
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
    for (TTarvButton* marker : {TarvButton_start, TarvButoon_end}) {
        const bool end = marker == TarvButoon_end;
        connect(marker, &TTarvButton::mouseDown, this, [this, marker, end](Qt::MouseButton) {
            const int x = QCursor::pos().x();
            (void)marker;
            end ? EndMarkerDown(x) : StartMarkerDown(x);
        });
        connect(marker, &TTarvButton::mouseMoved, this, [this, marker, end](QPoint pos) {
            const int x = marker->mapToGlobal(pos).x();
            end ? EndMarkerMove(x) : StartMarkerMove(x);
        });
        connect(marker, &TTarvButton::mouseUp, this,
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
    pause_button = MakeButton(this, "pause_button",
                              Small({36, 28}, art::Icon::Minimise, {}), {21, 324});
    pause_button->hide();
    stop_button = MakeButton(this, "stop_button", Small({36, 28}, art::Icon::Stop, {}), {61, 324});
    stop_button->setEnabled(false);
    start_button = MakeButton(this, "start_button",
                              Small({62, 28}, art::Icon::Flag, QStringLiteral("Start")), {108, 324});
    end_button = MakeButton(this, "end_button",
                            Small({62, 28}, art::Icon::Flag, QStringLiteral("End")), {174, 324});
    connect(Play_Button, &TTarvButton::clicked, this, &TForm_EDIT::PlayClick);
    connect(pause_button, &TTarvButton::clicked, this, &TForm_EDIT::PauseClick);
    connect(stop_button, &TTarvButton::clicked, this, &TForm_EDIT::StopClick);
    connect(start_button, &TTarvButton::clicked, this, &TForm_EDIT::StartButtonClick);
    connect(end_button, &TTarvButton::clicked, this, &TForm_EDIT::EndButtonClick);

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
    connect(Edit1, &QLineEdit::textChanged, this, &TForm_EDIT::StartTextChanged);
    connect(Edit2, &QLineEdit::textChanged, this, &TForm_EDIT::EndTextChanged);

    bsSkinScrollBox2 = new QScrollArea(this);
    bsSkinScrollBox2->setObjectName(QStringLiteral("bsSkinScrollBox2"));
    bsSkinScrollBox2->setGeometry(10, 360, 731, 72);
    bsSkinScrollBox2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bsSkinScrollBox2->setStyleSheet(QStringLiteral("QScrollArea { background: black; border: none; }"));
    file_samll_bmp = new TItemStrip(list_);
    file_samll_bmp->resize(10, 52);
    bsSkinScrollBox2->setWidget(file_samll_bmp);
    connect(file_samll_bmp, &TItemStrip::itemPressed, this, &TForm_EDIT::SelectStripItem);
}

void TForm_EDIT::BuildCropControls() {
    Crop_button = new TTarvImage(this);
    Crop_button->setObjectName(QStringLiteral("Crop_button"));
    Crop_button->setGeometry(6, 452, 99, 46);
    Effect_button = new TTarvImage(this);
    Effect_button->setObjectName(QStringLiteral("Effect_button"));
    Effect_button->setGeometry(6, 502, 99, 46);
    const QImage cropCells = ModeCells(QStringLiteral("Crop"));
    const QImage effectCells = ModeCells(QStringLiteral("Effect"));
    for (int i = 0; i < 3; ++i) {
        modeCells_[0].push_back(cropCells.copy(i * 99, 0, 99, 46));
        modeCells_[1].push_back(effectCells.copy(i * 99, 0, 99, 46));
    }
    connect(Crop_button, &TTarvImage::mouseDown, this, [this](Qt::MouseButton) { SetCropMode(); });
    connect(Effect_button, &TTarvImage::mouseDown, this,
            [this](Qt::MouseButton) { SetEffectMode(); });
    connect(Crop_button, &TTarvImage::mouseEntered, this, [this] {
        if (!cropMode_) Crop_button->setPicture(modeCells_[0][1]);
    });
    connect(Effect_button, &TTarvImage::mouseEntered, this, [this] {
        if (cropMode_) Effect_button->setPicture(modeCells_[1][1]);
    });
    connect(Crop_button, &TTarvImage::mouseLeft, this, [this] { PaintModeButtons(); });
    connect(Effect_button, &TTarvImage::mouseLeft, this, [this] { PaintModeButtons(); });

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

void TForm_EDIT::BuildEffectControls() {
    EFFECT_PAGE = new TEffectPage(this);
    EFFECT_PAGE->setGeometry(kEffectPagePos.x(), kEffectPagePos.y(), 630, 100);
    connect(EFFECT_PAGE, &TEffectPage::levelChanged, this, &TForm_EDIT::EffectLevelChanged);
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

// ------------------------------------------------------------ opening

void TForm_EDIT::PrepareShowing(const std::string& dvdSource) {
    dvdSource_ = dvdSource;
    editorClosed_ = false;
}

bool TForm_EDIT::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) Activate();
    return TPictureWindow::event(event);
}

void TForm_EDIT::showEvent(QShowEvent* event) {
    TPictureWindow::showEvent(event);
    // Window systems without activation (offscreen) still set the window up.
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) Activate();
    });
}

void TForm_EDIT::Activate() {
    if (editorClosed_ || activated_) return;
    activated_ = true;
    OpenEditor();
}

TDVDItem* TForm_EDIT::Item() {
    if (current_ < 0 || current_ >= list_.Count()) return nullptr;
    return &list_.Get(current_);
}

void TForm_EDIT::OpenEditor() {
    current_ = list_.Selected();
    if (current_ < 0 || current_ >= list_.Count()) current_ = 0;
    if (Item() == nullptr) return;
    LetEventsRun();
    SetEffectMode();
    workDuration_ = EditableDurationUs(*Item(), list_.DVDMode());
    LoadItemValues();
    file_samll_bmp->Refresh(current_);
    start_button->setEnabled(false);
    end_button->setEnabled(false);
    if (TooShortToEdit(workDuration_)) {
        ShowMessage(QString::fromLatin1(kTooShortText));
        return;
    }
    bool opened = false;
    {
        BusySection busy(*this);
        opened = OpenSource();
        if (opened) {
            LoadFirstFrame();
            pipeline_.RewindOverlay();
        }
    }
    if (!opened) ShowMessage(QString::fromLatin1(kLoadFailedText));
}

void TForm_EDIT::LoadItemValues() {
    TDVDItem& item = *Item();
    loadingLevels_ = true;
    EFFECT_PAGE->SetLevels(item.Effects);
    loadingLevels_ = false;
    pipeline_.Settings.Levels = EFFECT_PAGE->Levels();
    pipeline_.RebuildScratchLines(item.Effects[kOldFilm], std::max(1, previewFrame_.Width));
    workEnd_ = item.TrimEndUs > 0 ? item.TrimEndUs : workDuration_;
    workStart_ = item.TrimStartUs;
    ShowTimes();
    WriteTimeFields();
    Label7->setText(Clock(workDuration_));
    PlaceMarkers();
    Image_play->setGeometry(Image_clip->x(), kClipTop + 5, 0, 1);
    Image_play->hide();
}

void TForm_EDIT::ShowTimes() { Label3->setText(Clock(workEnd_ - workStart_)); }

void TForm_EDIT::WriteTimeFields() {
    writingTimes_ = true;
    Edit1->setText(Clock(workStart_));
    Edit2->setText(Clock(workEnd_));
    for (QLineEdit* e : {Edit1, Edit2}) {
        e->setProperty("invalid", false);
        e->style()->polish(e);
    }
    writingTimes_ = false;
}

void TForm_EDIT::PlaceMarkers() {
    TarvButton_start->move(MarkerLeft(workStart_, workDuration_), kMarkerTop);
    TarvButoon_end->move(MarkerLeft(workEnd_, workDuration_), kMarkerTop);
    PlaceClip();
}

void TForm_EDIT::PlaceClip() {
    const StripSpan span = ClipSpan(TarvButton_start->x(), TarvButoon_end->x());
    Image_clip->setGeometry(span.Left, kClipTop, span.Width, 5);
}

bool TForm_EDIT::OpenSource() {
    probe_.Close();
    const TDVDItem& item = *Item();
    if (!list_.DVDMode()) return probe_.Open(item.SourceFile) && probe_.StreamCount() > 0;
    TOpenParams params = item.OpenParams;
    params.TitleNumber = item.OpenParams.TitleNumber;
    for (int chapter = 1; chapter <= std::max(1, item.Title.ChapterCount); ++chapter) {
        LetEventsRun();
        params.FromChapter = chapter;
        if (probe_.Open(OpenDvdAddress(dvdSource_, params)) && probe_.StreamCount() > 0) {
            return true;
        }
    }
    return false;
}

void TForm_EDIT::LoadFirstFrame() {
    const std::int64_t at = ShownStart(workStart_);
    if (SeekToPicture(probe_, at)) ShowDecodedPicture();
    FitCropToPicture(true);
    ProcessPreview();
    Label8->setText(Clock(workStart_));
}

void TForm_EDIT::FitCropToPicture(bool fromItem) {
    const int w = previewFrame_.Width, h = previewFrame_.Height;
    writingCrop_ = true;
    NEdit1->setMaximum(w);
    NEdit2->setMaximum(w);
    NEdit3->setMaximum(h);
    NEdit4->setMaximum(h);
    writingCrop_ = false;
    const ViewRect view = FitPicture(w, h, Image32->width(), Image32->height());
    pipeline_.Crop = WholePictureFrame(view, w, h);
    if (fromItem && Item() != nullptr) BoxFromItem(pipeline_.Crop, *Item());
    CropBox->SetBounds(QRect(view.Left, view.Top, view.Width(), view.Height()));
    const effects::CropFrame& c = pipeline_.Crop;
    CropBox->SetBox(QRectF(QPointF(c.BoxLeft, c.BoxTop), QPointF(c.BoxRight, c.BoxBottom)));
}

bool TForm_EDIT::ShowDecodedPicture() {
    const int w = probe_.PictureWidth(), h = probe_.PictureHeight();
    if (!probe_.HasPicture() || w <= 0 || h <= 0) return false;
    previewFrame_.SetSize(w, h);
    if (!probe_.CopyPictureTo(24, previewFrame_.PixelData, previewFrame_.RowStride)) return false;
    previewTimeUs_ = probe_.PictureTimeUs();
    Image32->ShowPicture(effects::ImageView(previewFrame_));
    return true;
}

void TForm_EDIT::ProcessPreview() {
    if (previewFrame_.Width <= 0 || pipeline_.Processing()) return;
    pipeline_.Settings.Levels = EFFECT_PAGE->Levels();
    pipeline_.Settings.Flip = SpeedButton1->isChecked();
    pipeline_.Settings.Mirror = SpeedButton2->isChecked();
    pipeline_.ProcessFrame(previewFrame_, false);
    Image->ShowPicture(effects::ImageView(pipeline_.Preview()));
}

void TForm_EDIT::ShowMessage(const QString& text) {
    messages_.Show(QStringLiteral("Clivora"), text, MessageIcon::Information, MessageButtons::Ok);
}

// ------------------------------------------------------------ playback

void TForm_EDIT::PlayClick() {
    if (!probe_.IsOpen()) return;
    if (PlayableDuration(probe_.FileInfoText(), probe_.VideoDurationUs())) {
        playOriginUs_ = std::max<std::int64_t>(previewTimeUs_, 0);
        playClock_.start();
        Timer1.start();
        Play_Button->hide();
        pause_button->show();
        stop_button->setEnabled(true);
        return;
    }
    // Too short to play: the pause button flashes.
    LetEventsRun();
    Play_Button->hide();
    pause_button->show();
    QElapsedTimer flash;
    flash.start();
    while (flash.elapsed() < 200) LetEventsRun();
    pause_button->hide();
    Play_Button->show();
}

void TForm_EDIT::PauseClick() {
    Timer1.stop();
    pause_button->hide();
    Play_Button->show();
}

void TForm_EDIT::StopPlayback() {
    Timer1.stop();
    LetEventsRun();
    const std::int64_t at = ShownStart(workStart_);
    Label8->setText(Clock(workStart_));
    pause_button->hide();
    Play_Button->show();
    stop_button->setEnabled(false);
    if (probe_.IsOpen() && SeekToPicture(probe_, at) && ShowDecodedPicture()) ProcessPreview();
    start_button->setEnabled(false);
    end_button->setEnabled(false);
    Image_play->resize(0, 1);
    Image_play->hide();
}

void TForm_EDIT::StopClick() { StopPlayback(); }

void TForm_EDIT::PlaybackTick() {
    if (pipeline_.Processing() || !probe_.IsOpen()) return;
    // The picture due now: playing started at playOriginUs_ on the clock.
    // Pictures the window could not show in time are skipped.
    const std::int64_t due = playOriginUs_ + playClock_.nsecsElapsed() / 1000;
    bool decoded = false;
    for (int n = 0; n < kMaxPicturesPerTick; ++n) {
        if (!probe_.DecodeNextPicture()) break;
        decoded = true;
        if (probe_.PictureTimeUs() >= due) break;
    }
    if (!decoded) {
        // The end of the source (or a source that stopped giving pictures).
        StopPlayback();
        return;
    }
    const std::int64_t t = probe_.PictureTimeUs();
    if (t >= workEnd_) {
        StopPlayback();
        return;
    }
    ShowDecodedPicture();
    Label8->setText(Clock(t));
    ProcessPreview();
    if (!dragging_) {
        const StripSpan play = PlaySpan(TarvButton_start->x(), workStart_, t, workDuration_);
        Image_play->setGeometry(play.Left, kClipTop + 5, play.Width, 1);
        Image_play->show();
    }
    start_button->setEnabled(true);
    end_button->setEnabled(true);
}

// ------------------------------------------------------------ trim

void TForm_EDIT::StartMarkerDown(int screenX) {
    dragging_ = true;
    dragX_ = screenX;
}

void TForm_EDIT::EndMarkerDown(int screenX) { StartMarkerDown(screenX); }

void TForm_EDIT::StartMarkerMove(int screenX) {
    if (!dragging_) return;
    Image_play->hide();
    const int left = DragStartMarker(TarvButton_start->x(), screenX - dragX_, TarvButoon_end->x());
    dragX_ = screenX;
    // A marker that did not move keeps its exact time.
    if (left == TarvButton_start->x()) return;
    TarvButton_start->move(left, kMarkerTop);
    PlaceClip();
    workStart_ = MarkerTime(left, workDuration_);
    if (TDVDItem* item = Item()) item->TrimStartUs = workStart_;
    WriteTimeFields();
    ShowTimes();
    list_.Changed();
}

void TForm_EDIT::EndMarkerMove(int screenX) {
    if (!dragging_) return;
    const int left = DragEndMarker(TarvButoon_end->x(), screenX - dragX_, TarvButton_start->x());
    dragX_ = screenX;
    if (left == TarvButoon_end->x()) return;
    TarvButoon_end->move(left, kMarkerTop);
    PlaceClip();
    workEnd_ = MarkerTime(left, workDuration_);
    if (TDVDItem* item = Item()) item->TrimEndUs = workEnd_;
    WriteTimeFields();
    ShowTimes();
    list_.Changed();
}

void TForm_EDIT::MarkerUp(bool endMarker) {
    if (!dragging_) return;
    dragging_ = false;
    SeekAndShow(endMarker);
}

void TForm_EDIT::SeekAndShow(bool endMarker) {
    if (!probe_.IsOpen()) return;
    const QString wait = QStringLiteral("Seeking please wait...");
    Image32->ShowMessage(wait);
    Image->ShowMessage(wait);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::int64_t target = endMarker ? workEnd_ : ShownStart(workStart_);
    // The exact picture; a picture that landed far off (a source with broken
    // time stamps) gets one more try.
    bool ok = SeekToPicture(probe_, target);
    if (ok && !SeekLanded(probe_.PictureTimeUs(), target, workDuration_)) {
        ok = SeekToPicture(probe_, target);
    }
    if (ok && ShowDecodedPicture()) {
        Label8->setText(Clock(probe_.PictureTimeUs()));
        ProcessPreview();
    } else {
        Image32->ShowMessage({});
        Image->ShowMessage({});
    }
    QApplication::restoreOverrideCursor();
    if (endMarker) {
        const StripSpan play = PlaySpan(TarvButton_start->x(), workStart_, workEnd_, workDuration_);
        Image_play->setGeometry(play.Left, kClipTop + 5, play.Width, 1);
    } else {
        Image_play->setGeometry(TarvButton_start->x() + kClipOffset, kClipTop + 5, 0, 1);
    }
}

void TForm_EDIT::StartButtonClick() {
    const std::int64_t t = probe_.PictureTimeUs();
    if (t >= 0 && t < workEnd_) {
        workStart_ = t;
        if (TDVDItem* item = Item()) item->TrimStartUs = t;
        list_.Changed();
    }
    Image_play->resize(0, 1);
    WriteTimeFields();
    PlaceMarkers();
    ShowTimes();
    end_button->setEnabled(false);
}

void TForm_EDIT::EndButtonClick() {
    const std::int64_t t = probe_.PictureTimeUs();
    if (t > workStart_) {
        const StripSpan play = PlaySpan(TarvButton_start->x(), workStart_, t, workDuration_);
        Image_play->resize(play.Width, 1);
        workEnd_ = std::min(t, workDuration_);
        if (TDVDItem* item = Item()) item->TrimEndUs = workEnd_;
        list_.Changed();
    }
    WriteTimeFields();
    PlaceMarkers();
    ShowTimes();
    start_button->setEnabled(false);
}

void TForm_EDIT::StartTextChanged() {
    if (writingTimes_) return;
    const auto value = AcceptStartText(Edit1->text().toStdString(), workEnd_);
    Edit1->setProperty("invalid", !value.has_value());
    Edit1->style()->polish(Edit1);
    if (!value) return;
    workStart_ = *value;
    if (TDVDItem* item = Item()) item->TrimStartUs = workStart_;
    list_.Changed();
    LetEventsRun();
    PlaceMarkers();
    ShowTimes();
    SeekAndShow(false);
}

void TForm_EDIT::EndTextChanged() {
    if (writingTimes_) return;
    const auto value = AcceptEndText(Edit2->text().toStdString(), workStart_, workDuration_);
    Edit2->setProperty("invalid", !value.has_value());
    Edit2->style()->polish(Edit2);
    if (!value) return;
    workEnd_ = *value;
    if (TDVDItem* item = Item()) item->TrimEndUs = workEnd_;
    list_.Changed();
    PlaceMarkers();
    ShowTimes();
    SeekAndShow(true);
}

// ------------------------------------------------------------ item strip

void TForm_EDIT::SelectStripItem(int index) {
    if (index < 0 || index >= list_.Count() || index == current_) return;
    const int previous = current_;
    current_ = index;
    file_samll_bmp->Refresh(current_);
    LetEventsRun();
    const std::int64_t duration = EditableDurationUs(list_.Get(index), list_.DVDMode());
    if (TooShortToEdit(duration)) {
        ShowMessage(QString::fromLatin1(kTooShortText));
        current_ = previous;
        file_samll_bmp->Refresh(current_);
        return;
    }
    list_.SetSelected(index);
    workDuration_ = duration;
    bool opened = false;
    {
        BusySection busy(*this);
        Timer1.stop();
        pause_button->hide();
        Play_Button->show();
        opened = OpenSource();
        if (opened) {
            LoadItemValues();
            LoadFirstFrame();
        }
    }
    if (!opened) {
        ShowMessage(QString::fromLatin1(kLoadFailedText));
        return;
    }
    start_button->setEnabled(false);
    end_button->setEnabled(false);
}

// ------------------------------------------------------------ modes

void TForm_EDIT::PaintModeButtons() {
    Crop_button->setPicture(modeCells_[0][cropMode_ ? 2 : 0]);
    Effect_button->setPicture(modeCells_[1][cropMode_ ? 0 : 2]);
}

void TForm_EDIT::SetCropMode() {
    EFFECT_PAGE->hide();
    CropPanel->show();
    cropMode_ = true;
    PaintModeButtons();
    FitCropToPicture(true);
    CropBox->show();
    CropBox->raise();
    ProcessPreview();
}

void TForm_EDIT::SetEffectMode() {
    EFFECT_PAGE->move(kEffectPagePos);
    EFFECT_PAGE->show();
    CropPanel->hide();
    CropBox->hide();
    cropMode_ = false;
    PaintModeButtons();
}

// ------------------------------------------------------------ crop

void TForm_EDIT::CropFieldChanged(int which) {
    if (writingCrop_) return;
    CropFields f{NEdit1->value(), NEdit2->value(), NEdit3->value(), NEdit4->value()};
    switch (which) {
        case 0: f = FixLeft(f); break;
        case 1: f = FixRight(f); break;
        case 2: f = FixTop(f); break;
        default: f = FixBottom(f); break;
    }
    writingCrop_ = true;
    NEdit1->setValue(f.Left);
    NEdit2->setValue(f.Right);
    NEdit3->setValue(f.Top);
    NEdit4->setValue(f.Bottom);
    writingCrop_ = false;
    // The box follows the (possibly corrected and limited) field values.
    f = {NEdit1->value(), NEdit2->value(), NEdit3->value(), NEdit4->value()};
    BoxFromFields(pipeline_.Crop, f);
    const effects::CropFrame& c = pipeline_.Crop;
    CropBox->SetBox(QRectF(QPointF(c.BoxLeft, c.BoxTop), QPointF(c.BoxRight, c.BoxBottom)));
    if (!Timer1.isActive()) ProcessPreview();
}

bool TForm_EDIT::StoreCropFromPipeline(const TCropEdges& crop) {
    writingCrop_ = true;
    NEdit1->setValue(crop.Left);
    NEdit2->setValue(crop.Right);
    NEdit3->setValue(crop.Top);
    NEdit4->setValue(crop.Bottom);
    nedit_x->setValue(crop.Right - crop.Left);
    nedit_y->setValue(crop.Bottom - crop.Top);
    writingCrop_ = false;
    TDVDItem* item = Item();
    if (item == nullptr) return false;
    const TCropEdges before = item->CropRect;
    const TCropState stateBefore = item->CropState;
    const bool activeBefore = item->CropActive;
    const CropFields fields{NEdit1->value(), NEdit2->value(), NEdit3->value(), NEdit4->value()};
    const bool active = StoreCrop(*item, pipeline_.Crop, crop, fields, previewFrame_.Width,
                                  previewFrame_.Height);
    if (before != item->CropRect || activeBefore != active ||
        !(stateBefore.CropPicture == item->CropState.CropPicture)) {
        list_.Changed();
    }
    return active;
}

// ------------------------------------------------------------ effects

void TForm_EDIT::EffectLevelChanged(int index, int value) {
    if (index == kOldFilm) pipeline_.RebuildScratchLines(value, std::max(1, previewFrame_.Width));
    if (!loadingLevels_) ProcessPreview();
}

void TForm_EDIT::ResetClick() {
    TDVDItem* item = Item();
    if (item == nullptr) return;
    EFFECT_PAGE->SetLevels({});
    ResetTrimAndEffects(*item, workDuration_);
    item->Effects = EFFECT_PAGE->Levels();
    workEnd_ = item->TrimEndUs;
    workStart_ = item->TrimStartUs;
    ShowTimes();
    WriteTimeFields();
    Label7->setText(Clock(workDuration_));
    PlaceMarkers();
    Image_play->setGeometry(Image_clip->x(), kClipTop + 5, 0, 1);
    start_button->setEnabled(false);
    end_button->setEnabled(false);
    list_.Changed();
    if (TooShortToEdit(workDuration_)) {
        ShowMessage(QString::fromLatin1(kTooShortText));
        return;
    }
    bool opened = false;
    {
        BusySection busy(*this);
        Timer1.stop();
        pause_button->hide();
        Play_Button->show();
        opened = OpenSource();
        if (opened) {
            if (SeekToPicture(probe_, ShownStart(workStart_))) ShowDecodedPicture();
            ClearCrop(*item);
            FitCropToPicture(false);
            ProcessPreview();
            Label8->setText(Clock(workStart_));
            pipeline_.RewindOverlay();
        }
    }
    if (!opened) ShowMessage(QString::fromLatin1(kLoadFailedText));
}

// ------------------------------------------------------------ closing

void TForm_EDIT::done(int result) {
    Closing();
    TPictureWindow::done(result);
}

void TForm_EDIT::Closing() {
    editorClosed_ = true;
    activated_ = false;
    Timer1.stop();
    if (TDVDItem* item = Item()) {
        item->Effects = EFFECT_PAGE->Levels();
        list_.Changed();
    }
}

}  // namespace clivora
