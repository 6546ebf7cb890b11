// "Upgrade" on a temporary program folder: files into place with the right
// permission bits, the program started again, and lists that break a rule
// refused with nothing changed.
#include "Upgrade.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <map>
#include <string>
#include <vector>

#include "TempFolder.h"

using namespace clivora;
using namespace clivora::testing;
namespace fs = std::filesystem;

extern char** environ;

namespace {

mode_t ModeOf(const fs::path& file) {
    struct stat st {};
    ::lstat(file.c_str(), &st);
    return st.st_mode & 07777;
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Every file below `dir` with its contents and mode.
std::map<std::string, std::pair<std::string, mode_t>> Snapshot(const fs::path& dir) {
    std::map<std::string, std::pair<std::string, mode_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().lexically_relative(dir).string();
        files[name] = {entry.is_regular_file() ? ReadText(entry.path()) : "", ModeOf(entry.path())};
    }
    return files;
}

pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    return pid;
}

int WaitExit(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A program folder with an installed version and a staged update.
class UpgradeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("XDG_CONFIG_HOME", config().c_str(), 1);
        WriteText(program() / "Clivora", "#!/bin/sh\necho old > \"$(dirname \"$0\")/ran\"\n");
        fs::permissions(program() / "Clivora", fs::perms(0755));
        WriteText(program() / "Data" / "libdvddec.so", "old library");
        fs::permissions(program() / "Data" / "libdvddec.so", fs::perms(0640));
        WriteText(program() / "format.dat", "catalogue");
        WriteText(staging() / "Clivora", "#!/bin/sh\necho new > \"$(dirname \"$0\")/ran\"\n");
        WriteText(staging() / "Data" / "libdvddec.so", "new library");
        WriteText(staging() / "Help" / "Help.html", "help");
        fs::permissions(staging() / "Help" / "Help.html", fs::perms(0777));
    }
    fs::path program() const { return folder_.path(); }
    // A waiting update lies in the config folder, $XDG_CONFIG_HOME/Clivora,
    // where the real program looks for it.
    fs::path config() const { return folder_.path() / "config"; }
    fs::path staging() const { return config() / "Clivora" / "UpdateFiles"; }
    fs::path list() const { return config() / "Clivora" / "Update.dat"; }
    void WriteList(const std::vector<std::string>& lines) const {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        WriteText(list(), text);
    }
    std::vector<std::string> FullList() const {
        return {"Clivora", (staging() / "Clivora").string(),
                (staging() / "Data" / "libdvddec.so").string(),
                (staging() / "Help" / "Help.html").string()};
    }

    TempFolder folder_;
};

}  // namespace

TEST_F(UpgradeTest, MovesFilesIntoPlaceKeepingPermissionBits) {
    WriteList(FullList());
    const UpgradePlan plan = ReadUpgradePlan(list(), staging(), program());
    ASSERT_EQ(plan.error, "");
    EXPECT_EQ(plan.programName, "Clivora");
    ASSERT_EQ(ApplyUpgrade(plan), "");
    EXPECT_EQ(ReadText(program() / "Data" / "libdvddec.so"), "new library");
    EXPECT_EQ(ModeOf(program() / "Data" / "libdvddec.so"), 0640u);
    EXPECT_EQ(ModeOf(program() / "Clivora"), 0755u);
    // A new file is never executable, whatever its staged bits.
    EXPECT_EQ(ReadText(program() / "Help" / "Help.html"), "help");
    EXPECT_EQ(ModeOf(program() / "Help" / "Help.html"), NewFileMode());
    EXPECT_EQ(ReadText(program() / "format.dat"), "catalogue");
    // Nothing of the move is left beside the files.
    for (const auto& entry : fs::recursive_directory_iterator(program())) {
        EXPECT_EQ(entry.path().filename().string().find(".upgrade-"), std::string::npos)
            << entry.path();
    }
}

TEST_F(UpgradeTest, ListThatBreaksARuleChangesNothing) {
    TempFolder outside;
    WriteText(outside.path() / "evil", "evil");
    fs::create_symlink(outside.path() / "evil", staging() / "linked");
    fs::create_directory_symlink(outside.path(), staging() / "LinkedDir");
    WriteText(staging() / "Plugins" / "x.so", "x");
    fs::create_directory_symlink(outside.path(), program() / "Plugins");
    const std::string stage = staging().string();
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"file outside staging", {"Clivora", (outside.path() / "evil").string()}},
        {"climbs out of staging", {"Clivora", stage + "/../format.dat"}},
        {"relative path", {"Clivora", "UpdateFiles/Clivora"}},
        {"staged symbolic link", {"Clivora", stage + "/linked"}},
        {"staged folder link", {"Clivora", stage + "/LinkedDir/evil"}},
        {"destination through a link", {"Clivora", stage + "/Plugins/x.so"}},
        {"missing staged file", {"Clivora", stage + "/nothing"}},
        {"program name with a folder", {"../bin/sh", stage + "/Clivora"}},
        {"empty program name", {"", stage + "/Clivora"}},
    };
    const auto before = Snapshot(program());
    for (const auto& [name, lines] : cases) {
        SCOPED_TRACE(name);
        std::vector<std::string> all = FullList();
        all.erase(all.begin());
        all.insert(all.begin(), lines.begin(), lines.end());  // the bad line among good ones
        WriteList(all);
        const UpgradePlan plan = ReadUpgradePlan(list(), staging(), program());
        EXPECT_NE(plan.error, "");
        EXPECT_NE(ApplyUpgrade(plan), "");
        fs::remove(list());
        EXPECT_EQ(Snapshot(program()), before);
    }
}

// Files staged through a link could come from anywhere.
TEST_F(UpgradeTest, LinkedStagingFolderOrListIsRefused) {
    TempFolder outside;
    const auto before = Snapshot(program());
    fs::rename(staging(), outside.path() / "UpdateFiles");
    fs::create_directory_symlink(outside.path() / "UpdateFiles", staging());
    WriteList(FullList());
    EXPECT_NE(ApplyUpgrade(ReadUpgradePlan(list(), staging(), program())), "");
    fs::remove(staging());
    fs::rename(outside.path() / "UpdateFiles", staging());

    WriteText(outside.path() / "Update.dat", "Clivora\n" + FullList()[1] + "\n");
    fs::remove(list());
    fs::create_symlink(outside.path() / "Update.dat", list());
    EXPECT_NE(ApplyUpgrade(ReadUpgradePlan(list(), staging(), program())), "");
    fs::remove(list());
    EXPECT_EQ(Snapshot(program()), before);
}

// An Upgrade killed half-way: its next start finishes the whole set (killed
// between two renames) or undoes the copies and applies the update again
// (killed before the first rename); no temporary file is left either way.
TEST_F(UpgradeTest, AStoppedUpgradeIsFinishedByTheNextStart) {
    fs::copy_file(fs::path(CLIVORA_PROGRAM_DIR) / "Upgrade", program() / "Upgrade");
    const auto temporaries = [this] {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(program())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".upgrade-") != std::string::npos || name == "Upgrade.journal") {
                found.push_back(name);
            }
        }
        return found;
    };
    for (const int stopAt : {1, 0}) {
        SCOPED_TRACE(stopAt);
        SetUp();  // the old version installed again, the update staged again
        fs::remove_all(program() / "Help");
        fs::remove(program() / "ran");
        WriteList(FullList());
        const pid_t child = ::fork();
        if (child == 0) {
            ApplyUpgrade(ReadUpgradePlan(list(), staging(), program()), [stopAt](int renamed) {
                if (renamed == stopAt) ::_exit(9);
            });
            ::_exit(0);
        }
        ASSERT_EQ(WaitExit(child), 9);
        // Half of it: the first file new, the others old, copies beside them.
        EXPECT_EQ(ReadText(program() / "Clivora").find("new") != std::string::npos, stopAt == 1);
        EXPECT_EQ(ReadText(program() / "Data" / "libdvddec.so"), "old library");
        EXPECT_FALSE(temporaries().empty());

        EXPECT_EQ(WaitExit(Spawn({(program() / "Upgrade").string()})), 0);
        EXPECT_EQ(ReadText(program() / "ran"), "new\n");
        EXPECT_EQ(ReadText(program() / "Data" / "libdvddec.so"), "new library");
        EXPECT_EQ(ModeOf(program() / "Data" / "libdvddec.so"), 0640u);
        EXPECT_EQ(ReadText(program() / "Help" / "Help.html"), "help");
        EXPECT_EQ(temporaries(), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(list()));
        EXPECT_FALSE(fs::exists(staging()));
    }
}

TEST_F(UpgradeTest, FolderThatCannotTakeTheFileChangesNothing) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
    WriteList(FullList());
    fs::permissions(program() / "Data", fs::perms(0555));
    const auto before = Snapshot(program());
    EXPECT_NE(ApplyUpgrade(ReadUpgradePlan(list(), staging(), program())), "");
    fs::permissions(program() / "Data", fs::perms(0755));
    EXPECT_EQ(Snapshot(program()), before);
}

// The real program, copied into the program folder: it waits for the running
// copy to end, moves the files, cleans up and starts the new program.
TEST_F(UpgradeTest, ProgramWaitsMovesAndStartsTheProgramAgain) {
    fs::copy_file(fs::path(CLIVORA_PROGRAM_DIR) / "Upgrade", program() / "Upgrade");
    WriteList(FullList());
    // The running copy lives until the test ends it: while it runs, Upgrade
    // has neither ended nor moved anything.
    const pid_t running = Spawn({"/bin/sleep", "3600"});
    const pid_t upgrade =
        Spawn({(program() / "Upgrade").string(), "--wait-pid", std::to_string(running)});
    int status = 0;
    EXPECT_EQ(::waitpid(upgrade, &status, WNOHANG), 0);
    EXPECT_EQ(ReadText(program() / "Data" / "libdvddec.so"), "old library");
    ::kill(running, SIGTERM);
    WaitExit(running);
    EXPECT_EQ(WaitExit(upgrade), 0);
    EXPECT_EQ(ReadText(program() / "ran"), "new\n");
    EXPECT_EQ(ReadText(program() / "Data" / "libdvddec.so"), "new library");
    EXPECT_FALSE(fs::exists(list()));
    EXPECT_FALSE(fs::exists(staging()));
}

TEST_F(UpgradeTest, ProgramRefusingAListStillStartsTheOldProgram) {
    fs::copy_file(fs::path(CLIVORA_PROGRAM_DIR) / "Upgrade", program() / "Upgrade");
    std::vector<std::string> lines = FullList();
    lines.push_back("/etc/passwd");
    WriteList(lines);
    const auto before = Snapshot(program());
    EXPECT_EQ(WaitExit(Spawn({(program() / "Upgrade").string()})), 0);  // the old program's status
    EXPECT_EQ(ReadText(program() / "ran"), "old\n");
    fs::remove(program() / "ran");
    EXPECT_EQ(Snapshot(program()), before);
}
