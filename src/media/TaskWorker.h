// The body of the worker program: one conversion task, read from the
// program that started it, run at the task's priority, with its progress
// and its end reported back (see TaskProcess.h).
#pragma once

#include <functional>
#include <string>

#include "TaskMessage.h"
#include "Transcoder.h"

namespace clivora::media {

// What the worker program adds to the engine.
struct WorkerSetUp {
    // Runs first, with the task read: binds what opening its inputs needs.
    std::function<void(const TaskRequest& request)> prepare;
    // Makes the task's frame hooks from their description (never called
    // with an empty one).
    std::function<TaskHooks(int task, const std::string& description)> makeHooks;
};

// Runs the task given on the channel that `--channel FD` names and reports
// on it; `--parent PID` is the starting program, whose end ends this one.
// Returns the exit status.
int RunTaskWorker(int argc, char** argv, const WorkerSetUp& setUp);

// What RunTaskWorker does once its arguments are read: runs the task given
// on `channel` for the process `parent`. A non-empty `inputAhead` is a file
// the task is expected to read: it starts opening while the task is awaited.
int ServeTask(int channel, long parent, const WorkerSetUp& setUp,
              const std::string& inputAhead = {});

}  // namespace clivora::media
