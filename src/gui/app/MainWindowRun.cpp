// The main window's conversion run: preparing the tasks from the checked
// items, progress and time estimates while they encode, cancelling, the
// end-of-run steps and the completion actions, plus the run's own controls
// (merge, deinterlace, output folder, completion menu, options dialog).
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <utility>

#include "BatchRule.h"
#include "BatchRunner.h"
#include "Completion.h"
#include "ConversionRun.h"
#include "CoreTexts.h"
#include "Encoder.h"
#include "FileManagerService.h"
#include "MainWindow.h"
#include "MessageService.h"
#include "NotificationService.h"
#include "OptionsDialog.h"
#include "PanelValues.h"
#include "ParameterPanel.h"
#include "PictureButton.h"
#include "PowerService.h"
#include "PreviewPanel.h"
#include "ProfilePicker.h"
#include "Progress.h"
#include "RunInputs.h"
#include "ShellService.h"
#include "SoundService.h"
#include "SourceListView.h"
#include "WindowShape.h"

namespace clivora {

namespace {

constexpr const char* kCaption = "Clivora";

// The macro only marks the text for translation; tr() in onMergeClicked looks it up. The context
// must stay the class's full name and the text, with its \r characters, must stay the same as in
// the translations, or the English text is shown.
const char* const kMergeTipText =
    QT_TRANSLATE_NOOP("clivora::MainWindow",
                      "1.After activate the \"Merge into one file\", all of selected items \r"
                      "  will be merged to one video file. \r"
                      "2.If you have used video cutting, this function will be disabled.");

// A batch notice in the user's language; the engine's own error stays as it is.
QString NoticeText(const BatchNotice& notice) {
    switch (notice.kind) {
        case BatchNotice::NoTasks:
            return CoreText(kNoTasksText);
        case BatchNotice::OpenError:
            return CoreTextWithPrefix(notice.text, kOpenErrorText);
        // Every other kind is worded as an output error. NoOutput does not get this far from the
        // notice event, which drops it first.
        default:
            return CoreTextWithPrefix(notice.text, kOutputErrorText);
    }
}

// Stand-ins until the program hands over its platform services: nothing is
// played, nothing is shut down, and no file manager is asked.
class SilentSound : public SoundService {
  public:
    void PlayAsync(const QString&) override {}
};
class NoPower : public PowerService {
  public:
    void ShutDown(bool) override {}
    void LogOut() override {}
};
class NoSleepInhibitor : public SleepInhibitor {
  public:
    void Hold(const QString&) override {}
    void Release() override {}
};
class NoNotifications : public NotificationService {
  public:
    void Notify(const QString&, const QString&, const QString&, std::function<void()>) override {}
};
class NoFileManager : public FileManagerService {
  public:
    bool ShowFile(const QString&) override { return false; }
};

// Cancelling returns an empty string, which onChooseOutputFolderClicked takes as no change.
QString BrowseFolder(QWidget* parent, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, QString(), start);
}

}  // namespace

// Everything a run keeps between its events.
struct RunState {
    // Set in BuildRunControls straight after the RunState is made; the other methods use it
    // without a null check.
    std::unique_ptr<ConversionRun> conversion;
    // Cleared by each start; set by cancelling, by closing during a run, and by RunEnded when the
    // run left no output file. It holds back the desktop notification and is passed on to the
    // completion step.
    bool cancelled = false;
    // Busy mode was entered for a start whose result has not come yet.
    bool preparing = false;
    // The warning of a failed task is open (its modal loop runs events), and
    // the end of the run arrived meanwhile: it waits until the box closes.
    int openWarnings = 0;
    // Filled by RunEnded while a warning is open and taken out by RunTaskEnded when the last one
    // closes.
    std::optional<RunSummary> runEndWaiting;
    // Controls disabled for the run, with whether each was enabled before.
    std::vector<std::pair<QPointer<QWidget>, bool>> saved;

    // Turns null by itself when the dialog is deleted; RunOptions then falls back to default
    // settings.
    QPointer<OptionsDialog> options;
    SilentSound silentSound;
    NoPower noPower;
    NoFileManager noFileManager;
    NoSleepInhibitor noSleepInhibitor;
    NoNotifications noNotifications;
    SleepInhibitor* sleep = &noSleepInhibitor;
    NotificationService* notifications = &noNotifications;
    SoundService* sound = &silentSound;
    PowerService* power = &noPower;
    FileManagerService* fileManager = &noFileManager;
    std::function<QString(QWidget*, const QString&)> browse = BrowseFolder;
};

// Creates run_ and everything that hangs on it, so it comes before the setters and slots below,
// which use run_ unchecked. infoMenu, the two check boxes and the buttons must already exist.
void MainWindow::BuildRunControls() {
    // The default output and snapshot folders exist from the start, also
    // when they lie outside a program folder that cannot be written.
    std::string ignored;
    // A folder that cannot be made is not reported here; the error text is dropped.
    MakeOutputFolder(settings_.DefaultOutputDir(), ignored);
    MakeOutputFolder(settings_.DefaultSnapDir(), ignored);
    run_ = std::make_shared<RunState>();
    run_->conversion = std::make_unique<ConversionRun>(
        sources_, (settings_.Location().programDir / "Data" / "oldfilm.dat").string());
    // Engine events run on this thread, after the window's pending events;
    // they are dropped once the window is gone.
    run_->conversion->SetDispatcher([this](std::function<void()> event) {
        QMetaObject::invokeMethod(this, std::move(event), Qt::QueuedConnection);
    });
    RunEvents events;
    events.notice = [this](const BatchNotice& notice) {
        // A run without output gets no message box; RunEnded deals with it through the empty
        // lastOutputFile.
        if (notice.kind == BatchNotice::NoOutput) return;
        messages_.Show(QString::fromLatin1(kCaption), NoticeText(notice), MessageIcon::None,
                       MessageButtons::Ok);
    };
    events.prepared = [this](int tasks) { RunPrepared(tasks); };
    // Cancel takes Convert's place at the first progress event, not at the click. isHidden() asks
    // for the button's own state, so the swap is not repeated while the whole window is out of
    // sight, as it would be with isVisible().
    events.progress = [this](int, bool) {
        if (cancelButton->isHidden()) {
            cancelButton->setEnabled(true);
            cancelButton->show();
            convertButton->hide();
        }
    };
    events.taskEnded = [this](const TaskResult& result) { RunTaskEnded(result); };
    events.runEnded = [this](const RunSummary& summary) { RunEnded(summary); };
    // The handlers are moved in, so all of them must be set before this line.
    run_->conversion->SetEvents(std::move(events));

    // The run's check boxes sit in the parameter panel.
    connect(mergeCheck, &QCheckBox::clicked, this, &MainWindow::onMergeClicked);
    connect(deinterlaceCheck, &QCheckBox::clicked, this, &MainWindow::onDeinterlaceClicked);

    progressTimer = new QTimer(this);
    progressTimer->setObjectName(QStringLiteral("progressTimer"));
    progressTimer->setInterval(1000);
    connect(progressTimer, &QTimer::timeout, this, &MainWindow::onProgressTick);
    closeTimer = new QTimer(this);
    closeTimer->setObjectName(QStringLiteral("closeTimer"));
    // Started by RunEnded when the program is to exit; onCloseTimeout stops it on the first tick,
    // so the window closes once, about a second later.
    closeTimer->setInterval(1000);
    connect(closeTimer, &QTimer::timeout, this, &MainWindow::onCloseTimeout);

    completionMenu = new QMenu(this);
    completionMenu->setObjectName(QStringLiteral("completionMenu"));
    completionMenu->setStyleSheet(infoMenu->styleSheet() +
                                  QStringLiteral("QMenu::indicator { width: 12px; }"));
    auto* group = new QActionGroup(completionMenu);
    group->setExclusive(true);
    // Both arrays follow the numbering of CompletionActionCaption and must have
    // kCompletionActionCount entries. The same number is the action's place in the menu, the
    // dialog's setting and the CompletionAction value: index 2 is completionOpenFolder everywhere.
    // A separator or a new entry in between would shift the lookups by actions().value(index).
    QAction** items[] = {&completionNoAction,          &completionExit,    &completionOpenFolder,
                         &completionExitAndOpenFolder, &completionRestart, &completionShutDown};
    const char* const names[] = {"completionNoAction",   "completionExit",
                                 "completionOpenFolder", "completionExitAndOpenFolder",
                                 "completionRestart",    "completionShutDown"};
    for (int i = 0; i < kCompletionActionCount; ++i) {
        QAction* item = completionMenu->addAction(CompletionActionCaption(i));
        item->setObjectName(QString::fromLatin1(names[i]));
        item->setCheckable(true);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, i] { onCompletionActionPicked(i); });
        *items[i] = item;
    }
    // The choice until setOptionsDialog brings the dialog's own.
    completionOpenFolder->setChecked(true);

    connect(convertButton, &PictureButton::clicked, this, &MainWindow::onConvertClicked);
    connect(cancelButton, &PictureButton::clicked, this, &MainWindow::onCancelClicked);
    connect(chooseOutputFolderButton, &PictureButton::clicked, this,
            &MainWindow::onChooseOutputFolderClicked);
    connect(openOutputFolderButton, &PictureButton::clicked, this,
            &MainWindow::onOpenOutputFolderClicked);
    connect(completionActionButton, &PictureButton::clicked, this,
            &MainWindow::onCompletionActionClicked);
    connect(optionsButton, &PictureButton::clicked, this, &MainWindow::onOptionsClicked);
}

// Keeps the menu's check mark in step with the dialog, now and on later changes;
// onCompletionActionPicked covers the other direction. setChecked() does not emit triggered(), so
// the two do not call each other in a circle.
void MainWindow::setOptionsDialog(OptionsDialog* options) {
    run_->options = options;
    if (options == nullptr) return;
    connect(options, &OptionsDialog::completionActionChanged, this, [this](int index) {
        // value() gives null for an index outside the menu, so such an index changes nothing.
        if (QAction* item = completionMenu->actions().value(index)) item->setChecked(true);
    });
    if (QAction* item = completionMenu->actions().value(options->RunOptions().CompletionAction))
        item->setChecked(true);
}

// Only the addresses are kept: the three services must live as long as the window may use them.
void MainWindow::setRunServices(SoundService& sound, PowerService& power,
                                FileManagerService& fileManager) {
    run_->sound = &sound;
    run_->power = &power;
    run_->fileManager = &fileManager;
}

void MainWindow::setDesktopServices(SleepInhibitor& sleep, NotificationService& notifications) {
    run_->sleep = &sleep;
    run_->notifications = &notifications;
}

// An empty function turns the folder button off, as onChooseOutputFolderClicked then gets an empty
// folder.
void MainWindow::setFolderBrowseService(std::function<QString(QWidget*, const QString&)> browse) {
    run_->browse = std::move(browse);
}

media::FFEncoder& MainWindow::Encoder() { return run_->conversion->Encoder(); }
ConversionRun& MainWindow::Conversion() { return *run_->conversion; }
const RunProgress& MainWindow::ProgressOfRun() const { return run_->conversion->Progress(); }
bool MainWindow::RunCancelled() const { return run_->cancelled; }

RunSettings MainWindow::RunOptions() const {
    return run_->options ? run_->options->RunOptions() : RunSettings{};
}

// Takes the panel, the folder field, the merge box and the list's mode as they are at the call.
// The folder comes from the field, not from the settings, so a folder that could not be saved is
// still used.
BuildInputs MainWindow::RunInputs() const {
    return MakeBuildInputs(parameterPanel->RunValues(),
                           {.OutputFolder = outputFolderEdit->text().toStdString(),
                            .Merge = MergeOutputs(),
                            .DVDMode = sources_.DVDMode()});
}

// Covers both phases of a run, opening the inputs and encoding. run_ is tested because the window
// may ask before BuildRunControls has made it.
bool MainWindow::RunActive() const {
    return run_ && (run_->conversion->Working() || run_->conversion->Preparing());
}

bool MainWindow::Preparing() const { return run_ && run_->conversion->Preparing(); }

void MainWindow::onConvertClicked() {
    RunState& run = *run_;
    // The run takes the list as it is once every added file has joined it.
    if (RunActive() || Adding()) return;
    CloseProfilePicker();
    Preview().StopPreview();
    // Disabled until RunPrepared finds nothing to do, the preparing is abandoned or the run ends.
    convertButton->setEnabled(false);
    run.cancelled = false;
    // RunEnded reads an empty name as "nothing was written", so a name left from the last run
    // would hide that.
    lastOutputFile.clear();
    const RunSettings options = RunOptions();
    // The inputs are opened off this thread; busy mode keeps the list and
    // the other controls from changing until the start's result comes.
    busy_->Enter();
    // Set before the start, so that EndPreparing finds the flag whichever way the preparing ends.
    run.preparing = true;
    run.conversion->StartAsync(RunInputs(), {.BatchIndex = options.BatchIndex,
                                             .Priority = options.PriorityIndex,
                                             .DvdSource = dvdSource});
}

void MainWindow::EndPreparing() {
    // The exchange lets only the first call through. RunPrepared and AbandonPreparing both come
    // here, and a second Leave would not match the one Enter of onConvertClicked.
    if (!std::exchange(run_->preparing, false)) return;
    busy_->Leave();
}

// Gives up a start whose inputs are still being opened, from the cancel button or from closing the
// window. runPrepared is emitted here too, so whoever waits for the start's result is not left
// waiting.
void MainWindow::AbandonPreparing(bool forExit) {
    run_->cancelled = true;
    forExit ? run_->conversion->StopForExit() : run_->conversion->Cancel();
    EndPreparing();
    convertButton->setEnabled(true);
    emit runPrepared();
}

// Receives the start's result. Zero tasks puts the buttons back and no run follows; otherwise the
// controls are locked, sleep is held off and the progress timer starts, all undone in RunEnded.
void MainWindow::RunPrepared(int tasks) {
    RunState& run = *run_;
    // Busy mode must end before DisableForRun records the controls, or those it had disabled would
    // be saved as disabled and stay so after the run.
    EndPreparing();
    if (tasks == 0) {
        convertButton->show();
        convertButton->setEnabled(true);
        cancelButton->hide();
        cancelButton->setEnabled(false);
        sources_.Changed();
        emit runPrepared();
        return;
    }
    DisableForRun();
    run.sleep->Hold(tr("Converting videos"));
    sources_.Changed();
    progressTimer->start();
    emit runPrepared();
}

// Disables the window's direct children, which takes their descendants along. Labels, separate
// windows and the controls in the kept list stay as they are, so the list can be scrolled and the
// run cancelled.
void MainWindow::DisableForRun() {
    RunState& run = *run_;
    const std::vector<QWidget*> kept{expandedBackground, compactBackground, minimiseButton,
                                     closeButton,        convertButton,     cancelButton,
                                     sourceListScroll,   sourceList,        profilePicker};
    run.saved.clear();
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QLabel*>(child) != nullptr || child->isWindow() ||
            std::find(kept.begin(), kept.end(), child) != kept.end())
            continue;
        // The state is saved before it is changed. A second call without RestoreAfterRun in
        // between would save every control as disabled.
        run.saved.emplace_back(child, child->isEnabled());
        child->setEnabled(false);
    }
}

// The record is not cleared, so a cancelled run may restore twice, from onCancelClicked and again
// from RunEnded, with the same result. Controls deleted meanwhile are null and skipped.
void MainWindow::RestoreAfterRun() {
    for (auto& [control, enabled] : run_->saved) {
        if (control) control->setEnabled(enabled);
    }
}

void MainWindow::onProgressTick() {
    // A tick may still arrive after the work has stopped.
    if (!run_->conversion->Working()) return;
    run_->conversion->Tick();
    sources_.Changed();
}

// A finished task goes to the completion step with the sound options, a failed one gets a warning,
// and other outcomes only refresh the list.
void MainWindow::RunTaskEnded(const TaskResult& result) {
    RunState& run = *run_;
    sources_.Changed();
    if (result.outcome == ItemOutcome::Finished) {
        const RunSettings options = RunOptions();
        Completion completion(settings_,
                              {*run.sound, *run.power, *run.fileManager, shell_, messages_},
                              lastOutputFile);
        completion.TaskFinished(result.outputFile, options.Sound, options.SoundFile);
    } else if (result.outcome == ItemOutcome::Failed) {
        // A counter, not a flag, since the box runs events and a second failure can open another
        // box over it. With two open, closing one leaves 1 and a waiting summary stays; closing
        // the last gives 0 and the run is ended.
        ++run.openWarnings;
        messages_.Show(QString::fromLatin1(kCaption),
                       tr("Title %1 can not be convert, click 'Ok' button continue.")
                           .arg(QString::fromStdString(result.outputFile)),
                       MessageIcon::Warning, MessageButtons::Ok);
        if (--run.openWarnings == 0 && run.runEndWaiting) {
            // Copied and cleared before the call, because RunEnded processes events itself and the
            // same summary must not be taken twice.
            const RunSummary summary = *run.runEndWaiting;
            run.runEndWaiting.reset();
            RunEnded(summary);
        }
    }
}

// Finishes a run, also a cancelled one: first the window is put back as before the start, then
// come the notification, the warning and the completion action, which may end the program.
void MainWindow::RunEnded(const RunSummary& summary) {
    RunState& run = *run_;
    if (run.openWarnings > 0) {
        run.runEndWaiting = summary;
        return;
    }

    run.sleep->Release();
    progressTimer->stop();
    convertButton->show();
    convertButton->setEnabled(true);
    cancelButton->hide();
    cancelButton->setEnabled(false);
    RestoreAfterRun();
    sources_.Changed();
    // Lets the restored controls be painted before a message box or the completion action takes
    // over.
    QCoreApplication::processEvents();
    // A run that wrote nothing counts as cancelled, even if nobody pressed Cancel, so no
    // notification is sent and BatchEnded is told so.
    if (lastOutputFile.empty()) run.cancelled = true;

    const int action = RunOptions().CompletionAction;
    if (!run.cancelled && !isActiveWindow()) NotifyRunEnded(summary.finished, summary.failed);
    WarnOfShorterOutputs(action, summary.shorterOutputs);
    Completion completion(settings_, {*run.sound, *run.power, *run.fileManager, shell_, messages_},
                          lastOutputFile);
    // Closing goes through the timer, so the window is closed from the event loop and not from
    // inside this event.
    if (completion.BatchEnded(run.cancelled, action, summary.finished)) closeTimer->start();
}

// A batch that ended while the user was elsewhere is told on the desktop, with
// an action that opens the output folder.
void MainWindow::NotifyRunEnded(int converted, int failed) {
    const QString body = failed > 0 ? tr("%1 converted, %2 failed").arg(converted).arg(failed)
                                    : tr("%1 converted").arg(converted);
    run_->notifications->Notify(tr("Conversion finished"), body, tr("Open Output Folder"),
                                [window = QPointer<MainWindow>(this)] {
                                    if (window) window->onOpenOutputFolderClicked();
                                });
}

// Outputs cut short by their sources are told once at the end of the run,
// unless the program or the session ends on its own then.
void MainWindow::WarnOfShorterOutputs(int completionAction, const std::string& warning) {
    const auto action = static_cast<CompletionAction>(completionAction);
    // The box is modal and RunEnded calls this before BatchEnded, so for the other actions it
    // would hold up the exit, restart or shutdown until someone answered.
    if (action != CompletionAction::NoAction && action != CompletionAction::OpenFolder) return;
    if (warning.empty()) return;
    messages_.Show(QString::fromLatin1(kCaption), QString::fromStdString(warning),
                   MessageIcon::Warning, MessageButtons::Ok);
}

// Two cases: while the inputs are being opened, the start is simply abandoned; once tasks run, the
// engine is stopped here and RunEnded completes the rest.
void MainWindow::onCancelClicked() {
    RunState& run = *run_;
    if (run.conversion->Preparing()) {
        // Nothing has started: the run gives up its opens, and the window
        // is as before the click.
        AbandonPreparing(false);
        return;
    }
    // Disabled first, so neither a second click nor the Esc shortcut, which checks this state,
    // cancels again.
    cancelButton->setEnabled(false);
    run.cancelled = true;
    {
        BusyScope busy(*busy_);
        run.conversion->Cancel();
    }
    // RunEnded releases once more when the end event arrives, so a SleepInhibitor has to accept a
    // second Release.
    run.sleep->Release();
    progressTimer->stop();
    RestoreAfterRun();
    QCoreApplication::processEvents();
    sources_.Changed();
    // The engine's end-of-run event follows and finishes the run.
}

// Closing is immediate unless a task is converting; then the user is asked first. onCloseTimeout
// closes by the same way.
void MainWindow::closeEvent(QCloseEvent* event) {
    RunState& run = *run_;
    // Nothing converts yet: the inputs still being opened are given up.
    if (run.conversion->Preparing()) AbandonPreparing(true);
    if (!run.conversion->Working()) {
        QWidget::closeEvent(event);
        return;
    }
    const MessageAnswer answer = messages_.Show(QString::fromLatin1(kCaption),
                                                tr("A conversion is running. Stop it and exit?"),
                                                MessageIcon::Question, MessageButtons::YesNo);
    if (answer != MessageAnswer::Yes) {
        // Ignoring the event keeps the window open, and the run goes on.
        event->ignore();
        return;
    }
    run.cancelled = true;
    {
        // The inner block ends busy mode before the window goes on to close.
        BusyScope busy(*busy_);
        // Items whose task was stopped say so; finished ones keep their 100 %.
        run.conversion->StopForExit();
    }
    run.sleep->Release();
    progressTimer->stop();
    sources_.Changed();
    QWidget::closeEvent(event);
}

void MainWindow::onCloseTimeout() {
    closeTimer->stop();
    close();
}

bool MainWindow::MergeOutputs() const { return mergeCheck->isChecked(); }

void MainWindow::onMergeClicked() {
    if (!MergeOutputs()) return;
    try {
        // The tip appears only while the setting is still "0", and only when merging is switched
        // on. The setting is written after the box closes, so the tip is shown once; if writing
        // fails, the error is shown instead.
        if (settings_.Read(keys::kMergeTipShown) != "0") return;
        messages_.Show(QString::fromLatin1(kCaption), tr(kMergeTipText), MessageIcon::None,
                       MessageButtons::Ok);
        settings_.Write(keys::kMergeTipShown, "1");
    } catch (const SettingsWriteError& e) {
        messages_.Show(QString::fromLatin1(kCaption), QString::fromUtf8(e.what()),
                       MessageIcon::Error, MessageButtons::Ok);
    }
}

void MainWindow::onDeinterlaceClicked() {
    // Without a selected item there is nowhere to keep the choice, so the click changes only the
    // box.
    if (sources_.Empty() || sources_.Selected() < 0) return;
    sources_.Get(sources_.Selected()).OpenParams.Deinterlace = deinterlaceCheck->isChecked();
}

void MainWindow::onChooseOutputFolderClicked() {
    const QString start = QString::fromStdString(settings_.OutputDir());
    const QString folder = run_->browse ? run_->browse(this, start) : QString();
    if (folder.isEmpty()) return;
    SetOutputFolder(folder);
}

// The field is set before the setting is written. If the write fails the user is told, but this
// session still converts into the chosen folder, because RunInputs reads the field.
void MainWindow::SetOutputFolder(const QString& folder) {
    outputFolderEdit->setText(folder);
    try {
        settings_.WriteOutputDir(folder.toStdString());
    } catch (const SettingsWriteError& e) {
        messages_.Show(QString::fromLatin1(kCaption), QString::fromUtf8(e.what()),
                       MessageIcon::Error, MessageButtons::Ok);
    }
}

// Also called from the desktop notification, so it must work without the button having been
// clicked.
void MainWindow::onOpenOutputFolderClicked() {
    RunState& run = *run_;
    Completion(settings_, {*run.sound, *run.power, *run.fileManager, shell_, messages_},
               lastOutputFile)
        .OpenOutputFolder();
}

void MainWindow::onCompletionActionClicked() {
    // The point is an offset inside the button, so the menu opens over it and not below it.
    completionMenu->popup(completionActionButton->mapToGlobal(QPoint(36, 12)));
}

void MainWindow::onCompletionActionPicked(int index) {
    // Stored in the dialog because RunOptions reads the action from there at the end of a run.
    // Without a dialog only the check mark moves.
    if (run_->options) run_->options->SetCompletionAction(index);
    if (QAction* item = completionMenu->actions().value(index)) item->setChecked(true);
}

void MainWindow::onOptionsClicked() {
    OptionsDialog* options = run_->options;
    // No dialog has been set, or it has been deleted.
    if (options == nullptr) return;
    CentreOnScreen(*options);
    options->exec();
    FocusListScrollBar();
}

}  // namespace clivora
