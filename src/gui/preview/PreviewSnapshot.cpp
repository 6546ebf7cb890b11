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

#include "SourceItem.h"
#include "MessageService.h"
#include "PreviewPanel.h"
#include "Settings.h"
#include "ShellService.h"
#include "Snapshot.h"
#include "PictureButton.h"

namespace clivora {
namespace {

// The save dialog with the filter entries "JPEG Image File (*.jpg)" (1) and
// "Bitmaps (*.bmp)" (2).
std::optional<PreviewPanel::Hooks::SaveAnswer> ShowSaveDialog(QWidget* parent,
                                                               const QString& folder,
                                                               const QString& proposed,
                                                               int filter) {
    const QStringList filters{QStringLiteral("JPEG Image File (*.jpg)"),
                              QStringLiteral("Bitmaps (*.bmp)")};
    QFileDialog dialog(parent, QString(), folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(filter == 2 ? 1 : 0));
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return PreviewPanel::Hooks::SaveAnswer{
        dialog.selectedFiles().first(),
        static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1};
}

QString ShowFolderDialog(QWidget* parent, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, QString(), start);
}

}  // namespace

void PreviewPanel::BuildSnapMenu(QWidget* window) {
    snap_menu = new QMenu(window);
    snap_menu->setObjectName(QStringLiteral("snap_menu"));
    Jpeg1 = snap_menu->addAction(QStringLiteral("JPEG"), this, &PreviewPanel::Jpeg1Click);
    Bmp1 = snap_menu->addAction(QStringLiteral("BMP"), this, &PreviewPanel::Bmp1Click);
    snap_menu->addSeparator();
    Selectoutputfolder1 = snap_menu->addAction(QStringLiteral("Select output folder"), this,
                                               &PreviewPanel::Selectoutputfolder1Click);
    Openoutputfolder1 = snap_menu->addAction(QStringLiteral("Open output folder"), this,
                                             &PreviewPanel::Openoutputfolder1Click);
    Jpeg1->setObjectName(QStringLiteral("Jpeg1"));
    Bmp1->setObjectName(QStringLiteral("Bmp1"));
    Selectoutputfolder1->setObjectName(QStringLiteral("Selectoutputfolder1"));
    Openoutputfolder1->setObjectName(QStringLiteral("Openoutputfolder1"));
    Jpeg1->setCheckable(true);
    Bmp1->setCheckable(true);
    // At start-up the menu shows the format of the settings.
    const bool jpeg = settings_.SnapIsJpeg();
    Jpeg1->setChecked(jpeg);
    Bmp1->setChecked(!jpeg);
    if (!hooks_.savePicture) hooks_.savePicture = ShowSaveDialog;
    if (!hooks_.browseFolder) hooks_.browseFolder = ShowFolderDialog;
}

QString PreviewPanel::SnapFolder() const {
    QString folder = QString::fromStdString(settings_.SnapDir());
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

void PreviewPanel::snap_buttonClick() {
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

void PreviewPanel::SaveSnapshot() {
    // The picture in 24 bits, a DVD title's stretched to its display aspect.
    const SourceItem* item = SelectedItem();
    const std::string aspect = TitleAspectName(item ? item->Title.Aspect : 999);
    SnapshotPicture picture;
    if (!GrabSnapshot(player_, aspect, picture)) return;  // no picture: nothing happens

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const QString proposed = QString::fromStdString(SnapshotProposedName(list_.Selected(), local));
    const int filter = settings_.SnapIsJpeg() ? 1 : 2;
    const auto answer = hooks_.savePicture(window_, SnapFolder(), proposed, filter);
    if (!answer) return;
    QString file = answer->file;
    if (QFileInfo(file).isRelative()) file = SnapFolder() + file;
    const std::string name = SnapshotFileName(file.toStdString(), answer->filter);
    if (!clivora::SaveSnapshot(picture, name)) {
        messages_.Show(QStringLiteral("Tips"), QStringLiteral("Error, picture has not been saved."),
                       MessageIcon::Error, MessageButtons::Ok);
    }
}

void PreviewPanel::snot_buttonClick() {
    snap_menu->popup(snot_button->mapToGlobal(QPoint(0, snot_button->height())));
}

void PreviewPanel::Jpeg1Click() {
    Jpeg1->setChecked(true);
    Bmp1->setChecked(false);
    settings_.Write(keys::kSnapshotFormat, "JPEG");
}

void PreviewPanel::Bmp1Click() {
    Jpeg1->setChecked(false);
    Bmp1->setChecked(true);
    settings_.Write(keys::kSnapshotFormat, "BMP");
}

void PreviewPanel::Selectoutputfolder1Click() {
    const QString start = QString::fromStdString(settings_.SnapDir());
    QCoreApplication::processEvents();
    const QString chosen = hooks_.browseFolder(window_, start);
    settings_.WriteSnapDir((chosen.isEmpty() ? start : chosen).toStdString());
}

void PreviewPanel::Openoutputfolder1Click() {
    shell_.Open(QString::fromStdString(settings_.SnapDir()));
}

}  // namespace clivora
