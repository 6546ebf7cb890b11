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

    MAIN_BACK = new DragBackground(this);
    MAIN_BACK->setGeometry(0, 0, size.width(), size.height());
    MAIN_BACK->setPicture(art::DialogBackground(size, title));

    sys_max = new PictureButton(this);
    sys_max->setObjectName(QStringLiteral("sys_max"));
    sys_max->setPicture(
        art::TitleButton(QSize(49, 20), art::Icon::Close, art::palette::kTitleBar, true));
    sys_max->move(size.width() - 49 - 2, 2);
    connect(sys_max, &PictureButton::clicked, this, &QDialog::reject);

    ApplyRoundedRegion(this);
}

}  // namespace clivora
