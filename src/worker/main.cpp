// clivora-task: runs one conversion task for Clivora or clivora-cli, which
// start it for each task and watch it (see TaskProcess.h). It binds the DVD
// plug-in for "opendvd:" inputs and makes the picture effects' frame hooks
// from the task's description.
#include <filesystem>
#include <system_error>

#include "EngineWorker.h"
#include "TaskWorker.h"

namespace {

std::filesystem::path ProgramFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path(ec) : exe.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
    return clivora::media::RunTaskWorker(argc, argv, clivora::EngineWorkerSetUp(ProgramFolder()));
}
