// clivora-task: runs one conversion task for Clivora or clivora-cli, which
// start it for each task and watch it (see TaskProcess.h). It binds the DVD
// plug-in for "opendvd:" inputs and makes the picture effects' frame hooks
// from the task's description.
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "ConversionEffects.h"
#include "DVDPlugIn.h"
#include "Input.h"
#include "TaskWorker.h"

namespace {

std::filesystem::path ProgramFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path(ec) : exe.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
    clivora::DVDPlugIn dvd;
    clivora::media::WorkerSetUp setUp;
    setUp.prepare = [&dvd](const clivora::media::TaskRequest& request) {
        const bool fromDvd = std::any_of(request.inputs.begin(), request.inputs.end(),
                                         [](const clivora::media::TaskInput& input) {
                                             return clivora::media::IsDvdAddress(input.name);
                                         });
        if (fromDvd) dvd.Load(ProgramFolder());
    };
    setUp.makeHooks = clivora::effects::HooksFromDescription;
    return clivora::media::RunTaskWorker(argc, argv, setUp);
}
