/*
 * Runs one input and one output as a single encoder task and waits for it to end. The output,
 * events and signal handlers are in place before Start. OnTerminate stores the result and the
 * ended flag under a mutex, while the command waits on the condition variable and checks for a
 * stop request at each wake.
 */
#include "TranscodeCommand.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "Encoder.h"
#include "HelpText.h"
#include "StopSignals.h"
#include "TaskReport.h"
#include "TextFormats.h"

namespace clivora::cli {
namespace {

int Usage() { return ShowUsageError("transcode", "give --input FILE and --output FILE"); }

}  // namespace

int RunTranscodeCommand(const std::vector<std::string>& args) {
    std::string input, inputOptions, output, outputOptions;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Each option takes a value and consumes it, so a last word with nothing after it is wrong
        // whatever it says.
        if (i + 1 >= args.size()) return Usage();
        if (a == "--input") {
            input = args[++i];
        } else if (a == "--input-options") {
            inputOptions = args[++i];
        } else if (a == "--output") {
            output = args[++i];
        } else if (a == "--output-options") {
            outputOptions = args[++i];
        } else {
            return Usage();
        }
    }
    if (input.empty() || output.empty()) return Usage();

    media::FFEncoder encoder;
    encoder.SetWorkerProgram(media::DefaultWorkerProgram());
    const int task = encoder.AddTask(input, inputOptions);
    if (task < 0 || !encoder.SetOutput(task, output, outputOptions)) {
        std::printf("error: %s\n", encoder.LastError().c_str());
        return 1;
    }

    std::mutex mutex;
    std::condition_variable done;
    bool ended = false;
    media::TaskEnd result;
    media::FFEncoder::Events events;
    events.OnProgress = [](int, std::int64_t position, std::int64_t total) {
        // A total of 0 would divide by zero, so it shows as 0 percent; position 5 of total 20
        // gives 25.
        const double percent = total > 0 ? 100.0 * static_cast<double>(position) / total : 0.0;
        std::printf("progress %s / %s (%.0f%%)\n", ClockText(position).c_str(),
                    ClockText(total).c_str(), percent);
        std::fflush(stdout);
    };
    events.OnTerminate = [&](int index, const media::TaskEnd& end) {
        std::lock_guard lock(mutex);
        // An index of 0 or more reports one task's end; only a negative index ends the wait.
        if (index >= 0) {
            result = end;
        } else {
            ended = true;
            done.notify_all();
        }
    };
    encoder.SetEvents(events);

    CatchStopSignals();
    encoder.Start();
    {
        std::unique_lock lock(mutex);
        while (!ended) {
            // The signal handler only sets an atomic and cannot notify this condition, so the wait
            // times out every 100 ms to look at it.
            done.wait_for(lock, std::chrono::milliseconds(100));
            if (StopRequested()) {
                // OnTerminate takes this mutex too; holding it during Stop could leave both sides
                // waiting on each other.
                lock.unlock();
                encoder.Stop(false);
                lock.lock();
            }
        }
    }
    encoder.Stop(true);
    if (result.error) {
        std::printf("error: %s\n", encoder.TaskError(task).c_str());
        return 1;
    }
    if (!result.finished) {
        std::printf("stopped\n");
        return 1;
    }
    std::printf("finished %s\n", output.c_str());
    SayIfShorter(output, result);
    return 0;
}

}  // namespace clivora::cli
