/*
 * Serves one conversion task in a process of its own. RunTaskWorker takes a descriptor and the
 * parent's process id from the arguments; ServeTask ties the process to that parent, reads the
 * request up to end of file, applies its log level and priority, and hands it to RunTaskHere.
 * Progress and the outcome go back on the same descriptor. Two process-wide flags, set by SIGTERM
 * or by a failed progress send, carry the order to end into the run.
 */
#include "TaskWorker.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/log.h>
}

#include "Input.h"
#include "TaskRun.h"
#include "ThreadPriority.h"

namespace clivora::media {
namespace {

std::atomic<bool> stopFlag{false};
std::atomic<bool> interruptFlag{false};

// Both flags are needed: a thread waiting in a read does not get to look at stopFlag until
// interruptFlag makes the read give up.
void OnStopSignal(int) {
    stopFlag = true;
    interruptFlag = true;
}

void CatchSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    // A Ctrl+C in a terminal reaches every process of the group; the
    // starting program decides whether this task stops.
    std::signal(SIGINT, SIG_IGN);
    // Writing to a channel whose reader is gone could otherwise kill the process before the failed
    // send is noticed.
    std::signal(SIGPIPE, SIG_IGN);
}

// End of file marks the end of the request, so the sender has to close its writing side before
// anything is decoded. A signal during the wait only sets the flags; reading goes on.
bool ReadRequest(int fd, TaskRequest& request) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return DecodeRequest(text, request);
}

int Usage() {
    std::fprintf(stderr,
                 "clivora-task runs one conversion task for Clivora and clivora-cli; it is not "
                 "meant to be started by hand.\n");
    return 2;
}

}  // namespace

int RunTaskWorker(int argc, char** argv, const WorkerSetUp& setUp) {
    int channel = -1;
    long parent = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--channel") == 0) channel = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--parent") == 0) parent = std::atol(argv[i + 1]);
    }
    if (channel < 0 || parent <= 0) return Usage();
    return ServeTask(channel, parent, setUp);
}

int ServeTask(int channel, long parent, const WorkerSetUp& setUp, const std::string& inputAhead) {
    // Nothing is left running when the starting program ends, however it
    // ends; it may have ended already.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // This check must follow prctl: the death signal covers a parent that ends later, the changed
    // parent id one that ended before.
    if (::getppid() != static_cast<pid_t>(parent)) return 1;
    CatchSignals();
    if (!inputAhead.empty()) OpenInputAhead(inputAhead, &interruptFlag);

    TaskRequest request;
    if (!ReadRequest(channel, request)) {
        std::fprintf(stderr, "clivora-task: no complete task was given\n");
        return 2;
    }
    av_log_set_level(request.logLevel);
    // Every thread the task starts takes this priority from this one.
    ApplyProcessPriority(request.priority);
    if (setUp.prepare) setUp.prepare(request);

    const auto makeHooks = [&]() -> TaskHooks {
        TaskHooks hooks;
        if (setUp.makeHooks && !request.hooks.empty()) {
            hooks = setUp.makeHooks(request.task, request.hooks);
        }
        // Set last, because the structure makeHooks returns replaces the whole of `hooks`, task
        // number included.
        hooks.task = request.task;
        return hooks;
    };
    const auto progress = [channel](std::int64_t positionUs, std::int64_t totalUs) {
        // The starting program is gone: nobody waits for the output.
        if (!SendOnChannel(channel, EncodeProgress(positionUs, totalUs))) {
            stopFlag = true;
            interruptFlag = true;
        }
    };
    const TaskOutcome outcome =
        RunTaskHere(request.inputs, request.output, nullptr, makeHooks, stopFlag, &interruptFlag,
                    progress, request.progressIntervalMs);
    // A failed or stopped task still exits with 0, as its end is told in the outcome; 1 means the
    // parent was gone, 2 unusable arguments or no complete request.
    SendOnChannel(channel, EncodeOutcome(outcome));
    return 0;
}

}  // namespace clivora::media
