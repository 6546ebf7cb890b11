// What happens when conversion tasks finish: the completion sound after each
// task, the last output file name, and the action chosen for the end of a
// batch (nothing, exit, open the output folder, restart, shut down).
#pragma once

#include <QString>
#include <string>

namespace clivora {

class FileManagerService;
class MessageService;
class PowerService;
class SettingsStore;
class ShellService;
class SoundService;

// The end-of-batch actions, in the order of the menu and the options list.
enum class CompletionAction {
    NoAction = 0,
    Exit = 1,
    OpenFolder = 2,
    ExitAndOpenFolder = 3,
    Restart = 4,
    ShutDown = 5,
};
inline constexpr int kCompletionActionCount = 6;
inline constexpr int kDefaultCompletionAction = 2;
// The captions of the menu items and the options list entries.
QString CompletionActionCaption(int index);

// "<n> task(s) has been finished." (nothing for 0), a carriage return and
// "Do you want to open output folder?".
QString FinishedQuestion(int finishedCount);

// What the user is told when no program opens the output folder.
QString OutputFolderText(const QString& folder);

class Completion {
  public:
    struct Services {
        SoundService& sound;
        PowerService& power;
        FileManagerService& fileManager;
        ShellService& shell;
        MessageService& messages;
    };
    // `lastOutputFile` is the main window's last output file name.
    Completion(const SettingsStore& settings, Services services, std::string& lastOutputFile);

    // A task converted to its end: remember its file and, when the sound is
    // on, start playing `soundFile` without waiting for it.
    void TaskFinished(const std::string& outputFile, bool soundOn, const QString& soundFile);

    // The batch is over. Runs `action` unless the batch was cancelled or no
    // task produced a file. Returns true when the main window should close
    // after one second (the exit actions).
    bool BatchEnded(bool cancelled, int action, int finishedCount);

    // Shows the last output file selected in the file manager when it exists,
    // else opens the output folder ("OutputDIR"); when nothing opens it, a
    // message says where the files are.
    void OpenOutputFolder();

  private:
    const SettingsStore& settings_;
    Services services_;
    std::string& lastOutputFile_;
};

}  // namespace clivora
