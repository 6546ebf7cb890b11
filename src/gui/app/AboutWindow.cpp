/*
 * Builds a fixed-size, frameless modal dialog with a drawn background, two clickable web addresses
 * and a close button. The addresses are read from the settings once, in the constructor, and
 * become the text of the labels; a click hands that same text to the shell service. The dialog
 * filters the labels' events to notice the clicks. The shell service is held by reference and has
 * to outlive the window.
 */
#include "AboutWindow.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include "Artwork.h"
#include "Links.h"
#include "PictureButton.h"
#include "Settings.h"
#include "ShellService.h"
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
    setWindowTitle(tr("About Clivora"));
    setFixedSize(431, 267);
    setModal(true);

    background = new DragBackground(this);
    background->setGeometry(0, 0, 431, 267);
    background->setPicture(art::AboutBackground());

    versionLabel = new QLabel(QString::fromLatin1(kProgramVersion), this);
    versionLabel->setObjectName(QStringLiteral("versionLabel"));
    versionLabel->hide();

    const SettingsView view = settings.Open();
    homePageLink = LinkLabel(this, QString::fromStdString(view.Read(links::kHomePage)), 146);
    productPageLink = LinkLabel(this, QString::fromStdString(view.Read(links::kProductPage)), 172);
    homePageLink->installEventFilter(this);
    productPageLink->installEventFilter(this);

    closeButton = new PictureButton(this);
    closeButton->setPicture(
        art::TitleButton(QSize(49, 20), art::Icon::Close, art::palette::kTitleBar, true));
    // 431 - 49 - 2 puts the button at x = 380, which leaves 2 pixels to its right, the same as
    // above it.
    closeButton->move(431 - 49 - 2, 2);
    connect(closeButton, &PictureButton::clicked, this, &AboutWindow::onCloseClicked);

    ApplyRoundedRegion(this);
}

// A plain label has no clicked signal, so a left-button release on one stands for a click. The
// event is still passed on to QDialog, because acting on it here does not consume it.
bool AboutWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == homePageLink) onHomePageClicked();
        if (watched == productPageLink) onProductPageClicked();
    }
    return QDialog::eventFilter(watched, event);
}

void AboutWindow::onHomePageClicked() { shell_.Open(homePageLink->text()); }
void AboutWindow::onProductPageClicked() { shell_.Open(productPageLink->text()); }
void AboutWindow::onCloseClicked() { close(); }

}  // namespace clivora
