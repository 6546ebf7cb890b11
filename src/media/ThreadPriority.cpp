#include "ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace clivora::media {
namespace {

// On Linux, PRIO_PROCESS with a thread id sets that one thread's priority.
id_t CallingThread() { return static_cast<id_t>(::syscall(SYS_gettid)); }

}  // namespace

bool SetThreadNice(int nice) { return ::setpriority(PRIO_PROCESS, CallingThread(), nice) == 0; }

void LowerThreadPriority(int steps) {
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, CallingThread());
    if (errno != 0) return;
    SetThreadNice(std::min(19, nice + steps));
}

}  // namespace clivora::media
