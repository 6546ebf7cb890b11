/*
 * Starts a program with its standard output on a pipe, gathers what it writes and turns the
 * outcome into one success flag. Control runs from setting up the pipe and spawn settings, through
 * a poll and read loop, to Reap, which collects the exit status. One deadline, taken just after
 * the start, covers both the reading and the wait for the exit. Small owner classes release the
 * descriptors and spawn objects on every return path.
 */
#include "HelperProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace dvddec {
namespace {

using Clock = std::chrono::steady_clock;

// Owns one descriptor and cannot be copied, so no descriptor is closed twice. Close() may be
// called early, since it leaves -1 behind and the destructor then does nothing.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Close(); }
    int get() const { return fd_; }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

class SpawnActions {
  public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    posix_spawn_file_actions_t* get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
  public:
    SpawnAttributes() { posix_spawnattr_init(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
    posix_spawnattr_t* get() { return &attributes_; }

  private:
    posix_spawnattr_t attributes_;
};

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // A deadline already past gives 0, because poll takes a negative timeout as waiting without
    // end.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for `pid` until the deadline; kills it when it is still running then.
// Returns the wait status, or -1 when it had to be killed.
int Reap(pid_t pid, Clock::time_point deadline) {
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return status;
        // Any error but an interruption means there is no child to wait for, so the pid must not
        // be signalled.
        if (done < 0 && errno != EINTR) return -1;
        if (Clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // SIGKILL cannot be caught or ignored, so the blocking wait below ends; without that wait the
    // child would stay behind as a zombie.
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return -1;
}

}  // namespace

HelperResult RunHelper(const std::string& program, const std::vector<std::string>& arguments,
                       std::chrono::milliseconds limit, std::size_t maxOutput) {
    HelperResult result;
    int ends[2];
    // Close-on-exec keeps both pipe ends out of the started program; the copy that dup2 makes on
    // standard output does not inherit the flag and stays open there.
    if (pipe2(ends, O_CLOEXEC) != 0) return result;
    Fd readEnd(ends[0]), writeEnd(ends[1]);

    SpawnActions actions;
    posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The caller may ignore or block signals (a converter that stops on
    // SIGTERM); the helper starts with the defaults.
    SpawnAttributes attributes;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(attributes.get(), &none);
    posix_spawnattr_setsigdefault(attributes.get(), &all);
    posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), environ) !=
        0) {
        return result;
    }
    // The parent must give up its own write end, or read would never report end of file and every
    // run would last until the limit.
    writeEnd.Close();

    const Clock::time_point deadline = Clock::now() + limit;
    bool complete = false, tooMuch = false;
    char buffer[16384];
    while (!complete && !tooMuch) {
        pollfd waiting{readEnd.get(), POLLIN, 0};
        const int ready = poll(&waiting, 1, MillisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;  // the limit is reached, or poll failed
        const ssize_t count = read(readEnd.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            // Zero bytes means all write ends are closed, so the output is whole; a read error
            // leaves this false.
            complete = count == 0;
            break;
        }
        result.output.append(buffer, static_cast<std::size_t>(count));
        // Checked after appending, so the text can pass the maximum by at most one buffer before
        // the loop stops. With a maximum of 1, one byte passes and two fail.
        tooMuch = result.output.size() > maxOutput;
    }
    // After end of file the helper may use the rest of its time to exit. In the other cases the
    // deadline is now: Reap looks once and then kills.
    const int status = Reap(pid, complete ? deadline : Clock::now());
    result.succeeded = complete && status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!result.succeeded) result.output.clear();
    return result;
}

}  // namespace dvddec
