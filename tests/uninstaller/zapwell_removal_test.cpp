// The install log and the removal rules of Zapwell, without a window.
#include <gtest/gtest.h>
#include <unistd.h>

#include "InstallLog.h"
#include "Remover.h"
#include "TempFolder.h"

namespace {
using namespace zapwell;
using namespace zapwell_test;

TEST(InstallLog, OnlyALogTitledExactlyIsRead) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"Clivora Uninstall\n/opt/a\n", true},     {"Clivora Uninstall", true},
        {"Clivora Uninstall\r\n/opt/a\r\n", true}, {"clivora uninstall\n/opt/a\n", false},
        {" Clivora Uninstall\n", false},           {"Clivora Uninstall \n", false},
        {"\nClivora Uninstall\n", false},          {"", false},
    };
    TempFolder temp;
    for (const auto& c : cases) {
        WriteFile(temp.path() / kLogFileName, c.text);
        EXPECT_EQ(ReadInstallLog(temp.path() / kLogFileName).has_value(), c.valid) << c.text;
    }
    EXPECT_FALSE(ReadInstallLog(temp.path() / "missing.txt"));
    EXPECT_FALSE(ReadInstallLog(temp.path()));  // a folder is no log

    WriteFile(temp.path() / kLogFileName, "Clivora Uninstall\r\n/opt/a\r\n\r\n<SDIR>/opt\n");
    EXPECT_EQ(*ReadInstallLog(temp.path() / kLogFileName),
              (std::vector<std::string>{"Clivora Uninstall", "/opt/a", "", "<SDIR>/opt"}));
}

TEST(InstallLog, EachLineIsAFileOrAFolderEntry) {
    struct Case {
        const char* line;
        EntryKind kind;
        const char* path;
    } cases[] = {
        {"/opt/Clivora/format.dat", EntryKind::File, "/opt/Clivora/format.dat"},
        {"<DIR>/opt/Clivora/Data", EntryKind::Folder, "/opt/Clivora/Data"},
        {"<SDIR>/opt/Clivora", EntryKind::FolderAndParents, "/opt/Clivora"},
        // A marker anywhere makes a folder line; the path is what follows the
        // marker's length from the start.
        {"ab<DIR>/x", EntryKind::Folder, "R>/x"},
        {"/a/<SDIR>", EntryKind::FolderAndParents, "IR>"},
        {"<DIR>", EntryKind::Folder, ""},
        {"", EntryKind::File, ""},
    };
    for (const auto& c : cases) {
        const LogEntry entry = ParseLogLine(c.line);
        EXPECT_EQ(entry.kind, c.kind) << c.line;
        EXPECT_EQ(entry.path, c.path) << c.line;
    }
}

// An installation with a data folder beside it and files that are not its own.
struct Installation {
    Installation() {
        WriteFile(inst / "a.txt", "installed");
        WriteFile(inst / "sub/b.txt", "installed");
        WriteFile(root / "outside.txt", "user data");
        WriteFile(root / "outsidedir/c.txt", "user data");
        WriteFile(root / "hardtarget.txt", "user data");
        fs::create_symlink(root / "outside.txt", inst / "link-out");
        fs::create_symlink(root / "outsidedir", inst / "linked-dir");
        fs::create_hard_link(root / "hardtarget.txt", inst / "hard.txt");
        WriteFile(data / "applications/Clivora.desktop", "[Desktop Entry]");
        WriteFile(data / "applications/Other.desktop", "[Desktop Entry]");
        WriteFile(data / "icons/hicolor/48x48/apps/clivora.png", "png");
        WriteFile(data / "icons/hicolor/48x48/apps/other.png", "png");
        WriteFile(data / "clivora.png", "png");
    }

    Remover MakeRemover() const {
        Places places;
        places.installation = inst;
        places.dataHome = data;
        places.protectedFolders = {root / "home", data};
        return Remover(places);
    }

    // "~" at the start stands for the temporary root.
    std::string Path(const std::string& text) const {
        return text.rfind('~', 0) == 0 ? root.string() + text.substr(1) : text;
    }

    TempFolder temp;
    fs::path root = temp.path();
    fs::path inst = root / "home/.local/opt/Clivora";
    fs::path data = root / "home/.local/share";
};

// Every entry that changed or went between two snapshots.
std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
    std::vector<std::string> changed;
    for (const auto& [path, content] : before) {
        auto it = after.find(path);
        if (it == after.end() || it->second != content) changed.push_back(path);
    }
    return changed;
}

TEST(Remover, RemovesOnlyTheInstallationsFilesAndTheInstallersDesktopFiles) {
    const std::string inst = "~/home/.local/opt/Clivora", data = "~/home/.local/share";
    struct Case {
        std::string line;
        std::vector<std::string> gone;  // entries that go; everything else stays as it was
    } cases[] = {
        {inst + "/a.txt", {inst + "/a.txt"}},
        {inst + "/sub/b.txt", {inst + "/sub/b.txt"}},
        {inst + "/sub/../a.txt", {inst + "/a.txt"}},
        {inst + "/missing.txt", {}},
        {inst + "/sub", {}},  // a folder on a file line
        {"a.txt", {}},        // relative
        {"~/outside.txt", {}},
        {inst + "/../../../../outside.txt", {}},
        {inst + "/linked-dir/c.txt", {}},            // reaches outside through a link
        {inst + "/link-out", {inst + "/link-out"}},  // the link goes, its target stays
        {inst + "/hard.txt", {inst + "/hard.txt"}},  // the other name keeps the content
        {data + "/applications/Clivora.desktop", {data + "/applications/Clivora.desktop"}},
        {data + "/applications/Other.desktop", {}},
        {data + "/icons/hicolor/48x48/apps/clivora.png",
         {data + "/icons/hicolor/48x48/apps/clivora.png"}},
        {data + "/icons/hicolor/48x48/apps/other.png", {}},
        {data + "/clivora.png", {}},
    };
    for (const auto& c : cases) {
        Installation installation;
        const auto before = Snapshot(installation.root);
        const bool removed = installation.MakeRemover().RemoveFile(installation.Path(c.line));
        EXPECT_EQ(removed, !c.gone.empty()) << c.line;
        std::vector<std::string> expected;
        for (const auto& gone : c.gone) expected.push_back(installation.Path(gone));
        EXPECT_EQ(Changed(before, Snapshot(installation.root)), expected) << c.line;
    }
}

TEST(Remover, AFileWhoseDeletionIsRefusedKeepsItsContent) {
    Installation installation;
    const fs::path file = installation.inst / "sub/b.txt";
    DeletionRefused refused(file.parent_path());
    if (!refused.active()) GTEST_SKIP() << "this file system cannot refuse a deletion";
    EXPECT_FALSE(installation.MakeRemover().RemoveFile(file.string()));
    EXPECT_EQ(ReadFile(file), "installed");
}

TEST(Remover, FolderEntriesRemoveOnlyEmptyFoldersInsideTheInstallation) {
    struct Case {
        const char* name;
        std::vector<std::string> folders;  // made empty, below the temporary root
        std::vector<std::string> files;
        std::string entry;  // "<SDIR>" or "<DIR>" line
        std::vector<std::string> gone;
    };
    const std::string inst = "~/home/.local/opt/Clivora";
    const Case cases[] = {
        {"three levels of empty folders go up to the first that holds something",
         {inst + "/x/y/z"},
         {inst + "/a.txt"},
         "<SDIR>" + inst + "/x/y/z",
         {inst + "/x", inst + "/x/y", inst + "/x/y/z"}},
        {"a parent that holds a file stays",
         {inst + "/x/y/z"},
         {inst + "/x/keep.txt"},
         "<SDIR>" + inst + "/x/y/z",
         {inst + "/x/y", inst + "/x/y/z"}},
        {"the emptied installation goes, its empty parent outside stays",
         {inst},
         {},
         "<SDIR>" + inst,
         {inst}},
        {"a trailing slash names the same folder",
         {inst + "/x"},
         {inst + "/a.txt"},
         "<SDIR>" + inst + "/x/",
         {inst + "/x"}},
        {"a folder outside the installation stays", {"~/empty"}, {}, "<SDIR>~/empty", {}},
        {"a climb that starts outside stays outside",
         {"~/home/.local/opt/other"},
         {},
         "<SDIR>~/home/.local/opt/other",
         {}},
        {"<DIR> removes an empty folder",
         {inst + "/x"},
         {inst + "/a.txt"},
         "<DIR>" + inst + "/x",
         {inst + "/x"}},
        {"<DIR> leaves a folder that holds something",
         {},
         {inst + "/x/a.txt"},
         "<DIR>" + inst + "/x",
         {}},
        {"<DIR> leaves its empty parents",
         {inst + "/x/y"},
         {inst + "/a.txt"},
         "<DIR>" + inst + "/x/y",
         {inst + "/x/y"}},
        {"<DIR> outside the installation stays", {"~/empty"}, {}, "<DIR>~/empty", {}},
    };
    for (const auto& c : cases) {
        TempFolder temp;
        // "~" stands for the temporary root.
        const auto path = [&](std::string text) {
            const std::size_t at = text.find('~');
            return at == std::string::npos ? text : text.replace(at, 1, temp.path().string());
        };
        for (const auto& folder : c.folders) fs::create_directories(path(folder));
        for (const auto& file : c.files) WriteFile(path(file), "kept");
        Places places;
        places.installation = path(inst);
        places.dataHome = path("~/home/.local/share");
        places.protectedFolders = {path("~/home")};
        const Remover remover(places);
        const auto before = Snapshot(temp.path());
        const LogEntry entry = ParseLogLine(path(c.entry));
        if (entry.kind == EntryKind::FolderAndParents) {
            remover.RemoveFolderAndEmptyParents(entry.path);
        } else {
            remover.RemoveEmptyFolder(entry.path);
        }
        std::vector<std::string> expected;
        for (const auto& gone : c.gone) expected.push_back(path(gone));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Changed(before, Snapshot(temp.path())), expected) << c.name;
    }
}

TEST(Remover, AFolderLinkIsNeverEnteredOrClimbedThrough) {
    TempFolder temp;
    const fs::path inst = temp.path() / "inst";
    fs::create_directories(inst);
    fs::create_directories(temp.path() / "target/inner");
    fs::create_symlink(temp.path() / "target", inst / "link");
    Places places;
    places.installation = inst;
    const Remover remover(places);
    const auto before = Snapshot(temp.path());
    remover.RemoveFolderAndEmptyParents((inst / "link/inner").string());
    remover.RemoveFolderAndEmptyParents((inst / "link").string());
    remover.RemoveEmptyFolder((inst / "link").string());
    EXPECT_EQ(Changed(before, Snapshot(temp.path())), std::vector<std::string>{});
}

TEST(Remover, TheHomeAndXdgBaseFoldersAreNeverRemoved) {
    // An installation whose log lies in the home folder itself.
    TempFolder temp;
    const fs::path home = temp.path() / "home";
    for (const char* folder : {".local/share", ".config", ".cache", ".local/state", "data"}) {
        fs::create_directories(home / folder);
    }
    ScopedEnv homeEnv("HOME", home.string());
    ScopedEnv dataEnv("XDG_DATA_HOME", (home / "data").string());
    const Remover remover(Places::FromEnvironment(home));
    for (const char* folder : {".local/share", ".config", ".cache", ".local/state", "data"}) {
        remover.RemoveFolderAndEmptyParents((home / folder).string());
        remover.RemoveEmptyFolder((home / folder).string());
        EXPECT_TRUE(fs::is_directory(home / folder)) << folder;
    }
    fs::remove_all(home);
    fs::create_directories(home);
    remover.RemoveFolderAndEmptyParents(home.string());
    EXPECT_TRUE(fs::is_directory(home));
}

TEST(Remover, TheDesktopEntryIsTheOneInTheUsersDataFolder) {
    TempFolder temp;
    ScopedEnv homeEnv("HOME", (temp.path() / "home").string());
    ScopedEnv dataEnv("XDG_DATA_HOME", (temp.path() / "data").string());
    const fs::path entry = temp.path() / "data/applications/io.github.clivora.Clivora.desktop";
    WriteFile(entry, "[Desktop Entry]");
    WriteFile(temp.path() / "data/applications/Other.desktop", "[Desktop Entry]");
    const Places places = Places::FromEnvironment(temp.path() / "inst");
    EXPECT_EQ(DesktopEntryFile(places), entry);
    EXPECT_TRUE(Remover(places).RemoveDesktopEntry());
    EXPECT_FALSE(Exists(entry));
    EXPECT_TRUE(Exists(temp.path() / "data/applications/Other.desktop"));
    EXPECT_FALSE(Remover(places).RemoveDesktopEntry());  // already gone: nothing to report
}

}  // namespace
