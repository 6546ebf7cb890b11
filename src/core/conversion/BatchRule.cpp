/*
 * Turns the batch selector's index and the summed thread demand into the number of tasks to start.
 */
#include "BatchRule.h"

#include <algorithm>
#include <thread>

namespace clivora {

int ProcessorCount() {
    const unsigned processors = std::thread::hardware_concurrency();
    return processors > 0 ? static_cast<int>(processors) : 1;
}

int TasksAtOnce(int batchIndex, int threadDemand, int processorCount, int taskCount) {
    int n = batchIndex > 0 ? batchIndex : kAutoBatchTasks;
    // With 8 processors a demand of 16 changes nothing, while 17 cuts 10 tasks to 2.
    if (threadDemand > 2 * processorCount && n > 2) n = 2;
    return std::max(0, std::min(n, taskCount));
}

}  // namespace clivora
