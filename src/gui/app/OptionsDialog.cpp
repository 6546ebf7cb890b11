#include "OptionsDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <algorithm>

#include "Artwork.h"
#include "Completion.h"
#include "MessageService.h"
#include "Settings.h"
#include "PictureButton.h"
#include "UpdateSettings.h"

namespace clivora {

namespace {

constexpr int kDefaultPriority = 3;  // "Normal"

const char* const kStyle =
    "QDialog { background: #151a23; }"
    "QWidget { color: #e6ebf2; font: 12px 'DejaVu Sans'; }"
    "QGroupBox { border: 1px solid #2c3648; border-radius: 6px; margin-top: 10px;"
    " background: #1d2431; }"
    "QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; color: #8ab8f5; }"
    "QLabel { background: transparent; }"
    "QLabel#note { color: #8a96a8; font-size: 11px; }"
    "QLineEdit, QComboBox { background: #12171f; border: 1px solid #2c3648; border-radius: 4px;"
    " padding: 2px 6px; selection-background-color: #2f8ff0; }"
    "QLineEdit:disabled, QComboBox:disabled { color: #4c5563; }"
    "QComboBox QAbstractItemView { background: #1d2431; selection-background-color: #2f8ff0; }"
    "QCheckBox:disabled, QRadioButton:disabled { color: #4c5563; }"
    "QCheckBox::indicator, QRadioButton::indicator { width: 14px; height: 14px;"
    " border: 1px solid #3a475c; background: #12171f; }"
    "QCheckBox::indicator { border-radius: 3px; }"
    "QRadioButton::indicator { border-radius: 7px; }"
    "QCheckBox::indicator:checked, QRadioButton::indicator:checked { background: #2f8ff0;"
    " border-color: #2f8ff0; }"
    "QPushButton { background: #2a3446; border: 1px solid #3a475c; border-radius: 4px;"
    " padding: 4px 14px; }"
    "QPushButton:hover { background: #2f8ff0; border-color: #2f8ff0; }"
    "QPushButton:default { border-color: #2f8ff0; }"
    "QPushButton:disabled { color: #4c5563; }";

QString DefaultSoundFile(const SettingsStore& settings) {
    return QString::fromStdString((settings.Location().programDir / "Complete.wav").string());
}

}  // namespace

QString ShowSoundFileDialog(QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QString(), QString(),
                                        QStringLiteral("Wave File *.wav (*.wav)"));
}

OptionsDialog::OptionsDialog(const SettingsStore& settings, MessageService& messages, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      settings_(settings),
      messages_(messages),
      chooseSoundFile_(ShowSoundFileDialog) {
    setObjectName(QStringLiteral("OptionsDialog"));
    setWindowTitle(QStringLiteral("Option"));
    setFixedSize(kWidth, kHeight);
    setModal(true);
    setStyleSheet(QString::fromLatin1(kStyle));
    BuildControls();
    FormCreate();
}

void OptionsDialog::BuildControls() {
    grpPriority = new QGroupBox(QStringLiteral("CPU Priority"), this);
    grpPriority->setObjectName(QStringLiteral("grpPriority"));
    grpPriority->setGeometry(10, 6, 414, 52);
    grpPriorityButtons = new QButtonGroup(this);
    const char* const priorities[] = {"Idle", "Lowest", "Lower", "Normal", "Higher", "Highest"};
    for (int i = 0; i < 6; ++i) {
        auto* button = new QRadioButton(QString::fromLatin1(priorities[i]), grpPriority);
        button->setGeometry(10 + i * 67, 22, 66, 22);
        grpPriorityButtons->addButton(button, i);
    }
    // "Normal" as the dialog is designed, so that a stored "Normal" is no
    // change at start-up and is not written back.
    grpPriorityButtons->button(kDefaultPriority)->setChecked(true);

    auto* batch = new QGroupBox(QStringLiteral("Batch Conversion"), this);
    batch->setGeometry(10, 64, 414, 118);
    auto* maxLabel =
        new QLabel(QStringLiteral("The maximum number of batch conversion (1-10) :"), batch);
    maxLabel->setGeometry(10, 24, 318, 22);
    ComboBox2 = new QComboBox(batch);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setGeometry(330, 22, 72, 24);
    ComboBox2->addItem(QStringLiteral("Auto"));
    for (int n = 1; n <= 10; ++n) ComboBox2->addItem(QString::number(n));
    // The three explanatory lines, wrapped to the group's width.
    auto* notes = new QLabel(
        QStringLiteral(
            "For most video format, support maximum 10 tasks conversion at the same time.\n"
            "For codec h264 and AVC1, maximum tasks was limited to 2 items. That means "
            "even if you set 10 tasks that will only run 2 tasks at the same time."),
        batch);
    notes->setObjectName(QStringLiteral("note"));
    notes->setWordWrap(true);
    notes->setGeometry(10, 50, 394, 62);

    auto* sound = new QGroupBox(QStringLiteral("Sound"), this);
    sound->setGeometry(10, 188, 414, 80);
    Sound_complete =
        new QCheckBox(QStringLiteral("Play sound when the converting process finished."), sound);
    Sound_complete->setObjectName(QStringLiteral("Sound_complete"));
    Sound_complete->setGeometry(10, 22, 390, 20);
    Sound_complete->setChecked(true);
    Edit3 = new QLineEdit(sound);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setReadOnly(true);
    Edit3->setGeometry(10, 48, 354, 24);
    openfolderbutton = new PictureButton(sound);
    openfolderbutton->setObjectName(QStringLiteral("openfolderbutton"));
    openfolderbutton->setPicture(
        art::SmallButton({31, 25}, art::Icon::Folder, QString(), art::palette::kPanel));
    openfolderbutton->move(370, 47);

    auto* update = new QGroupBox(QStringLiteral("Update"), this);
    update->setGeometry(10, 274, 414, 72);
    update_check = new QCheckBox(QStringLiteral("Check for updates automatically:"), update);
    update_check->setObjectName(QStringLiteral("update_check"));
    update_check->setGeometry(10, 24, 230, 20);
    update_check->setChecked(true);
    ComboBox3 = new QComboBox(update);
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
    ComboBox3->addItems(
        {QStringLiteral("Every Day"), QStringLiteral("Every Week"), QStringLiteral("Every Month")});
    ComboBox3->setCurrentIndex(1);
    Button_now = new QPushButton(QStringLiteral("Check Now"), update);
    Button_now->setObjectName(QStringLiteral("Button_now"));
    Button_now->setGeometry(300, 44, 102, 24);
    ComboBox3->setGeometry(240, 18, 162, 24);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    for (int i = 0; i < kCompletionActionCount; ++i) ComboBox1->addItem(CompletionActionCaption(i));
    ComboBox1->setCurrentIndex(kDefaultCompletionAction);
    ComboBox1->hide();

    RESETALL_BUTTON = new QPushButton(QStringLiteral("Default"), this);
    RESETALL_BUTTON->setObjectName(QStringLiteral("RESETALL_BUTTON"));
    RESETALL_BUTTON->setGeometry(10, 360, 90, 28);
    OK_BUTTON = new QPushButton(QStringLiteral("OK"), this);
    OK_BUTTON->setObjectName(QStringLiteral("OK_BUTTON"));
    OK_BUTTON->setGeometry(236, 360, 90, 28);
    OK_BUTTON->setDefault(true);
    CANCEL_BUTTON = new QPushButton(QStringLiteral("Cancel"), this);
    CANCEL_BUTTON->setObjectName(QStringLiteral("CANCEL_BUTTON"));
    CANCEL_BUTTON->setGeometry(334, 360, 90, 28);

    // User changes only; the program runs the handlers itself where they apply.
    connect(grpPriorityButtons, &QButtonGroup::idClicked, this, &OptionsDialog::grpPriorityClick);
    connect(ComboBox2, &QComboBox::activated, this, &OptionsDialog::ComboBox2Change);
    connect(ComboBox3, &QComboBox::activated, this, &OptionsDialog::ComboBox3Change);
    connect(Sound_complete, &QCheckBox::clicked, this, &OptionsDialog::Sound_completeClick);
    connect(update_check, &QCheckBox::clicked, this, &OptionsDialog::update_checkClick);
    connect(openfolderbutton, &PictureButton::clicked, this, &OptionsDialog::openfolderbuttonClick);
    connect(Button_now, &QPushButton::clicked, this, &OptionsDialog::Button_nowClick);
    connect(RESETALL_BUTTON, &QPushButton::clicked, this, &OptionsDialog::RESETALL_BUTTONClick);
    connect(OK_BUTTON, &QPushButton::clicked, this, &OptionsDialog::OK_BUTTONClick);
    connect(CANCEL_BUTTON, &QPushButton::clicked, this, &OptionsDialog::CANCEL_BUTTONClick);
    // Set by the user through the main window's menu or by the program.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &OptionsDialog::ComboBox1Change);
}

void OptionsDialog::FormCreate() {
    const SettingsView stored = settings_.Open();
    RunSteps({
        [&] { SetSoundFile(QString::fromStdString(settings_.SoundFile())); },
        [&] { ComboBox2->setCurrentIndex(std::clamp(stored.Read(keys::kBatchCount), 0, 10)); },
        [&] { SetPriorityIndex(std::clamp(stored.Read(keys::kThreadMode), 0, 5)); },
        [&] {
            SetChecked(Sound_complete, stored.Read(keys::kSound),
                       &OptionsDialog::Sound_completeClick);
        },
        [&] {
            SetChecked(update_check, stored.Read(keys::kUpdata), &OptionsDialog::update_checkClick);
        },
        [&] { ComboBox3->setCurrentIndex(std::clamp(stored.Read(keys::kAutoupdata), 0, 2)); },
    });
}

void OptionsDialog::Store(const std::function<void()>& write) {
    try {
        write();
    } catch (const SettingsWriteError& e) {
        writeRefused_ = true;
        messages_.Show(QStringLiteral("Clivora"), QString::fromUtf8(e.what()), MessageIcon::Error,
                       MessageButtons::Ok);
    }
}

bool OptionsDialog::RunSteps(std::initializer_list<std::function<void()>> steps) {
    writeRefused_ = false;
    for (const auto& step : steps) {
        step();
        if (writeRefused_) return false;
    }
    return true;
}

int OptionsDialog::PriorityIndex() const {
    const int id = grpPriorityButtons->checkedId();
    return id < 0 ? kDefaultPriority : id;
}

RunSettings OptionsDialog::RunOptions() const {
    return {.PriorityIndex = PriorityIndex(),
            .BatchIndex = std::max(0, ComboBox2->currentIndex()),
            .Sound = Sound_complete->isChecked(),
            .SoundFile = Edit3->text(),
            .CompletionAction = ComboBox1->currentIndex()};
}

void OptionsDialog::SetCompletionAction(int index) { ComboBox1->setCurrentIndex(index); }

void OptionsDialog::SetPriorityIndex(int index) {
    const bool changed = grpPriorityButtons->checkedId() != index;
    if (QAbstractButton* button = grpPriorityButtons->button(index)) button->setChecked(true);
    if (changed) grpPriorityClick();
}

void OptionsDialog::SetSoundFile(const QString& file) {
    if (Edit3->text() == file) return;
    Edit3->setText(file);
    Edit3Change();
}

void OptionsDialog::SetChecked(QCheckBox* box, bool checked, void (OptionsDialog::*handler)()) {
    box->setChecked(checked);
    (this->*handler)();
}

void OptionsDialog::TakeSnapshot() {
    snapshot_ =
        Snapshot{ComboBox1->currentIndex(),   PriorityIndex(),           Edit3->text(),
                 Sound_complete->isChecked(), update_check->isChecked(), ComboBox3->currentIndex()};
}

void OptionsDialog::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) TakeSnapshot();
    QDialog::showEvent(event);
}

void OptionsDialog::grpPriorityClick() {
    Store([this] { settings_.Write(keys::kThreadMode, PriorityIndex()); });
}

void OptionsDialog::ComboBox2Change() {
    Store([this] { settings_.Write(keys::kBatchCount, ComboBox2->currentIndex()); });
}

void OptionsDialog::Edit3Change() {
    Store([this] { settings_.WriteSoundFile(Edit3->text().toStdString()); });
}

void OptionsDialog::openfolderbuttonClick() {
    const QString file = chooseSoundFile_ ? chooseSoundFile_(this) : QString();
    if (!file.isEmpty()) SetSoundFile(file);
}

void OptionsDialog::Sound_completeClick() {
    const bool on = Sound_complete->isChecked();
    Edit3->setEnabled(on);
    openfolderbutton->setEnabled(on);
    Store([this, on] { settings_.Write(keys::kSound, on); });
}

void OptionsDialog::update_checkClick() {
    const bool on = update_check->isChecked();
    ComboBox3->setEnabled(on);
    Store([this, on] { settings_.Write(keys::kUpdata, on); });
}

void OptionsDialog::ComboBox3Change() {
    Store([this] { settings_.Write(keys::kAutoupdata, ComboBox3->currentIndex()); });
}

void OptionsDialog::ComboBox1Change() { emit completionActionChanged(ComboBox1->currentIndex()); }

void OptionsDialog::Button_nowClick() {
    Button_now->setEnabled(false);
    if (checkNow_) checkNow_();
    Button_now->setEnabled(true);
}

void OptionsDialog::AutomaticCheck(const QDate& today) {
    bool due = false;
    try {
        due = CountStartDay(settings_, today, ComboBox3->currentIndex());
    } catch (const SettingsWriteError&) {
        // A settings file that cannot be written skips the automatic check.
    }
    if (due && update_check->isChecked()) Button_nowClick();
}

void OptionsDialog::RESETALL_BUTTONClick() {
    RunSteps({
        [&] { ComboBox1->setCurrentIndex(static_cast<int>(CompletionAction::NoAction)); },
        [&] { SetSoundFile(DefaultSoundFile(settings_)); },
        [&] { ComboBox2->setCurrentIndex(0); },
        [&] { SetPriorityIndex(kDefaultPriority); },
        [&] { SetChecked(Sound_complete, true, &OptionsDialog::Sound_completeClick); },
        [&] { SetChecked(update_check, true, &OptionsDialog::update_checkClick); },
        [&] { ComboBox3->setCurrentIndex(1); },
    });
}

void OptionsDialog::OK_BUTTONClick() { accept(); }

void OptionsDialog::CANCEL_BUTTONClick() { reject(); }

// Esc and the window's close button leave the dialog as "Cancel" does. A
// refused write keeps it open.
void OptionsDialog::reject() {
    const bool restored = RunSteps({
        [&] { ComboBox1->setCurrentIndex(snapshot_.action); },
        [&] { SetPriorityIndex(snapshot_.priority); },
        [&] { SetSoundFile(snapshot_.soundFile); },
        [&] { SetChecked(Sound_complete, snapshot_.sound, &OptionsDialog::Sound_completeClick); },
        [&] { SetChecked(update_check, snapshot_.update, &OptionsDialog::update_checkClick); },
        [&] { ComboBox3->setCurrentIndex(snapshot_.interval); },
    });
    if (restored) QDialog::reject();
}

}  // namespace clivora
