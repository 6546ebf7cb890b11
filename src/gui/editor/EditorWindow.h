// The editor window: trim, crop and picture effects of one source item at a
// time, with a preview of the decoded picture (carrying the crop box) and of
// the same picture after the effects, playback, and a strip of the items.
//
// Trim and crop go into the item at every accepted change; the effect levels
// go into the current item when the window closes. The pictures come from a
// source on a thread of its own: the window asks and draws what comes back.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EffectPipeline.h"
#include "FastBMP.h"
#include "PictureSource.h"
#include "PictureWindow.h"
#include "SourceItem.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace clivora {

class MessageService;
class CropBoxWidget;
class EffectPage;
class ItemStrip;
class EditorPreview;
class EditorPictures;
class HoverImage;

class EditorWindow : public PictureWindow {
    Q_OBJECT

  public:
    static constexpr QSize kSize{750, 608};
    static constexpr int kTickMs = 33;
    // "Data/oldfilm.dat" and the decoding libraries are looked up in the
    // program folder.
    EditorWindow(SourceItemList& list, MessageService& messages, const std::string& programDir,
                 QWidget* parent = nullptr);
    ~EditorWindow() override;

    // The failure code ("005": the Old Film clip could not be opened) that
    // ends the program; empty when the window was made.
    const QString& CreationFailure() const { return creationFailure_; }

    // What the main window does before showing the editor: clears
    // EditorClosed, so the next activation sets the window up.
    void PrepareShowing(const std::string& dvdSource);
    // Shows or hides the program's busy window around a long operation.
    std::function<void(bool busy)> busyWindow;

    // Trim markers: press, move and release at a screen x.
    void onStartMarkerPressed(int screenX);
    void onStartMarkerMoved(int screenX);
    void onEndMarkerPressed(int screenX);
    void onEndMarkerMoved(int screenX);
    void onMarkerReleased(bool endMarker);

    // Playback.
    void onPlayClicked();
    void onPauseClicked();
    void onStopClicked();
    void onPlaybackTick();
    void onSetStartClicked();
    void onSetEndClicked();

    // Item strip, modes, reset.
    void onStripItemPressed(int index);
    void SetCropMode();
    void SetEffectMode();
    void onResetClicked();

    // The working values.
    std::int64_t WorkStart() const { return workStart_; }
    std::int64_t WorkEnd() const { return workEnd_; }
    std::int64_t WorkDuration() const { return workDuration_; }
    int CurrentItem() const { return current_; }
    bool CropMode() const { return cropMode_; }
    bool Playing() const { return playbackTimer.isActive(); }
    // Where playback's clock stands: the time of the picture due now.
    std::int64_t PlaybackClockUs() const {
        return playOriginUs_ + playClock_.nsecsElapsed() / 1000;
    }
    const effects::FastBMP& PreviewFrame() const { return previewFrame_; }
    std::int64_t PreviewTimeUs() const { return previewTimeUs_; }
    const effects::EffectPipeline& Pipeline() const { return pipeline_; }
    // Whether the window was set up since it was last shown.
    bool Activated() const { return activated_; }
    // Whether the window waits for the source to open or for a sought picture.
    bool AwaitingPicture() const { return awaited_ != 0; }
    EditorPictures& Pictures() { return *pictures_; }

    // Controls.
    EditorPreview* sourcePreview = nullptr;
    EditorPreview* effectPreview = nullptr;
    CropBoxWidget* cropBox = nullptr;
    PictureButton* playButton = nullptr;
    PictureButton* pauseButton = nullptr;
    PictureButton* stopButton = nullptr;
    PictureButton* setStartButton = nullptr;
    PictureButton* setEndButton = nullptr;
    PictureButton* startMarkerButton = nullptr;
    PictureButton* endMarkerButton = nullptr;
    QWidget* clipBar = nullptr;    // the trimmed span on the strip
    QWidget* playedBar = nullptr;  // how far playback got within it
    QLabel* positionLabel = nullptr;
    QLabel* timeSeparatorLabel = nullptr;
    QLabel* durationLabel = nullptr;
    QLabel* startTimeCaption = nullptr;
    QLineEdit* startTimeEdit = nullptr;
    QLabel* endTimeCaption = nullptr;
    QLineEdit* endTimeEdit = nullptr;
    QLabel* trimmedLengthCaption = nullptr;
    QLabel* trimmedLengthLabel = nullptr;
    QScrollArea* itemStripScroll = nullptr;
    ItemStrip* itemStrip = nullptr;
    HoverImage* cropModeButton = nullptr;
    HoverImage* effectModeButton = nullptr;
    QWidget* cropPanel = nullptr;
    QSpinBox* cropLeftField = nullptr;
    QSpinBox* cropTopField = nullptr;
    QSpinBox* cropRightField = nullptr;
    QSpinBox* cropBottomField = nullptr;
    QSpinBox* cropWidthField = nullptr;
    QSpinBox* cropHeightField = nullptr;
    QPushButton* restoreCropButton = nullptr;
    EffectPage* effectPage = nullptr;
    QPushButton* flipButton = nullptr;
    QPushButton* mirrorButton = nullptr;
    PictureButton* resetButton = nullptr;
    PictureButton* closeButton = nullptr;
    QTimer playbackTimer;

  protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

  private:
    class BusySection;

    void BuildControls();
    void BuildTrimControls();
    void BuildCropControls();
    void BuildEffectControls();
    void Activate();
    void OpenEditor();
    SourceItem* Item();
    void LoadItemValues();
    void ShowTimes();
    void PlaceMarkers();
    void PlaceClip();
    void MoveMarker(bool endMarker, int left);
    void StoreTrim(bool end);
    void WriteTimeFields();
    std::vector<std::string> SourceNames();
    void ReopenSource(std::function<void()> then);
    void LoadFirstFrame();
    void FitCropToPicture(bool fromItem);
    using Arrival = std::function<void(const editor::PictureResult&)>;
    void Await(std::uint64_t serial, Arrival then);
    void StopWaiting();
    void EndSeekWait();
    void onPictureArrived(const editor::PictureResult& result);
    bool ShowPicture(const editor::PictureResult& result);
    void ShowPlayed(const editor::PictureResult& result);
    void ProcessPreview();
    void SeekAndShow(bool endMarker);
    void StopPlayback();
    void onStartTimeEdited();
    void onEndTimeEdited();
    void onCropFieldEdited(int which);
    bool StoreCropFromPipeline(const CropEdges& crop);
    void onEffectLevelChanged(int index, int value);
    void PaintModeButtons();
    void ShowMessage(const QString& text);
    void Closing();

    SourceItemList& list_;
    MessageService& messages_;
    std::string programDir_;
    std::string dvdSource_;
    QString creationFailure_;

    effects::EffectPipeline pipeline_;
    effects::FastBMP previewFrame_;
    std::int64_t previewTimeUs_ = -1;

    std::int64_t workStart_ = 0, workEnd_ = 0, workDuration_ = 0;
    int current_ = 0;
    bool dragging_ = false;
    int dragX_ = 0;
    bool editorClosed_ = true;
    bool activated_ = false;
    bool cropMode_ = false;
    bool writingTimes_ = false;
    bool writingCrop_ = false;
    bool loadingLevels_ = false;
    // Playback follows the pictures' time stamps from where it started.
    QElapsedTimer playClock_;
    std::int64_t playOriginUs_ = 0;
    QImage cropNormal_, effectNormal_;
    std::vector<QImage> modeCells_[2];

    // The current item's source: whether it opened, and what decides
    // whether it is long enough to play.
    bool sourceOpen_ = false;
    std::string fileInfo_;
    std::int64_t videoDurationUs_ = -1;
    // The open or seek whose result the window waits for (0: none), what to
    // do with it, and the latest open or seek asked for: pictures played
    // before it are stale.
    std::uint64_t awaited_ = 0;
    Arrival onAwaited_;
    std::uint64_t sceneSerial_ = 0;
    bool waitCursor_ = false;
    std::unique_ptr<BusySection> busy_;
    // Last, so that its thread stops first.
    std::unique_ptr<EditorPictures> pictures_;
};

}  // namespace clivora
