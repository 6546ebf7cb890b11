#include "ParameterPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QSignalBlocker>
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "DvdTitleRules.h"

namespace clivora {

namespace {

constexpr int kRowTop[] = {2, 32, 62, 92};
constexpr int kRowHeight = 24;
constexpr int kFirstColumn = 58;
constexpr int kColumnGap = 7;
// Captions take what their longest text needs; the first column's selectors
// are wider for entries such as "2 Channels Stereo".
constexpr int kCaptionWidth[] = {74, 56, 68, 74};
constexpr int kSelectorWidth[] = {142, 118, 118, 118};

int ColumnLeft(int column) {
    int left = kFirstColumn;
    for (int c = 0; c < column; ++c) left += kCaptionWidth[c] + 2 + kSelectorWidth[c] + kColumnGap;
    return left;
}
QRect CaptionPlace(int row, int column) {
    return {ColumnLeft(column), kRowTop[row], kCaptionWidth[column], kRowHeight};
}
QRect SelectorPlace(int row, int column) {
    return {ColumnLeft(column) + kCaptionWidth[column] + 2, kRowTop[row], kSelectorWidth[column],
            kRowHeight};
}

const char* const kStyle =
    "QLabel { color: #8a96a8; font: 11px 'DejaVu Sans'; }"
    "QLabel:disabled { color: #4c5563; }"
    "QLabel#group { color: #2f8ff0; font: bold 10px 'DejaVu Sans'; }"
    "QComboBox { background: #12171f; color: #e6ebf2; border: 1px solid #2c3648;"
    " border-radius: 4px; padding: 0 2px 0 5px; font: 11px 'DejaVu Sans'; }"
    "QComboBox:hover { border-color: #3a475c; }"
    "QComboBox:focus { border-color: #2f8ff0; }"
    "QComboBox:disabled { color: #4c5563; background: #161b24; }"
    "QComboBox QAbstractItemView { background: #1d2431; color: #e6ebf2; border: 1px solid #2c3648;"
    " selection-background-color: #2f8ff0; outline: 0; font: 12px 'DejaVu Sans'; }"
    "QCheckBox { color: #e6ebf2; font: 12px 'DejaVu Sans'; spacing: 6px; }"
    "QCheckBox:disabled { color: #4c5563; }"
    "QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid #3a475c;"
    " border-radius: 3px; background: #12171f; }"
    "QCheckBox::indicator:checked { background: #2f8ff0; border-color: #2f8ff0; }"
    "QCheckBox::indicator:disabled { background: #161b24; border-color: #2c3648; }";

void Load(QComboBox* box, const PanelSelector& selector) {
    box->clear();
    for (const std::string& entry : selector.Entries) box->addItem(QString::fromStdString(entry));
    box->setCurrentIndex(selector.ItemIndex);
}

std::string TextOf(const QComboBox* box) { return box->currentText().toStdString(); }

// "en[0x80]"; an unknown language shows as "Unknow".
QString StreamEntry(const char* language, int id) {
    char text[96];
    const bool unknown = std::string_view(language) == "???";
    std::snprintf(text, sizeof text, "%.64s[0x%x]", unknown ? "Unknow" : language,
                  static_cast<unsigned>(id));
    return QString::fromLatin1(text);
}

void LoadStreams(QComboBox* box, const QStringList& entries) {
    box->clear();
    if (entries.isEmpty()) {
        box->addItem(QStringLiteral("N/A"));
        return;
    }
    box->addItem(QStringLiteral("Disable"));
    box->addItems(entries);
}

}  // namespace

ParameterPanel::ParameterPanel(SourceItemList& list, Hooks hooks, QWidget* parent)
    : QWidget(parent), list_(list), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("ParameterPanel"));
    setGeometry(kPlace);
    setStyleSheet(QString::fromLatin1(kStyle));

    const char* const groups[] = {"VIDEO", nullptr, "AUDIO", "TRACKS"};
    for (int row = 0; row < 4; ++row) {
        if (groups[row] == nullptr) continue;
        auto* group = new QLabel(QString::fromLatin1(groups[row]), this);
        group->setObjectName(QStringLiteral("group"));
        group->setGeometry(8, kRowTop[row], 50, kRowHeight);
    }

    Video_size1 = AddSelector("Video_size1", "Resolution:", 0, 0);
    video_quality1 = AddSelector("video_quality1", "Bit Rate:", 0, 1);
    Video_FrameRate = AddSelector("Video_FrameRate", "Frame Rate:", 0, 2);
    Video_Encoder = AddSelector("Video_Encoder", "Encoder:", 0, 3);
    AspectRatio = AddSelector("AspectRatio", "Aspect Ratio:", 1, 0);
    Norm = AddSelector("Norm", "Norm:", 1, 1);
    Channels = AddSelector("Channels", "Channels:", 2, 0);
    Audio_Encoder = AddSelector("Audio_Encoder", "Encoder:", 2, 1);
    audio_quality1 = AddSelector("audio_quality1", "Bit Rate:", 2, 2);
    Audio_SampleRate = AddSelector("Audio_SampleRate", "Sample Rate:", 2, 3);
    Audio_Volume = AddSelector("Audio_Volume", "Volume:", 3, 0);
    Subtitle_item = AddSelector("Subtitle_item", "Subtitle:", 3, 1);
    audiochannels_item = AddSelector("audiochannels_item", "Language:", 3, 2);

    for (const char* entry : kAspectRatioEntries) AspectRatio->addItem(QString::fromLatin1(entry));
    for (const char* entry : kNormEntries) Norm->addItem(QString::fromLatin1(entry));
    for (const char* entry : kAudioVolumeEntries) Audio_Volume->addItem(QString::fromLatin1(entry));

    // The VBR quality takes the place of the video bit rate while VBR is on.
    Vbr_value = new QComboBox(this);
    Vbr_value->setObjectName(QStringLiteral("Vbr_value"));
    Vbr_value->setView(new QListView(Vbr_value));
    Vbr_value->setGeometry(video_quality1->geometry());
    for (const char* entry : kVbrValueEntries) Vbr_value->addItem(QString::fromLatin1(entry));
    Vbr_value->hide();

    VBR_CHECK = new QCheckBox(QStringLiteral("VBR"), this);
    VBR_CHECK->setObjectName(QStringLiteral("VBR_CHECK"));
    VBR_CHECK->setGeometry(CaptionPlace(1, 2).adjusted(0, 0, kSelectorWidth[2], 0));
    Join_check = new QCheckBox(QStringLiteral("Merge into one file"), this);
    Join_check->setObjectName(QStringLiteral("Join_check"));
    Join_check->setGeometry(CaptionPlace(1, 3).adjusted(0, 0, kSelectorWidth[3], 0));
    Deinterlace_check = new QCheckBox(this);
    Deinterlace_check->setObjectName(QStringLiteral("Deinterlace_check"));
    Deinterlace_check->setGeometry(CaptionPlace(3, 3).left(), kRowTop[3], 20, kRowHeight);
    Label20 = new QLabel(QStringLiteral("Deinterlace"), this);
    Label20->setObjectName(QStringLiteral("Label20"));
    Label20->setGeometry(CaptionPlace(3, 3).left() + 22, kRowTop[3], 120, kRowHeight);
    Label20->setBuddy(Deinterlace_check);

    for (QComboBox* box :
         {Video_size1, video_quality1, Video_FrameRate, Video_Encoder, AspectRatio, Norm, Channels,
          Audio_Encoder, audio_quality1, Audio_SampleRate, Audio_Volume}) {
        connect(box, &QComboBox::currentIndexChanged, this, &ParameterPanel::PanelChange);
    }
    connect(VBR_CHECK, &QCheckBox::clicked, this, &ParameterPanel::VBR_CHECKClick);
    connect(Subtitle_item, &QComboBox::currentIndexChanged, this,
            &ParameterPanel::Subtitle_itemChange);
    connect(audiochannels_item, &QComboBox::currentIndexChanged, this,
            &ParameterPanel::audiochannels_itemChange);

    // Nothing to edit until sources are loaded.
    SetSelectorsEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{Subtitle_item, audiochannels_item, Join_check,
                                                      Deinterlace_check, Label20})
        w->setEnabled(false);
}

QComboBox* ParameterPanel::AddSelector(const char* name, const char* caption, int row,
                                        int column) {
    auto* label = new QLabel(QString::fromLatin1(caption), this);
    label->setGeometry(CaptionPlace(row, column));
    auto* box = new QComboBox(this);
    box->setObjectName(QString::fromLatin1(name));
    // A plain list view, so the style sheet colours the drop-down list too.
    box->setView(new QListView(box));
    box->setGeometry(SelectorPlace(row, column));
    label->setBuddy(box);
    return box;
}

std::vector<QComboBox*> ParameterPanel::Selectors() const {
    return {Video_size1,   video_quality1, Video_FrameRate,  Video_Encoder,
            AspectRatio,   audio_quality1, Audio_SampleRate, Channels,
            Audio_Encoder, Audio_Volume,   Vbr_value,        Norm};
}

void ParameterPanel::Fill(const PanelFill& fill) {
    FillGuard = true;
    Load(Video_size1, fill.Video_size1);
    Load(video_quality1, fill.video_quality1);
    Load(Video_FrameRate, fill.Video_FrameRate);
    Load(Video_Encoder, fill.Video_Encoder);
    Load(Channels, fill.Channels);
    Load(Audio_Encoder, fill.Audio_Encoder);
    Load(audio_quality1, fill.audio_quality1);
    Load(Audio_SampleRate, fill.Audio_SampleRate);
    Norm->setCurrentIndex(fill.Norm.ItemIndex);
    FillGuard = false;
}

PanelRunValues ParameterPanel::RunValues() const {
    PanelRunValues values;
    if (VBR_CHECK->isChecked()) values.VbrLevel = std::max(0, Vbr_value->currentIndex());
    values.NormIndex = Norm->currentIndex();
    values.FirstAudioEncoderSelected = Audio_Encoder->currentIndex() <= 0;
    return values;
}

PanelTexts ParameterPanel::Texts() const {
    PanelTexts texts;
    texts.Video_size1 = TextOf(Video_size1);
    texts.video_quality1 = TextOf(video_quality1);
    texts.audio_quality1 = TextOf(audio_quality1);
    texts.Video_Encoder = TextOf(Video_Encoder);
    texts.Video_FrameRate = TextOf(Video_FrameRate);
    texts.AspectRatio = TextOf(AspectRatio);
    texts.Norm = TextOf(Norm);
    texts.Audio_Encoder = TextOf(Audio_Encoder);
    texts.Audio_SampleRate = TextOf(Audio_SampleRate);
    texts.Channels = TextOf(Channels);
    texts.Audio_Volume = TextOf(Audio_Volume);
    return texts;
}

void ParameterPanel::PanelChange() {
    if (hooks_.enableRun) hooks_.enableRun();
    if (FillGuard) return;
    ApplyPanel(list_, Texts());
    list_.Changed();
}

void ParameterPanel::VBR_CHECKClick() {
    if (VBR_CHECK->isChecked()) {
        Vbr_value->setGeometry(video_quality1->geometry());
        Vbr_value->show();
        Vbr_value->raise();
    } else {
        Vbr_value->hide();
    }
    PanelChange();
}

void ParameterPanel::SetSelectorsEnabled(bool enabled) {
    for (QComboBox* box : Selectors()) box->setEnabled(enabled);
    VBR_CHECK->setEnabled(enabled);
}

void ParameterPanel::LoadFileModeEnding() {
    SetSelectorsEnabled(true);
    for (QWidget* w : std::initializer_list<QWidget*>{Subtitle_item, audiochannels_item,
                                                      Deinterlace_check, Join_check})
        w->setEnabled(true);
    FillGuard = true;
    Subtitle_item->clear();
    Subtitle_item->addItem(QStringLiteral("Keep original"));
    Subtitle_item->addItem(QStringLiteral("Disable"));
    Subtitle_item->setCurrentIndex(0);
    audiochannels_item->clear();
    FillGuard = false;
    audiochannels_item->setEnabled(false);
    Deinterlace_check->setEnabled(false);
    Label20->setEnabled(false);
}

void ParameterPanel::LoadDvdModeEnding(const SourceItem& item) {
    SetSelectorsEnabled(true);
    for (QWidget* w : std::initializer_list<QWidget*>{Subtitle_item, audiochannels_item,
                                                      Deinterlace_check, Join_check, Label20})
        w->setEnabled(true);
    FillGuard = true;
    LoadTitleStreams(item);
    FillGuard = false;
}

void ParameterPanel::LoadTitleStreams(const SourceItem& item) {
    QStringList subtitles;
    for (int i = 0; i < SubtitleStreamCount(item.Title); ++i)
        subtitles << StreamEntry(item.Title.Subtitle[i].Language, item.Title.Subtitle[i].Id);
    QStringList audio;
    for (int i = 0; i < AudioStreamCount(item.Title); ++i)
        audio << StreamEntry(item.Title.Audio[i].Language, item.Title.Audio[i].Id);
    LoadStreams(Subtitle_item, subtitles);
    LoadStreams(audiochannels_item, audio);
    Subtitle_item->setCurrentIndex(0);
    // "N/A" alone has no second entry; it stays shown.
    audiochannels_item->setCurrentIndex(audiochannels_item->count() > 1 ? 1 : 0);
}

void ParameterPanel::ItemSelected(SourceItem& item, bool dvdMode) {
    FillGuard = true;
    if (dvdMode) {
        LoadTitleStreams(item);
    } else {
        audiochannels_item->clear();
    }
    FillGuard = false;
    // The item's own choices, through the usual change handling (run once
    // each, whether or not the selection moved).
    if (dvdMode) Deinterlace_check->setChecked(item.OpenParams.Deinterlace);
    {
        const QSignalBlocker quiet(Subtitle_item);
        Subtitle_item->setCurrentIndex(item.SubtitleIndex);
    }
    Subtitle_itemChange();
    if (dvdMode) {
        {
            const QSignalBlocker quiet(audiochannels_item);
            audiochannels_item->setCurrentIndex(item.AudioIndex);
        }
        audiochannels_itemChange();
    }
}

void ParameterPanel::Subtitle_itemChange() {
    if (FillGuard || list_.Empty()) return;
    const int selected = list_.Selected();
    if (selected < 0 || selected >= list_.Count()) return;
    SourceItem& item = list_.Get(selected);
    const int index = Subtitle_item->currentIndex();
    if (index < 0) return;
    if (list_.DVDMode()) {
        ChooseDvdSubtitle(item, index);
    } else {
        item.SubtitleIndex = index;
    }
    list_.Changed();
    if (list_.DVDMode()) emit reopenPreview();
}

void ParameterPanel::audiochannels_itemChange() {
    if (FillGuard || list_.Empty()) return;
    const int selected = list_.Selected();
    if (selected < 0 || selected >= list_.Count()) return;
    SourceItem& item = list_.Get(selected);
    const int index = audiochannels_item->currentIndex();
    if (index < 0) return;
    ChooseDvdAudio(item, index);
    list_.Changed();
    emit reopenPreview();
}

}  // namespace clivora
