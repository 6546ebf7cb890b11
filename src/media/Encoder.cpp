#include "media/Encoder.h"

#include "media/EncoderOptions.h"

namespace clivora::media {

FFEncoder::FFEncoder() = default;

FFEncoder::~FFEncoder() { Stop(true); }

void FFEncoder::SetEvents(Events events) { events_ = std::move(events); }

void FFEncoder::SetDispatcher(Dispatcher dispatcher) { dispatcher_ = std::move(dispatcher); }

int FFEncoder::AddTask(const std::string& input, const std::string& inputOptions) {
    const std::string error = CheckInput({input, inputOptions});
    std::lock_guard lock(mutex_);
    if (!error.empty()) {
        lastError_ = error;
        return -1;
    }
    Task task;
    task.inputs.push_back({input, inputOptions});
    tasks_.push_back(std::move(task));
    return static_cast<int>(tasks_.size()) - 1;
}

bool FFEncoder::SetOutput(int task, const std::string& output, const std::string& outputOptions) {
    std::vector<TaskInput> inputs;
    {
        std::lock_guard lock(mutex_);
        if (task < 0 || task >= static_cast<int>(tasks_.size())) {
            lastError_ = "No task " + std::to_string(task);
            return false;
        }
        inputs = tasks_[task].inputs;
    }
    std::unique_ptr<Transcoder> prepared;
    try {
        // Setting everything up once proves the options; nothing is written.
        prepared = std::make_unique<Transcoder>(inputs, TaskOutput{output, outputOptions});
    } catch (const TranscodeError& e) {
        std::lock_guard lock(mutex_);
        lastError_ = e.what();
        return false;
    }
    std::lock_guard lock(mutex_);
    tasks_[task].output = {output, outputOptions};
    tasks_[task].hasOutput = true;
    if (!working_) {
        prepared_ = std::move(prepared);
        preparedTask_ = task;
    }
    return true;
}

int FFEncoder::TaskCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(tasks_.size());
}

void FFEncoder::ClearTasks() {
    std::lock_guard lock(mutex_);
    if (working_) return;
    tasks_.clear();
    prepared_.reset();
    preparedTask_ = -1;
}

std::string FFEncoder::TaskError(int task) const {
    std::lock_guard lock(mutex_);
    return task >= 0 && task < static_cast<int>(tasks_.size()) ? tasks_[task].error : std::string();
}

void FFEncoder::Start() {
    Stop(true);
    stop_ = false;
    working_ = true;
    worker_ = std::thread([this] { RunAll(); });
}

void FFEncoder::Stop(bool wait) {
    stop_ = true;
    if (wait && worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) {
        worker_.join();
    }
}

void FFEncoder::Emit(std::function<void()> event) {
    if (dispatcher_) {
        dispatcher_(std::move(event));
    } else {
        event();
    }
}

void FFEncoder::RunAll() {
    const int count = TaskCount();
    for (int index = 0; index < count; ++index) {
        Task task;
        {
            std::lock_guard lock(mutex_);
            task = tasks_[index];
        }
        bool finished = false;
        bool error = false;
        if (stop_) {
            // Tasks that never started end unfinished, without an error.
        } else if (!task.hasOutput) {
            error = true;
            task.error = "The task has no output";
        } else {
            try {
                std::unique_ptr<Transcoder> transcoder;
                {
                    std::lock_guard lock(mutex_);
                    if (preparedTask_ == index) {
                        transcoder = std::move(prepared_);
                        preparedTask_ = -1;
                    }
                }
                if (!transcoder) transcoder = std::make_unique<Transcoder>(task.inputs, task.output);
                transcoder->Run(stop_, [&](std::int64_t position, std::int64_t total) {
                    if (events_.OnProgress) {
                        Emit([this, index, position, total] {
                            events_.OnProgress(index, position, total);
                        });
                    }
                });
                finished = !transcoder->Stopped();
            } catch (const TranscodeError& e) {
                error = true;
                task.error = e.what();
            }
        }
        if (error) {
            std::lock_guard lock(mutex_);
            tasks_[index].error = task.error;
        }
        if (events_.OnTerminate) {
            Emit([this, index, finished, error] { events_.OnTerminate(index, finished, error); });
        }
    }
    working_ = false;
    if (events_.OnTerminate) Emit([this] { events_.OnTerminate(-1, false, false); });
}

}  // namespace clivora::media
