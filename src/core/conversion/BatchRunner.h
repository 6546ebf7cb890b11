// Preparing a batch: every checked item of the list becomes an encoder task
// (or, when merging, one more input of a single joined task), with the map
// from tasks to list positions that progress and the end events use. Shared
// by the main window and clivora-cli, which only differ in how they tell the
// user about items that cannot be converted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CommandBuilder.h"
#include "Encoder.h"
#include "OutputName.h"
#include "Progress.h"
#include "SourceItem.h"
#include "WindowText.h"

namespace clivora {

inline constexpr const char* kNoTasksText =
    CLIVORA_WINDOW_TEXT("CoreText", "Please select the files you want to rip!");
inline constexpr const char* kOpenErrorText = CLIVORA_WINDOW_TEXT("CoreText", "Title open error: ");
inline constexpr const char* kOutputErrorText =
    CLIVORA_WINDOW_TEXT("CoreText", "Cannot do convert, Error: ");

// Something the user is told while a batch is prepared.
struct BatchNotice {
    enum Kind {
        NoOutput,     // the item's profile makes no output; it is left out quietly
        OpenError,    // the encoder refused the item as an input; it is left out
        OutputError,  // the encoder refused the output settings, or no output name is
                      // free; the task is removed
        FolderError,  // the output folder cannot be made; nothing is converted
        NoTasks,      // no checked item could be converted (kNoTasksText)
    };
    Kind kind;
    int position;      // the item's list position, -1 for the whole batch
    std::string text;  // "Title open error: ..." or "Cannot do convert, Error: ..."
};

struct BatchHooks {
    // Called for every notice, in order; the window shows the message boxes.
    std::function<void(const BatchNotice&)> notice;
    // Called for every task that got its output, with the item whose output
    // settings it uses (the effects of that item apply to the task).
    std::function<void(int task, const SourceItem& item)> taskReady;
};

struct BatchPlan {
    // What the builder added up for the tasks (see TasksAtOnce).
    int threadDemand = 0;
    // Sum of the trimmed durations of every item given to the encoder.
    std::int64_t totalDurationUs = 0;
    // The joined task when merging, -1 otherwise or when it could not be made.
    int mergeTask = -1;
    // When merging: the position of the item whose output settings the
    // joined file uses. That is the last checked item, or, when the last
    // checked item makes no output, the last one that does.
    int mergeOutputItem = -1;
    // Per task of the encoder, the positions of the items it converts.
    std::vector<std::vector<int>> itemsOfTask;
    // The output folder could not be made (told as a FolderError notice).
    bool folderFailed = false;
};

// Clears the encoder's tasks, resets every item's progress and `run`, makes
// the output folder when it is missing, and adds the tasks for the checked
// items in list order; no two tasks get the same output file. `window.Merge` joins
// them into one task. Task k converts the item at run.TaskToItem[k]; slots
// are only used for items the encoder accepted.
BatchPlan PrepareBatch(SourceItemList& list, media::FFEncoder& encoder, const BuildInputs& window,
                       RunProgress& run, const BatchHooks& hooks);

// End of one task that converted to its end: its item shows 100 % and no
// status line; when its name was taken meanwhile, the item says the name it
// got; when the source ended early, the item says its output is shorter and
// the run keeps it for the end-of-run warning. Returns the
// item's position, -1 when the task has none.
int MarkTaskFinished(SourceItemList& list, RunProgress& run, int task,
                     const media::TaskEnd& end = {});
// "saved as NAME (the name was taken meanwhile)"; the item's status line
// puts "Finished - " before it.
std::string SavedAsText(const std::string& fileName);
// "shorter than the source (00:00:05 of 00:00:10)"; the item's status line
// puts "Finished - " before it.
std::string ShorterThanSourceText(std::int64_t writtenUs, std::int64_t announcedUs);
// The end-of-run warning listing the outputs shorter than their sources, a
// line each; empty when there are none.
std::string ShorterOutputsWarning(const RunProgress& run, const media::FFEncoder& encoder);

// A cancelled batch: every checked item that did not finish goes back to 0 %
// and says it was cancelled.
void ResetUnfinished(SourceItemList& list);

// A run stopped because the program ends: every item of the run that did not
// finish keeps its progress and says that it was stopped.
void MarkStopped(SourceItemList& list, const RunProgress& run);

// DVD titles: the first chapter from which the title's address opens, tried
// with `opens` from the item's first chapter (1 as loaded) up to its last
// (the title's chapter count as loaded). The item's SourceFile becomes that
// address; when no chapter opens it keeps the address of the last chapter
// tried. Titles without chapters are left alone. Returns the chapter used, 0
// when none was tried.
int FindOpeningChapter(SourceItem& item, const std::string& dvdSource,
                       const std::function<bool(const std::string& address)>& opens);

}  // namespace clivora
