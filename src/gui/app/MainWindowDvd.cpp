// Loading a DVD from the main window: the source menu (drives, a VIDEO_TS
// folder, an ISO image), the load-mode question, the progress window, and the
// list and panel afterwards. The titles themselves are made by the loader.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>

#include "DVDPlugIn.h"
#include "DvdLoader.h"
#include "DvdWindows.h"
#include "MainWindow.h"
#include "MessageService.h"
#include "ParameterPanel.h"
#include "PreviewPanel.h"
#include "ProfilePicker.h"
#include "SourceListView.h"
#include "PictureButton.h"
#include "WindowShape.h"

namespace clivora {

namespace {

QString ShowDvdFolderBrowser(QWidget* parent, const QString& start) {
    QFileDialog dialog(parent, QStringLiteral("Select DVD Folder"), start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

QString ShowIsoOpenDialog(QWidget* parent) {
    QFileDialog OpenDialog1(parent);
    OpenDialog1.setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1.setFileMode(QFileDialog::ExistingFile);
    OpenDialog1.setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1.setOption(QFileDialog::ReadOnly, false);
    OpenDialog1.setSizeGripEnabled(true);
    OpenDialog1.setNameFilters(
        {QStringLiteral("ISO Files(*.iso) (*.iso)"), QStringLiteral("All Files(*.*) (*)")});
    if (OpenDialog1.exec() != QDialog::Accepted || OpenDialog1.selectedFiles().isEmpty()) return {};
    return OpenDialog1.selectedFiles().first();
}

}  // namespace

void MainWindow::setDvdLoading(DVDPlugIn* plugIn, DvdLoadDialog* modeDialog,
                           DvdLoadProgressWindow* progress) {
    dvdPlugIn_ = plugIn;
    loadDvdDialog_ = modeDialog;
    loadDvdProgress_ = progress;
}

void MainWindow::setDvdFolderBrowseService(std::function<QString(QWidget*, const QString&)> browse) {
    browseDvdFolder_ = std::move(browse);
}

void MainWindow::setIsoOpenService(std::function<QString(QWidget*)> open) {
    openIsoFile_ = std::move(open);
}

void MainWindow::BuildSourceMenu(const std::vector<std::string>& drives) {
    connect(DVD_Button, &PictureButton::clicked, this, &MainWindow::DVD_ButtonClick,
            Qt::UniqueConnection);
    connect(select_Button, &PictureButton::clicked, this, &MainWindow::select_ButtonClick,
            Qt::UniqueConnection);
    if (PopupMenu1 != nullptr) PopupMenu1->deleteLater();
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->setStyleSheet(PopupMenu_info->styleSheet() +
                              QStringLiteral("QMenu::item:disabled { color: #4c5563; }"));
    if (drives.empty()) {
        QAction* none = PopupMenu1->addAction(QStringLiteral("No DVD Device found"));
        none->setObjectName(QStringLiteral("SelectDVDDevice1"));
        none->setEnabled(false);
        SelectDVDDevice1 = nullptr;
    } else {
        SelectDVDDevice1 = PopupMenu1->addMenu(QStringLiteral("Select DVD Device"));
        SelectDVDDevice1->setObjectName(QStringLiteral("SelectDVDDevice1"));
        SelectDVDDevice1->setStyleSheet(PopupMenu1->styleSheet());
        for (const std::string& drive : drives) {
            const QString device = QString::fromStdString(drive);
            SelectDVDDevice1->addAction(device, this, [this, drive] { dvdSource = drive; });
        }
    }
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("Select DVD Folder"), this, &MainWindow::SelectDVDFolder1Click)
        ->setObjectName(QStringLiteral("SelectDVDFolder1"));
    PopupMenu1->addAction(QStringLiteral("Select ISO File"), this, &MainWindow::SelectISOFile1Click)
        ->setObjectName(QStringLiteral("SelectISOFile1"));
    dvdSource = drives.empty() ? std::string() : drives.front();
}

void MainWindow::select_ButtonClick() {
    PopupMenu1->popup(select_Button->mapToGlobal(QPoint(0, select_Button->height())));
}

void MainWindow::SelectDVDFolder1Click() {
    QString start;
    if (!lastDvdFolder.empty() && QDir(QString::fromStdString(lastDvdFolder)).exists())
        start = QString::fromStdString(lastDvdFolder);
    const QString chosen =
        browseDvdFolder_ ? browseDvdFolder_(this, start) : ShowDvdFolderBrowser(this, start);
    if (chosen.isEmpty()) return;
    QString folder = QDir::toNativeSeparators(chosen);
    if (!folder.endsWith(QDir::separator())) folder += QDir::separator();
    lastDvdFolder = folder.toStdString();
    dvdSource = lastDvdFolder;
}

void MainWindow::SelectISOFile1Click() {
    const QString chosen = openIsoFile_ ? openIsoFile_(this) : ShowIsoOpenDialog(this);
    if (!chosen.isEmpty()) dvdSource = chosen.toStdString();
}

void MainWindow::DVD_ButtonClick() {
    if (dvdPlugIn_ == nullptr || !dvdPlugIn_->Loaded() || !catalogue_ || catalogue_->Count() == 0)
        return;
    if (!sources_.Empty() && !sources_.DVDMode()) {
        const MessageAnswer answer =
            messages_.Show(QStringLiteral("Tip"),
                           QStringLiteral("If you want load DVD, you must remove current video.\r"
                                          "Are you sure remove current video?"),
                           MessageIcon::Question, MessageButtons::YesNo);
        if (answer != MessageAnswer::Yes) return;
    }
    busy_->Enter({PRO_MENU});
    const int count = dvdPlugIn_->EnumTitle(dvdSource);
    if (count <= 0) {
        busy_->Leave();
        messages_.Show(QStringLiteral("Message"), QString::fromLatin1(kNoDvdTitles),
                       MessageIcon::Information, MessageButtons::Ok);
        return;
    }
    // The busy window goes; the controls stay disabled until the titles are in.
    busy_->EndWaiting();
    if (loadDvdDialog_ != nullptr) {
        CentreOnScreen(*loadDvdDialog_);
        if (!settings_.Read(keys::kSkipDvdLoadDialog)) loadDvdDialog_->exec();
    }
    const bool allMovies = settings_.Read(keys::kDvdLoadAllMovies);
    try {
        LoadDvdTitles(count, allMovies);
    } catch (const std::exception&) {
        // The titles added so far stay and are shown as after a whole load.
    }
    busy_->Leave();
    if (loadDvdProgress_ != nullptr) loadDvdProgress_->hide();
    if (sources_.Empty()) return;

    LOGO_panel->hide();
    sources_.SetSelected(0);
    sources_.Changed();
    preview_->FollowItem(0);  // item 0's "opendvd:" address, duration and play button
    SetListControlsEnabled(true);
    LoadPanelFromSelectedItem();
    FocusListScrollBar();
}

void MainWindow::LoadDvdTitles(int count, bool allMovies) {
    DvdLoadProgressWindow* progress = loadDvdProgress_;
    if (progress != nullptr) progress->cancelRequested = false;
    DvdLoadHooks hooks;
    hooks.begin = [progress](int maximum) {
        if (progress == nullptr) return;
        progress->progressBar->setRange(0, maximum);
        progress->progressBar->setValue(0);
        progress->countLabel->setText(QStringLiteral("Add:"));
        CentreOnScreen(*progress);
        progress->show();
    };
    hooks.step = [progress](const DvdLoadStep& step) {
        if (progress != nullptr) {
            progress->progressBar->setValue(step.position);
            progress->countLabel->setText(QString::fromStdString(step.label));
        }
        QCoreApplication::processEvents();
    };
    hooks.cancelled = [progress] { return progress != nullptr && progress->cancelRequested; };
    hooks.thumbnail = [](int titleNumber, const std::string& duration) {
        return std::make_unique<ListThumbnail>(
            DvdTitleCard(titleNumber, QString::fromStdString(duration)));
    };
    clivora::LoadDvdTitles(*dvdPlugIn_, dvdSource, count,
                           allMovies ? DvdLoadMode::AllMovies : DvdLoadMode::MainMovie,
                           catalogue_->At(currentProfile_), currentProfile_, sources_, hooks);
}

}  // namespace clivora
