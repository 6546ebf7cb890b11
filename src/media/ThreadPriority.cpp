#include "ThreadPriority.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace clivora::media {
namespace {

// Nice values of the six priorities, idle to highest.
constexpr int kNice[] = {19, 10, 5, 0, -5, -10};

// Idle runs only when nothing else wants the processor; the two low
// settings are batch work, which does not preempt interactive programs.
int PolicyOf(int priority) {
    if (priority == 0) return SCHED_IDLE;
    if (priority < 3) return SCHED_BATCH;
    return SCHED_OTHER;
}

// On Linux, a thread id in place of a process id addresses that one thread.
bool ApplyTo(pid_t thread, int priority) {
    priority = std::clamp(priority, 0, 5);
    const sched_param param{};
    // A thread can always move to a lower class; going back from idle to
    // normal may be refused, and then it keeps the class it has.
    ::sched_setscheduler(thread, PolicyOf(priority), &param);
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), kNice[priority]) == 0) return true;
    if (kNice[priority] < 0) ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), 0);
    return false;
}

}  // namespace

int NiceOfPriority(int priority) { return kNice[std::clamp(priority, 0, 5)]; }

bool ApplyThreadPriority(int priority) {
    return ApplyTo(static_cast<pid_t>(::syscall(SYS_gettid)), priority);
}

void ApplyProcessPriority(int priority) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        const pid_t thread = static_cast<pid_t>(std::atol(entry.path().filename().c_str()));
        if (thread > 0) ApplyTo(thread, priority);
    }
    ApplyThreadPriority(priority);
}

}  // namespace clivora::media
