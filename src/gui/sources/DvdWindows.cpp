/*
 * Builds the two windows of DVD loading and draws the card for a title. The mode dialog reads its
 * starting choice from the settings and writes it back only on OK. The progress window does no
 * loading itself: its buttons raise a flag for the loading code to read, and activating the window
 * lowers it again. Both windows share one style sheet and one helper for the button at the lower
 * right.
 */
#include "DvdWindows.h"

#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>

#include "Artwork.h"
#include "PictureButton.h"
#include "Settings.h"

namespace clivora {

namespace {

// The 13-pixel indicators grow to 15 with their border, so a radius of 7 makes the radio button
// round. Its gradient stays blue up to 0.55 and turns dark by 0.65, which draws a dot with a soft
// edge.
constexpr const char* kControlStyle =
    "QRadioButton, QCheckBox, QLabel { color: #e6ebf2; font: 12px 'DejaVu Sans';"
    " background: transparent; spacing: 7px; }"
    "QRadioButton::indicator { width: 13px; height: 13px; border: 1px solid #3a475c;"
    " border-radius: 7px; background: #12171f; }"
    "QRadioButton::indicator:checked { background: qradialgradient(cx:0.5, cy:0.5, radius:0.5,"
    " fx:0.5, fy:0.5, stop:0 #2f8ff0, stop:0.55 #2f8ff0, stop:0.65 #12171f);"
    " border-color: #2f8ff0; }"
    "QCheckBox::indicator { width: 13px; height: 13px; border: 1px solid #3a475c;"
    " border-radius: 3px; background: #12171f; }"
    "QCheckBox::indicator:checked { background: #2f8ff0; border-color: #2f8ff0; }"
    "QProgressBar { background: #12171f; border: 1px solid #2c3648; border-radius: 4px;"
    " color: #e6ebf2; font: 11px 'DejaVu Sans'; text-align: center; }"
    "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
    " stop:0 #3d9bf5, stop:1 #1c5fc4); border-radius: 3px; }";

// The position comes from the parent's current size, so the parent must have its final size
// already. In a 353×152 window the button sits at x 353 - 88 - 16 = 249 and y 152 - 26 - 14 = 112.
PictureButton* OkButton(QWidget* parent, art::Icon icon, const QString& caption) {
    auto* button = new PictureButton(parent);
    button->setObjectName(QStringLiteral("okButton"));
    button->setPicture(art::SmallButton(QSize(88, 26), icon, caption, art::palette::kPanel));
    button->move(parent->width() - 88 - 16, parent->height() - 26 - 14);
    return button;
}

}  // namespace

QImage DvdTitleCard(int titleNumber, const QString& duration) {
    QImage card(kDvdCardWidth, kDvdCardHeight, QImage::Format_RGB888);
    card.fill(Qt::black);
    QPainter p(&card);
    // The field and its frame cover x 5..58 and y 5..43.
    p.fillRect(QRect(5, 5, 54, 39), QColor(0, 100, 0));
    // A small, plain face: antialiasing off keeps 9-pixel text crisp on the
    // green field.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(9);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    p.setFont(font);
    p.setPen(Qt::white);
    // drawText takes the baseline at a point, so adding the ascent makes 11 and 25 the tops of the
    // two text lines.
    const int ascent = p.fontMetrics().ascent();
    p.drawText(QPoint(15, 11 + ascent), DvdLoadDialog::tr("Title %1").arg(titleNumber));
    p.drawText(QPoint(11, 25 + ascent), duration);
    p.setPen(QColor(200, 200, 200));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than the rectangle's width and height, so 53×38
    // here matches the filled 54×39 field.
    p.drawRect(QRect(5, 5, 53, 38));
    return card;
}

// The settings store is kept by reference and must outlive the dialog.
DvdLoadDialog::DvdLoadDialog(const SettingsStore& settings, QWidget* parent)
    : PictureWindow(QStringLiteral("DvdLoadDialog"), tr("Load DVD"), kSize, parent),
      settings_(settings) {
    setStyleSheet(QString::fromLatin1(kControlStyle));
    auto* question = new QLabel(tr("Which titles do you want to load?"), this);
    question->setGeometry(18, 34, 320, 18);
    mainMovieRadio = new QRadioButton(tr("Main Movie"), this);
    mainMovieRadio->setObjectName(QStringLiteral("mainMovieRadio"));
    mainMovieRadio->setGeometry(30, 60, 140, 20);
    allMoviesRadio = new QRadioButton(tr("All Movies"), this);
    allMoviesRadio->setObjectName(QStringLiteral("allMoviesRadio"));
    allMoviesRadio->setGeometry(180, 60, 140, 20);
    dontShowAgainCheck = new QCheckBox(tr("Don't Show it Again"), this);
    dontShowAgainCheck->setObjectName(QStringLiteral("dontShowAgainCheck"));
    dontShowAgainCheck->setGeometry(18, kSize.height() - 36, 200, 20);
    okButton = OkButton(this, art::Icon::Disc, tr("OK"));
    connect(okButton, &PictureButton::clicked, this, &DvdLoadDialog::onOkClicked);

    const bool allMovies = settings_.Read(keys::kDvdLoadAllMovies);
    // Radio buttons with the same parent exclude each other, but unchecking one does not check the
    // other. Setting both leaves exactly one checked for either stored value.
    allMoviesRadio->setChecked(allMovies);
    mainMovieRadio->setChecked(!allMovies);
}

// Both values are written before accept(), so whoever waits for the dialog reads the new ones. The
// check box is stored even when it is off.
void DvdLoadDialog::onOkClicked() {
    settings_.Write(keys::kDvdLoadAllMovies, allMoviesRadio->isChecked());
    settings_.Write(keys::kSkipDvdLoadDialog, dontShowAgainCheck->isChecked());
    accept();
}

DvdLoadProgressWindow::DvdLoadProgressWindow(QWidget* parent)
    : PictureWindow(QStringLiteral("DvdLoadProgressWindow"), tr("Loading DVD"), kSize, parent) {
    // Changing a window flag hides a visible window, so this is done before the window is first
    // shown.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    setStyleSheet(QString::fromLatin1(kControlStyle));
    countLabel = new QLabel(tr("Add:"), this);
    countLabel->setObjectName(QStringLiteral("countLabel"));
    countLabel->setGeometry(18, 40, 317, 18);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setGeometry(18, 66, 317, 18);
    progressBar->setTextVisible(false);
    // A range of 0 to 0 would make Qt show a moving busy bar; 0 to 1 with value 0 gives an empty
    // one until the real range is set.
    progressBar->setRange(0, 1);
    progressBar->setValue(0);
    cancelButton = OkButton(this, art::Icon::Close, tr("Cancel"));
    connect(cancelButton, &PictureButton::clicked, this, &DvdLoadProgressWindow::onCancelClicked);
    // The close button cancels as well.
    disconnect(closeButton, &PictureButton::clicked, this, nullptr);
    connect(closeButton, &PictureButton::clicked, this, &DvdLoadProgressWindow::onCancelClicked);
}

// Only records the wish and hides the window. Loading goes on until the code that runs it looks at
// the flag.
void DvdLoadProgressWindow::onCancelClicked() {
    cancelRequested = true;
    hide();
}

bool DvdLoadProgressWindow::event(QEvent* event) {
    // Drops a cancel left from an earlier run when the window is activated again. The event is
    // still passed on, as the base class needs it for its own handling.
    if (event->type() == QEvent::WindowActivate) cancelRequested = false;
    return PictureWindow::event(event);
}

}  // namespace clivora
