// The options dialog: CPU priority of conversions, tasks run at once, the
// completion sound, the automatic update check, and (hidden) the list that
// holds the end-of-batch action. Its controls are the values in force while
// the program runs; every change is written to the settings file at once.
#pragma once

#include <QDate>
#include <QDialog>
#include <functional>

#include "Completion.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace clivora {

class MessageService;
class SettingsStore;
class PictureButton;

// What a run reads from the options dialog.
struct RunSettings {
    int PriorityIndex = 3;  // 0 Idle .. 5 Highest
    int BatchIndex = 0;     // 0 "Auto", n tasks at once
    bool Sound = false;     // play the completion sound
    QString SoundFile;
    int CompletionAction = kDefaultCompletionAction;  // the end-of-batch action
};

class OptionsDialog : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kWidth = 434;
    static constexpr int kHeight = 399;

    // Creates the controls and fills them from the settings (the creation
    // handler); the values read are written straight back where the change
    // handlers say so.
    OptionsDialog(const SettingsStore& settings, MessageService& messages,
                  QWidget* parent = nullptr);

    // Replaces the sound file dialog (tests script the chosen file); it
    // returns an empty text when the user cancels.
    void setChooseSoundFile(std::function<QString(QWidget*)> choose) {
        chooseSoundFile_ = std::move(choose);
    }
    // What "Check Now" runs (the update check).
    void setCheckNow(std::function<void()> checkNow) { checkNow_ = std::move(checkNow); }
    // The main window's first show: counts the start day and, once the chosen
    // interval has passed and automatic checks are on, runs "Check Now".
    void AutomaticCheck(const QDate& today);

    int PriorityIndex() const;  // the checked "CPU Priority" button
    void SetPriorityIndex(int index);

    // The values in force for a run.
    RunSettings RunOptions() const;
    // Chooses the end-of-batch action (the main window's menu of actions).
    void SetCompletionAction(int index);

    // Takes the values "Cancel" restores; done each time the dialog opens.
    void TakeSnapshot();

    // "CPU Priority": Idle .. Highest.
    QGroupBox* priorityGroup = nullptr;
    QButtonGroup* priorityButtons = nullptr;
    QComboBox* tasksAtOnceCombo = nullptr;  // "Auto", "1".."10"
    QLineEdit* soundFileEdit = nullptr;
    PictureButton* chooseSoundFileButton = nullptr;
    QCheckBox* playSoundCheck = nullptr;
    QCheckBox* autoCheckUpdatesCheck = nullptr;
    QComboBox* updateIntervalCombo = nullptr;  // "Every Day", "Every Week", "Every Month"
    QPushButton* checkNowButton = nullptr;
    QComboBox* completionActionCombo = nullptr;  // hidden: the end-of-batch action
    QPushButton* defaultsButton = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

  public slots:
    void onPriorityClicked();
    void onTasksAtOnceChanged();
    void onSoundFileChanged();
    void onChooseSoundFileClicked();
    void onPlaySoundClicked();
    void onAutoCheckUpdatesClicked();
    void onUpdateIntervalChanged();
    void onCompletionActionChanged();
    void onCheckNowClicked();
    void onDefaultsClicked();
    void onOkClicked();
    void onCancelClicked();

  signals:
    // The end-of-batch action changed (the main window checks its menu item).
    void completionActionChanged(int index);

  public slots:
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    int priorityRowsExtra_ = 0;  // height the priorities' second row takes
    void BuildControls();
    void LoadFromSettings();
    // Sets the sound file text; its change handler runs when the text changes.
    void SetSoundFile(const QString& file);
    // Sets a check box; its handler runs as if the user had clicked it.
    void SetChecked(QCheckBox* box, bool checked, void (OptionsDialog::*handler)());
    // Runs a settings write; a refused write shows its error and stops there.
    // Writes a setting; a refused write is shown and ends the action that
    // was writing (see RunSteps).
    void Store(const std::function<void()>& write);
    // Runs the steps of one action in order, up to a refused write; false
    // when one was refused.
    bool RunSteps(std::initializer_list<std::function<void()>> steps);

    struct Snapshot {
        int action = 2;
        int priority = 3;
        QString soundFile;
        bool sound = true;
        bool update = true;
        int interval = 1;
    };

    const SettingsStore& settings_;
    MessageService& messages_;
    bool writeRefused_ = false;
    std::function<QString(QWidget*)> chooseSoundFile_;
    std::function<void()> checkNow_;
    Snapshot snapshot_;
};

// The file dialog of the sound field: "Wave File *.wav|*.wav".
QString ShowSoundFileDialog(QWidget* parent);

}  // namespace clivora
