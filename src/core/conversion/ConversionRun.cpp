/*
 * Takes the checked items of a list from opening their inputs, through planning encoder tasks, to
 * an outcome per item and a summary. Start checks the inputs on the calling thread, StartAsync on
 * a worker whose result returns through the dispatcher; both lead to Plan, which fills and starts
 * the encoder. The encoder's callbacks reach OnProgress and OnTerminate, which update the list and
 * raise the caller's events. These steps and the stop methods share outcomes, progress and stop
 * flags without locking here, so they belong on the dispatcher's thread. RunToEnd brings its own
 * dispatcher and runs the queued events until the run is over.
 */
#include "ConversionRun.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>

#include "BatchRule.h"
#include "ConversionEffects.h"

namespace clivora {

// A start whose inputs are being opened, and what it plans with once they are.
struct ConversionRun::Preparation {
    // Held by value, because the references given to StartAsync may be gone when FinishPreparation
    // plans with them.
    BuildInputs inputs;
    RunOptions options;
    // The worker reads this and fills `checked`; it does not touch list_, which stays with the
    // thread that starts and plans.
    std::vector<InputToCheck> toCheck;
    std::vector<CheckedInput> checked;
    // Raised by the run to abandon the check. `done` is the worker's own last step, so a join
    // after it hardly waits.
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
};

ConversionRun::ConversionRun(SourceItemList& list, const std::string& overlayPath)
    : list_(list), effects_(std::make_shared<effects::ConversionEffects>(overlayPath)) {
    effects::InstallEffects(encoder_, effects_);
    // Each task runs in a worker process: a task stuck in a codec still
    // ends on Stop, and a crash on a damaged file ends only its task.
    encoder_.SetWorkerProgram(media::DefaultWorkerProgram());
    media::FFEncoder::Events events;
    events.OnProgress = [this](int task, std::int64_t positionUs, std::int64_t totalUs) {
        OnProgress(task, positionUs, totalUs);
    };
    events.OnTerminate = [this](int task, const media::TaskEnd& end) { OnTerminate(task, end); };
    encoder_.SetEvents(events);
    inputCheck_ = [](const media::TaskInput& input, const std::atomic<bool>* stop) {
        return media::CheckInput(input, stop);
    };
    // The planning takes the inputs the preparation has checked as they are.
    encoder_.SetInputCheck([this](const media::TaskInput& input) {
        // A result from `checked_` saves opening the input a second time; it is filled just while
        // Plan prepares the batch. Other inputs are checked here, with no stop flag.
        if (const std::string* result = CheckResultOf(checked_, input)) return *result;
        return inputCheck_(input, nullptr);
    });
}

ConversionRun::~ConversionRun() {
    // The callbacks hold `this`, so they are taken out before the encoder is stopped. The
    // preparation threads are joined last, each told to stop first, including those of earlier
    // abandoned starts.
    encoder_.SetEvents({});
    encoder_.Stop(true);
    StopPreparing();
    for (auto& [thread, preparation] : preparers_) {
        preparation->stop = true;
        thread.join();
    }
}

void ConversionRun::SetDispatcher(media::FFEncoder::Dispatcher dispatcher) {
    // Kept here as well as in the encoder: Prepare returns its result through it, and without one
    // StartAsync works synchronously.
    dispatcher_ = dispatcher;
    encoder_.SetDispatcher(std::move(dispatcher));
}

void ConversionRun::SetInputCheck(RunInputCheck check) { inputCheck_ = std::move(check); }

void ConversionRun::SetEvents(RunEvents events) { events_ = std::move(events); }

void ConversionRun::SetRepeatableEffects(std::uint32_t seed) {
    effects_->SetRepeatableRandom(seed);
}

// Returns the number of tasks started, which is 0 when a run or a preparation is already under way
// and also when planning yields no task.
int ConversionRun::Start(const BuildInputs& inputs, const RunOptions& options) {
    if (encoder_.Working() || Preparing()) return 0;
    const std::atomic<bool> stop{false};
    std::vector<CheckedInput> checked =
        CheckInputs(InputsToCheck(list_, inputs.DVDMode, options.DvdSource), inputCheck_, stop);
    ApplyCheckedInputs(list_, checked);
    return Plan(inputs, options, std::move(checked));
}

// True means that the start was accepted, not that tasks exist; their number comes with the
// `prepared` event, which may be 0.
bool ConversionRun::StartAsync(const BuildInputs& inputs, const RunOptions& options) {
    if (encoder_.Working() || Preparing()) return false;
    if (!dispatcher_) {
        Start(inputs, options);
        return true;
    }
    auto preparation = std::make_shared<Preparation>();
    preparation->inputs = inputs;
    preparation->options = options;
    preparation->toCheck = InputsToCheck(list_, inputs.DVDMode, options.DvdSource);
    preparation_ = preparation;
    Prepare(std::move(preparation));
    return true;
}

void ConversionRun::Prepare(std::shared_ptr<Preparation> preparation) {
    // Joins just the workers that are done. An abandoned one may still wait in an open, and
    // joining it here would block the new start.
    std::erase_if(preparers_, [](auto& preparer) {
        if (!preparer.second->done) return false;
        preparer.first.join();
        return true;
    });
    // The result goes to the run only while it still waits for this
    // preparation: a stopped one, or a run that is gone, drops it.
    const std::weak_ptr<Preparation> waited = preparation;
    // The check and the dispatcher are captured as copies, so setting new ones later does not
    // disturb a running worker. `this` is used in the dispatched step alone, after the lock has
    // shown that the preparation, and with it the run, still exists.
    auto checkAll = [this, preparation, waited, check = inputCheck_, dispatch = dispatcher_] {
        preparation->checked = CheckInputs(preparation->toCheck, check, preparation->stop);
        if (!preparation->stop) {
            dispatch([this, waited] {
                const std::shared_ptr<Preparation> current = waited.lock();
                if (current && current == preparation_) FinishPreparation();
            });
        }
        preparation->done = true;
    };
    try {
        preparers_.emplace_back(std::thread(checkAll), preparation);
    } catch (const std::system_error&) {
        // No thread to spare: the inputs are opened here after all.
        preparation->checked = CheckInputs(preparation->toCheck, inputCheck_, preparation->stop);
        FinishPreparation();
    }
}

void ConversionRun::FinishPreparation() {
    // The member is emptied before Plan raises events, so their handlers find no preparation still
    // waiting.
    const std::shared_ptr<Preparation> preparation = std::move(preparation_);
    preparation_.reset();
    ApplyCheckedInputs(list_, preparation->checked);
    Plan(preparation->inputs, preparation->options, std::move(preparation->checked));
}

// Abandons the waiting preparation without joining its thread; Prepare or the destructor does that
// later. Returns false when none was waiting, which tells the stop methods to turn to the encoder.
bool ConversionRun::StopPreparing() {
    if (!preparation_) return false;
    preparation_->stop = true;
    preparation_.reset();
    return true;
}

int ConversionRun::Plan(const BuildInputs& inputs, const RunOptions& options,
                        std::vector<CheckedInput> checked) {
    // Both flags are cleared first, since a leftover user stop would make OnProgress drop the
    // reports of the new run.
    stoppedByUser_ = false;
    stoppedForExit_ = false;
    checked_ = std::move(checked);
    effects_->ClearTasks();
    BatchHooks hooks;
    hooks.notice = events_.notice;
    // Ties the item's effects to the task number; ClearTasks has just removed those of the
    // previous run, whose numbers would otherwise be met again.
    hooks.taskReady = [this](int task, const SourceItem& item) {
        effects_->SetTaskEffects(task, item.Effects);
    };
    plan_ = PrepareBatch(list_, encoder_, inputs, progress_, hooks);
    checked_.clear();

    // What each checked item is in for: its task's end, or nothing when the
    // preparation left it out.
    outcomes_.assign(static_cast<std::size_t>(list_.Count()), ItemOutcome::NotInRun);
    // Positions are list indexes at planning time. With items checked, unchecked, checked and a
    // task for the first alone, the outcomes become Pending, NotInRun, Left.
    for (int position = 0; position < list_.Count(); ++position) {
        if (list_.Get(position).Checked) {
            outcomes_[static_cast<std::size_t>(position)] = ItemOutcome::Left;
        }
    }
    for (const auto& positions : plan_.itemsOfTask) {
        for (const int position : positions) {
            outcomes_[static_cast<std::size_t>(position)] = ItemOutcome::Pending;
        }
    }

    const int tasks = encoder_.TaskCount();
    if (tasks == 0) {
        // A failed folder gets no second notice here. `prepared` is still raised with 0, because
        // RunToEnd waits for that number.
        if (!plan_.folderFailed && events_.notice) {
            events_.notice(BatchNotice{BatchNotice::NoTasks, -1, kNoTasksText});
        }
        if (events_.prepared) events_.prepared(0);
        return 0;
    }
    encoder_.SetThreadPriority(options.Priority);
    // A count of 0 or less in the inputs means that the machine is asked instead.
    const int processors = inputs.ProcessorCount > 0 ? inputs.ProcessorCount : ProcessorCount();
    const int atOnce = TasksAtOnce(options.BatchIndex, plan_.threadDemand, processors, tasks);
    encoder_.Start(atOnce);
    if (events_.started) events_.started(tasks, atOnce);
    if (events_.prepared) events_.prepared(tasks);
    return tasks;
}

void ConversionRun::Tick() {
    if (!encoder_.Working()) return;
    ProgressTick(list_, progress_);
}

void ConversionRun::Stop(bool wait) {
    stoppedByUser_ = true;
    if (StopPreparing()) return;
    encoder_.Stop(wait);
}

void ConversionRun::Cancel() {
    // While inputs are still being opened no task exists, so there is nothing to reset.
    if (StopPreparing()) return;
    Stop(true);
    ResetUnfinished(list_);
}

void ConversionRun::StopForExit() {
    if (StopPreparing()) return;
    // Set before the stop, so that OnTerminate leaves the cards to MarkStopped for task ends that
    // arrive during it.
    stoppedForExit_ = true;
    Stop(true);
    MarkStopped(list_, progress_);
}

bool ConversionRun::Working() const { return encoder_.Working(); }

ItemOutcome ConversionRun::OutcomeOf(int position) const {
    if (position < 0 || position >= static_cast<int>(outcomes_.size())) {
        return ItemOutcome::NotInRun;
    }
    return outcomes_[static_cast<std::size_t>(position)];
}

void ConversionRun::OnProgress(int task, std::int64_t positionUs, std::int64_t totalUs) {
    // Reports still queued when the run was stopped would undo what Cancel
    // and StopForExit made of the items.
    if (stoppedByUser_) return;
    const bool first = ProgressReport(list_, progress_, task, positionUs, totalUs);
    if (events_.progress) events_.progress(task, first);
}

void ConversionRun::OnTerminate(int task, const media::TaskEnd& end) {
    // A negative task number announces the end of the whole run.
    if (task < 0) {
        if (events_.runEnded) events_.runEnded(Summary());
        return;
    }
    TaskResult result;
    result.task = task;
    result.end = end;
    if (task < static_cast<int>(plan_.itemsOfTask.size())) {
        result.positions = plan_.itemsOfTask[static_cast<std::size_t>(task)];
    }
    // The name actually written: another program may have taken the planned one.
    const std::optional<media::TaskOutput> output = encoder_.OutputSettings(task);
    result.outputFile =
        !end.outputName.empty() ? end.outputName : (output ? output->name : std::string());
    if (end.finished) {
        MarkTaskFinished(list_, progress_, task, end);
        result.outcome = ItemOutcome::Finished;
    } else if (end.error) {
        result.error = encoder_.TaskError(task);
        result.outcome = ItemOutcome::Failed;
    } else {
        result.outcome = ItemOutcome::Stopped;
    }
    // A card without its output says why: the user's stop, or a failure.
    // (Leaving the program has already said so on every unfinished card.)
    if (!end.finished && !stoppedForExit_)
        MarkTaskStopped(list_, progress_, task, end.error || !stoppedByUser_);
    // A joined task has several positions, and all take its outcome. This precedes `taskEnded`, so
    // a handler calling OutcomeOf gets the new value.
    for (const int position : result.positions) {
        if (position >= 0 && position < static_cast<int>(outcomes_.size())) {
            outcomes_[static_cast<std::size_t>(position)] = result.outcome;
        }
    }
    if (events_.taskEnded) events_.taskEnded(result);
}

RunSummary ConversionRun::Summary() const {
    RunSummary summary;
    summary.stoppedByUser = stoppedByUser_;
    // Left counts as failed and Pending as stopped, so items without a task end are counted too.
    // Finished, Left and NotInRun give checked 2, finished 1, failed 1, stopped 0.
    for (const ItemOutcome outcome : outcomes_) {
        if (outcome == ItemOutcome::NotInRun) continue;
        ++summary.checked;
        if (outcome == ItemOutcome::Finished) ++summary.finished;
        if (outcome == ItemOutcome::Failed || outcome == ItemOutcome::Left) ++summary.failed;
        if (outcome == ItemOutcome::Stopped || outcome == ItemOutcome::Pending) ++summary.stopped;
    }
    summary.shorterOutputs = ShorterOutputsWarning(progress_, encoder_);
    return summary;
}

namespace {

// The engine's events, run on the thread that waits for them.
class EventQueue {
  public:
    void Push(std::function<void()> event) {
        {
            std::lock_guard lock(mutex_);
            events_.push_back(std::move(event));
        }
        ready_.notify_one();
    }
    // The next event, or none when `deadline` passes first.
    std::function<void()> Next(std::chrono::steady_clock::time_point deadline) {
        // An event already queued is returned even when the deadline has passed. The caller runs
        // it after the lock is released, so it may push further events without a deadlock.
        std::unique_lock lock(mutex_);
        ready_.wait_until(lock, deadline, [this] { return !events_.empty(); });
        if (events_.empty()) return {};
        auto event = std::move(events_.front());
        events_.pop_front();
        return event;
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> events_;
};

}  // namespace

int ConversionRun::RunToEnd(const BuildInputs& inputs, const RunOptions& options,
                            const std::function<bool()>& stopRequested,
                            const std::function<void()>& everySecond) {
    // Shared with the dispatcher, which stays set after this method returns and must not be left
    // with a dead queue.
    auto queue = std::make_shared<EventQueue>();
    SetDispatcher([queue](std::function<void()> event) { queue->Push(std::move(event)); });
    // The end of the run is the engine's last event.
    bool ended = false;
    const auto runEnded = events_.runEnded;
    events_.runEnded = [&ended, runEnded](const RunSummary& summary) {
        ended = true;
        if (runEnded) runEnded(summary);
    };
    // Unknown until the start's result arrives.
    int tasks = -1;
    const auto prepared = events_.prepared;
    events_.prepared = [&tasks, prepared](int started) {
        tasks = started;
        if (prepared) prepared(started);
    };
    // The inputs are opened on the run's own thread, so that a stop also
    // ends an open that waits.
    StartAsync(inputs, options);
    using Clock = std::chrono::steady_clock;
    auto nextTick = Clock::now() + std::chrono::seconds(1);
    bool stopping = false;
    while (!ended && (tasks > 0 || Preparing())) {
        // Waits at most 100 ms, so a stop request is noticed soon while no events arrive. Queued
        // events go first; the stop and the tick are looked at when the wait comes back empty.
        const auto deadline = std::min(nextTick, Clock::now() + std::chrono::milliseconds(100));
        if (auto event = queue->Next(deadline)) {
            event();
            continue;
        }
        if (!stopping && stopRequested && stopRequested()) {
            stopping = true;
            // Does not wait, because the task ends still have to pass through this loop. During
            // the preparation it leaves nothing to wait for, and the loop ends with `tasks` at -1.
            Stop(false);
        }
        if (Clock::now() < nextTick) continue;
        // Advances from the planned time rather than from now, so small delays do not add up. It
        // also advances while the inputs are still being opened, when no tick is due.
        nextTick += std::chrono::seconds(1);
        if (!Working()) continue;
        Tick();
        if (everySecond) everySecond();
    }
    encoder_.Stop(true);
    // The replaced handlers refer to the locals `ended` and `tasks`, so the caller's own are put
    // back before these go out of scope.
    events_.runEnded = runEnded;
    events_.prepared = prepared;
    // A start stopped before planning leaves -1, which is returned as 0.
    return std::max(tasks, 0);
}

}  // namespace clivora
