#include "AboutWindow.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include "Artwork.h"
#include "Links.h"
#include "Settings.h"
#include "ShellService.h"
#include "PictureButton.h"
#include "WindowShape.h"

namespace clivora {

namespace {

QLabel* LinkLabel(QWidget* parent, const QString& address, int y) {
    auto* label = new QLabel(address, parent);
    label->setGeometry(112, y, 290, 20);
    label->setCursor(Qt::PointingHandCursor);
    label->setStyleSheet(QStringLiteral(
        "QLabel { color: #4da6ff; font: 12px 'DejaVu Sans'; background: transparent; }"
        "QLabel:hover { text-decoration: underline; }"));
    return label;
}

}  // namespace

AboutWindow::AboutWindow(ShellService& shell, const SettingsStore& settings, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog), shell_(shell) {
    setObjectName(QStringLiteral("AboutWindow"));
    setWindowTitle(QStringLiteral("About Clivora"));
    setFixedSize(431, 267);
    setModal(true);

    background = new DragBackground(this);
    background->setGeometry(0, 0, 431, 267);
    background->setPicture(art::AboutBackground());

    ver = new QLabel(QString::fromLatin1(kProgramVersion), this);
    ver->setObjectName(QStringLiteral("ver"));
    ver->hide();

    const SettingsView view = settings.Open();
    Label_home = LinkLabel(this, QString::fromStdString(view.Read(links::kHomePage)), 146);
    Label_product = LinkLabel(this, QString::fromStdString(view.Read(links::kProductPage)), 172);
    Label_home->installEventFilter(this);
    Label_product->installEventFilter(this);

    sys_max = new PictureButton(this);
    sys_max->setPicture(
        art::TitleButton(QSize(49, 20), art::Icon::Close, art::palette::kTitleBar, true));
    sys_max->move(431 - 49 - 2, 2);
    connect(sys_max, &PictureButton::clicked, this, &AboutWindow::sys_maxClick);

    ApplyRoundedRegion(this);
}

bool AboutWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Label_home) Label_homeClick();
        if (watched == Label_product) Label_productClick();
    }
    return QDialog::eventFilter(watched, event);
}

void AboutWindow::Label_homeClick() { shell_.Open(Label_home->text()); }
void AboutWindow::Label_productClick() { shell_.Open(Label_product->text()); }
void AboutWindow::sys_maxClick() { close(); }

}  // namespace clivora
