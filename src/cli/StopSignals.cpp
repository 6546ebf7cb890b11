#include "StopSignals.h"

#include <atomic>
#include <csignal>

namespace clivora::cli {
namespace {

std::atomic<bool> stopRequested{false};

void OnStopSignal(int) { stopRequested = true; }

}  // namespace

void CatchStopSignals() {
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
}

bool StopRequested() { return stopRequested; }

}  // namespace clivora::cli
