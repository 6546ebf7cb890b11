/*
 * Turns the checked items into encoder tasks and later writes the outcome of each task back to its
 * item. PrepareBatch runs first: it fills the encoder, the plan and the task-to-item map in
 * RunProgress. MarkTaskFinished looks up that map for each end event and collects shortened
 * outputs, which ShorterOutputsWarning lists after the run. A progress of 100 marks an item as
 * finished, and ResetUnfinished and MarkStopped rely on it to leave such items alone.
 * FindOpeningChapter stands apart and settles which address a DVD title is opened from.
 */
#include "BatchRunner.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "TextFormats.h"

namespace clivora {

BatchPlan PrepareBatch(SourceItemList& list, media::FFEncoder& encoder, const BuildInputs& window,
                       RunProgress& run, const BatchHooks& hooks) {
    BatchPlan plan;
    encoder.ClearTasks();
    // Another run into the same folder may take a name while this one runs.
    encoder.SetFreeNameRule(NextFreeOutputName);
    run.Reset(list.Count());
    const auto tell = [&](BatchNotice::Kind kind, int position, std::string text) {
        if (hooks.notice) hooks.notice(BatchNotice{kind, position, std::move(text)});
    };

    std::string folderError;
    if (!MakeOutputFolder(window.OutputFolder, folderError)) {
        // This return comes before the loop that otherwise resets the items, so they are reset
        // here.
        list.ForEach([](SourceItem& item) { item.ResetProgress(); });
        plan.folderFailed = true;
        tell(BatchNotice::FolderError, -1, kOutputErrorText + folderError);
        return plan;
    }

    // Names given to earlier tasks are as taken as files on disk.
    BuildInputs inputs = window;
    // Counts accepted items only, so the map has no gaps: if the second of three checked items is
    // refused, slots 0 and 1 hold the first and the third.
    int nextSlot = 0;
    std::optional<OutputOptions> mergeOutput;
    for (int position = 0; position < list.Count(); ++position) {
        SourceItem& item = list.Get(position);
        item.ResetProgress();
        if (!item.Checked) continue;
        std::optional<OutputOptions> output;
        try {
            output = BuildOutputOptions(item, inputs, plan.threadDemand);
        } catch (const OutputNameError& e) {
            tell(BatchNotice::OutputError, position, std::string(kOutputErrorText) + e.what());
            continue;
        }
        if (!output) {
            tell(BatchNotice::NoOutput, position, "the profile produces no output");
            continue;
        }
        // Must follow BuildOutputOptions, which still reads the unresolved choices. From here on
        // an OutWidth of -1 on a 1920 wide source is stored as 1920, even if the encoder then
        // refuses the item.
        ApplyWriteBack(item, output->WriteBack);
        const InputOptions input = BuildInputOptions(item);
        // An item of unknown length adds nothing it could be measured by.
        if (item.TrimEndUs >= 0) plan.totalDurationUs += item.TrimEndUs - item.TrimStartUs;

        if (inputs.Merge) {
            // The first input that opens creates the joined task. While inputs are refused
            // mergeTask stays -1, so the next item tries to create it again.
            const int added = plan.mergeTask < 0
                                  ? encoder.AddTask(input.FileName, input.Options)
                                  : encoder.AddInput(plan.mergeTask, input.FileName, input.Options);
            if (added < 0) {
                tell(BatchNotice::OpenError, position, kOpenErrorText + encoder.LastError());
                continue;
            }
            if (plan.mergeTask < 0) {
                plan.mergeTask = added;
                // Adds the single entry at index 0, so the line below needs the encoder to number
                // the first task after ClearTasks as 0.
                plan.itemsOfTask.emplace_back();
            }
            plan.itemsOfTask[static_cast<std::size_t>(plan.mergeTask)].push_back(position);
            // The joined file is named after, and converted with the settings
            // of, the last item that joined it.
            mergeOutput = output;
            plan.mergeOutputItem = position;
            run.TaskToItem[static_cast<std::size_t>(nextSlot++)] = position;
            continue;
        }

        const int task = encoder.AddTask(input.FileName, input.Options);
        if (task < 0) {
            tell(BatchNotice::OpenError, position, kOpenErrorText + encoder.LastError());
            continue;
        }
        // The name, the positions and the slot are recorded only after this succeeds, so a refusal
        // has just the task itself to take back.
        if (!encoder.SetOutput(task, TaskOutputOf(*output))) {
            tell(BatchNotice::OutputError, position, kOutputErrorText + encoder.LastError());
            encoder.RemoveTask(task);
            continue;
        }
        // Goes into the local copy, so the caller's window inputs keep their own set of names.
        inputs.NamesInRun.insert(output->FileName);
        plan.itemsOfTask.push_back({position});
        run.TaskToItem[static_cast<std::size_t>(nextSlot++)] = position;
        if (hooks.taskReady) hooks.taskReady(task, item);
    }

    // The joined output can only be set after the loop, when the last item that joined is known.
    if (plan.mergeTask >= 0) {
        if (encoder.SetOutput(plan.mergeTask, TaskOutputOf(*mergeOutput))) {
            if (hooks.taskReady) hooks.taskReady(plan.mergeTask, list.Get(plan.mergeOutputItem));
        } else {
            tell(BatchNotice::OutputError, plan.mergeOutputItem,
                 kOutputErrorText + encoder.LastError());
            encoder.RemoveTask(plan.mergeTask);
            plan.itemsOfTask.clear();
            plan.mergeTask = -1;
            // Slots were already filled while the inputs joined, so the map has to be cleared
            // along with the plan.
            run.Reset(list.Count());
        }
    }
    return plan;
}

int MarkTaskFinished(SourceItemList& list, RunProgress& run, int task, const media::TaskEnd& end) {
    if (task < 0 || task >= static_cast<int>(run.TaskToItem.size())) return -1;
    const int position = run.TaskToItem[static_cast<std::size_t>(task)];
    if (position < 0 || position >= list.Count()) return -1;
    // A second end event for the same task must not enter it in Ended twice.
    if (!run.HasEnded(task)) run.Ended.push_back(task);
    SourceItem& item = list.Get(position);
    item.Progress = 100;
    item.StatusLine.clear();
    const std::string file = std::filesystem::path(end.outputName).filename().string();
    std::vector<std::string> notes;
    if (end.renamed) notes.push_back(SavedAsText(file));
    if (end.Shorter()) {
        notes.push_back(ShorterThanSourceText(end.writtenUs, end.announcedUs));
        run.ShorterOutputs.push_back({task, end.writtenUs, end.announcedUs, file});
    }
    for (const std::string& note : notes) {
        // With both notes the line reads "Finished - saved as a.mp4 (the name was taken
        // meanwhile); shorter than the source (00:00:05 of 00:00:10)".
        item.StatusLine.append(item.StatusLine.empty() ? "Finished - " : "; ").append(note);
    }
    // The card names the file written, which another program may have made
    // take another name.
    if (!file.empty()) item.WrittenFile = file;
    return position;
}

std::string SavedAsText(const std::string& fileName) {
    return "saved as " + fileName + " (the name was taken meanwhile)";
}

std::string ShorterThanSourceText(std::int64_t writtenUs, std::int64_t announcedUs) {
    return "shorter than the source (" + ClockText(writtenUs) + " of " + ClockText(announcedUs) +
           ")";
}

std::string ShorterOutputsWarning(const RunProgress& run, const media::FFEncoder& encoder) {
    if (run.ShorterOutputs.empty()) return {};
    std::string text =
        "These outputs are shorter than their sources, whose data ends early (a damaged or "
        "incomplete file?):";
    for (const auto& shorter : run.ShorterOutputs) {
        // Looked up by task number, so the warning has to be built before another PrepareBatch
        // clears the encoder's tasks. The name recorded at the task's end takes precedence over
        // this one.
        const std::optional<media::TaskOutput> output = encoder.OutputSettings(shorter.task);
        const std::string file = !shorter.file.empty() ? shorter.file
                                 : output ? std::filesystem::path(output->name).filename().string()
                                          : std::string();
        text += "\n" + file + ": " + ClockText(shorter.writtenUs) + " of " +
                ClockText(shorter.announcedUs);
    }
    return text;
}

void ResetUnfinished(SourceItemList& list) {
    list.ForEach([](SourceItem& item) {
        // Goes by the check mark and not by the run's map, so checked items that never got a task
        // are marked as well.
        if (item.Checked && item.Progress < 100) {
            item.Progress = 0;
            item.StatusLine = kCancelledText;
        }
    });
}

void MarkStopped(SourceItemList& list, const RunProgress& run) {
    // Goes by the run's map, so an item refused during preparation keeps the status line it has.
    for (const int position : run.TaskToItem) {
        if (position < 0 || position >= list.Count()) continue;
        SourceItem& item = list.Get(position);
        if (item.Progress < 100) item.StatusLine = kStoppedText;
    }
}

int FindOpeningChapter(SourceItem& item, const std::string& dvdSource,
                       const std::function<bool(const std::string& address)>& opens) {
    const int chapters = item.Title.ChapterCount;
    // A ToChapter of 0 means up to the end, and larger values are capped: with 12 chapters,
    // FromChapter 0 and ToChapter 20 the loop tries 1 to 12. If FromChapter lies beyond the last
    // chapter, nothing is tried and SourceFile stays as it was.
    const int last =
        item.OpenParams.ToChapter > 0 ? std::min(item.OpenParams.ToChapter, chapters) : chapters;
    int tried = 0;
    for (int chapter = std::max(1, item.OpenParams.FromChapter); chapter <= last; ++chapter) {
        // A copy, so the item's own FromChapter is unchanged and only SourceFile carries the
        // chapter found.
        ItemOpenParams params = item.OpenParams;
        params.FromChapter = chapter;
        item.SourceFile = OpenDvdAddress(dvdSource, params);
        tried = chapter;
        if (opens(item.SourceFile)) break;
    }
    // The last chapter is returned both when it opened and when none did, so the number alone does
    // not tell success.
    return tried;
}

}  // namespace clivora
