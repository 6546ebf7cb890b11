// "Upgrade": puts a downloaded update in place. It reads "Update.dat" (the
// name of the program to start again, then the staged files), checks every
// line before it changes anything, and moves each file over its destination
// in the program folder with an atomic rename.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace clivora {

struct UpgradeMove {
    std::filesystem::path staged;
    std::filesystem::path destination;
};

struct UpgradePlan {
    std::string programName;  // started again when done
    std::vector<UpgradeMove> moves;
    std::string error;  // not empty: the list is refused as a whole
};

// Reads and checks the list: the program name is a plain file name, every
// staged file is a regular file inside `stagingDir`, and its destination (the
// same path below `programDir`) stays inside the program folder, through no
// symbolic link. A line repeated is moved once.
UpgradePlan ReadUpgradePlan(const std::filesystem::path& listFile,
                            const std::filesystem::path& stagingDir,
                            const std::filesystem::path& programDir);

// Moves the files into place. Each destination is replaced at once (a copy is
// written beside it and renamed over it); a replaced file keeps its permission
// bits, a new one is not executable. When a move fails, the files already
// moved are put back. Returns an empty text on success, else the reason.
std::string ApplyUpgrade(const UpgradePlan& plan);

// A file name without a folder: not empty, not "." or "..", no "/".
bool IsPlainName(const std::string& name);

// Waits until process `pid` has ended, at most `timeoutMs`; false on timeout.
bool WaitForProcessEnd(int pid, int timeoutMs);

}  // namespace clivora
