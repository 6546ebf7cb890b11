// The transcoding component: a list of tasks, each with its inputs and one
// output, run N at a time on worker threads with progress and end events.
// Each task runs on its thread, or in a worker process of its own that the
// thread starts and watches (see TaskProcess.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "OutputFile.h"
#include "TaskProcess.h"
#include "Transcoder.h"

namespace clivora::media {

// How a task ended.
struct TaskEnd {
    bool finished = false;
    bool error = false;
    // A finished task whose input ran out well before the length it
    // announced (a truncated download): the length written and the length
    // announced. Both 0 for a complete output.
    std::int64_t writtenUs = 0;
    std::int64_t announcedUs = 0;
    bool Shorter() const { return announcedUs > 0; }
    // A finished task: the file its output was written to, and whether that
    // is another name than the one set because a file took that name while
    // the task ran.
    std::string outputName;
    bool renamed = false;
};

class FFEncoder {
  public:
    struct Events {
        // Every 500 ms per running task: converted and total microseconds.
        std::function<void(int task, std::int64_t positionUs, std::int64_t totalUs)> OnProgress;
        // When a task ends; after the last one, once more with task -1.
        std::function<void(int task, const TaskEnd& end)> OnTerminate;
    };
    // Runs an event on the front end's thread. Without one, progress runs on
    // the task's own thread and the end events on the worker threads.
    using Dispatcher = std::function<void(std::function<void()>)>;

    // Worker thread priorities, idle to highest.
    enum Priority { Idle, Lowest, Lower, Normal, Higher, Highest };

    FFEncoder();
    ~FFEncoder();
    FFEncoder(const FFEncoder&) = delete;
    FFEncoder& operator=(const FFEncoder&) = delete;

    void SetEvents(Events events);
    void SetDispatcher(Dispatcher dispatcher);
    // Makes the frame hooks of a task whose output asks for them, when the
    // task starts; they and whatever they hold end with the task. A task's
    // hooks are called on the thread that runs it, one call at a time; the
    // hooks of tasks that run at once are called at the same time.
    using FrameHookMaker = std::function<TaskHooks(int task)>;
    void SetFrameHooks(FrameHookMaker maker);
    // With a rule, a finished output never replaces a file that has its name
    // at that moment: it takes the name the rule gives (see OutputFile.h).
    void SetFreeNameRule(FreeNameRule rule);

    // Runs each task in a process of the worker program `program` (see
    // TaskProcess.h; DefaultWorkerProgram() finds the installed one) instead
    // of on a thread of this process; empty: on threads. Stop then ends a
    // task within the limits' grace even when it is stuck in a library
    // call, and a task that crashes fails alone.
    void SetWorkerProgram(std::string program);
    void SetWorkerLimits(const WorkerLimits& limits);
    // With a worker program, the frame hooks are made in the worker: this
    // describes a task's hooks as text, when the task starts, for the
    // worker's hook maker. Called only for a task whose output asks for hooks.
    using HookDescriber = std::function<std::string(int task)>;
    void SetHookDescriber(HookDescriber describer);

    // How AddTask and AddInput learn whether an input can be used: the
    // reason it cannot, or an empty text. By default CheckInput opens it; a
    // caller that has checked its inputs already gives the results it has.
    using InputCheck = std::function<std::string(const TaskInput& input)>;
    void SetInputCheck(InputCheck check);

    // Adds a task with its first input; returns its index, or -1 with
    // LastError() telling why the input cannot be used.
    int AddTask(const std::string& input, const std::string& inputOptions);
    // Adds another input to a task (joined into its output); returns the
    // input's index in the task, or -1 with LastError().
    int AddInput(int task, const std::string& input, const std::string& inputOptions);
    // Sets a task's output; false with LastError() when the options are refused.
    bool SetOutput(int task, const TaskOutput& output);
    bool SetOutput(int task, const std::string& output, const std::string& outputOptions) {
        return SetOutput(task, TaskOutput{output, outputOptions});
    }
    std::optional<TaskOutput> OutputSettings(int task) const;
    bool RemoveTask(int task);
    int TaskCount() const;
    void ClearTasks();
    const std::string& LastError() const { return lastError_; }
    // The error text of a task that ended with an error: a failed read or
    // write, a refused option, or any exception that ended it (out of
    // memory, a thread that could not start, a frame hook that threw).
    std::string TaskError(int task) const;

    // 0 (idle) .. 5 (highest), applied to every thread of the next start:
    // the workers and everything they start (reading, decoding, filtering,
    // encoding) run at it. The caller's thread keeps its own.
    void SetThreadPriority(int priority);

    // Runs the tasks in order, at most `count` at once.
    void Start(int count = 1);
    // Starts nothing more and stops the running tasks; with `wait`, returns
    // when every worker has ended.
    void Stop(bool wait = true);
    bool Working() const { return working_.load(); }

  private:
    struct Task {
        std::vector<TaskInput> inputs;
        TaskOutput output;
        // The file the task writes: a partial file that becomes `output`
        // when the task finishes (see OutputFile.h), or the output itself.
        std::string writingName;
        bool hasOutput = false;
        std::string error;
    };
    void Controller(int count);
    void Worker();
    void RunTask(int index);
    // Runs a task that has its output, on this thread or in a worker.
    TaskOutcome RunOutput(int index, const Task& task, const TaskOutput& writing,
                          std::unique_ptr<Transcoder> prepared);
    // Gives the finished output its name, or removes what a task that did
    // not finish left; the end event's view of the outcome.
    TaskEnd Conclude(const Task& task, TaskOutcome& outcome);
    // Ends every task of the run with `error` (nothing could start them).
    void FailRun(const std::string& error);
    void Emit(std::function<void()> event);
    // Removes partial files of killed runs from the output folders.
    void RemoveStalePartials();

    mutable std::mutex mutex_;
    std::vector<Task> tasks_;
    std::string lastError_;
    Events events_;
    Dispatcher dispatcher_;
    FrameHookMaker hookMaker_;
    FreeNameRule freeNameRule_;
    std::string workerProgram_;
    WorkerLimits workerLimits_;
    HookDescriber hookDescriber_;
    InputCheck inputCheck_;
    int priority_ = Normal;
    std::atomic<bool> stop_{false};
    // Set by a Stop while a run works, until it ends: reads and writes of
    // its tasks that wait give up. Inputs opened while no run works (to
    // check a task's options) keep it, so it stays clear otherwise.
    std::atomic<bool> interrupt_{false};
    std::atomic<bool> working_{false};
    std::atomic<int> nextTask_{0};
    int runCount_ = 0;  // tasks of the current run
    std::thread controller_;
    // The task whose output was set last keeps the set-up that proved its
    // options, so a single task is not prepared twice.
    std::unique_ptr<Transcoder> prepared_;
    int preparedTask_ = -1;
};

}  // namespace clivora::media
