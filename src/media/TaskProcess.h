// Running a conversion task in a worker process of its own. A task stuck in
// a library call (a codec that spins on a damaged file) cannot be ended on
// a thread; a process can, and a crash in it ends only its task. The
// worker program reads the task and reports progress and the end over a
// channel (see TaskMessage.h and TaskWorker.h).
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "TaskMessage.h"
#include "TaskWorker.h"
#include "Transcoder.h"

namespace clivora::media {

// The worker program's file name.
inline constexpr const char* kWorkerProgramName = "clivora-task";

// The worker program that CLIVORA_TASK_WORKER names, else the one beside
// the running executable.
std::string DefaultWorkerProgram();

struct WorkerLimits {
    // A worker that reports nothing for this long is ended.
    std::chrono::milliseconds stall{std::chrono::seconds(120)};
    // A worker still there this long after it was asked to stop is ended.
    std::chrono::milliseconds stopGrace{std::chrono::seconds(2)};
};

// Starts a process of `program` now, which the next task of that program
// takes, so that the program loads while the caller prepares the task. At
// most one waits; one still waiting when this process ends is ended too.
void StartSpareWorker(const std::string& program);

// StartSpareWorker made faster for a program whose libraries are loaded: the
// worker is a copy of this process made with fork(), ready at once, which
// serves its task as the worker program does, with `setUp`, and meanwhile
// opens `inputAhead` (a file the task will read; may be empty). Only a
// process without threads can be copied safely, and only the worker program
// beside this executable runs this same engine: a process with threads, or a
// stand-in `program` (CLIVORA_TASK_WORKER), gets StartSpareWorker's.
void ForkSpareWorker(const std::string& program, const WorkerSetUp& setUp,
                     const std::string& inputAhead);

// Runs `request` in a new process of `program` and waits on the calling
// thread for its end, calling `progress` for each of its reports. Once
// `stop` is true the worker is asked to stop (SIGTERM); one that is still
// there `limits.stopGrace` later is killed. A worker that is killed,
// crashes or cannot start fails the task with the reason; a worker that
// ends after it was asked to stop ends the task as stopped.
TaskOutcome RunTaskInWorker(const std::string& program, const TaskRequest& request,
                            const std::atomic<bool>& stop, const ProgressCallback& progress,
                            const WorkerLimits& limits);

}  // namespace clivora::media
