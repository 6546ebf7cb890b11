/*
 * Keeps a list of transcoding tasks and runs them on threads. AddTask and SetOutput fill the list;
 * Start then launches a controller thread, which starts the workers and joins them. Workers draw
 * task indexes from a shared atomic counter, and RunTask carries one task from its copied entry
 * through the transcode to its end event. mutex_ guards the task list, the last error and the one
 * kept set-up, and is released before events are emitted and tasks run. Stop speaks to a run
 * through two atomic flags, so it needs no lock.
 */
#include "Encoder.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "EncoderOptions.h"
#include "Input.h"
#include "OutputFile.h"
#include "TaskRun.h"
#include "ThreadPriority.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace clivora::media {
namespace {

// The input a task's output would replace, if any.
std::string InputReplacedBy(const std::string& output, const std::vector<TaskInput>& inputs) {
    // The error_code form does not throw when a path cannot be looked up, as with an output that
    // does not exist yet; the answer is then false. The files are compared, not the spellings, so
    // "a.mp4" and "./a.mp4" count as the same one.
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
    // Each search goes on behind the name just put in. Were it to start at the same place, an
    // output name that contains the writing name would be found and replaced without end.
    for (std::size_t at = text.find(writingName); at != std::string::npos;
         at = text.find(writingName, at + outputName.size())) {
        text.replace(at, writingName.size(), outputName);
    }
    return text;
}

// Reads the output options and finds the muxer without opening anything. A
// task in a worker process sets itself up there, so a batch does not open
// every input and start every encoder twice; what only the set-up can find
// fails the task with its reason.
void CheckOutputOptions(const TaskOutput& output) {
    OutputSettings settings;
    try {
        // The norm of a -target only picks numbers; the worker guesses the real one.
        settings = ParseOutputOptions(output.options, [] { return TvNorm::Pal; });
    } catch (const OptionError& e) {
        // Rethrown as the type the Transcoder's set-up fails with, so SetOutput handles both ways
        // of checking in one place.
        throw TranscodeError(e.what());
    }
    // With no -f or -target the format is null, and the muxer is chosen by the extension of the
    // output name alone.
    const char* format = settings.format.empty() ? nullptr : settings.format.c_str();
    if (!av_guess_format(format, output.name.c_str(), nullptr)) {
        throw TranscodeError("Unable to find a suitable output format for '" + output.name + "'");
    }
}

}  // namespace

FFEncoder::FFEncoder() = default;

// The controller thread has to be joined here: destroying a std::thread that is still joinable
// ends the program.
FFEncoder::~FFEncoder() { Stop(true); }

void FFEncoder::SetEvents(Events events) { events_ = std::move(events); }

void FFEncoder::SetDispatcher(Dispatcher dispatcher) { dispatcher_ = std::move(dispatcher); }

void FFEncoder::SetFrameHooks(FrameHookMaker maker) { hookMaker_ = std::move(maker); }

void FFEncoder::SetFreeNameRule(FreeNameRule rule) { freeNameRule_ = std::move(rule); }

void FFEncoder::SetWorkerProgram(std::string program) { workerProgram_ = std::move(program); }

void FFEncoder::SetWorkerLimits(const WorkerLimits& limits) { workerLimits_ = limits; }

void FFEncoder::SetHookDescriber(HookDescriber describer) { hookDescriber_ = std::move(describer); }

void FFEncoder::SetInputCheck(InputCheck check) { inputCheck_ = std::move(check); }

// Values outside the Priority range move to its nearest end: -1 becomes Idle (0) and 9 becomes
// Highest (5).
void FFEncoder::SetThreadPriority(int priority) { priority_ = std::clamp(priority, 0, 5); }

// The index returned is the task's position in the list, so it goes down by one when an earlier
// task is removed.
int FFEncoder::AddTask(const std::string& input, const std::string& inputOptions) {
    // The check runs before the lock is taken: it may open the input, and a slow one would hold up
    // each other call that needs the list.
    const std::string error =
        inputCheck_ ? inputCheck_({input, inputOptions}) : CheckInput({input, inputOptions});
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
    const std::string error =
        inputCheck_ ? inputCheck_({input, inputOptions}) : CheckInput({input, inputOptions});
    std::lock_guard lock(mutex_);
    // The index is tested only now, under the lock, as the list may have changed during the check.
    // A wrong index is reported ahead of an unusable input.
    if (task < 0 || task >= static_cast<int>(tasks_.size())) {
        lastError_ = "No task " + std::to_string(task);
        return -1;
    }
    if (!error.empty()) {
        lastError_ = error;
        return -1;
    }
    tasks_[task].inputs.push_back({input, inputOptions});
    // The kept set-up was built from the inputs the task had before; running it would leave the
    // new one out.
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
        // Works on a copy, so the set-up below, which opens the inputs, runs without holding the
        // lock.
        inputs = tasks_[task].inputs;
    }
    TaskOutput writing = output;
    if (WritesThroughPartialFile(output.name)) writing.name = PartialOutputName(output.name);
    std::unique_ptr<Transcoder> prepared;
    // Cleared only between runs: during a run this flag is what makes the waiting reads and writes
    // of its tasks give up.
    if (!working_) interrupt_ = false;  // a late Stop of the last run
    try {
        if (workerProgram_.empty()) {
            // Setting everything up once proves the options; nothing is written.
            prepared = std::make_unique<Transcoder>(inputs, writing, TaskHooks{}, &interrupt_);
        } else {
            CheckOutputOptions(writing);
        }
    } catch (const TranscodeError& e) {
        std::lock_guard lock(mutex_);
        // The set-up was given the partial file's name, so its messages carry that name and are
        // turned back to the one the caller knows.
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
    // a plain task on a thread of this process keeps its set-up.
    if (!working_ && !output.videoInputHook && !output.videoOutputHook && workerProgram_.empty()) {
        // There is one slot for all tasks. Setting a plain output for a second task frees the
        // set-up of the first, which is then made anew when that task runs.
        prepared_ = std::move(prepared);
        preparedTask_ = task;
    }
    return true;
}

// Hands out a copy, or nothing for a wrong index or a task whose output was not set.
std::optional<TaskOutput> FFEncoder::OutputSettings(int task) const {
    std::lock_guard lock(mutex_);
    if (task < 0 || task >= static_cast<int>(tasks_.size()) || !tasks_[task].hasOutput) {
        return std::nullopt;
    }
    return tasks_[task].output;
}

bool FFEncoder::RemoveTask(int task) {
    std::lock_guard lock(mutex_);
    // Refused during a run, because workers address tasks by index and erasing one would shift
    // those behind it.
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

// The order matters. The old run is joined first, since its tasks still use the flags and
// counters, and Stop itself sets stop_, which must be cleared after it. working_ is set before the
// thread exists, so a Stop right after Start also interrupts. Tasks added later are not part of
// this run, as runCount_ is fixed here.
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

// Stands in for the controller when its thread could not start, so the caller still gets one end
// event per task and the closing one with -1. The lock is released before each event; a handler
// that calls TaskError would otherwise block on it.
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
    // Cleared before the closing event, so a handler run by it sees Working() as false.
    working_ = false;
    if (events_.OnTerminate) Emit([this] { events_.OnTerminate(-1, TaskEnd{}); });
}

void FFEncoder::Stop(bool wait) {
    stop_ = true;
    if (working_) interrupt_ = true;
    // The closing event can run on the controller thread itself, where a handler may call Stop or
    // Start; a thread cannot join itself, so the wait is skipped there. A controller that has
    // already ended is still joined, since assigning a new thread over a joinable one ends the
    // program.
    if (wait && controller_.joinable() && controller_.get_id() != std::this_thread::get_id()) {
        controller_.join();
    }
}

void FFEncoder::RemoveStalePartials() {
    // A set, so that many outputs in one folder cause one sweep of it. The folders are gathered
    // under the lock and swept after it.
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

// Without a dispatcher the event runs at once on the calling thread, so callers must not hold
// mutex_ and a slow handler delays the worker.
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
    // No more workers than tasks: 8 asked for with 3 tasks gives 3. An empty run still gets one,
    // which finds nothing to do and returns.
    const int n = std::min(count, std::max(1, runCount_));
    for (int i = 0; i < n; ++i) {
        try {
            workers.emplace_back([this] { Worker(); });
        } catch (const std::system_error&) {
            break;  // the workers that started share the tasks
        }
    }
    // When not one thread could be started, the controller does the work itself, one task after
    // another.
    if (workers.empty()) Worker();
    // Joining before the closing event is what puts the event with -1 behind the end events of all
    // tasks.
    for (auto& w : workers) w.join();
    interrupt_ = false;
    working_ = false;
    if (events_.OnTerminate) Emit([this] { events_.OnTerminate(-1, TaskEnd{}); });
}

// Takes the next waiting task, in task order, until none is left.
void FFEncoder::Worker() {
    for (;;) {
        // The atomic step gives each index to one worker only. After a Stop the workers still go
        // through the remaining indexes, and RunTask ends each of those tasks without running it,
        // so no end event is missing.
        const int index = nextTask_.fetch_add(1);
        if (index >= runCount_) return;
        RunTask(index);
    }
}

void FFEncoder::RunTask(int index) {
    Task task;
    std::unique_ptr<Transcoder> prepared;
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
        // The kept set-up was made on the thread that called SetOutput, so threads it started have
        // that thread's priority; a run at another priority makes its own.
        if (preparedTask_ == index && priority_ == Normal && inputsStillThere &&
            workerProgram_.empty()) {
            prepared = std::move(prepared_);
        }
        // The slot is emptied even when the set-up is not used, which frees it and closes the
        // inputs it held.
        if (preparedTask_ == index) {
            prepared_.reset();
            preparedTask_ = -1;
        }
    }
    TaskOutcome outcome;
    if (stop_) {
        // A task that never started ends unfinished, without an error.
    } else if (!task.hasOutput) {
        outcome.error = true;
        outcome.errorText = "The task has no output";
    } else if (const std::string replaced = InputReplacedBy(task.output.name, task.inputs);
               !replaced.empty()) {
        outcome.error = true;
        outcome.errorText = "The output would replace the input " + replaced;
    } else {
        TaskOutput writing = task.output;
        writing.name = task.writingName;
        outcome = RunOutput(index, task, writing, std::move(prepared));
        outcome.errorText = NamingTheOutput(outcome.errorText, writing.name, task.output.name);
    }
    // Comes before the error is stored, because Conclude can still turn a finished task into a
    // failed one and fill in the text.
    const TaskEnd end = Conclude(task, outcome);
    if (end.error) {
        std::lock_guard lock(mutex_);
        tasks_[index].error = outcome.errorText;
    }
    if (events_.OnTerminate) {
        // Sent after the error text is stored, so a handler can already read it with TaskError.
        // The values are captured by copy, as a dispatcher may run the event after this call has
        // returned.
        Emit([this, index, end] { events_.OnTerminate(index, end); });
    }
}

TaskOutcome FFEncoder::RunOutput(int index, const Task& task, const TaskOutput& writing,
                                 std::unique_ptr<Transcoder> prepared) {
    const bool wantsHooks = writing.videoInputHook || writing.videoOutputHook;
    const auto progress = [this, index](std::int64_t position, std::int64_t total) {
        if (events_.OnProgress) {
            Emit([this, index, position, total] { events_.OnProgress(index, position, total); });
        }
    };
    if (workerProgram_.empty()) {
        const auto makeHooks = [&] {
            TaskHooks hooks;
            if (hookMaker_ && wantsHooks) hooks = hookMaker_(index);
            // Set after the maker ran, so the index is right whatever the maker returned, and also
            // when there was none.
            hooks.task = index;
            return hooks;
        };
        return RunTaskHere(task.inputs, writing, std::move(prepared), makeHooks, stop_, &interrupt_,
                           progress);
    }
    // A worker process shares no memory with this one, so the task goes over as plain data and its
    // hooks as a describing text.
    TaskRequest request;
    request.task = index;
    request.inputs = task.inputs;
    request.output = writing;
    request.priority = priority_;
    // The worker is as quiet as this program chose to be.
    request.logLevel = av_log_get_level();
    if (hookDescriber_ && wantsHooks) request.hooks = hookDescriber_(index);
    return RunTaskInWorker(workerProgram_, request, stop_, progress, workerLimits_);
}

TaskEnd FFEncoder::Conclude(const Task& task, TaskOutcome& outcome) {
    TaskEnd end;
    // An error outweighs a finish: an outcome carrying both ends as failed.
    end.finished = outcome.finished && !outcome.error;
    end.error = outcome.error;
    end.writtenUs = outcome.writtenUs;
    end.announcedUs = outcome.announcedUs;
    if (!task.hasOutput) return end;
    // Only a complete output gets its name; a stopped or failed task
    // leaves nothing under it.
    if (task.writingName != task.output.name) {
        if (end.finished) {
            // Publishing gives the final name. If "a.mp4" was taken meanwhile and the rule gives
            // "a2.mp4", outputName is "a2.mp4" and renamed is true.
            if (PublishOutput(task.writingName, task.output.name, freeNameRule_, end.outputName,
                              outcome.errorText)) {
                end.renamed = end.outputName != task.output.name;
            } else {
                // A failed publish drops the lengths and the name along with the finish, and
                // finished being false lets the removal below delete the partial file.
                end = TaskEnd{};
                end.error = true;
            }
        }
        // A task stopped before it started has no partial file; the error code keeps its removal
        // from throwing.
        std::error_code ec;
        if (!end.finished) std::filesystem::remove(task.writingName, ec);
    } else if (end.finished) {
        end.outputName = task.output.name;
    }
    return end;
}

}  // namespace clivora::media
