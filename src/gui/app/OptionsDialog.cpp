/*
 * Builds a fixed-size options window whose controls hold the values in force, and passes changes
 * on to the settings store. The constructor builds the controls with default values and connects
 * them, then loads the stored values through the same setters that Default and Cancel use.
 * Multi-step actions go through RunSteps, which stops once Store has caught a refused write and
 * raised the shared flag writeRefused_. A snapshot taken when the window opens is what Cancel, Esc
 * and the close button put back. The end-of-batch action lives in a hidden list and is announced
 * by a signal instead of being stored.
 */
#include "OptionsDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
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
#include "PictureButton.h"
#include "Settings.h"
#include "UpdateSettings.h"

namespace clivora {

namespace {

// Doubles as the button id in priorityButtons, so it must stay in step with the order of the
// captions in BuildControls.
constexpr int kDefaultPriority = 3;  // "Normal"

// The adjacent literals join into one style sheet that is read as Latin-1, so keep the text to
// that range. The #note rule matches the object name given to the explanatory label under the
// batch group.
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

// Builds the path to Complete.wav in the program's directory without checking that the file
// exists.
QString DefaultSoundFile(const SettingsStore& settings) {
    return QString::fromStdString((settings.Location().programDir / "Complete.wav").string());
}

}  // namespace

// Returns an empty string when the user cancels, which onChooseSoundFileClicked takes as "keep the
// present file". Being a free function, it borrows the dialog's tr() so that the filter text is
// looked up in the OptionsDialog translation context.
QString ShowSoundFileDialog(QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QString(), QString(),
                                        OptionsDialog::tr("Wave File *.wav (*.wav)"));
}

OptionsDialog::OptionsDialog(const SettingsStore& settings, MessageService& messages,
                             QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      settings_(settings),
      messages_(messages),
      chooseSoundFile_(ShowSoundFileDialog) {
    setObjectName(QStringLiteral("OptionsDialog"));
    setWindowTitle(tr("Option"));
    setFixedSize(kWidth, kHeight);
    setModal(true);
    // Has to come before BuildControls: the size hints measured there depend on the font and
    // padding set by this style sheet.
    setStyleSheet(QString::fromLatin1(kStyle));
    BuildControls();
    // Runs after the signals are connected, but the setters it uses don't set off the user-only
    // signals; where a handler is needed, they call it themselves.
    LoadFromSettings();
}

// Creates the controls at fixed positions, adapts the layout to the length of the translated
// texts, and connects the signals last, so that filling the lists and setting the defaults here
// triggers no handler.
void OptionsDialog::BuildControls() {
    priorityGroup = new QGroupBox(tr("CPU Priority"), this);
    priorityGroup->setObjectName(QStringLiteral("priorityGroup"));
    priorityGroup->setGeometry(10, 6, 414, 52);
    priorityButtons = new QButtonGroup(this);
    // A row that gives each choice the width its text needs; two rows of
    // three where the texts (a longer translation) need more than the row.
    auto* priorityGrid = new QGridLayout(priorityGroup);
    priorityGrid->setContentsMargins(10, 14, 10, 4);
    priorityGrid->setHorizontalSpacing(4);
    priorityGrid->setVerticalSpacing(2);
    // The position in this array becomes the button id and the stored number: 0 is Idle, 3 is
    // Normal, 5 is Highest. QT_TR_NOOP just marks the texts for translation; tr() looks them up in
    // the loop below.
    const char* const priorities[] = {QT_TR_NOOP("Idle"),   QT_TR_NOOP("Lowest"),
                                      QT_TR_NOOP("Lower"),  QT_TR_NOOP("Normal"),
                                      QT_TR_NOOP("Higher"), QT_TR_NOOP("Highest")};
    // Starts with what the row needs besides its buttons: 20 for the left and right margins and
    // five gaps of 4, so 40. Change it together with the margins or the number of choices.
    int rowWidth = 20 + 5 * priorityGrid->horizontalSpacing();
    for (int i = 0; i < 6; ++i) {
        auto* button = new QRadioButton(tr(priorities[i]), priorityGroup);
        rowWidth += button->sizeHint().width();
        priorityButtons->addButton(button, i);
    }
    // Six buttons of 62 pixels give 40 + 372 = 412, which fits the group's 414; at 63 the sum is
    // 418 and the row breaks in two. With three to a row, button 4 lands in row 1, column 1.
    const int perRow = rowWidth <= priorityGroup->width() ? 6 : 3;
    for (int i = 0; i < 6; ++i)
        priorityGrid->addWidget(priorityButtons->button(i), i / perRow, i % perRow);
    // A second row makes the group 76 high instead of 52. The same 24 is added further down to the
    // controls below and to the window's height.
    priorityRowsExtra_ = perRow == 6 ? 0 : 24;
    priorityGroup->resize(priorityGroup->width(), priorityGroup->height() + priorityRowsExtra_);
    // "Normal" as the dialog is designed, so that a stored "Normal" is no
    // change at start-up and is not written back.
    priorityButtons->button(kDefaultPriority)->setChecked(true);

    auto* batch = new QGroupBox(tr("Batch Conversion"), this);
    batch->setGeometry(10, 64, 414, 118);
    auto* maxLabel = new QLabel(tr("The maximum number of batch conversion (1-10) :"), batch);
    maxLabel->setGeometry(10, 24, 318, 22);
    tasksAtOnceCombo = new QComboBox(batch);
    tasksAtOnceCombo->setObjectName(QStringLiteral("tasksAtOnceCombo"));
    tasksAtOnceCombo->setGeometry(330, 22, 72, 24);
    tasksAtOnceCombo->addItem(tr("Auto"));
    // "Auto" sits at index 0, so the index of each number equals the number itself ("4" is index
    // 4). That lets the index be stored and handed to a run without conversion.
    for (int n = 1; n <= 10; ++n) tasksAtOnceCombo->addItem(QString::number(n));
    // The three explanatory lines, wrapped to the group's width.
    auto* notes = new QLabel(
        tr("For most video format, support maximum 10 tasks conversion at the same time.\n"
           "For codec h264 and AVC1, maximum tasks was limited to 2 items. That means "
           "even if you set 10 tasks that will only run 2 tasks at the same time."),
        batch);
    notes->setObjectName(QStringLiteral("note"));
    notes->setWordWrap(true);
    notes->setGeometry(10, 50, 394, 62);

    auto* sound = new QGroupBox(tr("Sound"), this);
    sound->setGeometry(10, 188, 414, 80);
    playSoundCheck = new QCheckBox(tr("Play sound when the converting process finished."), sound);
    playSoundCheck->setObjectName(QStringLiteral("playSoundCheck"));
    playSoundCheck->setGeometry(10, 22, 390, 20);
    playSoundCheck->setChecked(true);
    soundFileEdit = new QLineEdit(sound);
    soundFileEdit->setObjectName(QStringLiteral("soundFileEdit"));
    // The path can't be typed; it changes through SetSoundFile, which also stores it.
    soundFileEdit->setReadOnly(true);
    soundFileEdit->setGeometry(10, 48, 354, 24);
    chooseSoundFileButton = new PictureButton(sound);
    chooseSoundFileButton->setObjectName(QStringLiteral("chooseSoundFileButton"));
    chooseSoundFileButton->setPicture(
        art::SmallButton({31, 25}, art::Icon::Folder, QString(), art::palette::kPanel));
    chooseSoundFileButton->move(370, 47);

    auto* update = new QGroupBox(tr("Update"), this);
    update->setGeometry(10, 274, 414, 72);
    autoCheckUpdatesCheck = new QCheckBox(tr("Check for updates automatically:"), update);
    autoCheckUpdatesCheck->setObjectName(QStringLiteral("autoCheckUpdatesCheck"));
    autoCheckUpdatesCheck->setGeometry(10, 24, 230, 20);
    autoCheckUpdatesCheck->setChecked(true);
    updateIntervalCombo = new QComboBox(update);
    updateIntervalCombo->setObjectName(QStringLiteral("updateIntervalCombo"));
    updateIntervalCombo->addItems({tr("Every Day"), tr("Every Week"), tr("Every Month")});
    updateIntervalCombo->setCurrentIndex(1);
    checkNowButton = new QPushButton(tr("Check Now"), update);
    checkNowButton->setObjectName(QStringLiteral("checkNowButton"));
    checkNowButton->setGeometry(300, 44, 102, 24);
    updateIntervalCombo->setGeometry(240, 18, 162, 24);
#ifdef CLIVORA_NO_SELF_UPDATE
    // A packaged program is updated by the package manager.
    update->hide();
#endif

    // Serves as storage for the end-of-batch action and is not shown. The list index is the
    // action's number, so the captions must be added in that order.
    completionActionCombo = new QComboBox(this);
    completionActionCombo->setObjectName(QStringLiteral("completionActionCombo"));
    for (int i = 0; i < kCompletionActionCount; ++i)
        completionActionCombo->addItem(CompletionActionCaption(i));
    completionActionCombo->setCurrentIndex(kDefaultCompletionAction);
    completionActionCombo->hide();

    defaultsButton = new QPushButton(tr("Default"), this);
    defaultsButton->setObjectName(QStringLiteral("defaultsButton"));
    defaultsButton->setGeometry(10, 360, 90, 28);
    okButton = new QPushButton(tr("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setGeometry(236, 360, 90, 28);
    okButton->setDefault(true);
    cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setGeometry(334, 360, 90, 28);
    // OK and Cancel keep the right edge and grow to a longer translation.
    const int buttonWidth = std::max(
        {okButton->width(), okButton->sizeHint().width(), cancelButton->sizeHint().width()});
    // Both buttons take the widest of the three widths, and are placed from the right edge at 424
    // with a gap of 8. At 90 wide they start at 334 and 236, the designed places; at 110 they
    // start at 314 and 196.
    cancelButton->setGeometry(424 - buttonWidth, 360, buttonWidth, 28);
    okButton->setGeometry(424 - 2 * buttonWidth - 8, 360, buttonWidth, 28);
    // Everything below the priorities moves down by what their second row takes.
    if (priorityRowsExtra_ > 0) {
        // Direct children are enough, since the controls inside a group box move with it. The
        // hidden action list stays at the top, above the priority group, and is passed over.
        for (QWidget* below : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (below != priorityGroup && below->y() > priorityGroup->y())
                below->move(below->x(), below->y() + priorityRowsExtra_);
        }
        // The size was fixed in the constructor, so it has to be fixed again to make room: 399
        // becomes 423.
        setFixedSize(kWidth, kHeight + priorityRowsExtra_);
    }

    // User changes only; the program runs the handlers itself where they apply.
    connect(priorityButtons, &QButtonGroup::idClicked, this, &OptionsDialog::onPriorityClicked);
    // activated is emitted when the user picks an entry, not on setCurrentIndex, so loading a
    // stored value doesn't write it back.
    connect(tasksAtOnceCombo, &QComboBox::activated, this, &OptionsDialog::onTasksAtOnceChanged);
    connect(updateIntervalCombo, &QComboBox::activated, this,
            &OptionsDialog::onUpdateIntervalChanged);
    connect(playSoundCheck, &QCheckBox::clicked, this, &OptionsDialog::onPlaySoundClicked);
    connect(autoCheckUpdatesCheck, &QCheckBox::clicked, this,
            &OptionsDialog::onAutoCheckUpdatesClicked);
    connect(chooseSoundFileButton, &PictureButton::clicked, this,
            &OptionsDialog::onChooseSoundFileClicked);
    connect(checkNowButton, &QPushButton::clicked, this, &OptionsDialog::onCheckNowClicked);
    connect(defaultsButton, &QPushButton::clicked, this, &OptionsDialog::onDefaultsClicked);
    connect(okButton, &QPushButton::clicked, this, &OptionsDialog::onOkClicked);
    connect(cancelButton, &QPushButton::clicked, this, &OptionsDialog::onCancelClicked);
    // Set by the user through the main window's menu or by the program.
    connect(completionActionCombo, &QComboBox::currentIndexChanged, this,
            &OptionsDialog::onCompletionActionChanged);
}

// Each stored number is clamped to the range of its control, so a stored task count of 25 selects
// "10" and a negative one selects "Auto". If a write is refused on the way, the remaining controls
// keep the defaults given in BuildControls.
void OptionsDialog::LoadFromSettings() {
    const SettingsView stored = settings_.Open();
    RunSteps({
        [&] { SetSoundFile(QString::fromStdString(settings_.SoundFile())); },
        [&] {
            tasksAtOnceCombo->setCurrentIndex(std::clamp(stored.Read(keys::kTasksAtOnce), 0, 10));
        },
        [&] { SetPriorityIndex(std::clamp(stored.Read(keys::kCpuPriority), 0, 5)); },
        [&] {
            SetChecked(playSoundCheck, stored.Read(keys::kPlaySound),
                       &OptionsDialog::onPlaySoundClicked);
        },
        [&] {
            SetChecked(autoCheckUpdatesCheck, stored.Read(keys::kAutoCheckUpdates),
                       &OptionsDialog::onAutoCheckUpdatesClicked);
        },
        [&] {
            updateIntervalCombo->setCurrentIndex(
                std::clamp(stored.Read(keys::kUpdateInterval), 0, 2));
        },
    });
}

// Turns a refused write into a message and a flag, so that slots don't throw into Qt's event loop
// for it. Other exceptions pass through. The control has already changed by then and keeps its new
// value for the next run, even though the file lacks it.
void OptionsDialog::Store(const std::function<void()>& write) {
    try {
        write();
    } catch (const SettingsWriteError& e) {
        writeRefused_ = true;
        messages_.Show(QStringLiteral("Clivora"), QString::fromUtf8(e.what()), MessageIcon::Error,
                       MessageButtons::Ok);
    }
}

// Clears the flag first, because a refused write from an earlier single click leaves it set. Steps
// already done are not undone when a later one is refused. Don't nest calls: the inner one would
// clear the flag of the outer.
bool OptionsDialog::RunSteps(std::initializer_list<std::function<void()>> steps) {
    writeRefused_ = false;
    for (const auto& step : steps) {
        step();
        if (writeRefused_) return false;
    }
    return true;
}

// checkedId() is -1 when no button is checked; that counts as Normal.
int OptionsDialog::PriorityIndex() const {
    const int id = priorityButtons->checkedId();
    return id < 0 ? kDefaultPriority : id;
}

// Copies the values out of the controls, not out of the file, so a run also gets a choice whose
// write was refused.
RunSettings OptionsDialog::RunOptions() const {
    return {.PriorityIndex = PriorityIndex(),
            .BatchIndex = std::max(0, tasksAtOnceCombo->currentIndex()),
            .Sound = playSoundCheck->isChecked(),
            .SoundFile = soundFileEdit->text(),
            .CompletionAction = completionActionCombo->currentIndex()};
}

void OptionsDialog::SetCompletionAction(int index) {
    completionActionCombo->setCurrentIndex(index);
}

// The comparison must be made before the button is checked, since afterwards the ids would match.
// Checking a button from code emits no idClicked, hence the direct call to the handler. An index
// without a button leaves the choice as it was.
void OptionsDialog::SetPriorityIndex(int index) {
    const bool changed = priorityButtons->checkedId() != index;
    if (QAbstractButton* button = priorityButtons->button(index)) button->setChecked(true);
    if (changed) onPriorityClicked();
}

// The early return avoids a needless write, for instance when loading an empty path into the still
// empty field.
void OptionsDialog::SetSoundFile(const QString& file) {
    if (soundFileEdit->text() == file) return;
    soundFileEdit->setText(file);
    onSoundFileChanged();
}

// The handler runs even if the state stays the same, because it also enables or disables the
// controls that depend on the box. As a result, loading writes both check box values back.
void OptionsDialog::SetChecked(QCheckBox* box, bool checked, void (OptionsDialog::*handler)()) {
    box->setChecked(checked);
    (this->*handler)();
}

// The values are matched to the members of Snapshot by position. Swapping the two check boxes
// would still compile, so keep the order the same in both places.
void OptionsDialog::TakeSnapshot() {
    snapshot_ = Snapshot{completionActionCombo->currentIndex(),
                         PriorityIndex(),
                         soundFileEdit->text(),
                         playSoundCheck->isChecked(),
                         autoCheckUpdatesCheck->isChecked(),
                         updateIntervalCombo->currentIndex()};
}

// A spontaneous show comes from the window system, such as restoring a minimised window. Taking a
// snapshot then would replace the values from the opening with half-edited ones, and Cancel would
// restore those.
void OptionsDialog::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) TakeSnapshot();
    QDialog::showEvent(event);
}

void OptionsDialog::onPriorityClicked() {
    Store([this] { settings_.Write(keys::kCpuPriority, PriorityIndex()); });
}

void OptionsDialog::onTasksAtOnceChanged() {
    Store([this] { settings_.Write(keys::kTasksAtOnce, tasksAtOnceCombo->currentIndex()); });
}

void OptionsDialog::onSoundFileChanged() {
    Store([this] { settings_.WriteSoundFile(soundFileEdit->text().toStdString()); });
}

// With no chooser set, this acts like a cancelled file dialog.
void OptionsDialog::onChooseSoundFileClicked() {
    const QString file = chooseSoundFile_ ? chooseSoundFile_(this) : QString();
    if (!file.isEmpty()) SetSoundFile(file);
}

// The dependent controls are switched before the write, so they match the box even if the write is
// refused.
void OptionsDialog::onPlaySoundClicked() {
    const bool on = playSoundCheck->isChecked();
    soundFileEdit->setEnabled(on);
    chooseSoundFileButton->setEnabled(on);
    Store([this, on] { settings_.Write(keys::kPlaySound, on); });
}

void OptionsDialog::onAutoCheckUpdatesClicked() {
    const bool on = autoCheckUpdatesCheck->isChecked();
    updateIntervalCombo->setEnabled(on);
    Store([this, on] { settings_.Write(keys::kAutoCheckUpdates, on); });
}

void OptionsDialog::onUpdateIntervalChanged() {
    Store([this] { settings_.Write(keys::kUpdateInterval, updateIntervalCombo->currentIndex()); });
}

// Runs for changes made by code as well as by the user, but not when the same index is set again.
// Nothing is written to the settings here.
void OptionsDialog::onCompletionActionChanged() {
    emit completionActionChanged(completionActionCombo->currentIndex());
}

// The button is off while the check runs, so that a second click can't start another one if the
// check lets events through.
void OptionsDialog::onCheckNowClicked() {
    checkNowButton->setEnabled(false);
    if (checkNow_) checkNow_();
    checkNowButton->setEnabled(true);
}

// The start day is counted before the check box is looked at, so days add up even while automatic
// checks are off. If the count can't be written, due stays false and no message appears.
void OptionsDialog::AutomaticCheck(const QDate& today) {
    bool due = false;
    try {
        due = CountStartDay(settings_, today, updateIntervalCombo->currentIndex());
    } catch (const SettingsWriteError&) {
        // A settings file that cannot be written skips the automatic check.
    }
    if (due && autoCheckUpdatesCheck->isChecked()) onCheckNowClicked();
}

// Takes effect at once, without waiting for OK. The action comes first and writes nothing; a
// refused write in a later step leaves the controls after it untouched.
void OptionsDialog::onDefaultsClicked() {
    RunSteps({
        [&] {
            completionActionCombo->setCurrentIndex(static_cast<int>(CompletionAction::NoAction));
        },
        [&] { SetSoundFile(DefaultSoundFile(settings_)); },
        [&] { tasksAtOnceCombo->setCurrentIndex(0); },
        [&] { SetPriorityIndex(kDefaultPriority); },
        [&] { SetChecked(playSoundCheck, true, &OptionsDialog::onPlaySoundClicked); },
        [&] { SetChecked(autoCheckUpdatesCheck, true, &OptionsDialog::onAutoCheckUpdatesClicked); },
        [&] { updateIntervalCombo->setCurrentIndex(1); },
    });
}

// Writes nothing itself: the change handlers store the user's choices as they are made.
void OptionsDialog::onOkClicked() { accept(); }

// Calls the override below, which restores the snapshot before closing.
void OptionsDialog::onCancelClicked() { reject(); }

// Esc and the window's close button leave the dialog as "Cancel" does. A
// refused write keeps it open.
void OptionsDialog::reject() {
    // Restoring goes through the same setters as loading, so the old values are written over those
    // stored since the window opened. With priority 3 in the snapshot and 5 now checked, button 3
    // is checked and 3 is written; an unchanged priority or sound file causes no write.
    const bool restored = RunSteps({
        [&] { completionActionCombo->setCurrentIndex(snapshot_.action); },
        [&] { SetPriorityIndex(snapshot_.priority); },
        [&] { SetSoundFile(snapshot_.soundFile); },
        [&] { SetChecked(playSoundCheck, snapshot_.sound, &OptionsDialog::onPlaySoundClicked); },
        [&] {
            SetChecked(autoCheckUpdatesCheck, snapshot_.update,
                       &OptionsDialog::onAutoCheckUpdatesClicked);
        },
        [&] { updateIntervalCombo->setCurrentIndex(snapshot_.interval); },
    });
    // After a refused write the base class isn't called, so the user can try again; the steps that
    // did run keep their restored values.
    if (restored) QDialog::reject();
}

}  // namespace clivora
