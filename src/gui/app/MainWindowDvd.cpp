// Loading a DVD from the main window: the source menu (drives, a VIDEO_TS
// folder, an ISO image), the load-mode question, the progress window, and the
// list and panel afterwards. The titles themselves are made by the loader.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>

#include "Artwork.h"
#include "CoreTexts.h"
#include "DVDPlugIn.h"
#include "DvdLoadJob.h"
#include "DvdLoader.h"
#include "DvdWindows.h"
#include "MainWindow.h"
#include "MessageService.h"
#include "ParameterPanel.h"
#include "PictureButton.h"
#include "PreviewPanel.h"
#include "ProfilePicker.h"
#include "SourceListView.h"
#include "WindowShape.h"

namespace clivora {

namespace {

// Runs the folder dialog modally and returns its first selected path. Cancelling, or accepting
// with nothing selected, gives an empty string, which onSelectDvdFolder takes as "keep the current
// source".
QString ShowDvdFolderBrowser(QWidget* parent, const QString& start) {
    QFileDialog dialog(parent, MainWindow::tr("Select DVD Folder"), start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

QString ShowIsoOpenDialog(QWidget* parent, const QString& startFolder) {
    QFileDialog dialog(parent);
    // With no start folder the dialog keeps its own default directory.
    if (!startFolder.isEmpty()) dialog.setDirectory(startFolder);
    dialog.setObjectName(QStringLiteral("isoOpenDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setSizeGripEnabled(true);
    dialog.setNameFilters(
        {MainWindow::tr("ISO Files(*.iso) (*.iso)"), MainWindow::tr("All Files(*.*) (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

}  // namespace

// Joins the loader's events to the window. The enumerated event leads to onDvdEnumerated, which
// starts the load; begin, step and added then fill the progress window and the list, and loaded
// ends in onDvdTitlesLoaded. The progress window may be null, so each handler that uses it checks
// first.
void MainWindow::setDvdLoading(DVDPlugIn* plugIn, DvdLoadDialog* modeDialog,
                               DvdLoadProgressWindow* progress) {
    dvdPlugIn_ = plugIn;
    loadDvdDialog_ = modeDialog;
    loadDvdProgress_ = progress;
    // The old job goes before a new one is built. With a null plug-in none replaces it: dvdJob_
    // stays empty, LoadingDvd() is false and onLoadDvdClicked returns at once.
    dvdJob_.reset();
    if (plugIn == nullptr) return;
    DvdLoadJob::Events events;
    events.enumerated = [this](int count) { onDvdEnumerated(count); };
    events.begin = [this](int maximum) {
        if (loadDvdProgress_ == nullptr) return;
        loadDvdProgress_->progressBar->setRange(0, maximum);
        loadDvdProgress_->progressBar->setValue(0);
        // kDvdAddText is written as a prefix for a title's label, as the step handler uses it.
        // Here it stands alone, so the blanks at its ends are trimmed.
        loadDvdProgress_->countLabel->setText(CoreText(kDvdAddText).trimmed());
        CentreOnScreen(*loadDvdProgress_);
        loadDvdProgress_->show();
    };
    events.step = [this](const DvdLoadStep& step) {
        if (loadDvdProgress_ == nullptr) return;
        loadDvdProgress_->progressBar->setValue(step.position);
        loadDvdProgress_->countLabel->setText(CoreTextWithPrefix(step.label, kDvdAddText));
    };
    // Ownership of the item moves into the list, which onDvdEnumerated has emptied before the load
    // began.
    events.added = [this](std::unique_ptr<SourceItem> item) { sources_.Append(std::move(item)); };
    events.loaded = [this] { onDvdTitlesLoaded(); };
    // Draws the thumbnail from the title number and duration alone, so unlike the other handlers
    // it captures no window.
    events.thumbnail = [](int titleNumber, const std::string& duration) {
        return std::make_unique<ListThumbnail>(
            DvdTitleCard(titleNumber, QString::fromStdString(duration)));
    };
    dvdJob_ = std::make_unique<DvdLoadJob>(this, *plugIn, std::move(events));
    // The progress window's buttons stop the loading before its next title.
    if (progress != nullptr) {
        for (PictureButton* button : {progress->cancelButton, progress->closeButton}) {
            // The job is looked up at the click, not captured, so a click after the job was reset
            // does nothing and one after a replacement reaches the current job.
            connect(button, &PictureButton::clicked, this, [this] {
                if (dvdJob_) dvdJob_->Cancel();
            });
        }
    }
}

bool MainWindow::LoadingDvd() const { return dvdJob_ && dvdJob_->Busy(); }

// Replaces the built-in folder dialog. An empty function brings ShowDvdFolderBrowser back.
void MainWindow::setDvdFolderBrowseService(
    std::function<QString(QWidget*, const QString&)> browse) {
    browseDvdFolder_ = std::move(browse);
}

// Replaces the built-in image dialog. The service gets the parent only, not the start folder that
// onSelectIsoFile works out.
void MainWindow::setIsoOpenService(std::function<QString(QWidget*)> open) {
    openIsoFile_ = std::move(open);
}

// May be called again with a new drive list: the unique connections keep one click handler per
// button, and the old menu is replaced. Each call also sets dvdSource back to the first drive, or
// to empty without drives, so a folder or image chosen before is dropped. infoMenu and both
// buttons must exist by then.
void MainWindow::BuildSourceMenu(const std::vector<std::string>& drives) {
    connect(loadDvdButton, &PictureButton::clicked, this, &MainWindow::onLoadDvdClicked,
            Qt::UniqueConnection);
    connect(dvdSourceMenuButton, &PictureButton::clicked, this, &MainWindow::onDvdSourceMenuClicked,
            Qt::UniqueConnection);
    if (dvdSourceMenu != nullptr) dvdSourceMenu->deleteLater();
    dvdSourceMenu = new QMenu(this);
    dvdSourceMenu->setObjectName(QStringLiteral("dvdSourceMenu"));
    dvdSourceMenu->setStyleSheet(infoMenu->styleSheet() +
                                 QStringLiteral("QMenu::item:disabled { color: #4c5563; }"));
    if (drives.empty()) {
        QAction* none = dvdSourceMenu->addAction(tr("No DVD Device found"));
        none->setObjectName(QStringLiteral("dvdDeviceMenu"));
        none->setEnabled(false);
        // The old submenu goes with the old menu, so the pointer must not keep its address.
        dvdDeviceMenu = nullptr;
    } else {
        dvdDeviceMenu = dvdSourceMenu->addMenu(tr("Select DVD Device"));
        dvdDeviceMenu->setObjectName(QStringLiteral("dvdDeviceMenu"));
        dvdDeviceMenu->setStyleSheet(dvdSourceMenu->styleSheet());
        for (const std::string& drive : drives) {
            const QString device = QString::fromStdString(drive);
            // The drive is captured by value, because the action outlives the caller's vector.
            dvdDeviceMenu->addAction(device, this, [this, drive] {
                dvdSource = drive;
                ShowDvdSource();
            });
        }
    }
    dvdSourceMenu->addSeparator();
    dvdSourceMenu->addAction(tr("Select DVD Folder"), this, &MainWindow::onSelectDvdFolder)
        ->setObjectName(QStringLiteral("selectDvdFolderAction"));
    dvdSourceMenu->addAction(tr("Select ISO File"), this, &MainWindow::onSelectIsoFile)
        ->setObjectName(QStringLiteral("selectIsoFileAction"));
    dvdSource = drives.empty() ? std::string() : drives.front();
    ShowDvdSource();
}

// Puts the current source on the load button. The name is the volume label for an image file, the
// folder's name for a folder, and otherwise the file name; if all are empty the caption stays
// "Load DVD". Call it after every change of dvdSource, or the button shows the old source.
void MainWindow::ShowDvdSource() {
    const QString source = QString::fromStdString(dvdSource);
    // onSelectDvdFolder stores folders with a trailing separator, for which fileName() would be
    // empty; cleanPath removes it. "/media/Film/VIDEO_TS/" becomes "/media/Film/VIDEO_TS", whose
    // file name is VIDEO_TS, so the caption is taken from the parent, "Film".
    const QFileInfo info(QDir::cleanPath(source));
    QString name;
    if (info.isFile() && dvdPlugIn_ != nullptr && dvdPlugIn_->Loaded()) {
        try {
            name = QString::fromStdString(dvdPlugIn_->VolumeLabel(dvdSource)).trimmed();
        } catch (const std::exception&) {
            // No label: the file's name below.
        }
    }
    if (name.isEmpty() && info.isDir()) {
        // A VIDEO_TS folder is named after the disc folder that holds it.
        name = info.fileName().compare(QStringLiteral("VIDEO_TS"), Qt::CaseInsensitive) == 0
                   ? info.dir().dirName()
                   : info.fileName();
    }
    if (name.isEmpty()) name = info.isFile() ? info.completeBaseName() : info.fileName();
    QString caption = tr("Load DVD");
    if (!name.isEmpty()) {
        constexpr int kLongest = 12;
        // The ellipsis counts towards the limit: 12 characters stay whole, while the 14 of
        // "HOLIDAY_FILM_1" become the first 11 and the ellipsis, "HOLIDAY_FIL…".
        caption = name.size() > kLongest ? name.left(kLongest - 1) + QChar(0x2026) : name;
    }
    loadDvdButton->setPicture(art::ToolbarButton({127, 62}, art::Icon::Disc, caption));
    // The caption is part of the picture, so assistive tools need it as text too.
    loadDvdButton->setAccessibleName(caption);
    loadDvdButton->setToolTip(
        source.isEmpty() ? tr("Load the titles of a DVD (no drive found: choose a "
                              "folder or ISO image with the arrow)")
                         : tr("Load the titles of %1").arg(QDir::toNativeSeparators(source)));
}

void MainWindow::onDvdSourceMenuClicked() {
    dvdSourceMenu->popup(
        dvdSourceMenuButton->mapToGlobal(QPoint(0, dvdSourceMenuButton->height())));
}

void MainWindow::onSelectDvdFolder() {
    QString start;
    // A remembered folder that has been removed or unmounted since is not offered as the start.
    if (!lastDvdFolder.empty() && QDir(QString::fromStdString(lastDvdFolder)).exists())
        start = QString::fromStdString(lastDvdFolder);
    const QString chosen =
        browseDvdFolder_ ? browseDvdFolder_(this, start) : ShowDvdFolderBrowser(this, start);
    if (chosen.isEmpty()) return;
    QString folder = QDir::toNativeSeparators(chosen);
    // The separator is added only when absent, as a root path already ends with one.
    if (!folder.endsWith(QDir::separator())) folder += QDir::separator();
    lastDvdFolder = folder.toStdString();
    dvdSource = lastDvdFolder;
    ShowDvdSource();
}

void MainWindow::onSelectIsoFile() {
    // The folder of the image chosen last, else where videos were added last.
    const QFileInfo current(QString::fromStdString(dvdSource));
    const QString start = current.isFile() ? current.absolutePath() : lastVideoFolder;
    const QString chosen = openIsoFile_ ? openIsoFile_(this) : ShowIsoOpenDialog(this, start);
    // Cancelling leaves the source and the button as they were.
    if (chosen.isEmpty()) return;
    dvdSource = chosen.toStdString();
    ShowDvdSource();
}

void MainWindow::onLoadDvdClicked() {
    // The job is tested before the plug-in: a job exists only when the plug-in given was not null.
    // The catalogue must hold a profile because the load passes the current one on.
    if (!dvdJob_ || !dvdPlugIn_->Loaded() || !catalogue_ || catalogue_->Count() == 0) return;
    if (dvdJob_->Busy()) return;
    // Only files are asked about; DVD titles already in the list are replaced without a question.
    if (!sources_.Empty() && !sources_.DVDMode()) {
        const int count = sources_.Count();
        const QString question =
            count == 1
                ? tr("Loading a DVD replaces the file in the list. Continue?")
                : tr("Loading a DVD replaces the %1 files in the list. Continue?").arg(count);
        const MessageAnswer answer =
            messages_.Show(tr("Load DVD"), question, MessageIcon::Question, MessageButtons::YesNo);
        if (answer != MessageAnswer::Yes) return;
    }
    // This Enter is matched by one Leave, in onDvdEnumerated when there are no titles, else in
    // onDvdTitlesLoaded.
    busy_->Enter({profilePicker});
    // Kept apart from dvdSource so that Load opens the very source that was enumerated, whatever
    // the menu has set since.
    loadingDvdSource_ = dvdSource;
    dvdJob_->Enumerate(dvdSource);  // onDvdEnumerated goes on
}

void MainWindow::onDvdEnumerated(int count) {
    // Nothing has touched the list yet, so a disc without titles leaves it as it was.
    if (count <= 0) {
        busy_->Leave();
        messages_.Show(tr("Message"), CoreText(kNoDvdTitles), MessageIcon::Information,
                       MessageButtons::Ok);
        emit dvdLoadEnded();
        return;
    }
    // The busy window goes; the controls stay disabled until the titles are in.
    busy_->EndWaiting();
    if (loadDvdDialog_ != nullptr) {
        CentreOnScreen(*loadDvdDialog_);
        // The dialog's result is not used: the mode is read from the settings below, after it
        // closes, and also when the dialog is skipped.
        if (!settings_.Read(keys::kSkipDvdLoadDialog)) loadDvdDialog_->exec();
    }
    const bool allMovies = settings_.Read(keys::kDvdLoadAllMovies);
    // The titles replace the list: files still being probed do not join it.
    CancelAdding();
    if (loadDvdProgress_ != nullptr) loadDvdProgress_->cancelRequested = false;
    sources_.SetDVDMode(true);
    // Emptied before Load, because the added event appends the titles one at a time.
    sources_.Clear();
    dvdJob_->Load(loadingDvdSource_, count,
                  allMovies ? DvdLoadMode::AllMovies : DvdLoadMode::MainMovie,
                  catalogue_->At(currentProfile_), currentProfile_);  // onDvdTitlesLoaded ends it
}

void MainWindow::onDvdTitlesLoaded() {
    busy_->Leave();
    if (loadDvdProgress_ != nullptr) loadDvdProgress_->hide();
    // With no title added, the steps that need an item 0 are left out; dvdLoadEnded is emitted all
    // the same, so whoever waits for it goes on.
    if (!sources_.Empty()) {
        logoPanel->hide();
        sources_.SetSelected(0);
        sources_.Changed();
        preview_->FollowItem(0);  // item 0's "opendvd:" address, its time and the play button
        SetListControlsEnabled(true);
        LoadPanelFromSelectedItem();
        FocusListScrollBar();
    }
    emit dvdLoadEnded();
}

}  // namespace clivora
