/*
 * Turns the engine's reports and a one-second tick into each item's percent and status line.
 * Reports only store positions in the item; the tick reads them later, estimates the time left and
 * writes the text, until a task is marked as ended. Both sides meet in RunProgress, which has to
 * be Reset and given its task-to-item mapping before the first report.
 */
#include "Progress.h"

#include <algorithm>

#include "TextFormats.h"

namespace clivora {
namespace {

constexpr double kOneDayUs = 86400000000.0;

}  // namespace

void RunProgress::Reset(int itemCount) {
    // -1 marks a task without an item. A negative count is raised to 0, as the cast would make it
    // a huge size.
    TaskToItem.assign(static_cast<std::size_t>(std::max(itemCount, 0)), -1);
    Running.clear();
    ShorterOutputs.clear();
    Ended.clear();
    ShownRemainingUs.assign(static_cast<std::size_t>(std::max(itemCount, 0)), -1.0);
}

// `position` must be a real one: -1 would match an unused slot.
int RunProgress::TaskOf(int position) const {
    const auto slot = std::find(TaskToItem.begin(), TaskToItem.end(), position);
    return slot == TaskToItem.end() ? -1 : static_cast<int>(slot - TaskToItem.begin());
}

// Running lists the tasks that have reported at least once; MarkTaskStopped does not take them out
// again.
bool RunProgress::HasReported(int task) const {
    return std::find(Running.begin(), Running.end(), task) != Running.end();
}

bool RunProgress::HasEnded(int task) const {
    return std::find(Ended.begin(), Ended.end(), task) != Ended.end();
}

bool ProgressReport(SourceItemList& list, RunProgress& run, int task, std::int64_t convertedUs,
                    std::int64_t totalUs) {
    // Has to be read before the task is added below.
    const bool first = run.Running.empty();
    if (!run.HasReported(task)) run.Running.push_back(task);
    if (task >= 0 && task < static_cast<int>(run.TaskToItem.size())) {
        const int position = run.TaskToItem[static_cast<std::size_t>(task)];
        if (position >= 0 && position < list.Count()) {
            SourceItem& item = list.Get(position);
            if (item.TrimEndUs < 0) {
                // A source of unknown length: no percent, and the time left
                // shows as unknown.
                item.PositionUs = convertedUs;
                // With a total of 0 the remaining time comes out negative, which RemainingText
                // shows as unknown.
                item.TotalUs = 0;
            } else if (totalUs > 0) {
                // 30 s of 40 s gives 75. The cap is 99 because the tick and MarkTaskStopped take
                // 100 as finished and would leave the item's status line alone while its task
                // still works.
                item.Progress = static_cast<std::int32_t>(std::min<std::int64_t>(
                    99, std::max<std::int64_t>(0, convertedUs) * 100 / totalUs));
                item.PositionUs = convertedUs;
                item.TotalUs = totalUs;
            }
        }
    }
    return first;
}

double RemainingUs(std::int64_t positionUs, std::int64_t totalUs, std::int64_t elapsedUs) {
    // Nothing converted yet means no speed to divide by.
    if (positionUs == 0) return -1;
    double remaining = static_cast<double>(totalUs - positionUs);
    if (remaining > 0) {
        // Source time converted per unit of real time: 20 s of 60 s done in 10 s is speed 2, so
        // the other 40 s need 20 s.
        const double speed = static_cast<double>(positionUs) / static_cast<double>(elapsedUs);
        remaining = RoundHalfEven(remaining / speed);
    }
    return remaining;
}

std::string RemainingText(std::int64_t positionUs, std::int64_t totalUs, std::int64_t elapsedUs) {
    const double remaining = RemainingUs(positionUs, totalUs, elapsedUs);
    // The comparison is written so that a NaN estimate also counts as unknown.
    if (!(remaining >= 0 && remaining <= kOneDayUs)) return kUnknownTimeText;
    return ClockText(static_cast<std::int64_t>(remaining));
}

// Counts the shown time down by one second and moves it a quarter of the way to the new estimate,
// so the clock does not jump: 10 s shown and 17 s estimated give 9 + 8 / 4 = 11 s. Expects one
// call per second; a negative `shownUs` means nothing was shown yet.
double SmoothedRemainingUs(double shownUs, double estimateUs) {
    if (shownUs < 0) return estimateUs;
    const double countedDown = std::max(0.0, shownUs - 1000000.0);
    return countedDown + (estimateUs - countedDown) / 4;
}

void ProgressTick(SourceItem& item, bool runHasReports, bool taskHasReported,
                  double* shownRemainingUs) {
    if (!runHasReports) return;
    if (!taskHasReported) {
        item.StatusLine = kWaitingText;
        return;
    }
    // Added before the estimate, so that its speed is not worked out over zero time on the first
    // tick.
    item.ElapsedUs += 1000000;
    const std::string elapsed = kElapsedTimeText + ClockText(item.ElapsedUs);
    // All input is converted but the task has not ended. An unknown length (total 0) must not land
    // here.
    if (item.TotalUs > 0 && item.PositionUs >= item.TotalUs) {
        item.StatusLine = elapsed + kStatusSeparator + kFinishingText;
        return;
    }
    std::string remaining = RemainingText(item.PositionUs, item.TotalUs, item.ElapsedUs);
    // An unknown estimate leaves the last smoothed value as it is, for the next known one to
    // continue from.
    if (shownRemainingUs != nullptr && remaining != kUnknownTimeText) {
        const double smoothed = SmoothedRemainingUs(
            *shownRemainingUs, RemainingUs(item.PositionUs, item.TotalUs, item.ElapsedUs));
        *shownRemainingUs = smoothed;
        remaining = ClockText(static_cast<std::int64_t>(RoundHalfEven(smoothed)));
    }
    item.StatusLine = elapsed + kStatusSeparator + kRemainingTimeText + remaining;
}

void ProgressTick(SourceItemList& list, RunProgress& run) {
    const bool runHasReports = !run.Running.empty();
    for (int position = 0; position < list.Count(); ++position) {
        SourceItem& item = list.Get(position);
        if (!item.Checked || item.Progress >= 100) continue;
        const int task = run.TaskOf(position);
        // The line written when the task ended would otherwise be overwritten by a running clock.
        if (task >= 0 && run.HasEnded(task)) continue;
        double* shown = task >= 0 && task < static_cast<int>(run.ShownRemainingUs.size())
                            ? &run.ShownRemainingUs[static_cast<std::size_t>(task)]
                            : nullptr;
        ProgressTick(item, runHasReports, task >= 0 && run.HasReported(task), shown);
    }
}

int MarkTaskStopped(SourceItemList& list, RunProgress& run, int task, bool failed) {
    if (task < 0 || task >= static_cast<int>(run.TaskToItem.size())) return -1;
    // Recorded before the item is looked up, so the task counts as ended even when it has no item.
    if (!run.HasEnded(task)) run.Ended.push_back(task);
    const int position = run.TaskToItem[static_cast<std::size_t>(task)];
    if (position < 0 || position >= list.Count()) return -1;
    SourceItem& item = list.Get(position);
    // A finished item keeps its status line, but its position is still returned.
    if (item.Progress >= 100) return position;
    item.StatusLine = failed ? kFailedText : kCancelledText;
    return position;
}

}  // namespace clivora
