// Upgrade [--wait-pid PID]
// Waits for the program to end, puts the update listed in "Update.dat" in
// place and starts the program again. A list that breaks a rule changes
// nothing; the program is started again all the same. An earlier Upgrade
// that was stopped half-way is finished or undone first (see Upgrade.h).
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "Settings.h"
#include "UpdatePaths.h"
#include "Upgrade.h"

namespace fs = std::filesystem;
using namespace clivora;

namespace {

constexpr int kWaitForProgramMs = 60'000;

int WaitPid(int argc, char* argv[]) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--wait-pid") return std::atoi(argv[i + 1]);
    }
    return 0;
}

void StartProgram(const fs::path& programDir, const std::string& name) {
    const fs::path program = programDir / name;
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    std::cerr << "Upgrade: cannot start " << program << "\n";
}

}  // namespace

int main(int argc, char* argv[]) {
    const ProgramLocation location = ProgramLocation::ForRunningProgram();
    if (!WaitForProcessEnd(WaitPid(argc, argv), kWaitForProgramMs)) {
        std::cerr << "Upgrade: the program is still running; nothing was changed\n";
        return 1;
    }
    const fs::path listFile = UpdateListFile(location);
    const fs::path stagingDir = UpdateStagingDir(location);
    // An upgrade stopped half-way is finished (or, when it had changed
    // nothing yet, undone and tried again below) before anything else.
    if (RecoverUpgrade(UpgradeJournalFile(location), location.programDir) ==
        UpgradeRecovery::Finished) {
        std::cerr << "Upgrade: finished the update an earlier run was stopped in\n";
        std::error_code ec;
        std::string programName;
        if (std::ifstream list(listFile); list) std::getline(list, programName);
        fs::remove(listFile, ec);
        fs::remove_all(stagingDir, ec);
        if (IsPlainName(programName)) StartProgram(location.programDir, programName);
        return 0;
    }
    const UpgradePlan plan = ReadUpgradePlan(listFile, stagingDir, location.programDir);
    const std::string error = ApplyUpgrade(plan);
    if (error.empty()) {
        std::error_code ec;
        fs::remove(listFile, ec);
        fs::remove_all(stagingDir, ec);
    } else {
        std::cerr << "Upgrade: update refused, nothing was changed: " << error << "\n";
    }
    if (IsPlainName(plan.programName)) StartProgram(location.programDir, plan.programName);
    return error.empty() ? 0 : 1;
}
