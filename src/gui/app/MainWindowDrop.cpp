// Files and folders dropped on the main window: video files and folders are
// added as "Add Video" adds them, a DVD image or VIDEO_TS folder becomes the
// DVD source, and a folder dropped on the output row becomes the output
// folder.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include "DroppedFiles.h"
#include "MainWindow.h"
#include "MessageService.h"
#include "PictureButton.h"

namespace clivora {

namespace {

// The local paths of a drop; empty when anything in it is not a local file.
QStringList LocalPaths(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) return {};
        paths << QFileInfo(url.toLocalFile()).absoluteFilePath();
    }
    return paths;
}

void Refuse(QDropEvent& event) {
    event.setDropAction(Qt::IgnoreAction);
    event.accept();
}

bool IsSingleFolder(const QStringList& paths) {
    return paths.size() == 1 && QFileInfo(paths.front()).isDir();
}

// Takes the drag and drop events of the output row's controls: only a single
// folder is taken there (a plain text field would append a file's path).
class OutputRowDrop : public QObject {
  public:
    OutputRowDrop(MainWindow& form, QObject* parent) : QObject(parent), form_(form) {}

  protected:
    // A drag event nobody accepts goes on to the window, which would add the
    // file as a video: a refused drop is accepted here with no action, which
    // ends it and shows the refusal.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDragMoveEvent*>(event);
                if (IsSingleFolder(LocalPaths(drag->mimeData())) &&
                    form_.outputFolderEdit->isEnabled())
                    drag->acceptProposedAction();
                else
                    Refuse(*drag);
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                if (form_.DropOnOutputRow(LocalPaths(drop->mimeData())))
                    drop->acceptProposedAction();
                else
                    Refuse(*drop);
                return true;
            }
            default:
                return QObject::eventFilter(watched, event);
        }
    }

  private:
    MainWindow& form_;
};

}  // namespace

void MainWindow::BuildDropTargets() {
    setAcceptDrops(true);
    // A frame round the window while files that can be dropped are over it.
    dropHighlight = new QWidget(this);
    dropHighlight->setObjectName(QStringLiteral("dropHighlight"));
    dropHighlight->setAttribute(Qt::WA_TransparentForMouseEvents);
    dropHighlight->setAttribute(Qt::WA_StyledBackground);
    dropHighlight->setStyleSheet(QStringLiteral(
        "#dropHighlight { border: 3px solid #2f8ff0; border-radius: 6px; background: "
        "rgba(47, 143, 240, 28); }"));
    dropHighlight->hide();
    auto* filter = new OutputRowDrop(*this, this);
    for (QWidget* control :
         {static_cast<QWidget*>(outputFolderEdit), static_cast<QWidget*>(chooseOutputFolderButton),
          static_cast<QWidget*>(openOutputFolderButton)}) {
        control->setAcceptDrops(true);
        control->installEventFilter(filter);
    }
}

bool MainWindow::DropOnOutputRow(const QStringList& paths) {
    if (!IsSingleFolder(paths) || !outputFolderEdit->isEnabled()) return false;
    SetOutputFolder(paths.front());
    return true;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Adding is refused while a run goes or the window is busy, as the
    // disabled "Add Video" button is.
    if (!LocalPaths(event->mimeData()).isEmpty() && addVideoButton->isEnabled()) {
        event->acceptProposedAction();
        dropHighlight->setGeometry(rect());
        dropHighlight->show();
        dropHighlight->raise();
    } else {
        event->ignore();
    }
}

void MainWindow::dragLeaveEvent(QDragLeaveEvent* event) {
    dropHighlight->hide();
    QWidget::dragLeaveEvent(event);
}

void MainWindow::dropEvent(QDropEvent* event) {
    dropHighlight->hide();
    const QStringList paths = LocalPaths(event->mimeData());
    if (paths.isEmpty() || !addVideoButton->isEnabled()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    DropPaths(paths);
}

void MainWindow::DropPaths(const QStringList& paths) {
    if (!addVideoButton->isEnabled()) return;
    const DroppedSources dropped = SortDroppedPaths(paths);
    if (!dropped.dvdSource.isEmpty()) {
        // A dropped DVD becomes the DVD source and loads as "Load DVD" does.
        emit dvdSourceDropped(dropped.dvdSource);
        dvdSource = dropped.dvdSource.toStdString();
        ShowDvdSource();
        onLoadDvdClicked();
        return;
    }
    if (dropped.videoFiles.isEmpty()) {
        const QString message = SkippedFilesMessage(dropped.skipped);
        if (!message.isEmpty())
            messages_.Show(QStringLiteral("Clivora"), message, MessageIcon::Information,
                           MessageButtons::Ok);
        return;
    }
    if (!ConfirmLeaveDvdMode()) return;
    AddVideoPaths(dropped.videoFiles, dropped.skipped);
}

}  // namespace clivora
