// The transcoding component: a list of tasks, each with its inputs and one
// output, run on a worker thread with progress and end events.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/Transcoder.h"

namespace clivora::media {

class FFEncoder {
public:
    struct Events {
        // Every 500 ms per running task: converted and total microseconds.
        std::function<void(int task, std::int64_t positionUs, std::int64_t totalUs)> OnProgress;
        // When a task ends; after the last one, once more with task -1.
        std::function<void(int task, bool finished, bool error)> OnTerminate;
    };
    // Runs an event on the front end's thread. Without one, events run on
    // the worker thread.
    using Dispatcher = std::function<void(std::function<void()>)>;

    FFEncoder();
    ~FFEncoder();
    FFEncoder(const FFEncoder&) = delete;
    FFEncoder& operator=(const FFEncoder&) = delete;

    void SetEvents(Events events);
    void SetDispatcher(Dispatcher dispatcher);

    // Adds a task with its first input; returns its index, or -1 with
    // LastError() telling why the input cannot be used.
    int AddTask(const std::string& input, const std::string& inputOptions);
    // Sets a task's output; false with LastError() when the options are refused.
    bool SetOutput(int task, const std::string& output, const std::string& outputOptions);
    int TaskCount() const;
    void ClearTasks();
    const std::string& LastError() const { return lastError_; }
    // The error text of a task that ended with an error.
    std::string TaskError(int task) const;

    // Runs the tasks in order, one at a time.
    void Start();
    // Starts nothing more, stops the running task; with `wait`, returns when
    // the worker has ended.
    void Stop(bool wait = true);
    bool Working() const { return working_.load(); }

private:
    struct Task {
        std::vector<TaskInput> inputs;
        TaskOutput output;
        bool hasOutput = false;
        std::string error;
    };
    void RunAll();
    void Emit(std::function<void()> event);

    mutable std::mutex mutex_;
    std::vector<Task> tasks_;
    std::string lastError_;
    Events events_;
    Dispatcher dispatcher_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> working_{false};
    std::thread worker_;
    // The task whose output was set last keeps the set-up that proved its
    // options, so a single task is not prepared twice.
    std::unique_ptr<Transcoder> prepared_;
    int preparedTask_ = -1;
};

}  // namespace clivora::media
