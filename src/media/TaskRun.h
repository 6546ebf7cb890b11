// One conversion task run to its end on the calling thread: the same steps
// for a task on one of the encoder's worker threads and for a task in a
// worker process.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TaskMessage.h"
#include "Transcoder.h"

namespace clivora::media {

// The reason an exception other than TranscodeError gives for ending a task.
std::string ReasonOf(const std::exception& e);

// Sets the task up (unless `prepared` is given: a set-up made earlier) with
// the hooks `makeHooks` makes, and writes `writing.name`. Every failure
// becomes the outcome's error text; an opening interrupted by `stop` ends
// the task as stopped, not failed. `interrupt` (which may be null) makes
// waiting reads and writes give up.
TaskOutcome RunTaskHere(const std::vector<TaskInput>& inputs, const TaskOutput& writing,
                        std::unique_ptr<Transcoder> prepared,
                        const std::function<TaskHooks()>& makeHooks, const std::atomic<bool>& stop,
                        const std::atomic<bool>* interrupt, const ProgressCallback& progress,
                        int progressIntervalMs = 500);

}  // namespace clivora::media
