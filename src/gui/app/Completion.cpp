/*
 * Handles the end of a task and the end of a batch. TaskFinished records the output file, and
 * BatchEnded later runs the chosen action, with that record telling it whether there is anything
 * to act on. The record is a string of the caller's, shared by reference, so it has to outlive
 * this object. Closing the window is left to the caller, who learns of it from the return value of
 * BatchEnded.
 */
#include "Completion.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <array>

#include "FileManagerService.h"
#include "MessageService.h"
#include "PowerService.h"
#include "Settings.h"
#include "ShellService.h"
#include "SoundService.h"

namespace clivora {

QString CompletionActionCaption(int index) {
    static const std::array<const char*, kCompletionActionCount> captions{
        QT_TRANSLATE_NOOP("Completion", "No Action"),
        QT_TRANSLATE_NOOP("Completion", "Exit"),
        QT_TRANSLATE_NOOP("Completion", "Open Destination Folder"),
        QT_TRANSLATE_NOOP("Completion", "Exit and Open Destination Folder"),
        QT_TRANSLATE_NOOP("Completion", "Restart Computer"),
        QT_TRANSLATE_NOOP("Completion", "Shut Down")};
    // The captions stand in the order of the CompletionAction values, so a change to one needs the
    // same change in the other. An index such as -1 or 6 gives an empty string.
    if (index < 0 || index >= kCompletionActionCount) return {};
    return QCoreApplication::translate("Completion", captions[static_cast<std::size_t>(index)]);
}

QString FinishedQuestion(int finishedCount) {
    QString text;
    if (finishedCount == 1) {
        text = QCoreApplication::translate("Completion", "1 task has been finished.");
    } else if (finishedCount > 1) {
        text = QCoreApplication::translate("Completion", "%1 tasks have been finished.")
                   .arg(finishedCount);
    }
    // With a count of 0 the text is still empty here, and the result starts with the carriage
    // return.
    return text + QLatin1Char('\r') +
           QCoreApplication::translate("Completion", "Do you want to open output folder?");
}

QString OutputFolderText(const QString& folder) {
    return QCoreApplication::translate(
               "Completion", "No file manager could open the output folder. The files are in:\n") +
           folder;
}

Completion::Completion(const SettingsStore& settings, Services services,
                       std::string& lastOutputFile)
    : settings_(settings), services_(services), lastOutputFile_(lastOutputFile) {}

void Completion::TaskFinished(const std::string& outputFile, bool soundOn,
                              const QString& soundFile) {
    lastOutputFile_ = outputFile;
    if (soundOn) services_.sound.PlayAsync(soundFile);
}

bool Completion::BatchEnded(bool cancelled, int action, int finishedCount) {
    if (cancelled || lastOutputFile_.empty()) return false;
    switch (static_cast<CompletionAction>(action)) {
        case CompletionAction::NoAction:
            return false;
        case CompletionAction::Exit:
            return true;
        case CompletionAction::OpenFolder:
            if (services_.messages.Show(QCoreApplication::translate("Completion", "Tip"),
                                        FinishedQuestion(finishedCount), MessageIcon::Question,
                                        MessageButtons::YesNo) == MessageAnswer::Yes) {
                OpenOutputFolder();
            }
            return false;
        case CompletionAction::ExitAndOpenFolder:
            OpenOutputFolder();
            return true;
        case CompletionAction::Restart:
            // Restart and shut down return false, so the caller does not start its delayed close
            // as well.
            services_.power.ShutDown(true);
            return false;
        case CompletionAction::ShutDown:
            services_.power.ShutDown(false);
            return false;
    }
    // Reached by a number outside 0 to 5, which the cast lets through; it acts like NoAction.
    return false;
}

void Completion::OpenOutputFolder() {
    const QString folder = QString::fromStdString(settings_.OutputDir());
    const QString last = QString::fromStdString(lastOutputFile_);
    // The tests run in this order and stop at the first that fails, so a last file that has since
    // been deleted or moved leads to the folder instead.
    if (!last.isEmpty() && QFileInfo(last).isFile() && services_.fileManager.ShowFile(last)) return;
    if (services_.shell.Open(folder)) return;
    // Nothing on this desktop opens folders: at least say where the files are.
    services_.messages.Show(QCoreApplication::translate("Completion", "Tip"),
                            OutputFolderText(folder), MessageIcon::Information, MessageButtons::Ok);
}

}  // namespace clivora
