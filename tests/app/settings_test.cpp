/*
 * Exercises the settings store against real files, with a scratch folder standing in for the
 * program folder. A test lays out that folder or writes raw file text, opens a store on it, then
 * checks what reads return or the exact bytes left after writes. The cases cover defaults,
 * malformed values, preserved file content, refused writes and the move to the user's config
 * folder.
 */
#include "Settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace clivora;
namespace fs = std::filesystem;

namespace {

class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id plus test name gives each test its own folder, even when several test
        // processes run at once.
        dir_ = fs::temp_directory_path() /
               ("clivora-settings-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that ended early may have left a folder under a reused process id, and its file
        // would spoil the checks on defaults.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // Deleting entries needs the owner's rights on the folder itself, so they are added back
        // first. The error_code forms keep a failed cleanup from throwing.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    // Each call builds a new store, so calling it twice gives two independent readers of the same
    // file.
    SettingsStore Store() const { return SettingsStore(ProgramLocation::ForProgramDir(dir_)); }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // store reads it.
    void WriteFile(const std::string& text) const { std::ofstream(dir_ / "Se001.ini") << text; }
    std::string FileText() const {
        std::ifstream in(dir_ / "Se001.ini");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir_;
};

}  // namespace

TEST_F(SettingsTest, NoFileGivesEveryDefault) {
    // Only the video folder is made, so the checks below see both outcomes: a default folder that
    // exists and one that falls back to the program folder.
    fs::create_directory(dir_ / "OutputVideo");
    const SettingsStore s = Store();
    EXPECT_EQ(s.File(), dir_ / "Se001.ini");
    EXPECT_EQ(s.Read(keys::kDefault), 0);
    for (int slot = 1; slot <= keys::kRecentCount; ++slot)
        EXPECT_EQ(s.Read(keys::Recent(slot)), -1);
    EXPECT_TRUE(s.SnapIsJpeg());
    EXPECT_EQ(s.Read(keys::kThreadMode), 3);
    EXPECT_EQ(s.Read(keys::kBatchCount), 0);
    EXPECT_TRUE(s.Read(keys::kSound));
    EXPECT_EQ(s.SoundFile(), (dir_ / "Complete.wav").string());
    EXPECT_TRUE(s.Read(keys::kUpdata));
    EXPECT_EQ(s.Read(keys::kAutoupdata), 1);
    EXPECT_EQ(s.Read(keys::kDate), "2010-02-02");
    EXPECT_EQ(s.Read(keys::kDateCount), 0);
    EXPECT_TRUE(s.Read(keys::kLoadDVDMode));
    EXPECT_FALSE(s.Read(keys::kLoadDVDTip));
    EXPECT_EQ(s.Read(keys::kMergeTip), "0");
    EXPECT_EQ(s.OutputDir(), (dir_ / "OutputVideo").string() + "/");
    EXPECT_EQ(s.SnapDir(), dir_.string() + "/");   // no OutputPicture folder
    EXPECT_FALSE(fs::exists(dir_ / "Se001.ini"));  // reading never creates the file
}

TEST_F(SettingsTest, FolderDefaultIsWorkedOutAtEachRead) {
    const SettingsStore s = Store();
    fs::create_directory(dir_ / "OutputPicture");
    fs::create_directory(dir_ / "OutputVideo");
    EXPECT_EQ(s.OutputDir(), (dir_ / "OutputVideo").string() + "/");
    EXPECT_EQ(s.SnapDir(), (dir_ / "OutputPicture").string() + "/");
    // The same store must notice the removal, so a folder default may not be cached when the store
    // is built.
    fs::remove(dir_ / "OutputVideo");
    EXPECT_EQ(s.OutputDir(), dir_.string() + "/");
    s.WriteOutputDir("/data/gone");  // a stored value is used unchanged
    // Stored text gets neither an existence check nor the trailing slash that the defaults carry.
    EXPECT_EQ(s.OutputDir(), "/data/gone");
}

TEST_F(SettingsTest, ValuesReadAsStoredAndMalformedIntegersReadAsDefault) {
    WriteFile(
        "[setup]\n"
        "snap=jpeg\n"
        "ThreadMode=abc\n"
        "BatchCount=4\n"
        "Sound=0\n"
        "Updata=7\n"
        "LoadDVDTip=x\n"
        "Date_count=12abc\n"
        "[ProFiles]\n"
        "Recent_1=5\n"
        "Recent_7=-1\n"
        "Recent_8=9\n");
    const SettingsStore s = Store();
    EXPECT_FALSE(s.SnapIsJpeg());  // only the exact text "JPEG" selects JPEG
    // The file says "snap" under "[setup]", yet the key is found: names match regardless of case,
    // while the value keeps its own.
    EXPECT_EQ(s.Read(keys::kSnap), "jpeg");
    EXPECT_EQ(s.Read(keys::kThreadMode), 3);
    EXPECT_EQ(s.Read(keys::kBatchCount), 4);
    EXPECT_FALSE(s.Read(keys::kSound));
    EXPECT_TRUE(s.Read(keys::kUpdata));       // any non-zero integer is true
    EXPECT_FALSE(s.Read(keys::kLoadDVDTip));  // malformed: the default
    // Leading digits don't count: "12abc" gives the default 0, not 12.
    EXPECT_EQ(s.Read(keys::kDateCount), 0);
    EXPECT_EQ(s.Read(keys::Recent(1)), 5);
    EXPECT_EQ(s.Read(keys::Recent(7)), -1);  // a gap in the middle stays a gap
    EXPECT_EQ(s.Read(keys::Recent(8)), 9);
}

TEST_F(SettingsTest, WritesAreOnDiskAtOnceAndKeepTheRestOfTheFile) {
    WriteFile("; written by hand\n[Setup]\nSnap=BMP\n");
    const SettingsStore s = Store();
    s.Write(keys::kThreadMode, 5);
    s.Write(keys::kSound, false);
    s.Write(keys::kSnap, "JPEG");
    s.Write(keys::Recent(2), 12);
    s.Write(keys::kLastClickRoot, "Video");
    // Snap changes in place although it was written third, new keys follow it in the order
    // written, and new sections go to the end after a blank line.
    EXPECT_EQ(FileText(),
              "; written by hand\n[Setup]\nSnap=JPEG\nThreadMode=5\nSound=0\n\n"
              "[ProFiles]\nRecent_2=12\n\n[LastClick]\nRoot=Video\n");
    // A second store (another reader) sees the values at once.
    EXPECT_EQ(Store().Read(keys::kThreadMode), 5);
    EXPECT_TRUE(Store().SnapIsJpeg());
    // No temporary file is left behind.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST_F(SettingsTest, RefusedWriteRaisesUnableToWrite) {
    WriteFile("[Setup]\nSnap=BMP\n");
    // The folder stays writable, so replacing the file by a rename would still succeed; the
    // refusal has to come from the file's own permissions.
    fs::permissions(dir_ / "Se001.ini", fs::perms::owner_read | fs::perms::group_read);
    const SettingsStore s = Store();
    try {
        s.Write(keys::kSnap, "JPEG");
        FAIL() << "write was not refused";
    } catch (const SettingsWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + (dir_ / "Se001.ini").string());
    }
    EXPECT_EQ(s.Read(keys::kSnap), "BMP");  // the old file is untouched
}

TEST_F(SettingsTest, ReadOnlyProgramFolderMovesFilesToTheConfigFolder) {
    const fs::path config = dir_ / "config";
    const fs::path home = dir_ / "home";
    fs::create_directories(home);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);

    // With a writable program folder the settings stay beside the program, even though both
    // variables are set.
    EXPECT_EQ(ProgramLocation::ForProgramDir(dir_).SettingsFile(), dir_ / "Se001.ini");

    // As the program sees an installation under /usr or /opt.
    const SettingsStore s(ProgramLocation::ForProgramDir(dir_, false));
    EXPECT_EQ(s.File(), config / "Clivora" / "Se001.ini");
    EXPECT_EQ(s.OutputDir(), (home / "Videos" / "Clivora").string() + "/");
    EXPECT_EQ(s.SnapDir(), (home / "Pictures" / "Clivora").string() + "/");
    s.Write(keys::kBatchCount, 2);  // creates the config folder on first write
    EXPECT_TRUE(fs::exists(config / "Clivora" / "Se001.ini"));
    EXPECT_EQ(s.Read(keys::kBatchCount), 2);
    EXPECT_FALSE(fs::exists(dir_ / "Se001.ini"));
    // A packaged program folder is the package manager's, even for root
    // (whom access() lets write anywhere).
    EXPECT_EQ(ProgramLocation::ForProgramDir("/usr/lib").SettingsFile(),
              config / "Clivora" / "Se001.ini");
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(SettingsTest, WriteIntoAMissingFolderIsRefused) {
    ProgramLocation location = ProgramLocation::ForProgramDir(dir_);
    // Only the config folder is redirected. The missing path must not be created here, unlike the
    // read-only case above, where the first write makes its folder.
    location.configDir = dir_ / "no" / "such" / "folder";
    const SettingsStore s(location);
    EXPECT_THROW(s.Write(keys::kSound, true), SettingsWriteError);
}
