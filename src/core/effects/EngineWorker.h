// What this program's engine adds to a conversion worker (see TaskWorker.h):
// the DVD plug-in for "opendvd:" inputs and the picture effects' frame hooks.
// clivora-task serves its task with it, and so does the worker clivora-cli
// copies from itself.
#pragma once

#include <filesystem>

#include "TaskWorker.h"

namespace clivora {

// The plug-in is loaded from `programDir` by the first task that reads a DVD.
media::WorkerSetUp EngineWorkerSetUp(const std::filesystem::path& programDir);

}  // namespace clivora
