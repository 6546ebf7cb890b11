// How many tasks of a batch run at the same time: the batch setting of the
// options dialog, held back when the tasks together ask for many threads.
#pragma once

namespace clivora {

// Tasks at once for the batch setting "Auto" (index 0 of the selector).
inline constexpr int kAutoBatchTasks = 10;

// The number of tasks to start at once. `batchIndex` is the index of the batch
// selector: 0 ("Auto") means up to kAutoBatchTasks, n means n. When the run's
// thread demand (what the builder added up for its tasks) is more than twice
// the processor count, at most two tasks run at once: each H.264 task already
// keeps every processor busy. The result never exceeds `taskCount` and is at
// least 1 while there is a task.
int TasksAtOnce(int batchIndex, int threadDemand, int processorCount, int taskCount);

// The processors of this machine, at least 1: what the builder's thread
// settings and TasksAtOnce count with.
int ProcessorCount();

}  // namespace clivora
