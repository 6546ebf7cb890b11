#include "Progress.h"

#include <algorithm>

#include "TextFormats.h"

namespace clivora {
namespace {

constexpr double kOneDayUs = 86400000000.0;

}  // namespace

void RunProgress::Reset(int itemCount) {
    TaskToItem.assign(static_cast<std::size_t>(std::max(itemCount, 0)), -1);
    Running.clear();
    ShorterOutputs.clear();
}

int RunProgress::TaskOf(int position) const {
    const auto slot = std::find(TaskToItem.begin(), TaskToItem.end(), position);
    return slot == TaskToItem.end() ? -1 : static_cast<int>(slot - TaskToItem.begin());
}

bool RunProgress::HasReported(int task) const {
    return std::find(Running.begin(), Running.end(), task) != Running.end();
}

bool ProgressReport(SourceItemList& list, RunProgress& run, int task, std::int64_t convertedUs,
                    std::int64_t totalUs) {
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
                item.TotalUs = 0;
            } else if (totalUs > 0) {
                item.Progress = static_cast<std::int32_t>(convertedUs * 100 / totalUs);
                item.PositionUs = convertedUs;
                item.TotalUs = totalUs;
            }
        }
    }
    return first;
}

double RemainingUs(std::int64_t positionUs, std::int64_t totalUs, std::int64_t elapsedUs) {
    if (positionUs == 0) return -1;
    double remaining = static_cast<double>(totalUs - positionUs);
    if (remaining > 0) {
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

void ProgressTick(SourceItem& item, bool runHasReports, bool taskHasReported) {
    if (!runHasReports) return;
    if (!taskHasReported) {
        item.StatusLine = kWaitingText;
        return;
    }
    item.ElapsedUs += 1000000;
    const std::string elapsed = ClockText(item.ElapsedUs);
    const std::string remaining = RemainingText(item.PositionUs, item.TotalUs, item.ElapsedUs);
    item.StatusLine = "Elapsed time: " + elapsed + "   Remaining time: " + remaining;
}

void ProgressTick(SourceItemList& list, const RunProgress& run) {
    const bool runHasReports = !run.Running.empty();
    for (int position = 0; position < list.Count(); ++position) {
        SourceItem& item = list.Get(position);
        if (!item.Checked || item.Progress >= 100) continue;
        const int task = run.TaskOf(position);
        ProgressTick(item, runHasReports, task >= 0 && run.HasReported(task));
    }
}

}  // namespace clivora
