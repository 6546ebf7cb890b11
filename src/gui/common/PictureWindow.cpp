/*
 * Builds the common shell of a borderless dialog: a background picture over its whole area, a
 * close button that rejects it, and a rounded mask.
 */
#include "PictureWindow.h"

#include "Artwork.h"
#include "PictureButton.h"
#include "WindowShape.h"

namespace clivora {

PictureWindow::PictureWindow(const QString& objectName, const QString& title, QSize size,
                             QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog) {
    setObjectName(objectName);
    setWindowTitle(title);
    setFixedSize(size);
    setModal(true);

    background = new DragBackground(this);
    background->setGeometry(0, 0, size.width(), size.height());
    background->setPicture(art::DialogBackground(size, title));

    closeButton = new PictureButton(this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setPicture(
        art::TitleButton(QSize(49, 20), art::Icon::Close, art::palette::kTitleBar, true));
    // Keeps 2 pixels free at the right: in a 400-wide window the button starts at 349.
    closeButton->move(size.width() - 49 - 2, 2);
    connect(closeButton, &PictureButton::clicked, this, &QDialog::reject);

    // The mask is computed from the current size, so this must follow setFixedSize.
    ApplyRoundedRegion(this);
}

}  // namespace clivora
