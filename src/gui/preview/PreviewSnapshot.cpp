// The snapshot button and its menu.
#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <ctime>

#include "MessageService.h"
#include "PictureButton.h"
#include "PreviewPanel.h"
#include "Settings.h"
#include "ShellService.h"
#include "Snapshot.h"
#include "SourceItem.h"

namespace clivora {
namespace {

// The save dialog with the filter entries "JPEG Image File (*.jpg)" (1) and
// "Bitmaps (*.bmp)" (2).
std::optional<PreviewPanel::Hooks::SaveAnswer> ShowSaveDialog(QWidget* parent,
                                                              const QString& folder,
                                                              const QString& proposed, int filter) {
    // The order is fixed by the hook's numbering: entry 1 is JPEG and 2 is BMP, each one above its
    // index here.
    const QStringList filters{PreviewPanel::tr("JPEG Image File (*.jpg)"),
                              PreviewPanel::tr("Bitmaps (*.bmp)")};
    QFileDialog dialog(parent, QString(), folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    // Any number other than 2 preselects JPEG.
    dialog.selectNameFilter(filters.value(filter == 2 ? 1 : 0));
    dialog.selectFile(proposed);
    // An empty answer means cancelled, and SaveSnapshot then ends without a message.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return PreviewPanel::Hooks::SaveAnswer{
        dialog.selectedFiles().first(),
        static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1};
}

QString ShowFolderDialog(QWidget* parent, const QString& start) {
    // Gives an empty string when cancelled, which onSelectSnapshotFolder takes as no change.
    return QFileDialog::getExistingDirectory(parent, QString(), start);
}

}  // namespace

void PreviewPanel::BuildSnapMenu(QWidget* window) {
    snapshotMenu = new QMenu(window);
    snapshotMenu->setObjectName(QStringLiteral("snapshotMenu"));
    jpegAction = snapshotMenu->addAction(QStringLiteral("JPEG"), this, &PreviewPanel::onJpegChosen);
    bmpAction = snapshotMenu->addAction(QStringLiteral("BMP"), this, &PreviewPanel::onBmpChosen);
    snapshotMenu->addSeparator();
    selectSnapshotFolderAction = snapshotMenu->addAction(tr("Select output folder"), this,
                                                         &PreviewPanel::onSelectSnapshotFolder);
    openSnapshotFolderAction = snapshotMenu->addAction(tr("Open output folder"), this,
                                                       &PreviewPanel::onOpenSnapshotFolder);
    jpegAction->setObjectName(QStringLiteral("jpegAction"));
    bmpAction->setObjectName(QStringLiteral("bmpAction"));
    selectSnapshotFolderAction->setObjectName(QStringLiteral("selectSnapshotFolderAction"));
    openSnapshotFolderAction->setObjectName(QStringLiteral("openSnapshotFolderAction"));
    jpegAction->setCheckable(true);
    bmpAction->setCheckable(true);
    // At start-up the menu shows the format of the settings.
    const bool jpeg = settings_.SnapIsJpeg();
    // setChecked does not emit triggered, so this does not run the handlers and writes nothing
    // back to the settings.
    jpegAction->setChecked(jpeg);
    bmpAction->setChecked(!jpeg);
    // The dialogs above are used where the caller gave no hook of its own, so the callers below
    // need not test these two for being empty.
    if (!hooks_.savePicture) hooks_.savePicture = ShowSaveDialog;
    if (!hooks_.browseFolder) hooks_.browseFolder = ShowFolderDialog;
}

QString PreviewPanel::SnapFolder() const {
    QString folder = QString::fromStdString(settings_.SnapDir());
    // Callers append a file name directly, so the folder has to end in a slash.
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

// Playback is held while the picture is taken and the dialog is open. The resume sits here and not
// in SaveSnapshot, so it happens on each of that method's early returns too. A preview that was
// already paused stays paused.
void PreviewPanel::onSnapshotClicked() {
    if (!player_.IsPausedOrIdle()) {
        player_.Pause();
        wasPlaying_ = true;
    }
    SaveSnapshot();
    if (wasPlaying_) {
        player_.Resume();
        wasPlaying_ = false;
    }
}

// Grabs the picture first and asks for a name afterwards, so the dialog cannot change what is
// saved. For a file the proposal uses the name without its last extension: `a.b.mp4` gives `a.b`.
void PreviewPanel::SaveSnapshot() {
    // The picture in 24 bits, a DVD title's stretched to its display aspect.
    const SourceItem* item = SelectedItem();
    const std::string aspect = TitleAspectName(item ? item->Title.Aspect : 999);
    SnapshotPicture picture;
    if (!GrabSnapshot(player_, aspect, picture)) return;  // no picture: nothing happens

    // Taken before the dialog opens, so the proposed name carries the time of the picture and not
    // of the saving.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // A file's picture is named after the file, a DVD title's after the title.
    const QString proposed = QString::fromStdString(
        item != nullptr && !list_.DVDMode()
            ? SnapshotProposedName(QFileInfo(QString::fromStdString(item->SourceFile))
                                       .completeBaseName()
                                       .toStdString(),
                                   local)
            : SnapshotProposedName(list_.Selected(), local));
    // The settings just preselect the format; the entry picked in the dialog decides the file name
    // below and is not written back.
    const int filter = settings_.SnapIsJpeg() ? 1 : 2;
    const auto answer = hooks_.savePicture(window_, SnapFolder(), proposed, filter);
    if (!answer) return;
    QString file = answer->file;
    // A bare name such as `shot.jpg` goes into the snapshot folder instead of the process's
    // working directory.
    if (QFileInfo(file).isRelative()) file = SnapFolder() + file;
    const std::string name = SnapshotFileName(file.toStdString(), answer->filter);
    // The qualifier is needed: inside the class the plain name finds the member function, which
    // takes no arguments.
    if (!clivora::SaveSnapshot(picture, name)) {
        messages_.Show(tr("Tips"), tr("Error, picture has not been saved."), MessageIcon::Error,
                       MessageButtons::Ok);
    }
}

void PreviewPanel::onSnapshotMenuClicked() {
    // Opens at the button's lower left corner. popup returns at once, and the choice arrives later
    // through the actions' slots.
    snapshotMenu->popup(snapshotMenuButton->mapToGlobal(QPoint(0, snapshotMenuButton->height())));
}

void PreviewPanel::onJpegChosen() {
    // A click toggles a checkable action, so choosing the format already ticked would clear it.
    // Setting both ticks outright keeps exactly one on.
    jpegAction->setChecked(true);
    bmpAction->setChecked(false);
    settings_.Write(keys::kSnapshotFormat, "JPEG");
}

void PreviewPanel::onBmpChosen() {
    jpegAction->setChecked(false);
    bmpAction->setChecked(true);
    settings_.Write(keys::kSnapshotFormat, "BMP");
}

void PreviewPanel::onSelectSnapshotFolder() {
    const QString start = QString::fromStdString(settings_.SnapDir());
    // Handles events still waiting, such as repaints after the menu closed, before the dialog
    // takes over.
    QCoreApplication::processEvents();
    const QString chosen = hooks_.browseFolder(window_, start);
    // Cancelling writes the old folder back, so the setting keeps its value.
    settings_.WriteSnapDir((chosen.isEmpty() ? start : chosen).toStdString());
}

void PreviewPanel::onOpenSnapshotFolder() {
    shell_.Open(QString::fromStdString(settings_.SnapDir()));
}

}  // namespace clivora
