// Progress of the items of a running batch: the encoder's reports move the
// items' positions, and a one-second tick turns them into the elapsed time,
// an estimate of the time left and the status line the list shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SourceItem.h"
#include "WindowText.h"

namespace clivora {

inline constexpr const char* kWaitingText = CLIVORA_WINDOW_TEXT("CoreText", "Waiting...");
inline constexpr const char* kUnknownTimeText = "??:??:??";
// What a card says once its task has ended without a finished output.
inline constexpr const char* kCancelledText = CLIVORA_WINDOW_TEXT("CoreText", "Cancelled");
inline constexpr const char* kFailedText =
    CLIVORA_WINDOW_TEXT("CoreText", "Failed - the file could not be converted");
// What a card of a run stopped by the program's end says when it did not finish.
inline constexpr const char* kStoppedText =
    CLIVORA_WINDOW_TEXT("CoreText", "Stopped - not finished");
// The status line of a running task: "Elapsed time: <clock>", three spaces,
// then "Remaining time: <clock>" or "Finishing...".
inline constexpr const char* kElapsedTimeText = CLIVORA_WINDOW_TEXT("CoreText", "Elapsed time: ");
inline constexpr const char* kRemainingTimeText =
    CLIVORA_WINDOW_TEXT("CoreText", "Remaining time: ");
inline constexpr const char* kFinishingText = CLIVORA_WINDOW_TEXT("CoreText", "Finishing...");
inline constexpr const char* kStatusSeparator = "   ";

// The run-wide values progress needs, kept by the batch runner.
struct RunProgress {
    // Slot k: the position of the item the k-th task of the run converts, -1
    // for a slot no task uses.
    std::vector<int> TaskToItem;
    // Task indices that have reported progress, in the order of their first report.
    std::vector<int> Running;
    // Finished tasks whose source ended well before its announced length.
    struct Shorter {
        int task;
        std::int64_t writtenUs;
        std::int64_t announcedUs;
        std::string file;  // the output's file name, without its folder
    };
    std::vector<Shorter> ShorterOutputs;
    // Tasks that have ended (finished, failed or cancelled); their items keep
    // the line their end left.
    std::vector<int> Ended;
    // By task: the time left shown at the last tick, -1 before the first.
    std::vector<double> ShownRemainingUs;

    // A new run over `itemCount` items: every slot unused, nothing reported.
    void Reset(int itemCount);
    // The first task that converts the item at `position`, -1 when none does.
    int TaskOf(int position) const;
    bool HasReported(int task) const;
    bool HasEnded(int task) const;
};

// Applies one progress report of `task`: records that the task has reported
// and, when `totalUs` > 0, sets its item's Progress (percent, truncated, at
// most 99: 100 % is for the finished output, after the encoder's last pictures),
// PositionUs and TotalUs. An item of unknown length (TrimEndUs < 0) gets
// its position only, so its time left shows as unknown. Returns true for the first report of the
// whole run (when the window swaps the run button for the cancel button).
bool ProgressReport(SourceItemList& list, RunProgress& run, int task, std::int64_t convertedUs,
                    std::int64_t totalUs);

// The estimated time left: the rest of the task at the average speed so far.
// Negative when it cannot be told (nothing converted yet).
double RemainingUs(std::int64_t positionUs, std::int64_t totalUs, std::int64_t elapsedUs);
// "hh:mm:ss" of the estimate, or "??:??:??" when nothing has been converted
// yet or the estimate is negative or more than 24 hours.
std::string RemainingText(std::int64_t positionUs, std::int64_t totalUs, std::int64_t elapsedUs);
// The time left to show after one more second: the last one shown, counted
// down by the second, moved a quarter of the way toward the new estimate, so
// that an encoder whose speed changes (x265 filling its look-ahead) does not
// make the figure jump. The estimate itself when nothing was shown yet.
double SmoothedRemainingUs(double shownUs, double estimateUs);

// The one-second step for one item that is checked and not yet done:
// nothing while no task of the run has reported; "Waiting..." while its own
// task has not; otherwise one more second of elapsed time and the line
// "Elapsed time: hh:mm:ss   Remaining time: hh:mm:ss", or "...   Finishing..."
// once every picture went in and the encoder writes its last ones. With
// `shownRemainingUs` the time left is smoothed across ticks (see above).
void ProgressTick(SourceItem& item, bool runHasReports, bool taskHasReported,
                  double* shownRemainingUs = nullptr);
// The step for every checked item of the list whose Progress is below 100
// and whose task has not ended, with the time left smoothed.
void ProgressTick(SourceItemList& list, RunProgress& run);
// A task ended without a finished output: its item keeps its progress and
// says it was cancelled or failed. Returns the item's position, -1 for none.
int MarkTaskStopped(SourceItemList& list, RunProgress& run, int task, bool failed);

}  // namespace clivora
