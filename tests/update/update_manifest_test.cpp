/*
 * Checks the rules an update follows around its downloads: reading a manifest, turning its
 * destinations into paths, refusing places on disk, building the manifest's address, counting
 * start days and showing percentages. The manifest and destination tests run tables of cases, with
 * SCOPED_TRACE naming the failing row, and work on strings alone. The symbolic link test needs
 * real folders. The day count is kept in a SettingsStore between calls, so there the order of the
 * calls decides each result.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TempFolder.h"
#include "UpdateDownloader.h"
#include "UpdateManifest.h"
#include "UpdatePaths.h"
#include "UpdateSettings.h"

using namespace clivora;
using clivora::testing::TempFolder;
using clivora::testing::WriteText;
namespace fs = std::filesystem;
using Kind = UpdateManifest::Kind;

namespace {

// Members left out of a row stay empty and are still compared. A row that gives only a kind
// therefore also demands no message, no link and no files, even where the text holds a message, as
// in "no download marker".
struct ManifestCase {
    const char* name;
    QString text;
    Kind kind;
    QString message;
    QString link;
    QList<ManifestFile> files;
};

// Two address and destination pairs; whatever follows the end marker must not turn into further
// files.
const QString kFilesText = QStringLiteral(
    "6.1\nA new version is here.\n<download>\n"
    "http://h/u/Clivora\n{app}   \n"
    "http://h/u/libdvddec.so\n{app}   \\Data\n"
    "<end>\nignored\nlines\n");

}  // namespace

TEST(ManifestTest, ReadsWhatTheManifestOffers) {
    // Versions are compared as numbers with 6.0, so "7" is newer and "abc", read as 0, is not. The
    // message is the text between the first line feed and the download marker, with a link cut out
    // but its line feed kept. An address at the very end of the text still counts as a file, with
    // an empty destination.
    const ManifestCase cases[] = {
        {"same version", "6.0\nmsg\n<download>\n", Kind::NotNewer},
        {"older version", "5.9\nmsg\n<download>\n", Kind::NotNewer},
        {"not a number reads 0", "abc\nmsg\n<download>\n", Kind::NotNewer},
        {"no first line feed", "6.1", Kind::NoDownload},
        {"no download marker", "6.1\nJust news.\n", Kind::NoDownload},
        {"files",
         kFilesText,
         Kind::Files,
         "A new version is here.\n",
         "",
         {{"http://h/u/Clivora", "{app}   "}, {"http://h/u/libdvddec.so", "{app}   \\Data"}}},
        {"link", "6.1\nSee the page.\n<link>https://example.org/new\n<download>\n", Kind::Link,
         "See the page.\n\n", "https://example.org/new"},
        {"link on the message line", "6.1\nSee <link>https://e.org/n\n<download>\n", Kind::Link,
         "See \n", "https://e.org/n"},
        {"list without end",
         "7\nm\n<download>\nhttp://h/a\n{app}   \nhttp://h/b\n{app}   ",
         Kind::Files,
         "m\n",
         "",
         {{"http://h/a", "{app}   "}, {"http://h/b", "{app}   "}}},
        {"address without destination",
         "7\nm\n<download>\nhttp://h/a",
         Kind::Files,
         "m\n",
         "",
         {{"http://h/a", ""}}},
        {"carriage returns stay in the lines",
         "6.1\r\nm\r\n<download>\nhttp://h/a\r\n{app}   \r\n",
         Kind::Files,
         "m\r\n",
         "",
         {{"http://h/a\r", "{app}   \r"}}},
    };
    for (const ManifestCase& c : cases) {
        SCOPED_TRACE(c.name);
        const UpdateManifest m = ParseManifest(c.text, QStringLiteral("6.0"));
        EXPECT_EQ(m.kind, c.kind);
        EXPECT_EQ(m.message, c.message);
        EXPECT_EQ(m.link, c.link);
        // The loop below indexes m.files by the expected size, so a shorter list has to stop the
        // test here.
        ASSERT_EQ(m.files.size(), c.files.size());
        for (qsizetype i = 0; i < c.files.size(); ++i) {
            EXPECT_EQ(m.files[i].address, c.files[i].address);
            EXPECT_EQ(m.files[i].destination, c.files[i].destination);
        }
    }
}

TEST(ManifestTest, VersionNumbers) {
    // Exact comparison works because the literal and the parsed text both give the double nearest
    // to 6.1.
    EXPECT_EQ(VersionNumber("6.1"), 6.1);
    EXPECT_EQ(VersionNumber("6.1\r"), 6.1);
    EXPECT_EQ(VersionNumber("abc"), 0.0);
    EXPECT_EQ(VersionNumber(""), 0.0);
    EXPECT_EQ(VersionNumber("6,1"), 0.0);  // "." whatever the locale
}

// The name is what follows the last slash of the address; the folder is what follows the eight
// character marker. One leading separator is dropped, backslashes become slashes and "." parts
// vanish. "Data\..\..\x" goes down one level and up two, so it yields no path, as do names that
// are empty, "." or "..".
TEST(ManifestTest, DestinationsStayInsideTheProgramFolder) {
    struct Case {
        QString line;
        QString address;
        std::optional<QString> relative;
    };
    const Case cases[] = {
        {"{app}   ", "http://h/u/Clivora", "Clivora"},
        {"{app}   \\", "http://h/u/Clivora", "Clivora"},
        {"{app}   ", "Clivora", "Clivora"},  // an address without "/" is its own name
        {"{app}   \\Data", "http://h/libdvddec.so", "Data/libdvddec.so"},
        {"{app}   Data\\sub\\", "http://h/x.bin", "Data/sub/x.bin"},
        {"{app}   /Data/./sub", "http://h/x.bin", "Data/sub/x.bin"},
        {"short", "http://h/x.bin", "x.bin"},  // only a marker: the program folder
        {"{app}   \\..", "http://h/x.bin", std::nullopt},
        {"{app}   Data\\..\\..\\x", "http://h/x.bin", std::nullopt},
        {"{app}   \\\\etc", "http://h/x.bin", std::nullopt},
        {"{app}   //etc", "http://h/x.bin", std::nullopt},
        {"{app}   ", "http://h/", std::nullopt},
        {"{app}   ", "http://h/..", std::nullopt},
        {"{app}   ", "http://h/.", std::nullopt},
        {"{app}   ", "http://h/a\\..\\..\\b", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.line + " " + c.address).toStdString());
        // The table puts the destination first, but ManifestFile takes the address first.
        EXPECT_EQ(DownloadRelativePath({c.address, c.line}), c.relative);
    }
}

TEST(ManifestTest, SymbolicLinksBelowTheProgramFolderAreRefused) {
    TempFolder program;
    TempFolder outside;
    const fs::path root = program.path();
    WriteText(root / "Data" / "old.so", "x");
    fs::create_directory_symlink(outside.path(), root / "Linked");
    // The target does not exist. A check that follows links would report nothing there and let the
    // name pass, so the link itself has to be noticed.
    fs::create_symlink(outside.path() / "target", root / "link.so");
    EXPECT_TRUE(IsSafeDestination(root, "Clivora"));
    EXPECT_TRUE(IsSafeDestination(root, "Data/old.so"));
    // Folders that do not exist yet are no obstacle.
    EXPECT_TRUE(IsSafeDestination(root, "New/Deeper/file"));
    EXPECT_FALSE(IsSafeDestination(root, "Linked/file"));
    EXPECT_FALSE(IsSafeDestination(root, "link.so"));
    EXPECT_FALSE(IsSafeDestination(root, "Data"));  // a folder is not a file
    // Here a regular file stands where a folder is needed.
    EXPECT_FALSE(IsSafeDestination(root, "Data/old.so/x"));
    EXPECT_FALSE(IsSafeDestination(root, "../x"));
    EXPECT_FALSE(IsSafeDestination(root, "/etc/passwd"));
    EXPECT_FALSE(IsSafeDestination(root, ""));
    // The update's own list and staging folder are off limits to downloaded files.
    EXPECT_FALSE(IsSafeDestination(root, "Update.dat"));
    EXPECT_FALSE(IsSafeDestination(root, "UpdateFiles/Clivora"));
}

// A setting without a scheme gets https, an explicit http is kept, and a slash at the end is not
// doubled. Other schemes and an empty setting give an empty address.
TEST(UpdateSettingsTest, ManifestAddressFromTheServerSetting) {
    EXPECT_EQ(ManifestAddress(QStringLiteral("https://up.example.org")).toString(),
              "https://up.example.org/update/Clivora/up.txt");
    EXPECT_EQ(ManifestAddress(QStringLiteral("up.example.org/")).toString(),
              "https://up.example.org/update/Clivora/up.txt");
    EXPECT_EQ(ManifestAddress(QStringLiteral("http://127.0.0.1:8080")).toString(),
              "http://127.0.0.1:8080/update/Clivora/up.txt");
    EXPECT_TRUE(ManifestAddress(QStringLiteral("file:///etc")).isEmpty());
    EXPECT_TRUE(ManifestAddress(QStringLiteral("ftp://h")).isEmpty());
    EXPECT_TRUE(ManifestAddress(QStringLiteral("")).isEmpty());
    // The fallback is passed with its size, so the conversion does not rely on a terminating zero.
    EXPECT_EQ(ManifestAddress(QString::fromLatin1(keys::kUpdateServer.fallback.data(),
                                                  keys::kUpdateServer.fallback.size()))
                  .scheme(),
              "https");
}

// The automatic check counts the days the program was started on.
TEST(UpdateSettingsTest, StartDaysCountOncePerDay) {
    TempFolder folder;
    const SettingsStore settings(ProgramLocation::SelfContained(folder.path()));
    const QDate first(2026, 3, 1);
    const int everyWeek = 1;
    std::vector<int> dueOnDay;
    // With an interval of 7 days the count reaches 7 on day 7, is reset, and reaches 7 again on
    // day 14. Days 15 and 16 leave it at 2.
    for (int day = 0; day < 16; ++day) {
        const QDate today = first.addDays(day);
        // Three starts on each day count as one.
        for (int start = 0; start < 3; ++start) {
            if (CountStartDay(settings, today, everyWeek)) dueOnDay.push_back(day + 1);
        }
        EXPECT_EQ(settings.Read(keys::kLastStartDate), DateText(today).toStdString());
    }
    EXPECT_EQ(dueOnDay, (std::vector<int>{7, 14}));
    EXPECT_EQ(settings.Read(keys::kStartDayCount), 2);
}

TEST(UpdateSettingsTest, IntervalsAndStoredCounts) {
    EXPECT_EQ(CheckIntervalDays(0), 1);
    EXPECT_EQ(CheckIntervalDays(1), 7);
    EXPECT_EQ(CheckIntervalDays(2), 30);
    TempFolder folder;
    const SettingsStore settings(ProgramLocation::SelfContained(folder.path()));
    const QDate today(2026, 12, 15);
    // Every Day: the first start of a day checks.
    EXPECT_TRUE(CountStartDay(settings, today, 0));
    // The day is already recorded and the count is back at 0, so a second start on it is not due.
    EXPECT_FALSE(CountStartDay(settings, today, 0));
    EXPECT_TRUE(CountStartDay(settings, today.addDays(1), 0));
    // A count already past the interval checks even on a day already counted.
    settings.Write(keys::kStartDayCount, 40);
    // Interval 2 means 30 days, and the stored 40 is past that.
    EXPECT_TRUE(CountStartDay(settings, today.addDays(1), 2));
    EXPECT_EQ(settings.Read(keys::kStartDayCount), 0);
    // The reset also records the given day, 15 plus 5, so a start later that day adds nothing.
    ResetStartDays(settings, today.addDays(5));
    EXPECT_EQ(settings.Read(keys::kLastStartDate), "2026-12-20");
    EXPECT_EQ(settings.Read(keys::kStartDayCount), 0);
}

TEST(UpdateTextsTest, PercentOfAFile) {
    EXPECT_EQ(PercentText(0, 1000), "0 %");
    // Rounding halves upwards would give 13 here.
    EXPECT_EQ(PercentText(125, 1000), "12 %");  // 12.5: halves to even
    EXPECT_EQ(PercentText(135, 1000), "14 %");  // 13.5
    // 99.9 rounds up, so 100 % can show before the last byte is in.
    EXPECT_EQ(PercentText(999, 1000), "100 %");
    // An empty file counts as complete, which also avoids dividing by zero.
    EXPECT_EQ(PercentText(0, 0), "100 %");
}
