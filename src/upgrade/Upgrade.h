// "Upgrade": puts a downloaded update in place. It reads "Update.dat" (the
// name of the program to start again, then the staged files), checks every
// line before it changes anything, and moves each file over its destination
// in the program folder with an atomic rename. A journal beside the list
// says how far it got, so that an Upgrade stopped half-way (killed, power
// lost) is finished or undone as a whole by its next start.
#pragma once

#include <filesystem>
#include <functional>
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
    std::string error;              // not empty: the list is refused as a whole
    std::filesystem::path journal;  // beside the list
};

// Reads and checks the list: neither the list nor `stagingDir` is a symbolic
// link, the program name is a plain file name, every
// staged file is a regular file inside `stagingDir`, and its destination (the
// same path below `programDir`) stays inside the program folder, through no
// symbolic link. A line repeated is moved once.
UpgradePlan ReadUpgradePlan(const std::filesystem::path& listFile,
                            const std::filesystem::path& stagingDir,
                            const std::filesystem::path& programDir);

// Called with 0 once every copy is ready beside its destination, then with
// the count of files renamed into place after each rename (tests stop an
// upgrade there).
using UpgradeStep = std::function<void(int renamed)>;

// Moves the files into place. Each destination is replaced at once (a copy is
// written beside it and renamed over it); a replaced file keeps its permission
// bits, a new one is not executable. When a move fails, the files already
// moved are put back. The journal names every destination while the copies
// are made ("preparing") and while they are renamed ("committing"); it is
// gone when the upgrade is over. Returns an empty text on success, else the
// reason.
std::string ApplyUpgrade(const UpgradePlan& plan, const UpgradeStep& step = {});

// What the next start does with the journal of an upgrade that was stopped.
enum class UpgradeRecovery {
    Nothing,     // no journal
    RolledBack,  // stopped while preparing: the copies are removed, nothing had changed
    Finished,    // stopped while renaming: the rest of the copies are put in place
};
// Finishes or undoes the upgrade the journal names, removes its temporary
// files and the journal. Only destinations below `programDir` are touched.
UpgradeRecovery RecoverUpgrade(const std::filesystem::path& journal,
                               const std::filesystem::path& programDir);

// A file name without a folder: not empty, not "." or "..", no "/".
bool IsPlainName(const std::string& name);

// Waits until process `pid` has ended, at most `timeoutMs`; false on timeout.
bool WaitForProcessEnd(int pid, int timeoutMs);

}  // namespace clivora
