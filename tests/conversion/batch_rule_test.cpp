#include <gtest/gtest.h>

#include "BatchRule.h"

using namespace clivora;

TEST(TasksAtOnce, BatchSettingAndThreadDemand) {
    const struct {
        int batchIndex, threadDemand, processors, tasks, expected;
    } cases[] = {
        {0, 0, 2, 20, 10},  // "Auto" is ten at once
        {0, 0, 2, 3, 3},    // never more than there are tasks
        {4, 0, 4, 9, 4},
        {4, 20, 4, 5, 2},  // five libx264 tasks on four processors: demand 20 > 8
        {4, 8, 4, 5, 4},   // a demand of exactly twice the processors does not limit
        {1, 50, 2, 5, 1},  // a setting of one or two is never raised
        {0, 6, 2, 4, 2},
        {3, 0, 2, 0, 0},  // nothing to run
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TasksAtOnce(c.batchIndex, c.threadDemand, c.processors, c.tasks), c.expected)
            << c.batchIndex << " " << c.threadDemand << " " << c.processors << " " << c.tasks;
    }
}
