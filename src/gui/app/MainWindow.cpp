/*
 * Builds the main window from controls at fixed pixel positions and ties the source list,
 * parameter panel, profile picker, preview and file prober together. The constructor makes the
 * widgets; Prepare must then succeed before the window is of use, since it loads the profile
 * catalogue and creates the picker. Added files go from AddVideoPaths to a worker, come back one
 * at a time to FileProbed and end in AddEnded, which selects the first item and enables the
 * controls. The shared state is the list in sources_, the current profile and the paths still
 * being probed.
 */
#include "MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>

#include "AboutWindow.h"
#include "Artwork.h"
#include "DvdLoadJob.h"
#include "DvdLoader.h"
#include "EditorWindow.h"
#include "FileProbe.h"
#include "Links.h"
#include "MessageService.h"
#include "ParameterPanel.h"
#include "PictureButton.h"
#include "PreviewPanel.h"
#include "ProfilePicker.h"
#include "ShellService.h"
#include "SourceListView.h"
#include "WindowShape.h"

namespace clivora {

namespace {

PictureButton* MakeButton(QWidget* parent, const char* name, const QImage& strip, QPoint at) {
    auto* button = new PictureButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setPicture(strip);
    button->move(at);
    return button;
}

// Moves a window that grew past the bottom of its screen's work area back up.
void KeepOnScreen(QWidget& window) {
    // Under Wayland a window's place can be neither read nor set: it reads
    // as 0,0, and moving by it would send the window to the corner.
    if (QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) return;
    const QScreen* screen = window.screen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    // A frame ending at 1100 on a work area ending at 1079 overflows by 21 and moves up by 21. A
    // window taller than the area stops at the area's top, so its title bar stays within reach and
    // the excess hangs off the bottom.
    const int overflow = window.frameGeometry().bottom() - area.bottom();
    if (overflow > 0) window.move(window.x(), std::max(area.top(), window.y() - overflow));
}

}  // namespace

MainWindow::MainWindow(const ProgramLocation& location, MessageService& messages,
                       ShellService& shell)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Window),
      settings_(location),
      messages_(messages),
      shell_(shell) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Clivora"));
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    // The home folder stands in when the system names no video folder or the named one does not
    // exist.
    lastVideoFolder = !videos.isEmpty() && QDir(videos).exists() ? videos : QDir::homePath();
    // The dialog is called through a replaceable function. onAddVideoClicked treats an empty
    // function like a dialog that was cancelled.
    openFiles_ = [this](QWidget* parent) { return ShowAddVideosDialog(parent, lastVideoFolder); };
    SetDesignedHeight(kCompactHeight);
    // The order of these calls matters. BuildControls comes first because later steps use its
    // widgets: the list and panel callbacks enable convertButton, and setWaitWindow passes on both
    // backgrounds. BuildInfoMenu has to come before BuildSourceList, which copies the style sheet
    // of infoMenu.
    BuildControls();
    BuildInfoMenu();
    BuildSourceList();
    BuildParameterPanel();
    BuildRunControls();
    BuildPreview();
    BuildKeyboard();
    BuildDropTargets();
    LayOutForHeight();
    setWaitWindow(nullptr);
    // Probe results run on this thread after its pending events; they are
    // dropped once the window is gone.
    fileProbe_ = std::make_unique<FileProbeWorker>([this](std::function<void()> event) {
        QMetaObject::invokeMethod(this, std::move(event), Qt::QueuedConnection);
    });
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildControls() {
    using art::Icon;
    // Qt stacks a new child above its older siblings. The backgrounds are therefore created before
    // the buttons, which would otherwise be covered by them, and the compact one lies above the
    // expanded one.
    expandedBackground = new DragBackground(this);
    expandedBackground->setObjectName(QStringLiteral("expandedBackground"));
    expandedBackground->setGeometry(0, 0, kWidth, kExpandedHeight);
    expandedBackground->setPicture(art::MainBackground(true));
    expandedBackground->hide();
    compactBackground = new DragBackground(this);
    compactBackground->setObjectName(QStringLiteral("compactBackground"));
    compactBackground->setGeometry(0, 0, kWidth, kCompactHeight);
    compactBackground->setPicture(art::MainBackground(false));

    loadDvdButton = MakeButton(this, "loadDvdButton",
                               art::ToolbarButton({127, 62}, Icon::Disc, tr("Load DVD")), {9, 31});
    dvdSourceMenuButton =
        MakeButton(this, "dvdSourceMenuButton", art::ToolbarButton({37, 62}, Icon::Down, QString()),
                   {136, 31});
    addVideoButton =
        MakeButton(this, "addVideoButton",
                   art::ToolbarButton({158, 62}, Icon::Add, tr("Add Video")), {173, 31});
    clearButton = MakeButton(this, "clearButton",
                             art::ToolbarButton({143, 62}, Icon::Clear, tr("Clear")), {331, 31});
    editButton = MakeButton(this, "editButton",
                            art::ToolbarButton({109, 62}, Icon::Edit, tr("Edit")), {474, 31});
    optionsButton =
        MakeButton(this, "optionsButton",
                   art::ToolbarButton({141, 62}, Icon::Options, tr("Options")), {583, 31});
    infoButton = MakeButton(this, "infoButton", art::ToolbarButton({38, 62}, Icon::Info, QString()),
                            {829, 31});

    minimiseButton = MakeButton(
        this, "minimiseButton",
        art::TitleButton({32, 20}, Icon::Minimise, art::palette::kTitleBar, false), {780, 1});
    closeButton = MakeButton(this, "closeButton",
                             art::TitleButton({49, 20}, Icon::Close, art::palette::kTitleBar, true),
                             {816, 1});

    profileBar = new HoverImage(this);
    profileBar->setObjectName(QStringLiteral("profileBar"));
    profileBar->setGeometry(97, 404, 622, 21);
    profileBar->setPicture(art::ProfileBar());

    outputFolderEdit = new QLineEdit(this);
    outputFolderEdit->setObjectName(QStringLiteral("outputFolderEdit"));
    outputFolderEdit->setGeometry(96, 441, 440, 21);
    outputFolderEdit->setStyleSheet(
        QStringLiteral("QLineEdit { background: #12171f; color: #e6ebf2; border: 1px solid #2c3648;"
                       " border-radius: 4px; padding: 0 6px; font: 12px 'DejaVu Sans';"
                       " selection-background-color: #2f8ff0; }"
                       "QLineEdit:focus { border-color: #2f8ff0; }"
                       "QLineEdit:disabled { color: #4c5563; }"));

    const QColor panel = art::palette::kPanel;
    chooseOutputFolderButton =
        MakeButton(this, "chooseOutputFolderButton",
                   art::SmallButton({31, 25}, Icon::Folder, QString(), panel), {540, 439});
    openOutputFolderButton =
        MakeButton(this, "openOutputFolderButton",
                   art::SmallButton({72, 25}, Icon::OpenFolder, tr("Open"), panel), {573, 439});
    completionActionButton =
        MakeButton(this, "completionActionButton",
                   art::SmallButton({73, 25}, Icon::Flag, tr("After"), panel), {649, 439});

    convertButton = MakeButton(this, "convertButton", art::RunButton(false), {739, 384});
    // These three stay disabled until AddEnded finds at least one item in the list.
    clearButton->setEnabled(false);
    editButton->setEnabled(false);
    convertButton->setEnabled(false);
    // Shares the place of convertButton, so only one of the two should be shown at a time. Whether
    // this button is hidden is more than looks: Converting() reads it as part of the running
    // state.
    cancelButton = MakeButton(this, "cancelButton", art::RunButton(true), {739, 384});
    cancelButton->hide();

    // Both pictures are drawn once here and kept, so onExpandClicked only has to swap them.
    expandBarCompact_ = art::ExpandBar(false);
    expandBarExpanded_ = art::ExpandBar(true);
    expandButton = MakeButton(this, "expandButton", expandBarCompact_, {8, 492});

    logoPanel = new HoverImage(this);
    logoPanel->setObjectName(QStringLiteral("logoPanel"));
    logoPanel->resize(860, 286);
    logoPanel->setPicture(art::LogoPanel());
    logoPanel->hide();

    // Every picture control says what it does.
    const std::pair<QWidget*, const char*> tips[] = {
        {loadDvdButton,
         QT_TR_NOOP("Load the titles of a DVD (drive, VIDEO_TS folder or ISO image)")},
        {dvdSourceMenuButton, QT_TR_NOOP("Choose the DVD drive, folder or ISO image")},
        {addVideoButton, QT_TR_NOOP("Add video files (Ctrl+O)")},
        {clearButton, QT_TR_NOOP("Remove every item from the list")},
        {editButton, QT_TR_NOOP("Trim, crop and add effects to the items")},
        {optionsButton, QT_TR_NOOP("Options")},
        {infoButton, QT_TR_NOOP("Help and information")},
        {minimiseButton, QT_TR_NOOP("Minimise")},
        {closeButton, QT_TR_NOOP("Close")},
        {profileBar, QT_TR_NOOP("Choose the output profile")},
        {chooseOutputFolderButton, QT_TR_NOOP("Choose the output folder")},
        {openOutputFolderButton, QT_TR_NOOP("Open the output folder")},
        {completionActionButton, QT_TR_NOOP("What to do when the conversion is done")},
        {convertButton, QT_TR_NOOP("Convert the ticked items (Ctrl+Enter)")},
        {cancelButton, QT_TR_NOOP("Cancel the conversion (Esc)")},
        {expandButton, QT_TR_NOOP("Show or hide the output settings")},
    };
    // The table holds the untranslated literals, which QT_TR_NOOP merely marks for the translation
    // tools; the lookup happens in this tr call.
    for (const auto& [control, tip] : tips) control->setToolTip(tr(tip));

    connect(expandButton, &PictureButton::clicked, this, &MainWindow::onExpandClicked);
    connect(minimiseButton, &PictureButton::clicked, this, &MainWindow::onMinimiseClicked);
    connect(closeButton, &PictureButton::clicked, this, &MainWindow::onCloseClicked);
    connect(infoButton, &PictureButton::clicked, this, &MainWindow::onInfoClicked);
    connect(addVideoButton, &PictureButton::clicked, this, &MainWindow::onAddVideoClicked);
    connect(clearButton, &PictureButton::clicked, this, &MainWindow::onClearClicked);
    connect(editButton, &PictureButton::clicked, this, &MainWindow::onEditClicked);
}

void MainWindow::BuildSourceList() {
    sourceListScroll = new QScrollArea(this);
    sourceListScroll->setObjectName(QStringLiteral("sourceListScroll"));
    sourceListScroll->setFrameShape(QFrame::NoFrame);
    sourceListScroll->setGeometry(847, 101, 17, 275);
    sourceListScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sourceListScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sourceListScroll->setWidgetResizable(false);
    // The scroll area is only as wide as its bar and shows no items itself. Its content is an
    // empty widget 1 pixel wide whose height gives the bar its range, and the list drawn beside it
    // is handed the scroll area below.
    sourceListScrollContent = new QWidget;
    sourceListScrollContent->setObjectName(QStringLiteral("sourceListScrollContent"));
    sourceListScrollContent->resize(1, SourceListView::kHeight);
    sourceListScroll->setWidget(sourceListScrollContent);
    sourceListScroll->verticalScrollBar()->setSingleStep(SourceListView::kWheelStep);
    sourceListScroll->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: #1d2431; border: none; margin: 0; }"
        "QScrollBar::handle:vertical { background: #3a475c; border-radius: 4px; min-height: 24px;"
        " margin: 2px 3px; }"
        "QScrollBar::handle:vertical:hover { background: #2f8ff0; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    // Both the bar and the viewport are filtered, because a wheel turn can arrive at either of
    // them; eventFilter then turns it into a step of the list.
    sourceListScroll->verticalScrollBar()->installEventFilter(this);
    sourceListScroll->viewport()->installEventFilter(this);
    sourceListScroll->hide();

    sourceList = new SourceListView(sources_, *sourceListScroll, this);
    sourceList->move(315, 100);
    sourceList->setConvertingCheck([this] { return Converting(); });
    // The list was created after the scroll area and would lie above it where they overlap, so the
    // bar is brought back to the front.
    sourceListScroll->raise();
    connect(sourceList, &SourceListView::itemSelected, this, &MainWindow::ListItemSelected);
    connect(sourceList, &SourceListView::checkToggled, this,
            [this] { convertButton->setEnabled(true); });
    // sourceListMenu is read when the signal arrives, not when the connection is made, so it may
    // be created after this line.
    connect(sourceList, &SourceListView::menuRequested, this,
            [this](QPoint at) { sourceListMenu->popup(at); });

    sourceListMenu = new QMenu(this);
    sourceListMenu->setObjectName(QStringLiteral("sourceListMenu"));
    sourceListMenu->setStyleSheet(infoMenu->styleSheet() +
                                  QStringLiteral("QMenu::item:disabled { color: #4c5563; }"));
    editAction = sourceListMenu->addAction(tr("Edit"), this, &MainWindow::onEditClicked);
    deleteAction = sourceListMenu->addAction(tr("Delete"), this, &MainWindow::onDeleteSelected);
    sourceListMenu->addSeparator();
    selectAllAction = sourceListMenu->addAction(tr("Select All"), this, &MainWindow::onSelectAll);
    deselectAllAction =
        sourceListMenu->addAction(tr("Deselect All"), this, &MainWindow::onDeselectAll);
    sourceListMenu->addSeparator();
    clearAction = sourceListMenu->addAction(tr("Clear"), this, &MainWindow::onClearClicked);
    editAction->setObjectName(QStringLiteral("editAction"));
    deleteAction->setObjectName(QStringLiteral("deleteAction"));
    selectAllAction->setObjectName(QStringLiteral("selectAllAction"));
    deselectAllAction->setObjectName(QStringLiteral("deselectAllAction"));
    clearAction->setObjectName(QStringLiteral("clearAction"));
    for (QAction* entry :
         {editAction, deleteAction, selectAllAction, deselectAllAction, clearAction})
        entry->setEnabled(false);
}

// isHidden tells whether the button itself was hidden. isVisible would also be false whenever the
// whole window is hidden, as it is while the editor is open, and a running conversion would then
// go unnoticed by this half of the test.
bool MainWindow::Converting() const { return !cancelButton->isHidden() || RunActive(); }

// Switches the buttons and the menu entries that need a filled list as one group: AddEnded turns
// them on and ListEmptied turns them off. A new command that works on the items belongs in both
// loops.
void MainWindow::SetListControlsEnabled(bool enabled) {
    for (QWidget* button : {static_cast<QWidget*>(clearButton), static_cast<QWidget*>(editButton),
                            static_cast<QWidget*>(convertButton)})
        button->setEnabled(enabled);
    for (QAction* entry :
         {editAction, deleteAction, selectAllAction, deselectAllAction, clearAction})
        entry->setEnabled(enabled);
}

void MainWindow::FocusListScrollBar() {
    // The list takes the focus when nothing in the window has it, so its keys
    // and the wheel work. A control the user clicked or tabbed to keeps it:
    // repaints happen all the time while the user types or moves by keys.
    const QWidget* focus = QApplication::focusWidget();
    // Focus on the window itself counts as nobody having it, and so does focus in another window,
    // since only children of this window pass isAncestorOf.
    if (focus != nullptr && focus != this && isAncestorOf(focus)) return;
    if (sourceList->isEnabled() && !sources_.Empty()) sourceList->setFocus();
}

void MainWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    FocusListScrollBar();
}

void MainWindow::BuildParameterPanel() {
    parameterPanel = new ParameterPanel(
        sources_, {.enableRun = [this] { convertButton->setEnabled(true); }}, this);
    // These three point at controls that belong to the panel and are kept as shortcuts; Prepare
    // unticks the merge box through one of them.
    mergeCheck = parameterPanel->mergeCheck;
    deinterlaceCheck = parameterPanel->deinterlaceCheck;
    deinterlaceLabel = parameterPanel->deinterlaceLabel;
    // The wheel over the window scrolls the list. Over a selector it would
    // otherwise step the selector and rewrite every item without a word.
    for (QComboBox* selector : parameterPanel->findChildren<QComboBox*>())
        selector->installEventFilter(this);
    // The window starts compact, with the panel out of sight.
    parameterPanel->hide();
}

void MainWindow::BuildProfilePicker() {
    // Needs a loaded catalogue, which is dereferenced here. The callbacks look at the members when
    // they are called, so inputRefused keeps working after setWaitWindow has replaced the object
    // in busy_.
    profilePicker = new ProfilePicker(
        *catalogue_, settings_,
        {.hasSources = [this] { return !sources_.Empty(); },
         .inputRefused = [this] { return busy_->Active(); },
         .emptyList =
             [this] {
                 messages_.Show(tr("Tips"), tr("Please click \"Load DVD or Load Video\" to start."),
                                MessageIcon::Information, MessageButtons::Ok);
             },
         .refused =
             [this](const QString& reason) {
                 messages_.Show(QStringLiteral("Clivora"),
                                tr("This profile cannot be used: %1.").arg(reason),
                                MessageIcon::Warning, MessageButtons::Ok);
             }},
        this);
    profilePicker->Setup(profileBar, currentProfile_);
    connect(profilePicker, &ProfilePicker::profilePicked, this, &MainWindow::onProfilePicked);
}

void MainWindow::CloseProfilePicker() {
    if (profilePicker != nullptr) profilePicker->Close();
}

void MainWindow::onProfilePicked(int profile) {
    // A press on another icon while the pick lets pending events run would
    // start a second pick inside this one and leave the saved profile behind.
    if (sources_.Empty() || !catalogue_ || picking_) return;
    // The flag goes back to its old value on every way out of this method, so an exception cannot
    // leave picking blocked.
    const QScopedValueRollback<bool> picking(picking_, true);
    ApplyProfileToList(sources_, *catalogue_, profile);
    // The panel is filled from the last item, position 2 in a list of three. The check for an
    // empty list above keeps this position from becoming -1.
    parameterPanel->Fill(FillPanel(*catalogue_, profile, &sources_.Get(sources_.Count() - 1)));
    sources_.Changed();
    profilePicker->ShowOnBar(profile, -1);
    // Lets the bar show the new profile before the rest of the work. Other input can be handled
    // here too, which is why picking_ has to be set by now.
    QCoreApplication::processEvents();
    const QString page =
        profilePicker->pages[static_cast<std::size_t>(profilePicker->currentPage)].Caption;
    if (RecordProfilePick(settings_, currentProfile_, profile, page.toStdString()))
        profilePicker->RebuildRecentPage();
    profilePicker->Close();
}

void MainWindow::LoadPanelFromSelectedItem() {
    const int selected = sources_.Selected();
    // Without a catalogue, or with a selection outside the list, the panel keeps what it shows. In
    // a list of three items only the positions 0 to 2 get past this line.
    if (!catalogue_ || catalogue_->Count() == 0 || selected < 0 || selected >= sources_.Count())
        return;
    parameterPanel->Fill(FillPanel(*catalogue_, currentProfile_, &sources_.Get(selected)));
    if (sources_.DVDMode()) {
        parameterPanel->LoadDvdModeEnding(sources_.Get(selected));
    } else {
        parameterPanel->LoadFileModeEnding();
    }
}

void MainWindow::ListItemSelected(int position) {
    // The position comes in with a signal and is checked before it reaches sources_.Get. Unlike
    // LoadPanelFromSelectedItem, this path does not refill the panel from the catalogue; it passes
    // the item on to the preview and the panel.
    if (position < 0 || position >= sources_.Count()) return;
    preview_->FollowItem(position);
    parameterPanel->ItemSelected(sources_.Get(position), sources_.DVDMode());
}

// Asks only when the list holds DVD titles; an empty list or a list of files returns true without
// a message. A Yes removes nothing yet. The titles go in AddVideoPaths, so cancelling the file
// dialog that follows leaves them in place.
bool MainWindow::ConfirmLeaveDvdMode() {
    if (sources_.Empty() || !sources_.DVDMode()) return true;
    const MessageAnswer answer =
        messages_.Show(tr("Tip"),
                       tr("If you want load video, you must remove current DVD title.\r"
                          "Are you sure remove current DVD title?"),
                       MessageIcon::Question, MessageButtons::YesNo);
    return answer == MessageAnswer::Yes;
}

void MainWindow::onAddVideoClicked() {
    if (!ConfirmLeaveDvdMode()) return;
    const QStringList paths = openFiles_ ? openFiles_(this) : QStringList();
    if (paths.isEmpty()) return;
    AddVideoPaths(paths);
}

// What one add keeps while its files are probed.
struct MainWindow::AddBatch {
    // Starts with the files the caller had already refused and grows with each file FileProbed
    // turns down; AddEnded reports them together in one message.
    std::vector<SkippedFile> skipped;
    // Length of the list when the add began, after any DVD titles were removed. AddEnded compares
    // against it to see whether anything new came in.
    int countBefore = 0;
};

void MainWindow::AddVideoPaths(const QStringList& paths,
                               const std::vector<SkippedFile>& alreadySkipped) {
    preview_->StopPreview();
    // The next add-video dialog opens where these files came from.
    if (!paths.isEmpty()) lastVideoFolder = QFileInfo(paths.front()).absolutePath();
    // The callbacks run after this method has returned, so they share ownership of the batch; a
    // local object would be gone by then.
    auto batch = std::make_shared<AddBatch>();
    batch->skipped = alreadySkipped;
    // Titles and files are not kept in one list, so a DVD list is emptied before the mode changes.
    // The count is taken after that: four titles replaced by two files give countBefore = 0, not
    // 4.
    if (sources_.DVDMode()) sources_.Clear();
    sources_.SetDVDMode(false);
    batch->countBefore = sources_.Count();
    // Without a profile there is nothing to probe against. The batch is still ended in the normal
    // way, so files refused earlier are reported.
    if (!catalogue_ || catalogue_->Count() == 0) {
        AddEnded(*batch);
        return;
    }
    // A path in the list or on its way there already is not opened again.
    std::vector<bool> known;
    for (const QString& path : paths) {
        // One flag per path, in the same order as the paths. For a, b, a with an empty list and
        // nothing in progress the flags are false, false, true: the first a is already in probing_
        // when the second is looked at. That keeps a file named twice in one call from being
        // opened twice.
        known.push_back(ContainsSourceFile(sources_, path.toStdString()) ||
                        probing_.contains(path));
        if (!known.back()) probing_ << path;
    }
    fileProbe_->Add(
        paths, known, catalogue_->At(currentProfile_), currentProfile_,
        [this, batch](ProbedFile& file) { FileProbed(*batch, file); },
        [this, batch] { AddEnded(*batch); });
}

// Also callable before the constructor has made the worker; the answer is then false.
bool MainWindow::Adding() const { return fileProbe_ && fileProbe_->Busy(); }

void MainWindow::FileProbed(AddBatch& batch, ProbedFile& file) {
    // Done before any return, so a file that is refused now can be added again later instead of
    // counting as still on its way.
    probing_.removeOne(file.path);
    if (!file.item) {
        batch.skipped.push_back({file.path, file.skipReason});
        return;
    }
    const std::string path = file.path.toStdString();
    // Checked again because the list can have changed since AddVideoPaths set its flags, for
    // example through another add that was in progress.
    if (ContainsSourceFile(sources_, path)) {
        batch.skipped.push_back({file.path, QString::fromLatin1(kSkippedDuplicate)});
        return;
    }
    // The name is given before the item is moved into the list, since file.item is empty
    // afterwards. The count is taken before the append, so it equals the position the item is
    // about to get: 0 for the first one.
    file.item->OutputName = DefaultOutputName(path, sources_.Count());
    sources_.Append(std::move(file.item));
    logoPanel->hide();
    sources_.Changed();
}

// Runs at the end of an add, also when no file was accepted. If the list holds items, old or new,
// the first one is selected and ticked, and the controls are enabled before the panel is loaded
// from it. The message about refused files comes after that, so the window is already up to date
// behind it.
void MainWindow::AddEnded(AddBatch& batch) {
    sources_.Changed();
    if (!sources_.Empty()) {
        logoPanel->hide();
        sources_.SetSelected(0);
        sources_.Get(0).Checked = true;
        sources_.Changed();
        preview_->FollowItem(0);
        SetListControlsEnabled(true);
        LoadPanelFromSelectedItem();
        FocusListScrollBar();
        // The last new card comes into view.
        if (sources_.Count() > batch.countBefore) sourceList->ScrollIntoView(sources_.Count() - 1);
    }
    const QString message = SkippedFilesMessage(batch.skipped);
    if (!message.isEmpty())
        messages_.Show(QStringLiteral("Clivora"), message, MessageIcon::Information,
                       MessageButtons::Ok);
    // When adds overlap, one that ends while the worker is still busy sends nothing; the signal
    // waits for an end that finds the worker idle.
    if (!Adding()) emit filesAdded();
}

void MainWindow::CancelAdding() {
    fileProbe_->Cancel();
    // Cancelled files do not come back through FileProbed to be removed one by one. A path left
    // here would count as known and be refused in the next add.
    probing_.clear();
}

void MainWindow::onClearClicked() {
    // Cancelling comes first, so files still being probed do not turn up in the list just emptied.
    // The preview is stopped before the items it may be showing are removed.
    CancelAdding();
    preview_->StopPreview();
    sources_.Clear();
    ListEmptied();
}

// Brings the window back to its look without items; the caller has already emptied the list. It
// uses the picker that Prepare creates, so it may only run after Prepare has succeeded.
void MainWindow::ListEmptied() {
    logoPanel->show();
    logoPanel->raise();
    // An open picker stays above the start picture.
    if (profilePicker->isVisible()) profilePicker->raise();
    SetListControlsEnabled(false);
    parameterPanel->ShowEmptyList();
}

void MainWindow::onEditClicked() {
    if (editor_ == nullptr || sources_.Empty()) return;
    // The main window is out of sight while the editor runs, and exec returns only when the editor
    // is closed. The show that follows goes through showEvent and centres the window again, but
    // firstShown is not sent a second time because firstShow is already false.
    hide();
    editor_->PrepareShowing(dvdSource);
    CentreOnScreen(*editor_);
    editor_->exec();
    show();
    convertButton->setEnabled(true);
}

void MainWindow::onDeleteSelected() {
    preview_->StopPreview();
    sources_.DeleteSelected();
    // The start picture and the disabled controls return only when the last item is gone;
    // otherwise the rest of the list stays usable.
    if (sources_.Empty()) ListEmptied();
}

void MainWindow::onSelectAll() {
    sources_.ForEach([](SourceItem& item) { item.Checked = true; });
    // One notification after the loop covers the whole list, so views are not refreshed once per
    // item.
    sources_.Changed();
}

void MainWindow::onDeselectAll() {
    sources_.ForEach([](SourceItem& item) { item.Checked = false; });
    sources_.Changed();
}

void MainWindow::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    // Only the direction counts, so a delta of 120 and one of 15 both move the list by one step. A
    // purely sideways turn has a vertical delta of 0 and is left out.
    if (delta != 0) sourceList->WheelTurn(delta > 0);
    QWidget::wheelEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel &&
        (watched == sourceListScroll->verticalScrollBar() ||
         watched == sourceListScroll->viewport() || qobject_cast<QComboBox*>(watched) != nullptr)) {
        // The list's own step, not the scroll bar's.
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (delta != 0) sourceList->WheelTurn(delta > 0);
        // Returning true consumes the event. Passed on, it would scroll the bar a second time by
        // its own step or change the value of a selector.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::BuildInfoMenu() {
    infoMenu = new QMenu(this);
    infoMenu->setObjectName(QStringLiteral("infoMenu"));
    infoMenu->setStyleSheet(
        QStringLiteral("QMenu { background: #1d2431; color: #e6ebf2; border: 1px solid #2c3648;"
                       " font: 12px 'DejaVu Sans'; padding: 4px; }"
                       "QMenu::item { padding: 5px 22px; border-radius: 3px; }"
                       "QMenu::item:selected { background: #2f8ff0; }"
                       "QMenu::separator { height: 1px; background: #2c3648; margin: 4px 6px; }"));
    infoMenu->addAction(tr("Help Content"), this, &MainWindow::onHelpContent);
    infoMenu->addAction(tr("Email Support"), this, &MainWindow::onEmailSupport);
    infoMenu->addAction(tr("Product Info"), this, &MainWindow::onProductInfo);
    infoMenu->addAction(tr("Check Latest Version"), this, &MainWindow::onCheckLatestVersion);
    infoMenu->addSeparator();
    infoMenu->addAction(tr("About"), this, &MainWindow::onAbout);
}

void MainWindow::setWaitWindow(WaitWindow* wait) {
    // Both backgrounds stay enabled, so the window can be moved while busy in
    // either state (leaving out only the expanded one would pin the compact
    // window in place).
    busy_ = std::make_unique<BusyMode>(
        *this, wait, std::vector<QWidget*>{compactBackground, expandedBackground});
}

void MainWindow::Fail(const QString& code) {
    messages_.Show(QStringLiteral("Clivora"), InitFailedMessage(code), MessageIcon::Error,
                   MessageButtons::Ok);
}

// Returns nothing on success, or the code of the first step that failed, after Fail has shown it
// to the user. A failure returns at once and leaves the catalogue, the picker or both unset. It is
// meant to run once: a second run would shift the scroll bar again and build another picker.
std::optional<QString> MainWindow::Prepare(const StartupChecks& checks) {
    // The scroll bar as wide as the system's, its right edge kept in place.
    const int barWidth =
        style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, sourceListScroll);
    // The designed width is 17. A system bar of 20 moves x from 847 to 847 - 3 = 844, so the right
    // edge stays at 864.
    sourceListScroll->setGeometry(sourceListScroll->x() - (barWidth - 17), sourceListScroll->y(),
                                  barWidth, sourceListScroll->height());
    // Completion runs no end-of-batch action while this name is empty.
    lastOutputFile.clear();
    firstShow = true;
    mergeCheck->setChecked(false);

    logoPanel->move(8, 95);
    logoPanel->show();
    logoPanel->raise();
    ApplyRoundedRegion(this);

    const std::pair<const std::function<bool()>*, const char*> libraries[] = {
        {&checks.mediaLibraries, kCodeMediaLibraries},
        {&checks.soundLibrary, kCodeSound},
        {&checks.dvdPlugIn, kCodeDvdPlugIn},
    };
    // The checks run in table order and stop at the first failure, so the user sees one message at
    // most. An empty function counts as a check that is not wanted and is passed over.
    for (const auto& [check, code] : libraries) {
        if (*check && !(*check)()) {
            Fail(QString::fromLatin1(code));
            return QString::fromLatin1(code);
        }
    }

    sources_.Clear();
    BuildSourceMenu(OpticalDrives());

    try {
        catalogue_ = ProfileCatalogue::Load(settings_.Location().programDir / "format.dat");
        // A stored number from another catalogue may not fit this one. With a highest index of 40,
        // 99 becomes 40 and -3 becomes 0. The inner max keeps the upper bound from dropping below
        // 0, since std::clamp is undefined when its bounds are reversed.
        currentProfile_ = std::clamp(settings_.Read(keys::kDefaultProfile), 0,
                                     std::max(0, catalogue_->HighestIndex()));
    } catch (const CatalogueError&) {
        Fail(QString::fromLatin1(kCodeCatalogue));
        return QString::fromLatin1(kCodeCatalogue);
    }
    // Has to wait for both the catalogue and currentProfile_, because the picker is set up with
    // them.
    BuildProfilePicker();

    outputFolderEdit->setText(QString::fromStdString(settings_.OutputDir()));
    return std::nullopt;
}

// Also false while the window itself is hidden, because Qt does not report a child of a hidden
// window as visible.
bool MainWindow::Expanded() const { return expandedBackground->isVisible(); }

void MainWindow::onExpandClicked() {
    QCoreApplication::processEvents();
    if (expandedBackground->isVisible()) {
        SetDesignedHeight(kCompactHeight);
        compactBackground->show();
        expandedBackground->hide();
        expandButton->setPicture(expandBarCompact_);
        // Out of sight, the panel's controls must not take the focus: arrow
        // keys on them would rewrite every item unseen.
        parameterPanel->hide();
    } else {
        SetDesignedHeight(kExpandedHeight);
        // Only useful after the height has changed, because it measures the frame as it is now.
        KeepOnScreen(*this);
        // The new background is shown before the old one is hidden, in both directions, so there
        // is no moment without one.
        expandedBackground->show();
        compactBackground->hide();
        expandButton->setPicture(expandBarExpanded_);
        parameterPanel->show();
    }
    // Puts both backgrounds beneath the controls again; the compact one is lowered last and ends
    // up at the very bottom.
    expandedBackground->lower();
    compactBackground->lower();
    ApplyRoundedRegion(this);
    QCoreApplication::processEvents();
}

void MainWindow::onMinimiseClicked() { showMinimized(); }

void MainWindow::onCloseClicked() { close(); }

// The button is 62 pixels high, so an offset of 30 opens the menu at about its middle. popup
// returns at once, without waiting for a choice.
void MainWindow::onInfoClicked() { infoMenu->popup(infoButton->mapToGlobal(QPoint(0, 30))); }

void MainWindow::onHelpContent() {
    shell_.Open(QString::fromStdString((settings_.Location().programDir / "Help.html").string()));
}

// The address is read at the click, so the menu entries hold no copies of the links.
void MainWindow::OpenLink(const StringKey& key) {
    shell_.Open(QString::fromStdString(settings_.Read(key)));
}

void MainWindow::onEmailSupport() { OpenLink(links::kSupportMail); }
void MainWindow::onProductInfo() { OpenLink(links::kProductPage); }
void MainWindow::onCheckLatestVersion() { OpenLink(links::kLatestVersion); }

void MainWindow::onAbout() {
    if (about_ == nullptr) return;
    CentreOnScreen(*about_);
    about_->exec();
}

// Returns whether the window is active at this moment. Activation is up to the window system and
// may come later or be refused, so false does not mean that raising the window failed.
bool MainWindow::BringToFront() {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    return isActiveWindow();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOutForHeight();
    // The rounded outline is cut for one size and has to be made again when the size changes.
    if (event->oldSize() != event->size()) ApplyRoundedRegion(this);
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, for instance when a minimised window is
    // restored. Centring then would take the window away from where the user put it.
    if (event->spontaneous()) return;
    CentreOnScreen(*this);
    if (firstShow) {
        // Cleared before the pending events run, so a further show event among them cannot send
        // firstShown twice. Those events are handled before the receivers of the signal start
        // their work.
        firstShow = false;
        QCoreApplication::processEvents();
        emit firstShown();
    }
}

}  // namespace clivora
