// The install log and the removal rules of Zapwell, without a window.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "InstallLog.h"
#include "Remover.h"
#include "TempFolder.h"

namespace {
using namespace zapwell;
using namespace zapwell_test;

TEST(InstallLog, OnlyALogTitledExactlyIsRead) {
    // The title must match byte for byte: another case, a space before or after it, or a blank
    // line ahead of it makes the file no log. A line may end in LF or CR LF, and the title needs
    // no line end at all.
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
        EXPECT_EQ(ReadInstallLog(temp.path() / kLogFileName).ok(), c.valid) << c.text;
    }
    EXPECT_EQ(ReadInstallLog(temp.path() / "missing.txt").problem, LogProblem::Unreadable);
    EXPECT_EQ(ReadInstallLog(temp.path()).problem, LogProblem::Unreadable);  // a folder is no log
    // A pipe is refused at once instead of waited on.
    ASSERT_EQ(::mkfifo((temp.path() / "pipe").c_str(), 0600), 0);
    // No process writes to this pipe, and a plain blocking open for reading would wait for a
    // writer and hang the test here.
    EXPECT_EQ(ReadInstallLog(temp.path() / "pipe").problem, LogProblem::Unreadable);

    // Mixed line ends are accepted in one log. The title stays as the first line, the blank line
    // is kept as an empty entry, and the final newline adds no entry of its own.
    WriteFile(temp.path() / kLogFileName, "Clivora Uninstall\r\n/opt/a\r\n\r\n<SDIR>/opt\n");
    EXPECT_EQ(ReadInstallLog(temp.path() / kLogFileName).lines,
              (std::vector<std::string>{"Clivora Uninstall", "/opt/a", "", "<SDIR>/opt"}));
}

TEST(InstallLog, ALogBeyondItsBoundsOrWithBinaryDataIsRefusedWhole) {
    const std::string title = "Clivora Uninstall\n";
    const std::string longest(kMaxLineBytes, 'a');
    // A log of `size` bytes in lines of 1000 bytes.
    const auto sized = [&title](std::size_t size) {
        // Each filler line is 1 + 999 + 1 bytes, so one is added while 1001 more still fit. The
        // remainder of at most 1000 bytes is filled with b, which makes the text exactly size
        // bytes long. size must be at least the 18 bytes of the title, or the subtraction would
        // wrap.
        std::string text = title;
        while (text.size() + 1001 <= size) text += "/" + std::string(999, 'a') + "\n";
        return text + std::string(size - text.size(), 'b');
    };
    struct Case {
        std::string text;
        LogProblem problem;
        std::size_t line;
    } cases[] = {
        {title + "/opt/" + longest.substr(5) + "\n", LogProblem::None, 0},
        {title + "/opt/" + longest.substr(4) + "\n/opt/b\n", LogProblem::LineTooLong, 2},
        {title + "/opt/a\n/opt/" + std::string(1, '\0') + "b\n", LogProblem::BinaryData, 3},
        {title + "/opt/a\x01\n", LogProblem::BinaryData, 2},
        {title + "/opt/a\rb\n", LogProblem::BinaryData, 2},  // a carriage return inside
        {title + "/opt/a\x7f\n", LogProblem::BinaryData, 2},
        // A tab, and bytes of a name that is not UTF-8, are text.
        {title + "/opt/a\tb\n/opt/caf\xe9\n", LogProblem::None, 0},
        // Binary data in the first line makes it no log at all.
        {std::string("Clivora\0Uninstall\n", 18), LogProblem::NotALog, 0},
        {sized(kMaxLogBytes), LogProblem::None, 0},
        {sized(kMaxLogBytes + 1), LogProblem::TooLarge, 0},
    };
    TempFolder temp;
    for (const auto& c : cases) {
        WriteFile(temp.path() / kLogFileName, c.text);
        const LogReading reading = ReadInstallLog(temp.path() / kLogFileName);
        const std::string name = c.text.substr(0, 40);
        EXPECT_EQ(reading.problem, c.problem) << name;
        EXPECT_EQ(reading.problemLine, c.line) << name;
        // A refused log hands out no lines, not even the ones before the problem, so a caller
        // cannot act on half a log.
        EXPECT_EQ(reading.lines.empty(), c.problem != LogProblem::None) << name;
    }
}

TEST(InstallLog, EachLineIsAFileOrAFolderEntry) {
    // "<DIR>" is 5 characters, so "ab<DIR>/x" loses "ab<DI" and leaves "R>/x"; "<SDIR>" is 6, so
    // "/a/<SDIR>" leaves "IR>". In "<DATA>/x<DIR>" the folder marker wins and again 5 characters
    // go, which leaves ">/x<DIR>".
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
        {"<DATA>/home/u/.local/share", EntryKind::DataFolder, "/home/u/.local/share"},
        {"<BIN>/home/u/.local/bin", EntryKind::BinFolder, "/home/u/.local/bin"},
        // A record's tag counts only at the start; a marker wins.
        {"/x<DATA>/y", EntryKind::File, "/x<DATA>/y"},
        {"<DATA>/x<DIR>", EntryKind::Folder, ">/x<DIR>"},
    };
    for (const auto& c : cases) {
        const LogEntry entry = ParseLogLine(c.line);
        EXPECT_EQ(entry.kind, c.kind) << c.line;
        EXPECT_EQ(entry.path, c.path) << c.line;
    }
}

// An installation in a home folder with the installer's files in the data
// and bin folders, files that are not its own, and installer-named files in
// places the install did not write.
struct Installation {
    // Builds real files for cases that must stay as well as for those that go, so a file that
    // stays was kept by a rule and not because it was missing.
    Installation() {
        WriteFile(inst / "a.txt", "installed");
        WriteFile(inst / "sub/b.txt", "installed");
        WriteFile(inst / "clivora-cli", "program");
        WriteFile(root / "outside.txt", "user data");
        WriteFile(root / "outsidedir/c.txt", "user data");
        WriteFile(root / "hardtarget.txt", "user data");
        // A symbolic link to a file, one to a folder and a hard link lead out of the installation.
        // Whatever a removal does to them, outside.txt, c.txt and hardtarget.txt must keep their
        // content.
        fs::create_symlink(root / "outside.txt", inst / "link-out");
        fs::create_symlink(root / "outsidedir", inst / "linked-dir");
        fs::create_hard_link(root / "hardtarget.txt", inst / "hard.txt");
        const std::string id = "io.github.clivora.Clivora";
        // The same installer names go into the real data folder and into two others, so a test can
        // tell whether the rule looks at the place and not just at the name.
        for (const fs::path& folder : {data, root / "elsewhere", root / "usr/share"}) {
            WriteFile(folder / "applications" / (id + ".desktop"), "[Desktop Entry]");
            WriteFile(folder / "icons/hicolor/48x48/apps" / (id + ".png"), "png");
        }
        WriteFile(data / "applications/Other.desktop", "[Desktop Entry]");
        WriteFile(data / "icons/hicolor/scalable/apps" / (id + ".svg"), "svg");
        WriteFile(data / "icons/hicolor/48x48/apps/other.png", "png");
        WriteFile(data / "icons/hicolor/big/apps" / (id + ".png"), "png");
        WriteFile(data / (id + ".png"), "png");
        WriteFile(data / "man/man1/clivora.1.gz", "man");
        fs::create_directories(bin);
        fs::create_symlink(inst / "clivora-cli", bin / "clivora-cli");
    }

    // A remover for a log that holds `records` ("<DATA>..." and "<BIN>..." lines).
    Remover MakeRemover(const std::vector<std::string>& records = {}) const {
        // Fills the places by hand rather than from the environment, so the result does not depend
        // on the user's own folders.
        Places places;
        places.installation = inst;
        places.home = root / "home";
        places.dataHome = data;
        places.protectedFolders = {root / "home", data};
        // AddRecordedFolders takes the lines of a whole log, so the title comes first.
        std::vector<std::string> log = {kLogTitle};
        for (const auto& record : records) log.push_back(Path(record));
        AddRecordedFolders(log, places);
        return Remover(places);
    }

    // "~" stands for the temporary root.
    std::string Path(std::string text) const {
        const std::size_t at = text.find('~');
        // Replaces the first "~" wherever it stands, so "<DATA>~/x" works as well as "~/x"; a text
        // without one is returned as it is.
        return at == std::string::npos ? text : text.replace(at, 1, root.string());
    }

    // Members are initialised in the order they are declared, and the paths are built from ones
    // above them, so temp and root must stay first. The constructor body then finds the paths
    // ready. temp is destroyed last and takes the folder with it.
    TempFolder temp;
    fs::path root = temp.path();
    fs::path inst = root / "home/.local/opt/Clivora";
    fs::path data = root / "home/.local/share";
    fs::path bin = root / "home/.local/bin";
};

// Every entry that changed or went between two snapshots.
std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
    // Walks the earlier snapshot alone, so an entry that is new in the later one is not reported.
    // The paths come out sorted, as the map holds them, and the expected lists must have the same
    // order.
    std::vector<std::string> changed;
    for (const auto& [path, content] : before) {
        auto it = after.find(path);
        if (it == after.end() || it->second != content) changed.push_back(path);
    }
    return changed;
}

TEST(Remover, RemovesOnlyTheInstallationAndTheExactFilesItsRecordedFoldersHold) {
    const std::string inst = "~/home/.local/opt/Clivora", data = "~/home/.local/share";
    const std::string desktop = "/applications/io.github.clivora.Clivora.desktop";
    const std::string icon = "/icons/hicolor/48x48/apps/io.github.clivora.Clivora.png";
    // Both folders lie where an install in this home puts them. The cases pass this list, an empty
    // one or a misplaced record to show what the records open up.
    const std::vector<std::string> recorded = {"<DATA>" + data, "<BIN>~/home/.local/bin"};
    // The line with four "/.." climbs from Clivora through opt, .local and home to the temporary
    // root, where outside.txt does exist. A data folder recorded as <BIN>, or the bin folder as
    // <DATA>, opens nothing.
    struct Case {
        std::string line;
        std::vector<std::string> records;
        std::vector<std::string> gone;  // entries that go; everything else stays as it was
    } cases[] = {
        {inst + "/a.txt", {}, {inst + "/a.txt"}},
        {inst + "/sub/b.txt", {}, {inst + "/sub/b.txt"}},
        {inst + "/sub/../a.txt", {}, {inst + "/a.txt"}},
        {inst + "/missing.txt", {}, {}},
        {inst + "/sub", {}, {}},  // a folder on a file line
        {"a.txt", {}, {}},        // relative
        {"~/outside.txt", recorded, {}},
        {inst + "/../../../../outside.txt", recorded, {}},
        {inst + "/linked-dir/c.txt", {}, {}},            // reaches outside through a link
        {inst + "/link-out", {}, {inst + "/link-out"}},  // the link goes, its target stays
        {inst + "/hard.txt", {}, {inst + "/hard.txt"}},  // the other name keeps the content
        // The installer's files at their exact places below the recorded data folder.
        {data + desktop, recorded, {data + desktop}},
        {data + icon, recorded, {data + icon}},
        {data + "/icons/hicolor/scalable/apps/io.github.clivora.Clivora.svg",
         recorded,
         {data + "/icons/hicolor/scalable/apps/io.github.clivora.Clivora.svg"}},
        {data + "/man/man1/clivora.1.gz", recorded, {data + "/man/man1/clivora.1.gz"}},
        {"~/home/.local/bin/clivora-cli", recorded, {"~/home/.local/bin/clivora-cli"}},
        // Other names, or the installer's names in other places, stay.
        {data + "/applications/Other.desktop", recorded, {}},
        {data + "/icons/hicolor/48x48/apps/other.png", recorded, {}},
        {data + "/icons/hicolor/big/apps/io.github.clivora.Clivora.png", recorded, {}},
        {data + "/io.github.clivora.Clivora.png", recorded, {}},
        {"~/elsewhere" + desktop, recorded, {}},
        {"~/usr/share" + icon, recorded, {}},
        // A log without records reaches nothing outside the installation.
        {data + desktop, {}, {}},
        {"~/home/.local/bin/clivora-cli", {}, {}},
        // A recorded folder where this installation's install puts nothing counts
        // for nothing, as does a relative one.
        {"~/elsewhere" + desktop, {"<DATA>~/elsewhere"}, {}},
        {"~/usr/share" + icon, {"<DATA>~/usr/share"}, {}},
        {data + desktop, {"<DATA>home/.local/share"}, {}},
        {data + desktop, {"<BIN>" + data}, {}},
        {"~/home/.local/bin/clivora-cli", {"<DATA>~/home/.local/bin"}, {}},
    };
    for (const auto& c : cases) {
        // A new tree per case, since a removal would change the starting point of the next one.
        Installation installation;
        const auto before = Snapshot(installation.root);
        const std::string line = installation.Path(c.line);
        const bool removed = installation.MakeRemover(c.records).RemoveFile(line);
        // The result must agree with the disk: true exactly when the case expects something gone.
        EXPECT_EQ(removed, !c.gone.empty()) << c.line;
        std::vector<std::string> expected;
        for (const auto& gone : c.gone) expected.push_back(installation.Path(gone));
        // Comparing the whole tree catches a removal elsewhere that the return value would not
        // show.
        EXPECT_EQ(Changed(before, Snapshot(installation.root)), expected) << c.line;
    }
}

TEST(Remover, TheBinLinkGoesOnlyWhenItLeadsToTheInstallation) {
    struct Case {
        const char* target;  // "" for a regular file in the link's place
        bool gone;
    } cases[] = {
        {"~/home/.local/opt/Clivora/clivora-cli", true},
        {"../opt/Clivora/clivora-cli", true},
        {"~/home/.local/opt/Clivora/sub/../clivora-cli", true},
        {"~/outside.txt", false},
        {"~/home/.local/opt/Other/clivora-cli", false},
        {"", false},
    };
    for (const auto& c : cases) {
        Installation installation;
        const fs::path link = installation.bin / "clivora-cli";
        // Installation has put a good link there, so it is replaced by the target of the case. The
        // relative target is read from the bin folder: ../opt leads from .local/bin to .local/opt.
        fs::remove(link);
        if (*c.target) {
            fs::create_symlink(installation.Path(c.target), link);
        } else {
            WriteFile(link, "someone's own program");
        }
        const Remover remover = installation.MakeRemover({"<BIN>~/home/.local/bin"});
        EXPECT_EQ(remover.RemoveFile(link.string()), c.gone) << c.target;
        // Exists looks at the link itself and does not follow it, so the dangling link to the
        // Other folder still counts as present.
        EXPECT_EQ(Exists(link), !c.gone) << c.target;
    }
}

// Outside the home folder the install's data folder is <prefix>/share, not the
// user's data folder.
TEST(Remover, ADataFolderCountsOnlyWhereTheInstallsPrefixPutsIt) {
    Installation installation;
    const fs::path prefix = installation.root / "srv";
    WriteFile(prefix / "share/applications/io.github.clivora.Clivora.desktop", "[Desktop Entry]");
    // The prefix is srv here, because the installation is srv/opt/Clivora, so srv/share is the
    // data folder that counts. The log records both folders, and the user's own one has to be
    // passed over although it is dataHome.
    Places places;
    places.installation = prefix / "opt/Clivora";
    places.home = installation.root / "home";
    places.dataHome = installation.data;
    fs::create_directories(places.installation);
    AddRecordedFolders(
        {kLogTitle, "<DATA>" + installation.data.string(), "<DATA>" + (prefix / "share").string()},
        places);
    const Remover remover(places);
    const std::string desktop = "applications/io.github.clivora.Clivora.desktop";
    EXPECT_FALSE(remover.RemoveFile((installation.data / desktop).string()));
    EXPECT_TRUE(Exists(installation.data / desktop));
    EXPECT_TRUE(remover.RemoveFile((prefix / "share" / desktop).string()));
}

TEST(Remover, AFileWhoseDeletionIsRefusedKeepsItsContent) {
    Installation installation;
    const fs::path file = installation.inst / "sub/b.txt";
    // Deleting a file needs write access to its folder, so it is sub that is locked. refused is
    // declared after installation and is destroyed before it, which unlocks the folder in time for
    // the temporary tree to be deleted.
    DeletionRefused refused(file.parent_path());
    if (!refused.active()) GTEST_SKIP() << "this file system cannot refuse a deletion";
    EXPECT_FALSE(installation.MakeRemover().RemoveFile(file.string()));
    EXPECT_EQ(ReadFile(file), "installed");
}

TEST(Remover, FolderEntriesRemoveOnlyEmptyFoldersOfTheInstallation) {
    struct Case {
        const char* name;
        std::vector<std::string> folders;  // made empty, below the temporary root
        std::vector<std::string> files;
        std::string entry;  // "<SDIR>" or "<DIR>" line
        std::vector<std::string> gone;
    };
    const std::string inst = "~/home/.local/opt/Clivora", data = "~/home/.local/share";
    // A climb goes from the deepest folder up and stops at the first one that holds something:
    // with x/keep.txt, z and y go and x stays. It also stops at the installation itself, so opt
    // stays though it is empty once Clivora has gone.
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
        {"<DIR> removes an emptied installer folder below the recorded data folder",
         {data + "/icons/hicolor/48x48/apps"},
         {},
         "<DIR>" + data + "/icons/hicolor/48x48/apps",
         {data + "/icons/hicolor/48x48/apps"}},
        {"<DIR> leaves another empty folder below the data folder",
         {data + "/fonts"},
         {},
         "<DIR>" + data + "/fonts",
         {}},
        {"<DIR> leaves the data folder itself", {data}, {}, "<DIR>" + data, {}},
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
        places.home = path("~/home");
        places.dataHome = path(data);
        places.protectedFolders = {path("~/home")};
        // The data folder is recorded for each case, so the cases that leave a folder below it
        // cannot pass just because the record is missing.
        AddRecordedFolders({kLogTitle, path("<DATA>" + data)}, places);
        const Remover remover(places);
        const auto before = Snapshot(temp.path());
        const LogEntry entry = ParseLogLine(path(c.entry));
        // <SDIR> climbs, <DIR> takes the one folder. Neither call's result is looked at; the tree
        // comparison decides.
        if (entry.kind == EntryKind::FolderAndParents) {
            remover.RemoveFolderAndEmptyParents(entry.path);
        } else {
            remover.RemoveEmptyFolder(entry.path);
        }
        std::vector<std::string> expected;
        for (const auto& gone : c.gone) expected.push_back(path(gone));
        // Changed returns the paths in sorted order, so the expected ones are sorted after the
        // root has been put in.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Changed(before, Snapshot(temp.path())), expected) << c.name;
    }
}

TEST(Remover, AFolderLinkIsNeverEnteredOrClimbedThrough) {
    TempFolder temp;
    const fs::path inst = temp.path() / "inst";
    fs::create_directories(inst);
    fs::create_directories(temp.path() / "target/inner");
    // inner is empty and target lies outside the installation, so a remover that followed the link
    // would delete inner, and the snapshot would show it gone.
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
    // Both variables must be set before Places::FromEnvironment runs. With XDG_DATA_HOME moved to
    // data, .local/share must be kept as well as data.
    ScopedEnv homeEnv("HOME", home.string());
    ScopedEnv dataEnv("XDG_DATA_HOME", (home / "data").string());
    // The home folder is itself the installation, so being outside it cannot be what keeps these
    // empty folders; the protection of the base folders has to.
    const Remover remover(Places::FromEnvironment(home));
    for (const char* folder : {".local/share", ".config", ".cache", ".local/state", "data"}) {
        remover.RemoveFolderAndEmptyParents((home / folder).string());
        remover.RemoveEmptyFolder((home / folder).string());
        EXPECT_TRUE(fs::is_directory(home / folder)) << folder;
    }
    // Emptied first, since a home that holds something would stay for that reason alone.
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
    // The path follows XDG_DATA_HOME and not the installation folder, which this test does not
    // create.
    EXPECT_EQ(DesktopEntryFile(places), entry);
    EXPECT_TRUE(Remover(places).RemoveDesktopEntry());
    EXPECT_FALSE(Exists(entry));
    EXPECT_TRUE(Exists(temp.path() / "data/applications/Other.desktop"));
    EXPECT_FALSE(Remover(places).RemoveDesktopEntry());  // already gone: nothing to report
}

}  // namespace
