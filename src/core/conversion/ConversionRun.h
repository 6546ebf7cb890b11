// One conversion run of the checked items of a list, the same for every front
// end: preparing (whether each input opens, the opening chapter of each DVD
// title, on a thread of its own when asked) and planning (the batch's tasks),
// starting the engine at the run's priority with the effects of each item,
// progress, the end of each task with the result of each of its items, and a
// summary when the last task has ended. The front end only tells the user:
// it gives the run a dispatcher that brings the engine's events to its own
// thread, and the run calls its events there.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BatchRunner.h"
#include "CommandBuilder.h"
#include "Encoder.h"
#include "Progress.h"
#include "RunPreparation.h"
#include "SourceItem.h"

namespace clivora {

namespace effects {
class ConversionEffects;
}

// The run's own settings (the builder's come in BuildInputs).
struct RunOptions {
    int BatchIndex = 0;                       // 0 "Auto", n: n tasks at once
    int Priority = media::FFEncoder::Normal;  // 0 idle .. 5 highest
    // In DVD mode: the source the titles were loaded from, whose addresses
    // the opening-chapter search makes.
    std::string DvdSource;
};

// How an item of the run ended.
enum class ItemOutcome {
    NotInRun,  // not checked
    Left,      // checked, but the preparation left it out (told as a notice)
    Pending,   // its task has not ended yet
    Finished,
    Failed,
    Stopped,
};

// The end of one task and what it means for its items.
struct TaskResult {
    int task = -1;
    std::vector<int> positions;  // the items it converted, in list order
    std::string outputFile;
    media::TaskEnd end;
    std::string error;  // the reason, when end.error
    ItemOutcome outcome = ItemOutcome::Pending;
};

// The whole run once its last task has ended.
struct RunSummary {
    int checked = 0;   // checked items of the list
    int finished = 0;  // of them, converted to their end
    int failed = 0;    // left out by the preparation, or whose task failed
    int stopped = 0;   // whose task was stopped, or never started
    bool stoppedByUser = false;
    // The warning that lists outputs shorter than their sources; empty when none is.
    std::string shorterOutputs;
};

struct RunEvents {
    // Each notice of the preparation, in order ("Title open error: ...").
    std::function<void(const BatchNotice&)> notice;
    // The start has ended with `tasks` tasks started; 0 when nothing could be
    // converted (the notices have told why). Not called for a preparation
    // that was stopped.
    std::function<void(int tasks)> prepared;
    // The engine has started `tasks` tasks, at most `atOnce` at a time.
    std::function<void(int tasks, int atOnce)> started;
    // A progress report of a task has been applied to its item; `first` for
    // the first report of the whole run.
    std::function<void(int task, bool first)> progress;
    // A task has ended; its items carry their outcome already.
    std::function<void(const TaskResult&)> taskEnded;
    // The last task has ended.
    std::function<void(const RunSummary&)> runEnded;
};

class ConversionRun {
  public:
    // `list` outlives the run; `overlayPath` is the Old Film clip.
    ConversionRun(SourceItemList& list, const std::string& overlayPath);
    ~ConversionRun();
    ConversionRun(const ConversionRun&) = delete;
    ConversionRun& operator=(const ConversionRun&) = delete;

    // Where the engine's events go, and the run's with them (see FFEncoder).
    // Without one they run on the engine's threads, and the caller keeps
    // the list to itself until the run has ended.
    void SetDispatcher(media::FFEncoder::Dispatcher dispatcher);
    void SetEvents(RunEvents events);
    // Every task's effects repeat from run to run (tests, benchmarks).
    void SetRepeatableEffects(std::uint32_t seed);
    // How the preparation checks an input (media::CheckInput by default);
    // each input of a start is checked once.
    void SetInputCheck(RunInputCheck check);

    // Prepares the run, plans it and starts it, on the calling thread. In
    // DVD mode each checked title first gets the first chapter from which
    // it opens. Returns the number of tasks started; 0 when nothing can be
    // converted, after the notices that tell why (with kNoTasksText as a
    // last notice of kind BatchNotice::NoTasks unless the output folder
    // failed).
    int Start(const BuildInputs& inputs, const RunOptions& options);
    // The same, but the inputs are opened on a thread of the run's own and
    // the rest follows through the dispatcher: the list must not change
    // until the `prepared` event (or a stop). Returns at once; false when a
    // run is preparing or working already. Without a dispatcher it is Start.
    bool StartAsync(const BuildInputs& inputs, const RunOptions& options);
    // Between StartAsync and the `prepared` event.
    bool Preparing() const { return preparation_ != nullptr; }
    // The one-second step of the items' elapsed and remaining times.
    void Tick();
    // Stops the running tasks; their items end as stopped. With `wait`,
    // returns once every task has ended (their events still follow through
    // the dispatcher). A preparation that is stopped (also by Cancel and
    // StopForExit) gives up its opens, starts nothing and leaves the list
    // as it was; its thread ends on its own.
    void Stop(bool wait);
    // The user's cancel: stops and waits, then every item that did not
    // finish goes back to 0 % with an empty status line.
    void Cancel();
    // The program ends: stops and waits, and every item of the run that did
    // not finish keeps its progress and says that it was stopped.
    void StopForExit();

    // StartAsync, then the whole run on the calling thread, which receives
    // all of its events (for programs without an event loop of their own:
    // the command line); replaces the dispatcher. `everySecond` is called
    // after each one-second tick while the run works; once `stopRequested`
    // returns true the run (or its preparation) is stopped and its remaining
    // events still arrive. Returns the number of tasks started.
    int RunToEnd(const BuildInputs& inputs, const RunOptions& options,
                 const std::function<bool()>& stopRequested,
                 const std::function<void()>& everySecond);

    bool Working() const;
    ItemOutcome OutcomeOf(int position) const;
    const BatchPlan& Plan() const { return plan_; }
    const RunProgress& Progress() const { return progress_; }
    media::FFEncoder& Encoder() { return encoder_; }
    const media::FFEncoder& Encoder() const { return encoder_; }

  private:
    struct Preparation;
    // Opens the inputs of `preparation` on a thread of its own.
    void Prepare(std::shared_ptr<Preparation> preparation);
    void FinishPreparation();
    bool StopPreparing();
    // Plans with the checked inputs and starts the tasks.
    int Plan(const BuildInputs& inputs, const RunOptions& options,
             std::vector<CheckedInput> checked);
    void OnProgress(int task, std::int64_t positionUs, std::int64_t totalUs);
    void OnTerminate(int task, const media::TaskEnd& end);
    RunSummary Summary() const;

    SourceItemList& list_;
    std::shared_ptr<effects::ConversionEffects> effects_;
    RunEvents events_;
    RunProgress progress_;
    BatchPlan plan_;
    std::vector<ItemOutcome> outcomes_;
    bool stoppedByUser_ = false;
    bool stoppedForExit_ = false;  // the cards already say the run was stopped
    RunInputCheck inputCheck_;
    media::FFEncoder::Dispatcher dispatcher_;
    // The inputs of the last start, which the planning takes as checked.
    std::vector<CheckedInput> checked_;
    // The preparation under way, none otherwise; a stopped one is dropped
    // here while its thread still ends.
    std::shared_ptr<Preparation> preparation_;
    std::vector<std::pair<std::thread, std::shared_ptr<Preparation>>> preparers_;
    // Last: the engine's threads end before anything above goes.
    media::FFEncoder encoder_;
};

}  // namespace clivora
