#include "MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>

#include "AboutWindow.h"
#include "Artwork.h"
#include "DvdLoader.h"
#include "EditorWindow.h"
#include "Links.h"
#include "MessageService.h"
#include "ParameterPanel.h"
#include "PreviewPanel.h"
#include "ProfilePicker.h"
#include "ShellService.h"
#include "SourceListView.h"
#include "PictureButton.h"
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
    const int overflow = window.frameGeometry().bottom() - area.bottom();
    if (overflow > 0) window.move(window.x(), std::max(area.top(), window.y() - overflow));
}

}  // namespace

MainWindow::MainWindow(const ProgramLocation& location, MessageService& messages, ShellService& shell)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Window),
      settings_(location),
      messages_(messages),
      shell_(shell) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Clivora"));
    SetDesignedHeight(kCompactHeight);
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
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildControls() {
    using art::Icon;
    MAIN_BACK = new DragBackground(this);
    MAIN_BACK->setObjectName(QStringLiteral("MAIN_BACK"));
    MAIN_BACK->setGeometry(0, 0, kWidth, kExpandedHeight);
    MAIN_BACK->setPicture(art::MainBackground(true));
    MAIN_BACK->hide();
    MAIN_DUAN = new DragBackground(this);
    MAIN_DUAN->setObjectName(QStringLiteral("MAIN_DUAN"));
    MAIN_DUAN->setGeometry(0, 0, kWidth, kCompactHeight);
    MAIN_DUAN->setPicture(art::MainBackground(false));

    DVD_Button =
        MakeButton(this, "DVD_Button",
                   art::ToolbarButton({127, 62}, Icon::Disc, QStringLiteral("Load DVD")), {9, 31});
    select_Button = MakeButton(this, "select_Button",
                               art::ToolbarButton({37, 62}, Icon::Down, QString()), {136, 31});
    ADD_video = MakeButton(this, "ADD_video",
                           art::ToolbarButton({158, 62}, Icon::Add, QStringLiteral("Add Video")),
                           {173, 31});
    Clear_button =
        MakeButton(this, "Clear_button",
                   art::ToolbarButton({143, 62}, Icon::Clear, QStringLiteral("Clear")), {331, 31});
    Edit_button =
        MakeButton(this, "Edit_button",
                   art::ToolbarButton({109, 62}, Icon::Edit, QStringLiteral("Edit")), {474, 31});
    Option_button = MakeButton(
        this, "Option_button",
        art::ToolbarButton({141, 62}, Icon::Options, QStringLiteral("Options")), {583, 31});
    TarvButton4 = MakeButton(this, "TarvButton4",
                             art::ToolbarButton({38, 62}, Icon::Info, QString()), {829, 31});

    TarvButton6 = MakeButton(
        this, "TarvButton6",
        art::TitleButton({32, 20}, Icon::Minimise, art::palette::kTitleBar, false), {780, 1});
    sys_max = MakeButton(this, "sys_max",
                         art::TitleButton({49, 20}, Icon::Close, art::palette::kTitleBar, true),
                         {816, 1});

    profile_bar = new HoverImage(this);
    profile_bar->setObjectName(QStringLiteral("profile_bar"));
    profile_bar->setGeometry(97, 404, 622, 21);
    profile_bar->setPicture(art::ProfileBar());

    EDIT1 = new QLineEdit(this);
    EDIT1->setObjectName(QStringLiteral("EDIT1"));
    EDIT1->setGeometry(96, 441, 440, 21);
    EDIT1->setStyleSheet(
        QStringLiteral("QLineEdit { background: #12171f; color: #e6ebf2; border: 1px solid #2c3648;"
                       " border-radius: 4px; padding: 0 6px; font: 12px 'DejaVu Sans';"
                       " selection-background-color: #2f8ff0; }"
                       "QLineEdit:focus { border-color: #2f8ff0; }"
                       "QLineEdit:disabled { color: #4c5563; }"));

    const QColor panel = art::palette::kPanel;
    TarvButton1 =
        MakeButton(this, "TarvButton1", art::SmallButton({31, 25}, Icon::Folder, QString(), panel),
                   {540, 439});
    TarvButton2 = MakeButton(
        this, "TarvButton2",
        art::SmallButton({72, 25}, Icon::OpenFolder, QStringLiteral("Open"), panel), {573, 439});
    TarvButton3 = MakeButton(this, "TarvButton3",
                             art::SmallButton({73, 25}, Icon::Flag, QStringLiteral("After"), panel),
                             {649, 439});

    RUN_Button = MakeButton(this, "RUN_Button", art::RunButton(false), {739, 384});
    Clear_button->setEnabled(false);
    Edit_button->setEnabled(false);
    RUN_Button->setEnabled(false);
    cancel_Button = MakeButton(this, "cancel_Button", art::RunButton(true), {739, 384});
    cancel_Button->hide();

    expandBarCompact_ = art::ExpandBar(false);
    expandBarExpanded_ = art::ExpandBar(true);
    TarvButton5 = MakeButton(this, "TarvButton5", expandBarCompact_, {8, 492});

    LOGO_panel = new HoverImage(this);
    LOGO_panel->setObjectName(QStringLiteral("LOGO_panel"));
    LOGO_panel->resize(860, 286);
    LOGO_panel->setPicture(art::LogoPanel());
    LOGO_panel->hide();

    connect(TarvButton5, &PictureButton::clicked, this, &MainWindow::TarvButton5Click);
    connect(TarvButton6, &PictureButton::clicked, this, &MainWindow::TarvButton6Click);
    connect(sys_max, &PictureButton::clicked, this, &MainWindow::sys_maxClick);
    connect(TarvButton4, &PictureButton::clicked, this, &MainWindow::TarvButton4Click);
    connect(ADD_video, &PictureButton::clicked, this, &MainWindow::ADD_videoClick);
    connect(Clear_button, &PictureButton::clicked, this, &MainWindow::Clear_buttonClick);
    connect(Edit_button, &PictureButton::clicked, this, &MainWindow::Edit_buttonClick);
}

void MainWindow::BuildSourceList() {
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setGeometry(847, 101, 17, 275);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ScrollBox1->setWidgetResizable(false);
    Panel_temp = new QWidget;
    Panel_temp->setObjectName(QStringLiteral("Panel_temp"));
    Panel_temp->resize(1, SourceListView::kHeight);
    ScrollBox1->setWidget(Panel_temp);
    ScrollBox1->verticalScrollBar()->setSingleStep(SourceListView::kWheelStep);
    ScrollBox1->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: #1d2431; border: none; margin: 0; }"
        "QScrollBar::handle:vertical { background: #3a475c; border-radius: 4px; min-height: 24px;"
        " margin: 2px 3px; }"
        "QScrollBar::handle:vertical:hover { background: #2f8ff0; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    ScrollBox1->verticalScrollBar()->installEventFilter(this);
    ScrollBox1->viewport()->installEventFilter(this);
    ScrollBox1->hide();

    PaintBox1 = new SourceListView(sources_, *ScrollBox1, this);
    PaintBox1->move(315, 100);
    PaintBox1->setConvertingCheck([this] { return Converting(); });
    ScrollBox1->raise();
    connect(PaintBox1, &SourceListView::itemSelected, this, &MainWindow::ListItemSelected);
    connect(PaintBox1, &SourceListView::checkToggled, this,
            [this] { RUN_Button->setEnabled(true); });
    connect(PaintBox1, &SourceListView::menuRequested, this,
            [this](QPoint at) { PopupMenu_list->popup(at); });

    PopupMenu_list = new QMenu(this);
    PopupMenu_list->setObjectName(QStringLiteral("PopupMenu_list"));
    PopupMenu_list->setStyleSheet(PopupMenu_info->styleSheet() +
                                  QStringLiteral("QMenu::item:disabled { color: #4c5563; }"));
    Edit2 = PopupMenu_list->addAction(QStringLiteral("Edit"), this, &MainWindow::Edit_buttonClick);
    Delete1 = PopupMenu_list->addAction(QStringLiteral("Delete"), this, &MainWindow::Delete1Click);
    PopupMenu_list->addSeparator();
    SelectAll1 =
        PopupMenu_list->addAction(QStringLiteral("Select All"), this, &MainWindow::SelectAll1Click);
    ClearAllSelect1 = PopupMenu_list->addAction(QStringLiteral("Deselect All"), this,
                                                &MainWindow::ClearAllSelect1Click);
    PopupMenu_list->addSeparator();
    Clear1 = PopupMenu_list->addAction(QStringLiteral("Clear"), this, &MainWindow::Clear_buttonClick);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Delete1->setObjectName(QStringLiteral("Delete1"));
    SelectAll1->setObjectName(QStringLiteral("SelectAll1"));
    ClearAllSelect1->setObjectName(QStringLiteral("ClearAllSelect1"));
    Clear1->setObjectName(QStringLiteral("Clear1"));
    for (QAction* entry : {Edit2, Delete1, SelectAll1, ClearAllSelect1, Clear1})
        entry->setEnabled(false);
}

bool MainWindow::Converting() const { return !cancel_Button->isHidden() || RunActive(); }

void MainWindow::SetListControlsEnabled(bool enabled) {
    for (QWidget* button : {static_cast<QWidget*>(Clear_button), static_cast<QWidget*>(Edit_button),
                            static_cast<QWidget*>(RUN_Button)})
        button->setEnabled(enabled);
    for (QAction* entry : {Edit2, Delete1, SelectAll1, ClearAllSelect1, Clear1})
        entry->setEnabled(enabled);
}

void MainWindow::FocusListScrollBar() {
    // The list takes the focus when nothing in the window has it, so its keys
    // and the wheel work. A control the user clicked or tabbed to keeps it:
    // repaints happen all the time while the user types or moves by keys.
    const QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && focus != this && isAncestorOf(focus)) return;
    if (PaintBox1->isEnabled() && !sources_.Empty()) PaintBox1->setFocus();
}

void MainWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    FocusListScrollBar();
}

void MainWindow::BuildParameterPanel() {
    parameterPanel = new ParameterPanel(
        sources_, {.enableRun = [this] { RUN_Button->setEnabled(true); }}, this);
    Join_check = parameterPanel->mergeCheck;
    Deinterlace_check = parameterPanel->deinterlaceCheck;
    Label20 = parameterPanel->deinterlaceLabel;
    // The wheel over the window scrolls the list. Over a selector it would
    // otherwise step the selector and rewrite every item without a word.
    for (QComboBox* selector : parameterPanel->findChildren<QComboBox*>())
        selector->installEventFilter(this);
}

void MainWindow::BuildProfilePicker() {
    PRO_MENU = new ProfilePicker(
        *catalogue_, settings_,
        {.hasSources = [this] { return !sources_.Empty(); },
         .inputRefused = [this] { return busy_->Active(); },
         .emptyList =
             [this] {
                 messages_.Show(QStringLiteral("Tips"),
                                QStringLiteral("Please click \"Load DVD or Load Video\" to start."),
                                MessageIcon::Information, MessageButtons::Ok);
             }},
        this);
    PRO_MENU->Setup(profile_bar, currentProfile_);
    connect(PRO_MENU, &ProfilePicker::profilePicked, this, &MainWindow::PRO_MENUPick);
}

void MainWindow::CloseProfilePicker() {
    if (PRO_MENU != nullptr) PRO_MENU->Close();
}

void MainWindow::PRO_MENUPick(int profile) {
    // A press on another icon while the pick lets pending events run would
    // start a second pick inside this one and leave the saved profile behind.
    if (sources_.Empty() || !catalogue_ || picking_) return;
    const QScopedValueRollback<bool> picking(picking_, true);
    ApplyProfileToList(sources_, *catalogue_, profile);
    parameterPanel->Fill(FillPanel(*catalogue_, profile, &sources_.Get(sources_.Count() - 1)));
    sources_.Changed();
    PRO_MENU->ShowOnBar(profile, -1);
    QCoreApplication::processEvents();
    const QString page = PRO_MENU->pages[static_cast<std::size_t>(PRO_MENU->currentPage)].Caption;
    if (RecordProfilePick(settings_, currentProfile_, profile, page.toStdString()))
        PRO_MENU->RebuildRecentPage();
    PRO_MENU->Close();
}

void MainWindow::LoadPanelFromSelectedItem() {
    const int selected = sources_.Selected();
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
    if (position < 0 || position >= sources_.Count()) return;
    preview_->FollowItem(position);
    parameterPanel->ItemSelected(sources_.Get(position), sources_.DVDMode());
}

bool MainWindow::ConfirmLeaveDvdMode() {
    if (sources_.Empty() || !sources_.DVDMode()) return true;
    const MessageAnswer answer =
        messages_.Show(QStringLiteral("Tip"),
                       QStringLiteral("If you want load video, you must remove current DVD title.\r"
                                      "Are you sure remove current DVD title?"),
                       MessageIcon::Question, MessageButtons::YesNo);
    return answer == MessageAnswer::Yes;
}

void MainWindow::ADD_videoClick() {
    if (!ConfirmLeaveDvdMode()) return;
    const QStringList paths = openFiles_ ? openFiles_(this) : QStringList();
    if (paths.isEmpty()) return;
    AddVideoPaths(paths);
}

void MainWindow::AddVideoPaths(const QStringList& paths,
                           const std::vector<SkippedFile>& alreadySkipped) {
    preview_->StopPreview();
    std::vector<SkippedFile> skipped = alreadySkipped;
    const int countBefore = sources_.Count();
    try {
        BusyScope busy(*busy_, {PRO_MENU});
        if (sources_.DVDMode()) {
            sources_.Clear();
        }
        sources_.SetDVDMode(false);
        if (catalogue_ && catalogue_->Count() > 0) {
            AppendVideoFiles(
                sources_, paths, catalogue_->At(currentProfile_), currentProfile_,
                [] { QCoreApplication::processEvents(); }, &skipped);
        }
    } catch (const std::exception&) {
        // Busy mode is over already. The files added so far stay, and they
        // are shown and usable as after a whole selection.
    }
    sources_.Changed();
    if (!sources_.Empty()) {
        LOGO_panel->hide();
        sources_.SetSelected(0);
        sources_.Get(0).Checked = true;
        sources_.Changed();
        preview_->FollowItem(0);
        SetListControlsEnabled(true);
        LoadPanelFromSelectedItem();
        FocusListScrollBar();
        // The last new card comes into view.
        if (sources_.Count() > countBefore) PaintBox1->ScrollIntoView(sources_.Count() - 1);
    }
    const QString message = SkippedFilesMessage(skipped);
    if (!message.isEmpty())
        messages_.Show(QStringLiteral("Clivora"), message, MessageIcon::Information,
                       MessageButtons::Ok);
}

void MainWindow::Clear_buttonClick() {
    preview_->StopPreview();
    sources_.Clear();
    ListEmptied();
}

void MainWindow::ListEmptied() {
    LOGO_panel->show();
    LOGO_panel->raise();
    // An open picker stays above the start picture.
    if (PRO_MENU->isVisible()) PRO_MENU->raise();
    SetListControlsEnabled(false);
    parameterPanel->SetSelectorsEnabled(false);
}

void MainWindow::Edit_buttonClick() {
    if (editor_ == nullptr || sources_.Empty()) return;
    hide();
    editor_->PrepareShowing(dvdSource);
    CentreOnScreen(*editor_);
    editor_->exec();
    show();
    RUN_Button->setEnabled(true);
}

void MainWindow::Delete1Click() {
    preview_->StopPreview();
    sources_.DeleteSelected();
    if (sources_.Empty()) ListEmptied();
}

void MainWindow::SelectAll1Click() {
    sources_.ForEach([](SourceItem& item) { item.Checked = true; });
    sources_.Changed();
}

void MainWindow::ClearAllSelect1Click() {
    sources_.ForEach([](SourceItem& item) { item.Checked = false; });
    sources_.Changed();
}

void MainWindow::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta != 0) PaintBox1->WheelTurn(delta > 0);
    QWidget::wheelEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel &&
        (watched == ScrollBox1->verticalScrollBar() || watched == ScrollBox1->viewport() ||
         qobject_cast<QComboBox*>(watched) != nullptr)) {
        // The list's own step, not the scroll bar's.
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (delta != 0) PaintBox1->WheelTurn(delta > 0);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::BuildInfoMenu() {
    PopupMenu_info = new QMenu(this);
    PopupMenu_info->setObjectName(QStringLiteral("PopupMenu_info"));
    PopupMenu_info->setStyleSheet(
        QStringLiteral("QMenu { background: #1d2431; color: #e6ebf2; border: 1px solid #2c3648;"
                       " font: 12px 'DejaVu Sans'; padding: 4px; }"
                       "QMenu::item { padding: 5px 22px; border-radius: 3px; }"
                       "QMenu::item:selected { background: #2f8ff0; }"
                       "QMenu::separator { height: 1px; background: #2c3648; margin: 4px 6px; }"));
    PopupMenu_info->addAction(QStringLiteral("Help Content"), this, &MainWindow::Help_Content1Click);
    PopupMenu_info->addAction(QStringLiteral("Email Support"), this, &MainWindow::Email_Support1Click);
    PopupMenu_info->addAction(QStringLiteral("Product Info"), this, &MainWindow::Product_Info1Click);
    PopupMenu_info->addAction(QStringLiteral("Check Latest Version"), this,
                              &MainWindow::Check_Latest_Version1Click);
    PopupMenu_info->addSeparator();
    PopupMenu_info->addAction(QStringLiteral("About"), this, &MainWindow::About1Click);
}

void MainWindow::setWaitWindow(WaitWindow* wait) {
    // Both backgrounds stay enabled, so the window can be moved while busy in
    // either state (leaving out only the expanded one would pin the compact
    // window in place).
    busy_ = std::make_unique<BusyMode>(*this, wait, std::vector<QWidget*>{MAIN_DUAN, MAIN_BACK});
}

void MainWindow::Fail(const QString& code) {
    messages_.Show(QStringLiteral("Clivora"), InitFailedMessage(code), MessageIcon::Error,
                   MessageButtons::Ok);
}

std::optional<QString> MainWindow::FormCreate(const StartupChecks& checks) {
    // The scroll bar as wide as the system's, its right edge kept in place.
    const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ScrollBox1);
    ScrollBox1->setGeometry(ScrollBox1->x() - (barWidth - 17), ScrollBox1->y(), barWidth,
                            ScrollBox1->height());
    lastOutputFile.clear();
    firstShow = true;
    Join_check->setChecked(false);

    LOGO_panel->move(8, 95);
    LOGO_panel->show();
    LOGO_panel->raise();
    ApplyRoundedRegion(this);

    const std::pair<const std::function<bool()>*, const char*> libraries[] = {
        {&checks.mediaLibraries, kCodeMediaLibraries},
        {&checks.soundLibrary, kCodeSound},
        {&checks.dvdPlugIn, kCodeDvdPlugIn},
    };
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
        currentProfile_ = std::clamp(settings_.Read(keys::kDefaultProfile), 0,
                                     std::max(0, catalogue_->HighestIndex()));
    } catch (const CatalogueError&) {
        Fail(QString::fromLatin1(kCodeCatalogue));
        return QString::fromLatin1(kCodeCatalogue);
    }
    BuildProfilePicker();

    EDIT1->setText(QString::fromStdString(settings_.OutputDir()));
    return std::nullopt;
}

bool MainWindow::Expanded() const { return MAIN_BACK->isVisible(); }

void MainWindow::TarvButton5Click() {
    QCoreApplication::processEvents();
    if (MAIN_BACK->isVisible()) {
        SetDesignedHeight(kCompactHeight);
        MAIN_DUAN->show();
        MAIN_BACK->hide();
        TarvButton5->setPicture(expandBarCompact_);
    } else {
        SetDesignedHeight(kExpandedHeight);
        KeepOnScreen(*this);
        MAIN_BACK->show();
        MAIN_DUAN->hide();
        TarvButton5->setPicture(expandBarExpanded_);
    }
    MAIN_BACK->lower();
    MAIN_DUAN->lower();
    ApplyRoundedRegion(this);
    QCoreApplication::processEvents();
}

void MainWindow::TarvButton6Click() { showMinimized(); }

void MainWindow::sys_maxClick() { close(); }

void MainWindow::TarvButton4Click() { PopupMenu_info->popup(TarvButton4->mapToGlobal(QPoint(0, 30))); }

void MainWindow::Help_Content1Click() {
    shell_.Open(QString::fromStdString((settings_.Location().programDir / "Help.html").string()));
}

void MainWindow::OpenLink(const StringKey& key) {
    shell_.Open(QString::fromStdString(settings_.Read(key)));
}

void MainWindow::Email_Support1Click() { OpenLink(links::kSupportMail); }
void MainWindow::Product_Info1Click() { OpenLink(links::kProductPage); }
void MainWindow::Check_Latest_Version1Click() { OpenLink(links::kLatestVersion); }

void MainWindow::About1Click() {
    if (about_ == nullptr) return;
    CentreOnScreen(*about_);
    about_->exec();
}

bool MainWindow::BringToFront() {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    return isActiveWindow();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOutForHeight();
    if (event->oldSize().height() != event->size().height()) ApplyRoundedRegion(this);
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    CentreOnScreen(*this);
    if (firstShow) {
        firstShow = false;
        QCoreApplication::processEvents();
        emit firstShown();
    }
}

}  // namespace clivora
