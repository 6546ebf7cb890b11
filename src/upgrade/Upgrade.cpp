/*
 * Replaces program files with staged ones so that an upgrade stopped halfway can be completed or
 * rolled back. A list file is first read into a plan, which is checked in full before anything is
 * written. Applying the plan copies each staged file beside its destination, gives the old files a
 * second name, and only then renames the copies into place. A journal on disk records the
 * destinations and whether the renames may have begun; recovery reads it at a later start and goes
 * forward or back accordingly. Errors travel as text, and an empty string means success.
 */
#include "Upgrade.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <set>
#include <thread>

#include "FileReplace.h"
#include "UpdatePaths.h"

namespace fs = std::filesystem;

namespace clivora {

namespace {

// The path of `file` below `dir`, or empty when it is not below it.
fs::path PathBelow(const fs::path& dir, const fs::path& file) {
    std::error_code ec;
    // The folder must exist, but the file need not: its missing tail is kept as written. With
    // links resolved on both sides, /a/c/x against /a/b gives ../c/x and is refused.
    const fs::path canonicalDir = fs::canonical(dir, ec);
    if (ec) return {};
    const fs::path canonicalFile = fs::weakly_canonical(file, ec);
    if (ec) return {};
    const fs::path relative = canonicalFile.lexically_relative(canonicalDir);
    if (relative.empty() || *relative.begin() == "..") return {};
    return relative;
}

std::string CheckMove(const fs::path& staged, const fs::path& stagingDir,
                      const fs::path& programDir, UpgradeMove& move) {
    std::error_code ec;
    if (!staged.is_absolute()) return "not a full path: " + staged.string();
    // symlink_status looks at the name itself, so a link to a regular file is refused too.
    if (!fs::is_regular_file(fs::symlink_status(staged, ec))) {
        return "not a staged file: " + staged.string();
    }
    const fs::path relative = PathBelow(stagingDir, staged);
    if (relative.empty()) return "outside the staging folder: " + staged.string();
    if (!IsSafeDestination(programDir, relative)) {
        return "destination leaves the program folder: " + relative.string();
    }
    // The path below the staging folder is repeated below the program folder: bin/tool staged
    // becomes bin/tool installed. `move` is filled in only on success.
    move = {staged, programDir / relative};
    return {};
}

// The nearest folder of `path` that exists, which the new folders go into.
fs::path ExistingParent(fs::path path) {
    std::error_code ec;
    // For /opt/app/new/sub/file with only /opt/app present, this climbs past sub and new and
    // returns /opt/app. has_relative_path ends the climb at the root.
    do {
        path = path.parent_path();
    } while (!fs::exists(path, ec) && path.has_relative_path());
    return path;
}

std::string ErrnoText(const std::string& what, const fs::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

// The copy of a staged file beside its destination, and the second name of
// the file it replaces (for putting it back). Fixed names, so that the
// journal need only list the destinations.
fs::path Beside(const fs::path& destination, const char* what) {
    // /opt/app/tool gives /opt/app/.tool.upgrade-new. Staying in the destination's folder lets a
    // plain rename or hard link do the work, with no copying across file systems.
    std::string hidden = ".";
    hidden.append(destination.filename().string()).append(".upgrade-").append(what);
    return destination.parent_path() / hidden;
}

struct PreparedFile {
    fs::path temp;
    fs::path destination;
    fs::path backup;  // empty when nothing is replaced
    // Set once temp has been renamed to destination, after which the temp name no longer exists.
    bool replaced = false;
};

// A replaced file passes its permission bits on to the new one; a new file gets 0666 less the
// umask, so 0644 under a umask of 022.
mode_t ModeFor(const fs::path& destination) {
    struct stat existing {};
    if (::lstat(destination.c_str(), &existing) == 0) return existing.st_mode & 07777;
    // The umask can only be read by setting it, so it is zero for a moment, for the whole process,
    // until the next line restores it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string CopyBeside(const UpgradeMove& move, PreparedFile& prepared) {
    prepared.temp = Beside(move.destination, "new");
    prepared.destination = move.destination;
    ::unlink(prepared.temp.c_str());  // left by an earlier, undone attempt
    // O_EXCL makes the open fail if the name has reappeared since the unlink. Mode 0600 keeps the
    // copy private until its final mode is set.
    const int out =
        ::open(prepared.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) return ErrnoText("cannot create a file beside", move.destination);
    std::ifstream in(move.staged, std::ios::binary);
    char block[64 * 1024];
    bool ok = static_cast<bool>(in);
    while (ok && in) {
        in.read(block, sizeof block);
        const std::streamsize got = in.gcount();
        // write may take fewer bytes than offered, so the rest of the block is offered again from
        // `done`.
        for (std::streamsize done = 0; ok && done < got;) {
            const ssize_t wrote = ::write(out, block + done, static_cast<size_t>(got - done));
            ok = wrote > 0;
            done += wrote > 0 ? wrote : 0;
        }
    }
    // Only a read that stopped at the end of the file counts as complete. The data and mode are
    // flushed to disk here, before any rename can make the copy the live file.
    ok = ok && in.eof() && ::fchmod(out, ModeFor(move.destination)) == 0 && ::fsync(out) == 0;
    // close comes first in the condition so that the descriptor is released even after a failure.
    ok = ::close(out) == 0 && ok;
    return ok ? std::string() : ErrnoText("cannot write", prepared.temp);
}

void RemoveTemporaries(const std::vector<PreparedFile>& files) {
    for (const PreparedFile& file : files) {
        if (!file.replaced) ::unlink(file.temp.c_str());
        if (!file.backup.empty()) ::unlink(file.backup.c_str());
    }
}

// Puts back the files replaced so far and removes the new ones.
void Undo(std::vector<PreparedFile>& files) {
    for (PreparedFile& file : files) {
        if (!file.replaced) continue;
        if (!file.backup.empty()) {
            ::rename(file.backup.c_str(), file.destination.c_str());
            // The rename has used up the backup name, so RemoveTemporaries has nothing left to
            // unlink for this file.
            file.backup.clear();
        } else {
            ::unlink(file.destination.c_str());
        }
    }
}

constexpr const char* kJournalTitle = "Clivora upgrade journal";
// A journal in this state is rolled back by RecoverUpgrade; one in the committing state is carried
// through.
constexpr const char* kPreparing = "preparing";
constexpr const char* kCommitting = "committing";

// The journal: its title, the state, then one destination a line. Written
// whole or not at all.
bool WriteJournal(const fs::path& journal, const char* state,
                  const std::vector<UpgradeMove>& moves) {
    std::string text = std::string(kJournalTitle) + "\n" + state + "\n";
    for (const UpgradeMove& move : moves) text += move.destination.string() + "\n";
    return ReplaceFileContents(journal, text, 0600);
}

}  // namespace

bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

UpgradePlan ReadUpgradePlan(const fs::path& listFile, const fs::path& stagingDir,
                            const fs::path& programDir) {
    UpgradePlan plan;
    plan.journal = listFile.parent_path() / kUpgradeJournalName;
    // A link would let the files come from, or the list be, anywhere.
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(listFile, ec))) {
        plan.error = "the list is a symbolic link: " + listFile.string();
        return plan;
    }
    if (!fs::is_directory(fs::symlink_status(stagingDir, ec))) {
        plan.error = "the staging folder is no folder of its own: " + stagingDir.string();
        return plan;
    }
    std::ifstream in(listFile, std::ios::binary);
    if (!in) {
        plan.error = "cannot read " + listFile.string();
        return plan;
    }
    // The first line names the program; each later line is the full path of a staged file.
    std::getline(in, plan.programName);
    if (!IsPlainName(plan.programName)) {
        plan.error = "not a program name: " + plan.programName;
        return plan;
    }
    std::set<fs::path> seen;
    for (std::string line; std::getline(in, line);) {
        // A repeated path would share one temporary name: the first rename would take the copy
        // away and the second would fail, undoing the whole upgrade.
        if (line.empty() || !seen.insert(line).second) continue;
        UpgradeMove move;
        plan.error = CheckMove(line, stagingDir, programDir, move);
        if (!plan.error.empty()) {
            // One bad line empties the plan, so a partial set of files is never applied.
            plan.moves.clear();
            return plan;
        }
        plan.moves.push_back(move);
    }
    return plan;
}

std::string ApplyUpgrade(const UpgradePlan& plan, const UpgradeStep& step) {
    if (!plan.error.empty()) return plan.error;
    // Every folder must take new files before any file is touched.
    for (const UpgradeMove& move : plan.moves) {
        const fs::path parent = ExistingParent(move.destination);
        if (::access(parent.c_str(), W_OK) != 0) return ErrnoText("cannot write to", parent);
    }
    const auto fail = [&plan](std::vector<PreparedFile>& files, std::string error) {
        RemoveTemporaries(files);
        ::unlink(plan.journal.c_str());
        return error;
    };
    std::vector<PreparedFile> prepared;
    // Written before the first copy, so that a stop during copying leaves recovery a list of what
    // to remove.
    if (!WriteJournal(plan.journal, kPreparing, plan.moves)) {
        return ErrnoText("cannot write", plan.journal);
    }
    for (const UpgradeMove& move : plan.moves) {
        std::error_code ec;
        fs::create_directories(move.destination.parent_path(), ec);
        if (ec) return fail(prepared, "cannot create " + move.destination.parent_path().string());
        // Added before copying, so that `fail` also removes a half-written copy.
        prepared.emplace_back();
        if (std::string error = CopyBeside(move, prepared.back()); !error.empty()) {
            return fail(prepared, error);
        }
    }
    // A second name for every file about to be replaced, so that a failed
    // move can put the old files back.
    for (PreparedFile& file : prepared) {
        // A destination that is new gets no backup; Undo takes the empty path as a sign to delete
        // the file instead.
        if (!fs::exists(fs::symlink_status(file.destination))) continue;
        file.backup = Beside(file.destination, "old");
        ::unlink(file.backup.c_str());
        if (::link(file.destination.c_str(), file.backup.c_str()) != 0) {
            const std::string error = ErrnoText("cannot keep", file.destination);
            file.backup.clear();
            return fail(prepared, error);
        }
    }
    // With three files, step receives 0 here, while the old files are all still in place, then 1,
    // 2 and 3 after the renames.
    if (step) step(0);
    // From here on a stopped upgrade is finished by the next start.
    if (!WriteJournal(plan.journal, kCommitting, plan.moves)) {
        return fail(prepared, ErrnoText("cannot write", plan.journal));
    }
    int renamed = 0;
    for (PreparedFile& file : prepared) {
        if (::rename(file.temp.c_str(), file.destination.c_str()) != 0) {
            // The text is built before Undo, whose own system calls may change errno.
            const std::string error = ErrnoText("cannot replace", file.destination);
            Undo(prepared);
            return fail(prepared, error);
        }
        file.replaced = true;
        if (step) step(++renamed);
    }
    // Backups go only after the last rename has succeeded, and the journal after them, so that a
    // stop in between still lets recovery clear the leftovers.
    for (const PreparedFile& file : prepared) {
        if (!file.backup.empty()) ::unlink(file.backup.c_str());
    }
    ::unlink(plan.journal.c_str());
    return {};
}

UpgradeRecovery RecoverUpgrade(const fs::path& journal, const fs::path& programDir) {
    std::ifstream in(journal, std::ios::binary);
    if (!in) return UpgradeRecovery::Nothing;
    std::string title, state;
    std::getline(in, title);
    std::getline(in, state);
    std::vector<fs::path> destinations;
    for (std::string line; std::getline(in, line);) {
        // Only files of this program folder, named as Upgrade names them.
        if (!line.empty() && !PathBelow(programDir, line).empty()) destinations.emplace_back(line);
    }
    in.close();
    // An unknown title or state counts as unfinished preparation. Rolling back then only deletes
    // the side files, since renames start after the committing journal is written.
    const bool finish = title == kJournalTitle && state == kCommitting;
    for (const fs::path& destination : destinations) {
        const fs::path temp = Beside(destination, "new");
        if (finish) {
            // A copy still there was not renamed yet; those that were are gone.
            struct stat status {};
            if (::lstat(temp.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
                ::rename(temp.c_str(), destination.c_str());
            }
        } else {
            ::unlink(temp.c_str());
        }
        ::unlink(Beside(destination, "old").c_str());
    }
    ::unlink(journal.c_str());
    return finish ? UpgradeRecovery::Finished : UpgradeRecovery::RolledBack;
}

bool WaitForProcessEnd(int pid, int timeoutMs) {
    using namespace std::chrono;
    const auto until = steady_clock::now() + milliseconds(timeoutMs);
    // Signal 0 delivers nothing and only tests that the process exists; EPERM means it does but
    // belongs to someone else. A pid of zero or less counts as ended at once.
    while (pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM)) {
        // The deadline is tested between sleeps, so a timeout of 250 ms gives up at about 300, and
        // a timeout of 0 still checks once.
        if (steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(milliseconds(100));
    }
    return true;
}

}  // namespace clivora
