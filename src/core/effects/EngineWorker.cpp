/*
 * Sets up a worker so that the DVD plug-in is loaded only when a request has a DVD input.
 */
#include "EngineWorker.h"

#include <algorithm>
#include <memory>

#include "ConversionEffects.h"
#include "DVDPlugIn.h"
#include "Input.h"

namespace clivora {

media::WorkerSetUp EngineWorkerSetUp(const std::filesystem::path& programDir) {
    media::WorkerSetUp setUp;
    // Shared ownership lets the prepare function keep the plug-in alive after this function has
    // returned.
    auto dvd = std::make_shared<DVDPlugIn>();
    setUp.prepare = [dvd, programDir](const media::TaskRequest& request) {
        const bool fromDvd = std::any_of(
            request.inputs.begin(), request.inputs.end(),
            [](const media::TaskInput& input) { return media::IsDvdAddress(input.name); });
        if (fromDvd) dvd->Load(programDir);
    };
    setUp.makeHooks = effects::HooksFromDescription;
    return setUp;
}

}  // namespace clivora
