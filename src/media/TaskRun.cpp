#include "TaskRun.h"

#include <pthread.h>

#include <new>
#include <system_error>

namespace clivora::media {
namespace {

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

std::string ReasonOf(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "Out of memory";
    if (dynamic_cast<const std::system_error*>(&e)) {
        return std::string("The system refused a resource: ") + e.what();
    }
    return e.what();
}

TaskOutcome RunTaskHere(const std::vector<TaskInput>& inputs, const TaskOutput& writing,
                        std::unique_ptr<Transcoder> prepared,
                        const std::function<TaskHooks()>& makeHooks, const std::atomic<bool>& stop,
                        const std::atomic<bool>* interrupt, const ProgressCallback& progress,
                        int progressIntervalMs) {
    TaskOutcome outcome;
    try {
        std::unique_ptr<Transcoder> transcoder = std::move(prepared);
        if (!transcoder) {
            transcoder = std::make_unique<Transcoder>(
                inputs, writing, makeHooks ? makeHooks() : TaskHooks{}, interrupt);
        }
        // Named while it runs the task, so that a look at the process's
        // threads tells it apart; the codecs' threads, started while the
        // task was set up, keep the program's name.
        const ThreadName named("task");
        transcoder->Run(stop, progress, progressIntervalMs);
        outcome.finished = !transcoder->Stopped();
        if (outcome.finished && transcoder->EndedEarly()) {
            outcome.writtenUs = transcoder->WrittenUs();
            outcome.announcedUs = transcoder->TotalUs();
        }
    } catch (const TranscodeError& e) {
        // An input that a stop interrupted while it was being opened ends
        // like a stopped task.
        outcome.error = !stop;
        if (outcome.error) outcome.errorText = e.what();
    } catch (const std::exception& e) {
        outcome.error = true;
        outcome.errorText = ReasonOf(e);
    } catch (...) {
        outcome.error = true;
        outcome.errorText = "The conversion ended with an unknown error";
    }
    if (outcome.error) {
        outcome.finished = false;
        outcome.writtenUs = outcome.announcedUs = 0;
    }
    return outcome;
}

}  // namespace clivora::media
