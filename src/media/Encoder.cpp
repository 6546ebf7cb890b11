#include "Encoder.h"

#include <pthread.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <new>
#include <set>
#include <system_error>

#include "Input.h"
#include "OutputFile.h"
#include "ThreadPriority.h"

namespace clivora::media {
namespace {

// The reason an exception other than TranscodeError gives for ending a task.
std::string ReasonOf(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "Out of memory";
    if (dynamic_cast<const std::system_error*>(&e)) {
        return std::string("The system refused a resource: ") + e.what();
    }
    return e.what();
}

// The input a task's output would replace, if any.
std::string InputReplacedBy(const std::string& output, const std::vector<TaskInput>& inputs) {
    std::error_code ec;
    for (const TaskInput& input : inputs) {
        if (std::filesystem::equivalent(output, input.name, ec)) return input.name;
    }
    return {};
}

// An error text of the transcoder names the file it writes; the user knows
// the output by its own name.
std::string NamingTheOutput(std::string text, const std::string& writingName,
                            const std::string& outputName) {
    if (writingName == outputName) return text;
    for (std::size_t at = text.find(writingName); at != std::string::npos;
         at = text.find(writingName, at + outputName.size())) {
        text.replace(at, writingName.size(), outputName);
    }
    return text;
}

// Gives the calling thread a name for as long as it lives.
class ThreadName {
  public:
    explicit ThreadName(const char* name) {
        if (pthread_getname_np(pthread_self(), saved_, sizeof saved_) != 0) saved_[0] = '\0';
        pthread_setname_np(pthread_self(), name);
    }
    ~ThreadName() {
        if (saved_[0] != '\0') pthread_setname_np(pthread_self(), saved_);
    }
    ThreadName(const ThreadName&) = delete;
    ThreadName& operator=(const ThreadName&) = delete;

  private:
    char saved_[16] = {};
};

}  // namespace

FFEncoder::FFEncoder() = default;

FFEncoder::~FFEncoder() { Stop(true); }

void FFEncoder::SetEvents(Events events) { events_ = std::move(events); }

void FFEncoder::SetDispatcher(Dispatcher dispatcher) { dispatcher_ = std::move(dispatcher); }

void FFEncoder::SetFrameHooks(FrameHookMaker maker) { hookMaker_ = std::move(maker); }

void FFEncoder::SetFreeNameRule(FreeNameRule rule) { freeNameRule_ = std::move(rule); }

void FFEncoder::SetThreadPriority(int priority) { priority_ = std::clamp(priority, 0, 5); }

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

int FFEncoder::AddInput(int task, const std::string& input, const std::string& inputOptions) {
    const std::string error = CheckInput({input, inputOptions});
    std::lock_guard lock(mutex_);
    if (task < 0 || task >= static_cast<int>(tasks_.size())) {
        lastError_ = "No task " + std::to_string(task);
        return -1;
    }
    if (!error.empty()) {
        lastError_ = error;
        return -1;
    }
    tasks_[task].inputs.push_back({input, inputOptions});
    if (preparedTask_ == task) {
        prepared_.reset();
        preparedTask_ = -1;
    }
    return static_cast<int>(tasks_[task].inputs.size()) - 1;
}

bool FFEncoder::SetOutput(int task, const TaskOutput& output) {
    std::vector<TaskInput> inputs;
    {
        std::lock_guard lock(mutex_);
        if (task < 0 || task >= static_cast<int>(tasks_.size())) {
            lastError_ = "No task " + std::to_string(task);
            return false;
        }
        inputs = tasks_[task].inputs;
    }
    TaskOutput writing = output;
    if (WritesThroughPartialFile(output.name)) writing.name = PartialOutputName(output.name);
    std::unique_ptr<Transcoder> prepared;
    if (!working_) interrupt_ = false;  // a late Stop of the last run
    try {
        // Setting everything up once proves the options; nothing is written.
        prepared = std::make_unique<Transcoder>(inputs, writing, TaskHooks{}, &interrupt_);
    } catch (const TranscodeError& e) {
        std::lock_guard lock(mutex_);
        lastError_ = NamingTheOutput(e.what(), writing.name, output.name);
        return false;
    } catch (const std::exception& e) {
        std::lock_guard lock(mutex_);
        lastError_ = ReasonOf(e);
        return false;
    }
    std::lock_guard lock(mutex_);
    tasks_[task].output = output;
    tasks_[task].writingName = writing.name;
    tasks_[task].hasOutput = true;
    // Hooks and priorities belong to the worker that runs the task, so only
    // a plain task keeps its set-up.
    if (!working_ && !output.videoInputHook && !output.videoOutputHook) {
        prepared_ = std::move(prepared);
        preparedTask_ = task;
    }
    return true;
}

std::optional<TaskOutput> FFEncoder::OutputSettings(int task) const {
    std::lock_guard lock(mutex_);
    if (task < 0 || task >= static_cast<int>(tasks_.size()) || !tasks_[task].hasOutput) {
        return std::nullopt;
    }
    return tasks_[task].output;
}

bool FFEncoder::RemoveTask(int task) {
    std::lock_guard lock(mutex_);
    if (working_ || task < 0 || task >= static_cast<int>(tasks_.size())) return false;
    tasks_.erase(tasks_.begin() + task);
    if (preparedTask_ == task) {
        prepared_.reset();
        preparedTask_ = -1;
    } else if (preparedTask_ > task) {
        --preparedTask_;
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

void FFEncoder::Start(int count) {
    Stop(true);
    RemoveStalePartials();
    stop_ = false;
    interrupt_ = false;
    working_ = true;
    nextTask_ = 0;
    runCount_ = TaskCount();
    try {
        controller_ = std::thread([this, count] { Controller(std::max(1, count)); });
    } catch (const std::system_error& e) {
        FailRun(ReasonOf(e));
    }
}

void FFEncoder::FailRun(const std::string& error) {
    for (int index = 0; index < runCount_; ++index) {
        {
            std::lock_guard lock(mutex_);
            tasks_[index].error = error;
        }
        if (events_.OnTerminate) {
            Emit([this, index] {
                TaskEnd failed;
                failed.error = true;
                events_.OnTerminate(index, failed);
            });
        }
    }
    working_ = false;
    if (events_.OnTerminate) Emit([this] { events_.OnTerminate(-1, TaskEnd{}); });
}

void FFEncoder::Stop(bool wait) {
    stop_ = true;
    if (working_) interrupt_ = true;
    if (wait && controller_.joinable() && controller_.get_id() != std::this_thread::get_id()) {
        controller_.join();
    }
}

void FFEncoder::RemoveStalePartials() {
    std::set<std::string> folders;
    {
        std::lock_guard lock(mutex_);
        for (const Task& task : tasks_) {
            if (task.hasOutput && task.writingName != task.output.name) {
                folders.insert(std::filesystem::path(task.output.name).parent_path().string());
            }
        }
    }
    for (const std::string& folder : folders) RemoveStalePartialOutputs(folder);
}

void FFEncoder::Emit(std::function<void()> event) {
    if (dispatcher_) {
        dispatcher_(std::move(event));
    } else {
        event();
    }
}

void FFEncoder::Controller(int count) {
    // Threads start at the priority of the thread that starts them: the
    // workers, and the reading, decoding and encoding threads of their tasks.
    ApplyThreadPriority(priority_);
    std::vector<std::thread> workers;
    const int n = std::min(count, std::max(1, runCount_));
    for (int i = 0; i < n; ++i) {
        try {
            workers.emplace_back([this] { Worker(); });
        } catch (const std::system_error&) {
            break;  // the workers that started share the tasks
        }
    }
    if (workers.empty()) Worker();
    for (auto& w : workers) w.join();
    interrupt_ = false;
    working_ = false;
    if (events_.OnTerminate) Emit([this] { events_.OnTerminate(-1, TaskEnd{}); });
}

// Takes the next waiting task, in task order, until none is left.
void FFEncoder::Worker() {
    for (;;) {
        const int index = nextTask_.fetch_add(1);
        if (index >= runCount_) return;
        RunTask(index);
    }
}

void FFEncoder::RunTask(int index) {
    Task task;
    std::unique_ptr<Transcoder> transcoder;
    {
        std::lock_guard lock(mutex_);
        task = tasks_[index];
        // The set-up made when the output was set holds its inputs open; an
        // input removed since then must fail the task as it would otherwise.
        const bool inputsStillThere =
            std::all_of(task.inputs.begin(), task.inputs.end(), [](const TaskInput& in) {
                std::error_code ec;
                return IsDvdAddress(in.name) || std::filesystem::exists(in.name, ec);
            });
        if (preparedTask_ == index && priority_ == Normal && inputsStillThere) {
            transcoder = std::move(prepared_);
        }
        if (preparedTask_ == index) {
            prepared_.reset();
            preparedTask_ = -1;
        }
    }
    TaskEnd end;
    bool& finished = end.finished;
    bool& error = end.error;
    if (stop_) {
        // A task that never started ends unfinished, without an error.
    } else if (!task.hasOutput) {
        error = true;
        task.error = "The task has no output";
    } else {
        TaskOutput writing = task.output;
        writing.name = task.writingName;
        try {
            const std::string replaced = InputReplacedBy(task.output.name, task.inputs);
            if (!replaced.empty()) {
                throw TranscodeError("The output would replace the input " + replaced);
            }
            if (!transcoder) {
                TaskHooks hooks;
                if (hookMaker_ && (writing.videoInputHook || writing.videoOutputHook)) {
                    hooks = hookMaker_(index);
                }
                hooks.task = index;
                transcoder = std::make_unique<Transcoder>(task.inputs, writing, std::move(hooks),
                                                          &interrupt_);
            }
            // Named while it runs the task, so that a look at the process's
            // threads tells it apart; the codecs' threads, started while the
            // task was set up, keep the program's name.
            const ThreadName named("task");
            transcoder->Run(stop_, [&](std::int64_t position, std::int64_t total) {
                if (events_.OnProgress) {
                    Emit([this, index, position, total] {
                        events_.OnProgress(index, position, total);
                    });
                }
            });
            finished = !transcoder->Stopped();
            if (finished && transcoder->EndedEarly()) {
                end.writtenUs = transcoder->WrittenUs();
                end.announcedUs = transcoder->TotalUs();
            }
        } catch (const TranscodeError& e) {
            // An input that a Stop interrupted while it was being opened
            // ends like a stopped task.
            error = !stop_;
            if (error) task.error = NamingTheOutput(e.what(), writing.name, task.output.name);
        } catch (const std::exception& e) {
            error = true;
            task.error = ReasonOf(e);
        } catch (...) {
            error = true;
            task.error = "The conversion ended with an unknown error";
        }
        finished = finished && !error;
        transcoder.reset();
        // Only a complete output gets its name; a stopped or failed task
        // leaves nothing under it.
        if (writing.name != task.output.name) {
            if (finished) {
                if (PublishOutput(writing.name, task.output.name, freeNameRule_, end.outputName,
                                  task.error)) {
                    end.renamed = end.outputName != task.output.name;
                } else {
                    end = TaskEnd{};
                    end.error = true;
                }
            }
            std::error_code ec;
            if (!finished) std::filesystem::remove(writing.name, ec);
        } else if (finished) {
            end.outputName = task.output.name;
        }
    }
    if (error) {
        std::lock_guard lock(mutex_);
        tasks_[index].error = task.error;
    }
    if (events_.OnTerminate) {
        Emit([this, index, end] { events_.OnTerminate(index, end); });
    }
}

}  // namespace clivora::media
