#include "TaskProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

extern char** environ;

namespace clivora::media {
namespace {

using Clock = std::chrono::steady_clock;

// The worker's end of the channel is its descriptor 3.
constexpr int kWorkerChannel = 3;

// How often the waiting thread looks at the stop flag and the clock.
constexpr int kPollMs = 50;

std::string SecondsText(std::chrono::milliseconds span) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", static_cast<double>(span.count()) / 1000.0);
    return text;
}

class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

// The signals a worker starts with at their defaults, whatever the starting
// thread has set.
constexpr int kDefaultSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD};

// A started worker; killed and reaped when it is let go before its end.
class Worker {
  public:
    Worker(const std::string& program, int channel) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The channel becomes descriptor 3 (dup2 clears close-on-exec);
        // nothing else of this process goes along but the standard three.
        posix_spawn_file_actions_adddup2(&actions, channel, kWorkerChannel);
        posix_spawn_file_actions_addclosefrom_np(&actions, kWorkerChannel + 1);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // The worker starts with no signal blocked and the stop signals at
        // their defaults, whatever the starting thread has.
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (const int signal : kDefaultSignals) sigaddset(&defaults, signal);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        const std::string channelText = std::to_string(kWorkerChannel);
        const std::string parentText = std::to_string(::getpid());
        std::vector<char*> argv{
            const_cast<char*>(program.c_str()),     const_cast<char*>("--channel"),
            const_cast<char*>(channelText.c_str()), const_cast<char*>("--parent"),
            const_cast<char*>(parentText.c_str()),  nullptr};
        error_ = ::posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (error_ != 0) pid_ = -1;
        WatchEnd();
    }
    // Takes on a child made with fork().
    explicit Worker(pid_t child) : pid_(child) { WatchEnd(); }
    ~Worker() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // 0, or why the program could not be started.
    int StartError() const { return error_; }
    void Signal(int signal) const {
        if (pid_ > 0) ::kill(pid_, signal);
    }
    // Waits up to `timeoutMs` for the worker to end.
    void AwaitEnd(int timeoutMs) const {
        if (pid_ <= 0) return;
        pollfd waiting{ended_ ? ended_->Get() : -1, POLLIN, 0};
        // Without a descriptor to wait on (a kernel before 5.3) this just sleeps.
        ::poll(&waiting, 1, timeoutMs);
    }
    // Whether it has ended; then `status` holds its wait status.
    bool Ended(int& status) {
        if (pid_ <= 0) return true;
        const pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
        if (reaped == 0 || (reaped < 0 && errno == EINTR)) return false;
        // ECHILD: reaped by someone who ignores SIGCHLD; nothing is known.
        if (reaped < 0) status = 0;
        pid_ = -1;
        return true;
    }

  private:
    void WatchEnd() {
        // Readable once the worker has ended, so its end is seen at once.
        // (glibc's pidfd_open wrapper is not declared for C++ in Debian 12.)
        if (pid_ > 0) {
            ended_ =
                std::make_unique<Descriptor>(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
        }
    }

    pid_t pid_ = -1;
    int error_ = 0;
    std::unique_ptr<Descriptor> ended_;
};

// A started worker with the parent's end of its channel.
struct StartedWorker {
    std::unique_ptr<Worker> worker;
    std::unique_ptr<Descriptor> channel;
    int error = 0;  // errno of a failed start
};

StartedWorker StartWorker(const std::string& program) {
    StartedWorker started;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        started.error = errno;
        return started;
    }
    started.channel = std::make_unique<Descriptor>(ends[0]);
    Descriptor theirs(ends[1]);
    started.worker = std::make_unique<Worker>(program, theirs.Get());
    started.error = started.worker->StartError();
    return started;
}

std::string ProgramBesideThisOne(const char* name) {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ((ec ? std::filesystem::current_path(ec) : exe.parent_path()) / name).string();
}

bool HasOneThread() {
    std::error_code ec;
    int threads = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end;
         it.increment(ec)) {
        ++threads;
    }
    return !ec && threads == 1;
}

// A worker copied from this process; nullopt when it cannot be.
std::optional<StartedWorker> ForkWorker(const WorkerSetUp& setUp, const std::string& inputAhead) {
    if (!HasOneThread()) return std::nullopt;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return std::nullopt;
    // Output waiting in this process's buffers would be written twice.
    std::fflush(nullptr);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        // The channel becomes descriptor 3; nothing else of this process
        // stays open but the standard three.
        if (ends[1] != kWorkerChannel) ::dup2(ends[1], kWorkerChannel);
        ::close_range(kWorkerChannel + 1, ~0U, 0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (const int signal : kDefaultSignals) std::signal(signal, SIG_DFL);
        // Never back into the caller: this process only serves its task.
        ::_exit(ServeTask(kWorkerChannel, parent, setUp, inputAhead));
    }
    ::close(ends[1]);
    if (child < 0) {
        ::close(ends[0]);
        return std::nullopt;
    }
    StartedWorker started;
    started.channel = std::make_unique<Descriptor>(ends[0]);
    started.worker = std::make_unique<Worker>(child);
    return started;
}

// The one worker started ahead of its task; a worker left waiting is ended
// with this process.
class SpareWorker {
  public:
    static SpareWorker& Slot() {
        static SpareWorker slot;
        return slot;
    }
    void Start(const std::string& program) {
        if (!Waiting()) Keep(program, StartWorker(program));
    }
    void Fork(const std::string& program, const WorkerSetUp& setUp, const std::string& inputAhead) {
        if (Waiting()) return;
        std::optional<StartedWorker> forked;
        if (program == ProgramBesideThisOne(kWorkerProgramName)) {
            forked = ForkWorker(setUp, inputAhead);
        }
        Keep(program, forked ? std::move(*forked) : StartWorker(program));
    }
    // The waiting worker of `program`, unless it has ended meanwhile.
    std::optional<StartedWorker> Take(const std::string& program) {
        std::lock_guard lock(mutex_);
        if (!spare_.worker || program_ != program) return std::nullopt;
        StartedWorker taken = std::move(spare_);
        spare_ = {};
        int status = 0;
        if (taken.worker->Ended(status)) return std::nullopt;
        return taken;
    }

  private:
    bool Waiting() {
        std::lock_guard lock(mutex_);
        return spare_.worker != nullptr;
    }
    void Keep(const std::string& program, StartedWorker started) {
        std::lock_guard lock(mutex_);
        if (spare_.worker || started.error != 0) return;
        program_ = program;
        spare_ = std::move(started);
    }

    std::mutex mutex_;
    std::string program_;
    StartedWorker spare_;
};

// Watches one worker until it has ended and its reports are read.
class WorkerWatch {
  public:
    WorkerWatch(Worker& worker, int channel, const WorkerLimits& limits)
        : worker_(worker), channel_(channel), limits_(limits), lastHeard_(Clock::now()) {}

    TaskOutcome Run(const std::atomic<bool>& stop, const ProgressCallback& progress) {
        int status = 0;
        bool ended = false;
        while (!ended || channelOpen_) {
            Read(ended ? 0 : kPollMs, progress);
            if (!ended) ended = worker_.Ended(status);
            if (ended) {
                // Whatever it wrote before it ended is there to read now.
                if (!ReadWaiting(progress)) break;
                continue;
            }
            Police(stop);
        }
        return Outcome(status);
    }

  private:
    // Reads what arrives within `timeoutMs`.
    void Read(int timeoutMs, const ProgressCallback& progress) {
        if (!channelOpen_) {
            worker_.AwaitEnd(timeoutMs);
            return;
        }
        pollfd waiting{channel_, POLLIN, 0};
        if (::poll(&waiting, 1, timeoutMs) > 0) ReadWaiting(progress);
    }

    // Reads what the channel holds without waiting; false when there was
    // nothing (the writer is gone: nothing more comes).
    bool ReadWaiting(const ProgressCallback& progress) {
        if (!channelOpen_) return false;
        char buffer[4096];
        const ssize_t n = ::recv(channel_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) return true;
        if (n <= 0) {
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) channelOpen_ = false;
            return false;
        }
        lastHeard_ = Clock::now();
        reader_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        while (auto field = reader_.Next()) {
            const std::optional<WorkerReport> report = DecodeReport(*field);
            if (!report) continue;
            if (report->kind == WorkerReport::End) {
                reported_ = report->outcome;
            } else if (progress) {
                progress(report->positionUs, report->totalUs);
            }
        }
        return true;
    }

    // Asks a stopped worker to stop and ends one that does not, or that
    // has stopped responding.
    void Police(const std::atomic<bool>& stop) {
        if (killedBecause_) return;
        const auto now = Clock::now();
        if (stop && !stopAsked_) {
            stopAsked_ = now;
            worker_.Signal(SIGTERM);
        }
        if (stopAsked_ && now - *stopAsked_ >= limits_.stopGrace) {
            worker_.Signal(SIGKILL);
            killedBecause_ = "The conversion did not stop within " +
                             SecondsText(limits_.stopGrace) + " and was ended";
        } else if (!stopAsked_ && now - lastHeard_ >= limits_.stall) {
            worker_.Signal(SIGKILL);
            killedBecause_ = "The conversion stopped responding (no progress for " +
                             SecondsText(limits_.stall) + ") and was ended";
        }
    }

    TaskOutcome Outcome(int status) const {
        TaskOutcome outcome;
        if (killedBecause_) {
            outcome.error = true;
            outcome.errorText = *killedBecause_;
        } else if (reported_) {
            outcome = *reported_;
        } else if (stopAsked_) {
            // Ended by the stop before it could say so.
        } else if (WIFSIGNALED(status)) {
            outcome.error = true;
            const char* name = ::strsignal(WTERMSIG(status));
            outcome.errorText = std::string("The conversion ended unexpectedly (") +
                                (name ? name : "signal " + std::to_string(WTERMSIG(status))) + ")";
        } else {
            outcome.error = true;
            outcome.errorText = "The conversion ended unexpectedly (exit status " +
                                std::to_string(WEXITSTATUS(status)) + ")";
        }
        return outcome;
    }

    Worker& worker_;
    int channel_;
    WorkerLimits limits_;
    FieldReader reader_;
    bool channelOpen_ = true;
    Clock::time_point lastHeard_;
    std::optional<Clock::time_point> stopAsked_;
    std::optional<std::string> killedBecause_;
    std::optional<TaskOutcome> reported_;
};

}  // namespace

std::string DefaultWorkerProgram() {
    if (const char* named = std::getenv("CLIVORA_TASK_WORKER"); named && *named) return named;
    return ProgramBesideThisOne(kWorkerProgramName);
}

void StartSpareWorker(const std::string& program) { SpareWorker::Slot().Start(program); }

void ForkSpareWorker(const std::string& program, const WorkerSetUp& setUp,
                     const std::string& inputAhead) {
    SpareWorker::Slot().Fork(program, setUp, inputAhead);
}

TaskOutcome RunTaskInWorker(const std::string& program, const TaskRequest& request,
                            const std::atomic<bool>& stop, const ProgressCallback& progress,
                            const WorkerLimits& limits) {
    std::optional<StartedWorker> started = SpareWorker::Slot().Take(program);
    if (!started) started = StartWorker(program);
    if (started->error != 0) {
        TaskOutcome failed;
        failed.error = true;
        failed.errorText =
            started->worker
                ? "The conversion program " + program +
                      " cannot be started: " + std::strerror(started->error)
                : std::string("The system refused a resource: ") + std::strerror(started->error);
        return failed;
    }
    const int channel = started->channel->Get();
    // The task is small; a worker that ends before it has read it is
    // reported like any other that ends unexpectedly.
    SendOnChannel(channel, EncodeRequest(request));
    ::shutdown(channel, SHUT_WR);
    WorkerWatch watch(*started->worker, channel, limits);
    return watch.Run(stop, progress);
}

}  // namespace clivora::media
