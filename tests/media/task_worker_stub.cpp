// A worker program for tests: the engine's worker body with frame hooks that
// misbehave as the task's hook description asks. "WHAT [FIFO]": when a FIFO
// is named, the first picture writes a byte to it, so that a test knows the
// task has reached its hook.
//   block   never returns, whatever signal comes (a codec stuck on a damaged file)
//   slow    takes 20 ms a picture, and stops when asked
//   abort   crashes the worker
//   throw   throws "the hook broke"
//   nice    throws "nice N", N the nice value of the task's thread
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "TaskWorker.h"

using namespace clivora::media;

namespace {

void Announce(const std::string& fifo) {
    if (fifo.empty()) return;
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t written = ::write(fd, "!", 1);
    ::close(fd);
}

FrameHook HookFor(const std::string& what) {
    if (what == "block") {
        return [](int, std::uint8_t*, int, int, int) {
            for (;;) ::pause();
        };
    }
    if (what == "slow") {
        return [](int, std::uint8_t*, int, int, int) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        };
    }
    if (what == "abort") {
        return [](int, std::uint8_t*, int, int, int) {
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            std::abort();
        };
    }
    if (what == "throw") {
        return
            [](int, std::uint8_t*, int, int, int) { throw std::runtime_error("the hook broke"); };
    }
    if (what == "nice") {
        return [](int, std::uint8_t*, int, int, int) {
            const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
            throw std::runtime_error("nice " + std::to_string(nice));
        };
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    WorkerSetUp setUp;
    setUp.makeHooks = [](int task, const std::string& description) {
        const std::size_t blank = description.find(' ');
        const std::string what = description.substr(0, blank);
        const std::string fifo = blank == std::string::npos ? "" : description.substr(blank + 1);
        FrameHook hook = HookFor(what);
        FrameHook announcing = [hook, fifo, announced = false](int t, std::uint8_t* bgr, int w,
                                                               int h, int stride) mutable {
            if (!announced) {
                announced = true;
                Announce(fifo);
            }
            if (hook) hook(t, bgr, w, h, stride);
        };
        return TaskHooks{nullptr, announcing, task};
    };
    return RunTaskWorker(argc, argv, setUp);
}
