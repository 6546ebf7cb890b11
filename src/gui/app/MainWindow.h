// The main window: its chrome (shape, dragging, minimise, close, the expand
// bar, the information menu), its preparation at start-up, busy mode, the
// source list with its menu, and adding video files.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AddFiles.h"
#include "Catalogue.h"
#include "CommandBuilder.h"
#include "Settings.h"
#include "StartupChecks.h"
#include "WaitWindow.h"

class QAction;
class QCheckBox;
class QLabel;
class QTimer;
class QLineEdit;
class QMenu;
class QScrollArea;

namespace clivora {

struct RunSettings;

class DragBackground;
class FileManagerService;
class MessageService;
class NotificationService;
class PowerService;
class SleepInhibitor;
class SoundService;
class OptionsDialog;
class ConversionRun;
struct RunProgress;
struct RunState;
struct RunSummary;
struct TaskResult;
namespace media {
class FFEncoder;
struct TaskEnd;
}  // namespace media
class ShellService;
class DVDPlugIn;
class DvdLoadDialog;
class DvdLoadJob;
class DvdLoadProgressWindow;
class EditorWindow;
class AboutWindow;
class ParameterPanel;
class PreviewPanel;
class ProfilePicker;
class SourceListView;
class PictureButton;
class HoverImage;

class MainWindow : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 877;
    static constexpr int kCompactHeight = 516;
    static constexpr int kExpandedHeight = 680;

    MainWindow(const ProgramLocation& location, MessageService& messages, ShellService& shell);
    ~MainWindow() override;

    // Prepares the window and the libraries in their order at start-up. On a
    // failure it shows the start-up message and returns its code; the caller
    // then ends the program without showing the window.
    std::optional<QString> Prepare(const StartupChecks& checks);

    // The windows the chrome opens; they are created after this one.
    void setAboutWindow(AboutWindow* about) { about_ = about; }
    void setEditorWindow(EditorWindow* editor) { editor_ = editor; }
    void setWaitWindow(WaitWindow* wait);
    BusyMode& Busy() { return *busy_; }

    // Restores the window when minimised and brings it to the front; true when
    // it is the active window afterwards.
    bool BringToFront();

    bool Expanded() const;
    const SettingsStore& Settings() const { return settings_; }
    const ProfileCatalogue* Catalogue() const { return catalogue_ ? &*catalogue_ : nullptr; }
    // Index of the current output profile in the catalogue.
    int CurrentProfile() const { return currentProfile_; }
    SourceItemList& Sources() { return sources_; }
    // The selected item; the list keeps it.
    int SelectedPosition() const { return sources_.Selected(); }
    // Replaces the open dialog (tests script the chosen files).
    void setOpenFilesService(OpenFilesService service) { openFiles_ = std::move(service); }
    // A conversion is running: the cancel button shows, or a run has started
    // and not reported yet.
    bool Converting() const;
    bool RunActive() const;
    // Hides the profile picker (a run starting closes it).
    void CloseProfilePicker();

    // Shared state used by the other parts of the window.
    std::string lastOutputFile;
    bool firstShow = true;
    // Merge mode: the merge box's own state.
    bool MergeOutputs() const;

    // Backgrounds (compact and expanded).
    DragBackground* compactBackground = nullptr;
    DragBackground* expandedBackground = nullptr;
    // Toolbar.
    PictureButton* loadDvdButton = nullptr;
    PictureButton* dvdSourceMenuButton = nullptr;
    PictureButton* addVideoButton = nullptr;
    PictureButton* clearButton = nullptr;
    PictureButton* editButton = nullptr;
    PictureButton* optionsButton = nullptr;
    PictureButton* infoButton = nullptr;  // opens the information menu
    // Title bar.
    PictureButton* minimiseButton = nullptr;
    PictureButton* closeButton = nullptr;
    // Body.
    HoverImage* logoPanel = nullptr;
    HoverImage* profileBar = nullptr;
    QLineEdit* outputFolderEdit = nullptr;
    PictureButton* chooseOutputFolderButton = nullptr;
    PictureButton* openOutputFolderButton = nullptr;
    PictureButton* completionActionButton = nullptr;  // opens the completion menu
    PictureButton* convertButton = nullptr;
    PictureButton* cancelButton = nullptr;
    PictureButton* expandButton = nullptr;  // the bar that expands and collapses the window
    QMenu* infoMenu = nullptr;
    // Source list.
    SourceListView* sourceList = nullptr;
    QScrollArea* sourceListScroll = nullptr;
    QWidget* sourceListScrollContent = nullptr;
    QMenu* sourceListMenu = nullptr;
    QAction* editAction = nullptr;
    QAction* deleteAction = nullptr;
    QAction* selectAllAction = nullptr;
    QAction* deselectAllAction = nullptr;
    QAction* clearAction = nullptr;
    // Profile picker and output parameter panel (the panel holds the
    // selectors; the run's check boxes sit in it too).
    ProfilePicker* profilePicker = nullptr;
    ParameterPanel* parameterPanel = nullptr;
    QCheckBox* mergeCheck = nullptr;
    QCheckBox* deinterlaceCheck = nullptr;
    QLabel* deinterlaceLabel = nullptr;
    // The frame shown while files are dragged over the window.
    QWidget* dropHighlight = nullptr;
    // Where the open dialogs of "Add Video" and "Select ISO File" start: the
    // folder of the files last chosen (at first the user's video folder).
    QString lastVideoFolder;

  public slots:
    void onExpandClicked();
    void onMinimiseClicked();
    void onCloseClicked();
    void onInfoClicked();
    void onHelpContent();
    void onEmailSupport();
    void onProductInfo();
    void onCheckLatestVersion();
    void onAbout();
    void onAddVideoClicked();
    void onClearClicked();
    void onEditClicked();
    void onDeleteSelected();
    void onSelectAll();
    void onDeselectAll();
    // A profile was picked in the picker.
    void onProfilePicked(int profile);

    // ---- Adding by dropping, the keyboard, leaving during a run
    // (MainWindowDrop.cpp, MainWindowKeys.cpp, MainWindowRun.cpp) ----
  public:
    // With DVD titles in the list, asks before they make way for files;
    // false when the user keeps them.
    bool ConfirmLeaveDvdMode();
    // Adds the files as "Add Video" does after its dialog, then lists the
    // files that were not added, with why, in one message. Returns at once:
    // the files are probed on another thread and join the list in order as
    // they are; filesAdded() follows the last.
    void AddVideoPaths(const QStringList& paths,
                       const std::vector<SkippedFile>& alreadySkipped = {});
    // Files of an add are still being probed.
    bool Adding() const;
    // Shows and stores a new output folder, as the choose button does.
    void SetOutputFolder(const QString& folder);
    // What a drop of these local paths on the window does.
    void DropPaths(const QStringList& paths);
    // A folder dropped on the output row becomes the output folder; a file is
    // refused. True when the drop was taken.
    bool DropOnOutputRow(const QStringList& paths);

  signals:
    // An ISO image or a VIDEO_TS folder was dropped on the window.
    void dvdSourceDropped(const QString& source);
    // The files of an add have all been probed and the list shows them.
    void filesAdded();
    // A DVD load has ended: its titles are in the list, or it found none.
    void dvdLoadEnded();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    struct AddBatch;
    void FileProbed(AddBatch& batch, ProbedFile& file);
    void AddEnded(AddBatch& batch);
    // Drops the files of an add not probed yet (Clear, a DVD loading).
    void CancelAdding();
    void BuildKeyboard();
    void BuildDropTargets();
    std::unique_ptr<FileProbeWorker> fileProbe_;
    QStringList probing_;  // paths handed to fileProbe_ and not back yet
                           // ---- end of the dropping and keyboard block ----

    // ---- Growing the window (MainWindowSize.cpp) ----
  public:
    // Rows the window has grown beyond its designed height (0 at start).
    int ExtraHeight() const { return extra_; }
    // Columns the window has grown beyond its designed width, and how many
    // of them went to the preview's column.
    int ExtraWidth() const { return extraWidth_; }
    int PreviewGrowth() const { return previewGrowth_; }

  private:
    // The designed height of the compact or expanded state becomes the
    // window's minimum; the rows it had grown by are kept.
    void SetDesignedHeight(int designed);
    // Moves what lies below the preview and the list down by the extra rows
    // and what keeps to the right edge by the extra columns, grows the
    // preview and the list and stretches the backgrounds between them.
    void LayOutForHeight();
    int designedHeight_ = kCompactHeight;
    int extra_ = 0;
    int extraWidth_ = 0;
    int previewGrowth_ = 0;
    QWidget* sizeGrip_ = nullptr;
    // ---- end of the growing block ----

    // ---- Conversion runs, the options dialog and the completion actions
    // (MainWindowRun.cpp) ----
  public:
    // The options dialog, whose controls hold the run's settings.
    void setOptionsDialog(OptionsDialog* options);
    // The platform services of the completion actions; until they are set the
    // sound, restart and shut-down requests do nothing and the output folder
    // opens through the shell.
    void setRunServices(SoundService& sound, PowerService& power, FileManagerService& fileManager);
    // The desktop's services around a run: sleep is held off while it goes,
    // and its end is told in a notification when the window is not active.
    void setDesktopServices(SleepInhibitor& sleep, NotificationService& notifications);
    // Replaces the folder browse dialog of chooseOutputFolderButton (tests script the
    // folder); it gets the start folder and returns "" when cancelled.
    void setFolderBrowseService(std::function<QString(QWidget*, const QString&)> browse);
    media::FFEncoder& Encoder();
    ConversionRun& Conversion();
    const RunProgress& ProgressOfRun() const;
    // Whether the last run was cancelled (or produced no file).
    bool RunCancelled() const;
    // What the command builder reads from the window.
    BuildInputs RunInputs() const;
    RunSettings RunOptions() const;
    // From a click on Convert until the start's result: the inputs are
    // opened off this thread while the window is in busy mode.
    bool Preparing() const;

    // The DVD source (drive, VIDEO_TS folder or ISO image) of the list in DVD mode.
    std::string dvdSource;
    QTimer* progressTimer = nullptr;  // one-second progress tick while a run goes
    QTimer* closeTimer = nullptr;     // closes the window after a run that ends in exiting
    QMenu* completionMenu = nullptr;
    QAction* completionNoAction = nullptr;
    QAction* completionExit = nullptr;
    QAction* completionOpenFolder = nullptr;
    QAction* completionExitAndOpenFolder = nullptr;
    QAction* completionRestart = nullptr;
    QAction* completionShutDown = nullptr;

  signals:
    // The start of a run has ended: its tasks run, or nothing was started.
    void runPrepared();

  public slots:
    void onConvertClicked();
    void onCancelClicked();
    void onMergeClicked();
    void onDeinterlaceClicked();
    void onChooseOutputFolderClicked();
    void onOpenOutputFolderClicked();
    void onCompletionActionClicked();
    void onOptionsClicked();
    void onProgressTick();
    void onCloseTimeout();
    void onCompletionActionPicked(int index);

  private:
    void BuildRunControls();
    void RunPrepared(int tasks);
    // Leaves the busy mode of a start that has ended or was stopped.
    void EndPreparing();
    // The user cancels, or the window closes, while the start still opens
    // its inputs: they are given up and nothing starts.
    void AbandonPreparing(bool forExit);
    void RunTaskEnded(const TaskResult& result);
    void RunEnded(const RunSummary& summary);
    void WarnOfShorterOutputs(int completionAction, const std::string& warning);
    void NotifyRunEnded(int converted, int failed);
    void DisableForRun();
    void RestoreAfterRun();
    std::shared_ptr<RunState> run_;
    // ---- end of the conversion run block ----

    // ---- The preview and snapshots (MainWindowPreview.cpp) ----
  public:
    PreviewPanel& Preview() { return *preview_; }

  private:
    void BuildPreview();
    std::unique_ptr<PreviewPanel> preview_;
    // ---- end of the preview block ----
    // ---- Loading a DVD (MainWindowDvd.cpp) ----
  public:
    // What DVD loading uses: the plug-in and the two DVD windows.
    void setDvdLoading(DVDPlugIn* plugIn, DvdLoadDialog* modeDialog,
                       DvdLoadProgressWindow* progress);
    // Builds the source menu dvdSourceMenu with one entry per drive; the first
    // drive becomes the DVD source (none: empty).
    void BuildSourceMenu(const std::vector<std::string>& drives);
    // Replace the folder browser of "Select DVD Folder" (start folder in,
    // "" when cancelled) and the ISO open dialog (tests script them).
    void setDvdFolderBrowseService(std::function<QString(QWidget*, const QString&)> browse);
    void setIsoOpenService(std::function<QString(QWidget*)> open);
    QMenu* dvdSourceMenu = nullptr;
    QMenu* dvdDeviceMenu = nullptr;
    std::string lastDvdFolder;
    // Shows the DVD source on the Load DVD button: the disc's label, else the
    // name of its folder, image or drive; the whole path as its tooltip.
    void ShowDvdSource();

  public slots:
    void onLoadDvdClicked();
    // A DVD source is being enumerated or its titles loaded.
    bool LoadingDvd() const;
    void onDvdSourceMenuClicked();
    void onSelectDvdFolder();
    void onSelectIsoFile();

  private:
    // The loading after the questions: the list replaced by the titles.
    void onDvdEnumerated(int count);
    void onDvdTitlesLoaded();
    DVDPlugIn* dvdPlugIn_ = nullptr;
    std::unique_ptr<DvdLoadJob> dvdJob_;  // enumerates and loads off the window's thread
    std::string loadingDvdSource_;
    DvdLoadDialog* loadDvdDialog_ = nullptr;
    DvdLoadProgressWindow* loadDvdProgress_ = nullptr;
    std::function<QString(QWidget*, const QString&)> browseDvdFolder_;
    std::function<QString(QWidget*)> openIsoFile_;
    // ---- end of the DVD loading block ----

  signals:
    // The first show, after pending events ran: the date-based update check
    // starts here.
    void firstShown();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void BuildInfoMenu();
    void Fail(const QString& code);
    void OpenLink(const StringKey& key);
    void BuildSourceList();
    void SetListControlsEnabled(bool enabled);
    // The list became empty: the start picture and the controls that need items.
    void ListEmptied();
    void ListItemSelected(int position);
    // Fills the output parameter panel from the selected item and the current
    // profile, then enables it for the list's mode.
    void LoadPanelFromSelectedItem();
    void BuildParameterPanel();
    void BuildProfilePicker();
    void FocusListScrollBar();

    SettingsStore settings_;
    MessageService& messages_;
    ShellService& shell_;
    AboutWindow* about_ = nullptr;
    EditorWindow* editor_ = nullptr;
    bool picking_ = false;
    std::unique_ptr<BusyMode> busy_;
    std::optional<ProfileCatalogue> catalogue_;
    int currentProfile_ = 0;
    SourceItemList sources_;
    OpenFilesService openFiles_;
    QImage expandBarCompact_;
    QImage expandBarExpanded_;
};

}  // namespace clivora
