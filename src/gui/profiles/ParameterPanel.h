// The output parameter panel in the expanded part of the main window: the
// selectors whose entries come from the current profile, the fixed ones, the
// VBR choice, the DVD subtitle and audio-track choices and the run's two
// check boxes. Every change is written into all items of the list at once.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "PanelValues.h"
#include "RunInputs.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace clivora {

class ParameterPanel : public QWidget {
    Q_OBJECT

  public:
    // Where the panel sits on the main window (the expanded area).
    static constexpr QRect kPlace{8, 536, 860, 124};

    struct Hooks {
        std::function<void()> enableRun;  // the run button becomes enabled
    };

    ParameterPanel(SourceItemList& list, Hooks hooks, QWidget* parent);

    // Loads the lists and selects the entries; the change handling does
    // nothing meanwhile.
    void Fill(const PanelFill& fill);
    // The current texts of the eleven selectors that write into the items.
    PanelTexts Texts() const;
    // The values a run reads: VBR, norm and whether the first audio encoder
    // entry is selected.
    PanelRunValues RunValues() const;

    // The end of the panel loading for a selected item: every control
    // enabled, then the file-mode or DVD-mode choices of the item.
    void LoadFileModeEnding();
    // The same for a DVD title: the deinterlace choice too, and the title's
    // subtitle and audio streams, with no subtitle and the first audio
    // stream selected.
    void LoadDvdModeEnding(const SourceItem& item);
    // Enables or disables the selectors a cleared list leaves without use.
    void SetSelectorsEnabled(bool enabled);
    // The list became empty: every control disabled, the subtitle and audio
    // track lists emptied and the deinterlace choice cleared.
    void ShowEmptyList();
    // A newly selected item: rebuilds (DVD titles) or resets (files) the
    // subtitle and audio-track choices, then selects the item's own.
    void ItemSelected(SourceItem& item, bool dvdMode);

    // Set while the panel is being filled; the change handlers then do nothing.
    bool fillGuard = false;

    QComboBox* videoSizeCombo = nullptr;
    QComboBox* videoBitRateCombo = nullptr;
    QComboBox* videoFrameRateCombo = nullptr;
    QComboBox* videoEncoderCombo = nullptr;
    QComboBox* aspectRatioCombo = nullptr;
    QComboBox* normCombo = nullptr;
    QComboBox* channelsCombo = nullptr;
    QComboBox* audioEncoderCombo = nullptr;
    QComboBox* audioBitRateCombo = nullptr;
    QComboBox* audioSampleRateCombo = nullptr;
    QComboBox* audioVolumeCombo = nullptr;
    QCheckBox* vbrCheck = nullptr;
    QComboBox* vbrQualityCombo = nullptr;
    QComboBox* subtitleCombo = nullptr;
    QComboBox* audioTrackCombo = nullptr;
    // The run's choices; their handlers belong to the conversion runner.
    QCheckBox* mergeCheck = nullptr;
    QCheckBox* deinterlaceCheck = nullptr;
    QLabel* deinterlaceLabel = nullptr;

  public slots:
    // The common change handler of the eleven selectors.
    void onSelectorChanged();
    void onVbrClicked();
    void onSubtitleChanged();
    void onAudioTrackChanged();

  signals:
    // A DVD title's subtitle or audio track changed: a running preview has
    // to open the title again with the new streams.
    void reopenPreview();

  private:
    void LoadFileTracks(const SourceItem* item);
    // Fills the subtitle and audio lists from a DVD title's streams and
    // selects their first and second entries.
    void LoadTitleStreams(const SourceItem& item);
    QComboBox* AddSelector(const char* name, const char* caption, int row, int column);
    std::vector<QComboBox*> Selectors() const;

    SourceItemList& list_;
    Hooks hooks_;
};

}  // namespace clivora
