// The preview of the main window: the screen, the play, pause and
// stop buttons, the seek bar with its fill and times, the sound switch and
// volume bar, and the snapshot buttons with their menu. It plays the
// selected source item through the engine's player and follows the player's
// reports; the main window tells it which item is selected and when the
// list changes or a conversion starts.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Player.h"

class QAction;
class QLabel;
class QMenu;
class QSlider;
class QTimer;
class QWidget;

namespace clivora {

class MessageService;
class SettingsStore;
class ShellService;
class SourceItemList;
class PreviewDisplay;
class PictureButton;

class PreviewPanel : public QObject {
    Q_OBJECT

  public:
    // What the main window lends the preview.
    struct Hooks {
        std::function<void()> enterBusy, leaveBusy;
        // The DVD source of the list in DVD mode.
        std::function<std::string()> dvdSource;
        // Folder dialog: start folder in, chosen folder out ("" when cancelled).
        std::function<QString(QWidget*, const QString&)> browseFolder;
        // Save dialog: folder, proposed name, preselected filter entry (1 JPEG,
        // 2 BMP); returns the chosen name and filter entry, nothing when cancelled.
        struct SaveAnswer {
            QString file;
            int filter = 1;
        };
        std::function<std::optional<SaveAnswer>(QWidget*, const QString& folder,
                                                const QString& proposed, int filter)>
            savePicture;
    };

    PreviewPanel(QWidget* window, SourceItemList& list, const SettingsStore& settings,
                 MessageService& messages, ShellService& shell, Hooks hooks);
    ~PreviewPanel() override;

    media::FFPlayer& Player() { return player_; }
    // The state the window keeps for the preview.
    bool Stopped() const { return stopped_; }
    bool Dragging() const { return dragging_; }
    bool Settling() const { return settling_; }
    bool WasPlaying() const { return wasPlaying_; }
    std::int64_t DurationUs() const { return durationUs_; }
    const std::string& Source() const { return source_; }
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    // The selected item changed (or the list was refilled): the player's
    // open file is closed and its source, duration and duration label
    // follow the item; the play button is enabled and shown.
    void FollowItem(int position);
    // Stops the preview without waiting (the list changes, a run starts).
    void StopPreview();
    // Where a click at `x` (in the seek bar's pixels) puts the seek bar, and
    // the time it jumps to.
    int SeekValueAt(double x) const;
    std::int64_t SeekTimeAt(double x) const;
    // Sizes the gauge under the seek bar for its value and the bar's width.
    void FitSeekFill();
    // A DVD title's audio or subtitle choice changed: when the preview is
    // not stopped, the title is opened again with the new streams.
    void ReopenDvdPreview();

    // Controls.
    PreviewDisplay* display = nullptr;
    PictureButton* playButton = nullptr;
    PictureButton* pauseButton = nullptr;
    PictureButton* stopButton = nullptr;
    QSlider* seekBar = nullptr;       // 0..279
    QWidget* seekFill = nullptr;      // the gauge under the seek bar
    QLabel* positionLabel = nullptr;  // "00:00:00" / "00:00:00"
    QLabel* separatorLabel = nullptr;
    QLabel* durationLabel = nullptr;
    PictureButton* soundButton = nullptr;
    PictureButton* muteButton = nullptr;
    QSlider* volumeBar = nullptr;  // 0..128
    QWidget* volumeFill = nullptr;
    QTimer* seekSettleTimer = nullptr;
    PictureButton* snapshotButton = nullptr;
    PictureButton* snapshotMenuButton = nullptr;
    QMenu* snapshotMenu = nullptr;
    QAction* jpegAction = nullptr;
    QAction* bmpAction = nullptr;
    QAction* selectSnapshotFolderAction = nullptr;
    QAction* openSnapshotFolderAction = nullptr;

  public slots:
    void onPlayClicked();
    void onPauseClicked();
    void onStopClicked();
    void onSoundClicked();
    void onMuteClicked();
    void onSeekBarChanged();
    void onSeekBarPressed();
    void onSeekBarReleased();
    void onVolumeBarChanged();
    void onSeekSettled();
    void onSnapshotClicked();
    void onSnapshotMenuClicked();
    void onJpegChosen();
    void onBmpChosen();
    void onSelectSnapshotFolder();
    void onOpenSnapshotFolder();

    // The player's reports.
    void onPlayerFileOpen(std::int64_t durationUs);
    void onPlayerPosition(std::int64_t positionUs);
    void onPlayerState(media::PlayerState state);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls(QWidget* window);
    void BuildSnapMenu(QWidget* window);
    void ShowPlaying(bool playing);
    void SetPlayingControlsEnabled(bool enabled);
    // Opens the selected DVD title from its first chapter that opens; true
    // when one did.
    void OpenSelectedItem();
    void OpenDvdError();
    const class SourceItem* SelectedItem() const;
    QString SnapFolder() const;
    void SaveSnapshot();

    QWidget* window_;
    SourceItemList& list_;
    const SettingsStore& settings_;
    MessageService& messages_;
    ShellService& shell_;
    Hooks hooks_;

    std::int64_t durationUs_ = 0;
    std::string source_;
    bool stopped_ = true;
    bool dragging_ = false;
    bool settling_ = false;
    bool wasPlaying_ = false;
    bool seekLeftDown_ = false;  // the left button is held on the seek bar

    // Last: stopped and joined before the controls go.
    media::FFPlayer player_;
};

}  // namespace clivora
