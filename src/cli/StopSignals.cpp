#include "StopSignals.h"

#include <atomic>
#include <csignal>

namespace clivora::cli {
namespace {

std::atomic<int> stopSignal{0};

void OnStopSignal(int signal) {
    int none = 0;
    if (stopSignal.compare_exchange_strong(none, signal)) return;
    // Asked again while stopping: end now, as the signal would have.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool StopRequested() { return stopSignal != 0; }

int StopSignal() { return stopSignal; }

}  // namespace clivora::cli
