/*
 * Builds the grid of parameter selectors and keeps it in step with the source list in both
 * directions. Values come in through Fill, the two mode-ending loaders and ItemSelected, while
 * Qt's change signals carry the user's choices back to the list. The encoding selectors travel as
 * texts through ApplyPanel, whereas the subtitle and audio-track selectors write to the selected
 * item. Both directions share fillGuard: it is raised while lists are rebuilt, so that the signals
 * fired by the rebuild do not overwrite items with half-loaded values. The VBR quality stays out
 * of this write-back and is read through RunValues.
 */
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

// Pixel positions inside the 860 x 124 panel. Rows are 30 apart, so controls 24 high leave 6
// between them, and the last row ends at 92 + 24 = 116, within the panel's height.
constexpr int kRowTop[] = {2, 32, 62, 92};
constexpr int kRowHeight = 24;
constexpr int kFirstColumn = 58;
constexpr int kColumnGap = 7;
// Captions take what their longest text needs; the first column's selectors
// are wider for entries such as "2 Channels Stereo".
constexpr int kCaptionWidth[] = {74, 56, 68, 74};
// One entry per column, here and in kCaptionWidth. A further column needs both arrays extended,
// since the placement functions index them without a range check.
constexpr int kSelectorWidth[] = {142, 118, 118, 118};

// Adds up caption, 2-pixel gap, selector and column gap of the columns to the left, which gives
// 58, 283, 466 and 661. Column 3 then ends at 661 + 74 + 2 + 118 = 855, five short of the panel's
// width, so there is hardly room to widen a column without narrowing another.
int ColumnLeft(int column) {
    int left = kFirstColumn;
    for (int c = 0; c < column; ++c) left += kCaptionWidth[c] + 2 + kSelectorWidth[c] + kColumnGap;
    return left;
}
QRect CaptionPlace(int row, int column) {
    return {ColumnLeft(column), kRowTop[row], kCaptionWidth[column], kRowHeight};
}
// The 2 after the caption is the same gap that ColumnLeft counts, so the two must change together.
// Row 0, column 1 starts at 283 + 56 + 2 = 341.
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
    "QCheckBox:focus { color: #2f8ff0; }"
    "QCheckBox::indicator:disabled { background: #161b24; border-color: #2c3648; }";

// Clearing the box and adding its first entry can both move the current index, to -1 and then to
// 0, and so emit currentIndexChanged before the wanted entry is selected. Callers must hold
// fillGuard around this. An ItemIndex of -1 leaves the box without a selection.
void Load(QComboBox* box, const PanelSelector& selector) {
    box->clear();
    for (const std::string& entry : selector.Entries) box->addItem(QString::fromStdString(entry));
    box->setCurrentIndex(selector.ItemIndex);
}

std::string TextOf(const QComboBox* box) { return box->currentText().toStdString(); }

// "en[0x80]"; an unknown language shows as "Unknown".
QString StreamEntry(const char* language, int id) {
    char text[96];
    // Compares characters; == on two plain char pointers would compare addresses instead.
    const bool unknown = std::string_view(language) == "???";
    if (unknown) return ParameterPanel::tr("Unknown[0x%1]").arg(id, 0, 16);
    // The limit of 64 characters keeps the text whole: 64, "[0x", at most 8 hex digits, "]" and
    // the terminator make 77 of the 96 bytes.
    std::snprintf(text, sizeof text, "%.64s[0x%x]", language, static_cast<unsigned>(id));
    return QString::fromLatin1(text);
}

// Stream i lands at index i + 1, behind "Disable", so two streams give three entries. Without
// streams "N/A" stands alone at index 0. As with Load, the caller must hold fillGuard.
void LoadStreams(QComboBox* box, const QStringList& entries) {
    box->clear();
    if (entries.isEmpty()) {
        box->addItem(ParameterPanel::tr("N/A"));
        return;
    }
    box->addItem(ParameterPanel::tr("Disable"));
    box->addItems(entries);
}

}  // namespace

// The list is kept by reference and has to outlive the panel. Child widgets are owned by the panel
// through Qt's parent mechanism, so none is deleted by hand.
ParameterPanel::ParameterPanel(SourceItemList& list, Hooks hooks, QWidget* parent)
    : QWidget(parent), list_(list), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("ParameterPanel"));
    setGeometry(kPlace);
    setStyleSheet(QString::fromLatin1(kStyle));

    // Null marks a row without a heading: row 1 holds aspect ratio and norm, which continue the
    // video group above it. QT_TR_NOOP marks the texts for the translation tools, and tr()
    // translates them when the label is made.
    const char* const groups[] = {QT_TR_NOOP("VIDEO"), nullptr, QT_TR_NOOP("AUDIO"),
                                  QT_TR_NOOP("TRACKS")};
    for (int row = 0; row < 4; ++row) {
        if (groups[row] == nullptr) continue;
        auto* group = new QLabel(tr(groups[row]), this);
        // The style sheet's "QLabel#group" rule finds the headings by this object name.
        group->setObjectName(QStringLiteral("group"));
        group->setGeometry(8, kRowTop[row], 50, kRowHeight);
    }

    videoSizeCombo = AddSelector("videoSizeCombo", QT_TR_NOOP("Resolution:"), 0, 0);
    videoBitRateCombo = AddSelector("videoBitRateCombo", QT_TR_NOOP("Bit Rate:"), 0, 1);
    videoFrameRateCombo = AddSelector("videoFrameRateCombo", QT_TR_NOOP("Frame Rate:"), 0, 2);
    videoEncoderCombo = AddSelector("videoEncoderCombo", QT_TR_NOOP("Encoder:"), 0, 3);
    aspectRatioCombo = AddSelector("aspectRatioCombo", QT_TR_NOOP("Aspect Ratio:"), 1, 0);
    normCombo = AddSelector("normCombo", QT_TR_NOOP("Norm:"), 1, 1);
    channelsCombo = AddSelector("channelsCombo", QT_TR_NOOP("Channels:"), 2, 0);
    audioEncoderCombo = AddSelector("audioEncoderCombo", QT_TR_NOOP("Encoder:"), 2, 1);
    audioBitRateCombo = AddSelector("audioBitRateCombo", QT_TR_NOOP("Bit Rate:"), 2, 2);
    audioSampleRateCombo = AddSelector("audioSampleRateCombo", QT_TR_NOOP("Sample Rate:"), 2, 3);
    audioVolumeCombo = AddSelector("audioVolumeCombo", QT_TR_NOOP("Volume:"), 3, 0);
    subtitleCombo = AddSelector("subtitleCombo", QT_TR_NOOP("Subtitle:"), 3, 1);
    audioTrackCombo = AddSelector("audioTrackCombo", QT_TR_NOOP("Language:"), 3, 2);

    // These three lists stay as they are from here on; Fill moves the norm's index but reloads
    // none of them. Adding the entries before the connect calls below keeps onSelectorChanged from
    // running during construction.
    for (const char* entry : kAspectRatioEntries)
        aspectRatioCombo->addItem(QString::fromLatin1(entry));
    for (const char* entry : kNormEntries) normCombo->addItem(QString::fromLatin1(entry));
    for (const char* entry : kAudioVolumeEntries)
        audioVolumeCombo->addItem(QString::fromLatin1(entry));

    // The VBR quality takes the place of the video bit rate while VBR is on.
    vbrQualityCombo = new QComboBox(this);
    vbrQualityCombo->setObjectName(QStringLiteral("vbrQualityCombo"));
    vbrQualityCombo->setView(new QListView(vbrQualityCombo));
    vbrQualityCombo->setGeometry(videoBitRateCombo->geometry());
    for (const char* entry : kVbrValueEntries) vbrQualityCombo->addItem(QString::fromLatin1(entry));
    vbrQualityCombo->hide();

    vbrCheck = new QCheckBox(QStringLiteral("VBR"), this);
    vbrCheck->setObjectName(QStringLiteral("vbrCheck"));
    // Row 1 has no selectors in columns 2 and 3, so each check box there spans caption and
    // selector width. This one starts at 466 and is 68 + 118 = 186 wide.
    vbrCheck->setGeometry(CaptionPlace(1, 2).adjusted(0, 0, kSelectorWidth[2], 0));
    mergeCheck = new QCheckBox(tr("Merge into one file"), this);
    mergeCheck->setObjectName(QStringLiteral("mergeCheck"));
    mergeCheck->setGeometry(CaptionPlace(1, 3).adjusted(0, 0, kSelectorWidth[3], 0));
    // Box and text are separate widgets, so both have to be enabled and disabled. The text starts
    // 22 pixels after the box, at 661 + 22 = 683.
    deinterlaceCheck = new QCheckBox(this);
    deinterlaceCheck->setObjectName(QStringLiteral("deinterlaceCheck"));
    deinterlaceCheck->setGeometry(CaptionPlace(3, 3).left(), kRowTop[3], 20, kRowHeight);
    deinterlaceLabel = new QLabel(tr("Deinterlace"), this);
    deinterlaceLabel->setObjectName(QStringLiteral("deinterlaceLabel"));
    deinterlaceLabel->setGeometry(CaptionPlace(3, 3).left() + 22, kRowTop[3], 120, kRowHeight);
    deinterlaceLabel->setBuddy(deinterlaceCheck);

    for (QComboBox* box :
         {videoSizeCombo, videoBitRateCombo, videoFrameRateCombo, videoEncoderCombo,
          aspectRatioCombo, normCombo, channelsCombo, audioEncoderCombo, audioBitRateCombo,
          audioSampleRateCombo, audioVolumeCombo}) {
        connect(box, &QComboBox::currentIndexChanged, this, &ParameterPanel::onSelectorChanged);
    }
    // clicked comes from user action and not from setChecked(), so ticking the box from code
    // neither shows nor hides the quality selector.
    connect(vbrCheck, &QCheckBox::clicked, this, &ParameterPanel::onVbrClicked);
    connect(subtitleCombo, &QComboBox::currentIndexChanged, this,
            &ParameterPanel::onSubtitleChanged);
    connect(audioTrackCombo, &QComboBox::currentIndexChanged, this,
            &ParameterPanel::onAudioTrackChanged);

    // Nothing to edit until sources are loaded.
    SetSelectorsEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{subtitleCombo, audioTrackCombo, mergeCheck,
                                                      deinterlaceCheck, deinterlaceLabel})
        w->setEnabled(false);
}

// The caption arrives untranslated and passes through tr() here, so callers wrap it in QT_TR_NOOP
// for the translation tools to find it.
QComboBox* ParameterPanel::AddSelector(const char* name, const char* caption, int row, int column) {
    auto* label = new QLabel(tr(caption), this);
    label->setGeometry(CaptionPlace(row, column));
    auto* box = new QComboBox(this);
    box->setObjectName(QString::fromLatin1(name));
    // A plain list view, so the style sheet colours the drop-down list too.
    box->setView(new QListView(box));
    box->setGeometry(SelectorPlace(row, column));
    label->setBuddy(box);
    return box;
}

// Leaves out the subtitle and audio-track selectors, which the loaders switch themselves. A new
// encoding selector has to be listed here, in the constructor's connect loop and in Texts.
std::vector<QComboBox*> ParameterPanel::Selectors() const {
    return {videoSizeCombo,    videoBitRateCombo, videoFrameRateCombo,  videoEncoderCombo,
            aspectRatioCombo,  audioBitRateCombo, audioSampleRateCombo, channelsCombo,
            audioEncoderCombo, audioVolumeCombo,  vbrQualityCombo,      normCombo};
}

// The guard is a plain flag and not a counter: whichever function finishes first lowers it, so
// functions that raise it must not be nested. Aspect ratio, volume, VBR and the track choices keep
// their present state.
void ParameterPanel::Fill(const PanelFill& fill) {
    fillGuard = true;
    Load(videoSizeCombo, fill.VideoSize);
    Load(videoBitRateCombo, fill.VideoBitRate);
    Load(videoFrameRateCombo, fill.VideoFrameRate);
    Load(videoEncoderCombo, fill.VideoEncoder);
    Load(channelsCombo, fill.Channels);
    Load(audioEncoderCombo, fill.AudioEncoder);
    Load(audioBitRateCombo, fill.AudioBitRate);
    Load(audioSampleRateCombo, fill.AudioSampleRate);
    normCombo->setCurrentIndex(fill.Norm.ItemIndex);
    fillGuard = false;
}

PanelRunValues ParameterPanel::RunValues() const {
    PanelRunValues values;
    // VbrLevel keeps its default while VBR is off. With no entry selected, currentIndex() is -1,
    // which max() turns into level 0.
    if (vbrCheck->isChecked()) values.VbrLevel = std::max(0, vbrQualityCombo->currentIndex());
    values.NormIndex = normCombo->currentIndex();
    // An empty selector, with index -1, counts as the first entry too.
    values.FirstAudioEncoderSelected = audioEncoderCombo->currentIndex() <= 0;
    return values;
}

// Passes on the shown wording rather than indexes, so rewording an entry changes what ApplyPanel
// receives. A selector without a current entry gives an empty text.
PanelTexts ParameterPanel::Texts() const {
    PanelTexts texts;
    texts.VideoSize = TextOf(videoSizeCombo);
    texts.VideoBitRate = TextOf(videoBitRateCombo);
    texts.AudioBitRate = TextOf(audioBitRateCombo);
    texts.VideoEncoder = TextOf(videoEncoderCombo);
    texts.VideoFrameRate = TextOf(videoFrameRateCombo);
    texts.AspectRatio = TextOf(aspectRatioCombo);
    texts.Norm = TextOf(normCombo);
    texts.AudioEncoder = TextOf(audioEncoderCombo);
    texts.AudioSampleRate = TextOf(audioSampleRateCombo);
    texts.Channels = TextOf(channelsCombo);
    texts.AudioVolume = TextOf(audioVolumeCombo);
    texts.Vbr = vbrCheck->isChecked();
    return texts;
}

void ParameterPanel::onSelectorChanged() {
    // Stands before the guard check, so refilling the panel enables the run button too. The test
    // is needed because calling an empty std::function throws.
    if (hooks_.enableRun) hooks_.enableRun();
    if (fillGuard) return;
    // The items are written first, so whatever Changed() does works on the new values.
    ApplyPanel(list_, Texts());
    list_.Changed();
}

void ParameterPanel::onVbrClicked() {
    if (vbrCheck->isChecked()) {
        // The bit rate selector is covered and not hidden, so Texts still reads its entry. raise()
        // puts the quality selector above that sibling.
        vbrQualityCombo->setGeometry(videoBitRateCombo->geometry());
        vbrQualityCombo->show();
        vbrQualityCombo->raise();
    } else {
        vbrQualityCombo->hide();
    }
    // The VBR flag is part of Texts, so the click has to pass through the common handler to reach
    // the items.
    onSelectorChanged();
}

// Subtitle, audio track, merge and deinterlace are not touched here; callers switch those
// separately.
void ParameterPanel::SetSelectorsEnabled(bool enabled) {
    for (QComboBox* box : Selectors()) box->setEnabled(enabled);
    vbrCheck->setEnabled(enabled);
}

void ParameterPanel::ShowEmptyList() {
    SetSelectorsEnabled(false);
    // Clearing moves the current index to -1, and the guard stops both track handlers before they
    // look at it.
    fillGuard = true;
    subtitleCombo->clear();
    audioTrackCombo->clear();
    fillGuard = false;
    // The last title's deinterlace choice belongs to that title, not to the
    // next list.
    deinterlaceCheck->setChecked(false);
    for (QWidget* w : std::initializer_list<QWidget*>{subtitleCombo, audioTrackCombo, mergeCheck,
                                                      deinterlaceCheck, deinterlaceLabel})
        w->setEnabled(false);
}

void ParameterPanel::LoadFileModeEnding() {
    SetSelectorsEnabled(true);
    // This has to come before LoadFileTracks, which disables the audio-track selector again when
    // there is nothing to choose.
    for (QWidget* w : std::initializer_list<QWidget*>{subtitleCombo, audioTrackCombo,
                                                      deinterlaceCheck, mergeCheck})
        w->setEnabled(true);
    fillGuard = true;
    const int selected = list_.Selected();
    // Without a valid selection LoadFileTracks gets null and offers its two fixed subtitle entries
    // and no audio track.
    const bool hasItem = selected >= 0 && selected < list_.Count();
    LoadFileTracks(hasItem ? &list_.Get(selected) : nullptr);
    subtitleCombo->setCurrentIndex(0);
    fillGuard = false;
    // Files are deinterlaced too: interlaced ones by default, as the item says.
    deinterlaceLabel->setEnabled(true);
}

// A file's subtitle choices (keep, leave out, or burn in one of its tracks
// or of the files beside it) and its audio tracks.
void ParameterPanel::LoadFileTracks(const SourceItem* item) {
    // Index 0 keeps the subtitles, 1 leaves them out and track i sits at i + 2, so the second
    // track is index 3. onSubtitleChanged stores this index in the item unchanged, so the order
    // here is part of the item's data. Callers hold fillGuard.
    subtitleCombo->clear();
    subtitleCombo->addItem(tr("Keep original"));
    subtitleCombo->addItem(tr("Disable"));
    audioTrackCombo->clear();
    if (item) {
        for (const FileTrack& track : item->SubtitleTracks)
            subtitleCombo->addItem(QString::fromStdString(FileTrackEntry(track)));
        // There are no fixed entries here, so track i is index i, unlike a DVD title, where index
        // 0 is "Disable".
        for (const FileTrack& track : item->AudioTracks)
            audioTrackCombo->addItem(QString::fromStdString(FileTrackEntry(track)));
    }
    audioTrackCombo->setEnabled(audioTrackCombo->count() > 1);
}

void ParameterPanel::LoadDvdModeEnding(const SourceItem& item) {
    SetSelectorsEnabled(true);
    for (QWidget* w : std::initializer_list<QWidget*>{
             subtitleCombo, audioTrackCombo, deinterlaceCheck, mergeCheck, deinterlaceLabel})
        w->setEnabled(true);
    // LoadTitleStreams does not raise the guard itself; both of its callers do.
    fillGuard = true;
    LoadTitleStreams(item);
    fillGuard = false;
}

void ParameterPanel::LoadTitleStreams(const SourceItem& item) {
    QStringList subtitles;
    for (int i = 0; i < SubtitleStreamCount(item.Title); ++i)
        subtitles << StreamEntry(item.Title.Subtitle[i].Language, item.Title.Subtitle[i].Id);
    QStringList audio;
    for (int i = 0; i < AudioStreamCount(item.Title); ++i)
        audio << StreamEntry(item.Title.Audio[i].Language, item.Title.Audio[i].Id);
    // With two audio streams the selector holds "Disable", stream 0 and stream 1, and index 1
    // below picks stream 0.
    LoadStreams(subtitleCombo, subtitles);
    LoadStreams(audioTrackCombo, audio);
    subtitleCombo->setCurrentIndex(0);
    // "N/A" alone has no second entry; it stays shown.
    audioTrackCombo->setCurrentIndex(audioTrackCombo->count() > 1 ? 1 : 0);
}

// The item must be the list's selected one: the entries are built from it, but the handlers called
// below write to the item at list_.Selected().
void ParameterPanel::ItemSelected(SourceItem& item, bool dvdMode) {
    fillGuard = true;
    if (dvdMode) {
        LoadTitleStreams(item);
    } else {
        LoadFileTracks(&item);
    }
    // The guard must be down before the handlers are called below, or they would return without
    // doing anything.
    fillGuard = false;
    // The item's own choices, through the usual change handling (run once
    // each, whether or not the selection moved).
    deinterlaceCheck->setChecked(item.OpenParams.Deinterlace);
    {
        // Qt signals just when the index really moves. Blocking that signal and calling the
        // handler directly gives one run in either case, instead of none or two.
        const QSignalBlocker quiet(subtitleCombo);
        subtitleCombo->setCurrentIndex(item.SubtitleIndex);
    }
    onSubtitleChanged();
    // A file without audio tracks has an empty selector, so its AudioIndex is left alone. A DVD
    // title has at least "N/A" to select.
    if (dvdMode || audioTrackCombo->count() > 0) {
        {
            const QSignalBlocker quiet(audioTrackCombo);
            audioTrackCombo->setCurrentIndex(item.AudioIndex);
        }
        onAudioTrackChanged();
    }
}

// Changes the selected item alone. The early returns cover the states without a target or a value:
// lists being rebuilt, an empty list, a selection outside it and a selector without a current
// entry.
void ParameterPanel::onSubtitleChanged() {
    if (fillGuard || list_.Empty()) return;
    const int selected = list_.Selected();
    if (selected < 0 || selected >= list_.Count()) return;
    SourceItem& item = list_.Get(selected);
    const int index = subtitleCombo->currentIndex();
    if (index < 0) return;
    if (list_.DVDMode()) {
        ChooseDvdSubtitle(item, index);
    } else {
        item.SubtitleIndex = index;
    }
    list_.Changed();
    // Emitted after the item is updated, so a preview that opens again can read the new choice. In
    // file mode nothing is emitted.
    if (list_.DVDMode()) emit reopenPreview();
}

// Takes the same steps as onSubtitleChanged, with the file case finished first. ItemSelected calls
// both handlers, so selecting a DVD title can emit reopenPreview twice.
void ParameterPanel::onAudioTrackChanged() {
    if (fillGuard || list_.Empty()) return;
    const int selected = list_.Selected();
    if (selected < 0 || selected >= list_.Count()) return;
    SourceItem& item = list_.Get(selected);
    const int index = audioTrackCombo->currentIndex();
    if (index < 0) return;
    if (!list_.DVDMode()) {
        item.AudioIndex = index;
        list_.Changed();
        return;
    }
    ChooseDvdAudio(item, index);
    list_.Changed();
    emit reopenPreview();
}

}  // namespace clivora
