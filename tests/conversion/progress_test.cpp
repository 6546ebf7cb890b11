#include "Progress.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace clivora;

namespace {

constexpr std::int64_t kSecond = 1000000;

std::string Line(const char* elapsed, const char* remaining) {
    if (std::string(remaining) == "Finishing...")
        return std::string("Elapsed time: ") + elapsed + "   Finishing...";
    return std::string("Elapsed time: ") + elapsed + "   Remaining time: " + remaining;
}

// A list of `count` checked items.
SourceItemList List(int count) {
    SourceItemList list;
    for (int i = 0; i < count; ++i) list.Append(std::make_unique<SourceItem>());
    return list;
}

}  // namespace

TEST(ProgressTick, EstimatesTheRestAtTheAverageSpeedSoFar) {
    const struct {
        std::int64_t positionUs, totalUs, elapsedBeforeUs;
        const char* line;
    } cases[] = {
        // 30 s of 120 s after 10 s of work: 90 s of media at 3 s per second.
        {30 * kSecond, 120 * kSecond, 9 * kSecond, "00:00:10|00:00:30"},
        // Nothing converted yet: the estimate is unknown.
        {0, 120 * kSecond, 0, "00:00:01|??:??:??"},
        {0, 0, 0, "00:00:01|??:??:??"},
        // Every picture in, or beyond the reported total: the encoder writes
        // its last pictures, with no time left to tell.
        {120 * kSecond, 120 * kSecond, 59 * kSecond, "00:01:00|Finishing..."},
        {121 * kSecond, 120 * kSecond, 59 * kSecond, "00:01:00|Finishing..."},
        // 1 s of 48 h after 1 s: 47:59:59 to go, more than a day.
        {kSecond, 48 * 3600 * kSecond, 0, "00:00:01|??:??:??"},
        // Exactly 24 hours still shows.
        {kSecond, 24 * 3600 * kSecond + kSecond, 0, "00:00:01|24:00:00"},
        // Half a second left shows as whole seconds.
        {6 * kSecond, 7 * kSecond, 2 * kSecond, "00:00:03|00:00:00"},
        // Elapsed hours are not wrapped.
        {50 * kSecond, 100 * kSecond, 100 * 3600 * kSecond - kSecond, "100:00:00|??:??:??"},
    };
    for (const auto& c : cases) {
        SourceItem item;
        item.PositionUs = c.positionUs;
        item.TotalUs = c.totalUs;
        item.ElapsedUs = c.elapsedBeforeUs;
        ProgressTick(item, true, true);
        const std::string expected(c.line);
        const std::size_t bar = expected.find('|');
        EXPECT_EQ(item.StatusLine,
                  Line(expected.substr(0, bar).c_str(), expected.substr(bar + 1).c_str()))
            << c.positionUs << "/" << c.totalUs;
        EXPECT_EQ(item.ElapsedUs, c.elapsedBeforeUs + kSecond);
    }
}

TEST(ProgressTick, WaitsUntilTheTaskReportsAndDoesNothingBeforeAnyReport) {
    SourceItem item;
    item.StatusLine = "old";
    ProgressTick(item, false, false);
    EXPECT_EQ(item.StatusLine, "old");
    EXPECT_EQ(item.ElapsedUs, 0);

    ProgressTick(item, true, false);
    EXPECT_EQ(item.StatusLine, "Waiting...");
    EXPECT_EQ(item.ElapsedUs, 0);
}

TEST(RemainingText, RoundsTheEstimateHalfToEven) {
    // 3 s left at 2 media seconds per second.
    EXPECT_EQ(RemainingUs(2 * kSecond, 5 * kSecond, kSecond), 1.5 * kSecond);
    // 1 us left at that speed is 0.5 us -> 0; 3 us left, 1.5 us -> 2.
    EXPECT_EQ(RemainingUs(2 * kSecond, 2 * kSecond + 1, kSecond), 0);
    EXPECT_EQ(RemainingUs(2 * kSecond, 2 * kSecond + 3, kSecond), 2);
    EXPECT_EQ(RemainingText(0, 10, 1), "??:??:??");
}

TEST(ProgressReport, SetsPercentOfTheMappedItemAndRecordsTheTask) {
    SourceItemList list = List(3);
    RunProgress run;
    run.Reset(3);
    run.TaskToItem[0] = 0;
    run.TaskToItem[1] = 2;  // item 1 got no task

    EXPECT_TRUE(ProgressReport(list, run, 1, 30 * kSecond, 120 * kSecond));
    EXPECT_EQ(list.Get(2).Progress, 25);
    EXPECT_EQ(list.Get(2).PositionUs, 30 * kSecond);
    EXPECT_EQ(list.Get(2).TotalUs, 120 * kSecond);
    EXPECT_EQ(list.Get(0).Progress, 0);

    // Truncating percent; a second report is not the first of the run.
    EXPECT_FALSE(ProgressReport(list, run, 1, 119999999, 120 * kSecond));
    EXPECT_EQ(list.Get(2).Progress, 99);
    // The whole length or more is still 99 %: 100 % means the output is
    // finished, after the encoder has written its last pictures.
    ProgressReport(list, run, 1, 132 * kSecond, 120 * kSecond);
    EXPECT_EQ(list.Get(2).Progress, 99);

    // A total of 0 leaves the item alone but still counts as a report.
    list.Get(0).Progress = 7;
    ProgressReport(list, run, 0, 5 * kSecond, 0);
    EXPECT_EQ(list.Get(0).Progress, 7);
    EXPECT_EQ(list.Get(0).PositionUs, 0);
    EXPECT_EQ(run.Running, (std::vector<int>{1, 0}));
}

// A source whose container announced no duration: whatever total the engine
// reports, no percent appears and the time left stays unknown.
TEST(ProgressReport, AnItemOfUnknownLengthShowsNoPercentAndAnUnknownRest) {
    SourceItemList list = List(1);
    list.Get(0).DurationUs = -1;
    list.Get(0).TrimEndUs = -1;
    RunProgress run;
    run.Reset(1);
    run.TaskToItem[0] = 0;
    for (const std::int64_t total : {std::int64_t{0}, 4 * kSecond}) {
        ProgressReport(list, run, 0, 3 * kSecond, total);
        EXPECT_EQ(list.Get(0).Progress, 0);
        EXPECT_EQ(list.Get(0).PositionUs, 3 * kSecond);
    }
    ProgressTick(list, run);
    EXPECT_EQ(list.Get(0).StatusLine, Line("00:00:01", "??:??:??"));
}

TEST(ProgressTick, ListStepFollowsTheRunningList) {
    // Items 0..3; item 1 is unchecked, item 3 already done. Tasks 0, 1, 2
    // convert items 0, 2, 3.
    SourceItemList list = List(4);
    list.Get(1).Checked = false;
    RunProgress run;
    run.Reset(4);
    run.TaskToItem = {0, 2, 3, -1};

    // No report yet: nothing changes.
    ProgressTick(list, run);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list.Get(i).StatusLine, "") << i;

    ProgressReport(list, run, 0, 10 * kSecond, 40 * kSecond);
    list.Get(3).Progress = 100;
    list.Get(3).StatusLine = "";
    for (int tick = 0; tick < 2; ++tick) ProgressTick(list, run);
    // 3 s left after the first second; after the second, with no progress,
    // 6 s by the plain estimate, shown smoothed: 2 s + (6 s - 2 s) / 4.
    EXPECT_EQ(list.Get(0).StatusLine, Line("00:00:02", "00:00:03"));
    EXPECT_EQ(list.Get(1).StatusLine, "");            // unchecked
    EXPECT_EQ(list.Get(2).StatusLine, "Waiting...");  // task 1 has not reported
    EXPECT_EQ(list.Get(3).StatusLine, "");            // finished

    // Each item counts its own time from its own first report on.
    ProgressReport(list, run, 1, 5 * kSecond, 10 * kSecond);
    ProgressTick(list, run);
    EXPECT_EQ(list.Get(0).ElapsedUs, 3 * kSecond);
    EXPECT_EQ(list.Get(2).ElapsedUs, 1 * kSecond);
    EXPECT_EQ(list.Get(2).StatusLine, Line("00:00:01", "00:00:01"));
}

TEST(ProgressTick, TheTimeLeftMovesTowardANewEstimateInsteadOfJumping) {
    EXPECT_EQ(SmoothedRemainingUs(-1, 53 * kSecond), 53 * kSecond);
    // 53 s shown, then an estimate of 206 s: 52 s counted down, a quarter of
    // the way toward the new figure.
    EXPECT_EQ(SmoothedRemainingUs(53 * kSecond, 206 * kSecond), 90.5 * kSecond);
    EXPECT_EQ(SmoothedRemainingUs(0.5 * kSecond, 0), 0);

    // Through the list: the encoder slows down to a fortieth of its speed.
    SourceItemList list = List(1);
    RunProgress run;
    run.Reset(1);
    run.TaskToItem[0] = 0;
    ProgressReport(list, run, 0, 40 * kSecond, 100 * kSecond);
    ProgressTick(list, run);  // 40 s in 1 s: 1.5 s left
    EXPECT_EQ(run.ShownRemainingUs[0], 1.5 * kSecond);
    ProgressReport(list, run, 0, 41 * kSecond, 100 * kSecond);
    for (int i = 0; i < 9; ++i) ProgressTick(list, run);
    // The plain estimate is now 59 s at 4.1 s per second, about 14 s; the
    // figure shown climbs toward it instead of jumping there.
    const double shown = run.ShownRemainingUs[0];
    EXPECT_GT(shown, 1.5 * kSecond);
    EXPECT_LT(shown, RemainingUs(41 * kSecond, 100 * kSecond, 10 * kSecond) - 3 * kSecond);
    char left[16];
    std::snprintf(left, sizeof left, "00:00:%02d", static_cast<int>((shown + 0.5) / kSecond));
    EXPECT_EQ(list.Get(0).StatusLine, Line("00:00:10", left));
}

TEST(ProgressTick, EndedTasksKeepTheLineTheirEndLeft) {
    SourceItemList list = List(3);
    RunProgress run;
    run.Reset(3);
    run.TaskToItem = {0, 1, 2};
    for (int task = 0; task < 3; ++task)
        ProgressReport(list, run, task, 50 * kSecond, 100 * kSecond);
    ProgressTick(list, run);
    EXPECT_EQ(MarkTaskStopped(list, run, 1, true), 1);
    EXPECT_EQ(MarkTaskStopped(list, run, 2, false), 2);
    for (int i = 0; i < 2; ++i) ProgressTick(list, run);
    EXPECT_EQ(list.Get(0).StatusLine.rfind("Elapsed time: 00:00:03", 0), 0u);
    EXPECT_EQ(list.Get(1).StatusLine, kFailedText);
    EXPECT_EQ(list.Get(2).StatusLine, kCancelledText);
    EXPECT_EQ(list.Get(1).Progress, 50);  // how far it got
    EXPECT_EQ(MarkTaskStopped(list, run, 7, true), -1);
}

TEST(RunProgress, TaskOfAPositionIsTheFirstSlotHoldingIt) {
    RunProgress run;
    run.Reset(3);
    EXPECT_EQ(run.TaskToItem, (std::vector<int>{-1, -1, -1}));
    EXPECT_EQ(run.TaskOf(0), -1);
    run.TaskToItem = {2, 0, 2};
    EXPECT_EQ(run.TaskOf(2), 0);
    EXPECT_EQ(run.TaskOf(0), 1);
    EXPECT_EQ(run.TaskOf(1), -1);
    run.Running = {5};
    run.Reset(1);
    EXPECT_TRUE(run.Running.empty());
}
