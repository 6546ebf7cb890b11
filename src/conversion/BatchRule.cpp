/*
 * Decides how many tasks run at once, never more than taskCount and never below 0.
 */
#include "conversion/BatchRule.h"

#include <algorithm>

namespace clivora {

int TasksAtOnce(int batchIndex, int threadDemand, int processorCount, int taskCount) {
    int n = batchIndex > 0 ? batchIndex : kAutoBatchTasks;
    // With 4 processors, a demand of 9 exceeds 8 and cuts 3 tasks to 2.
    if (threadDemand > 2 * processorCount && n > 2) n = 2;
    return std::max(0, std::min(n, taskCount));
}

}  // namespace clivora
