#include "Settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

using namespace clivora;
namespace fs = std::filesystem;

namespace {

class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("clivora-settings-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    SettingsStore Store() const { return SettingsStore(ProgramLocation::SelfContained(dir_)); }
    void WriteFile(const std::string& text) const { std::ofstream(dir_ / "Se001.ini") << text; }
    std::string FileText() const {
        std::ifstream in(dir_ / "Se001.ini");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir_;
};

}  // namespace

TEST_F(SettingsTest, NoFileGivesEveryDefault) {
    const SettingsStore s = Store();
    EXPECT_EQ(s.File(), dir_ / "Se001.ini");
    EXPECT_EQ(s.Read(keys::kDefaultProfile), 0);
    for (int slot = 1; slot <= keys::kRecentCount; ++slot)
        EXPECT_EQ(s.Read(keys::Recent(slot)), -1);
    EXPECT_TRUE(s.SnapIsJpeg());
    EXPECT_EQ(s.Read(keys::kCpuPriority), 3);
    EXPECT_EQ(s.Read(keys::kTasksAtOnce), 0);
    EXPECT_TRUE(s.Read(keys::kPlaySound));
    EXPECT_EQ(s.SoundFile(), (dir_ / "Complete.wav").string());
    EXPECT_TRUE(s.Read(keys::kAutoCheckUpdates));
    EXPECT_EQ(s.Read(keys::kUpdateInterval), 1);
    EXPECT_EQ(s.Read(keys::kLastStartDate), "2010-02-02");
    EXPECT_EQ(s.Read(keys::kStartDayCount), 0);
    EXPECT_TRUE(s.Read(keys::kDvdLoadAllMovies));
    EXPECT_FALSE(s.Read(keys::kSkipDvdLoadDialog));
    EXPECT_EQ(s.Read(keys::kMergeTipShown), "0");
    EXPECT_EQ(s.OutputDir(), (dir_ / "OutputVideo").string() + "/");
    EXPECT_EQ(s.SnapDir(), (dir_ / "OutputPicture").string() + "/");
    EXPECT_FALSE(fs::exists(dir_ / "Se001.ini"));  // reading never creates the file
}

TEST_F(SettingsTest, AStoredFolderIsUsedUnchanged) {
    const SettingsStore s = Store();
    s.WriteOutputDir("/data/gone");
    EXPECT_EQ(s.OutputDir(), "/data/gone");
    EXPECT_EQ(s.SnapDir(), (dir_ / "OutputPicture").string() + "/");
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
    EXPECT_EQ(s.Read(keys::kSnapshotFormat), "jpeg");
    EXPECT_EQ(s.Read(keys::kCpuPriority), 3);
    EXPECT_EQ(s.Read(keys::kTasksAtOnce), 4);
    EXPECT_FALSE(s.Read(keys::kPlaySound));
    EXPECT_TRUE(s.Read(keys::kAutoCheckUpdates));    // any non-zero integer is true
    EXPECT_FALSE(s.Read(keys::kSkipDvdLoadDialog));  // malformed: the default
    EXPECT_EQ(s.Read(keys::kStartDayCount), 0);
    EXPECT_EQ(s.Read(keys::Recent(1)), 5);
    EXPECT_EQ(s.Read(keys::Recent(7)), -1);  // a gap in the middle stays a gap
    EXPECT_EQ(s.Read(keys::Recent(8)), 9);
}

TEST_F(SettingsTest, WritesAreOnDiskAtOnceAndKeepTheRestOfTheFile) {
    WriteFile("; written by hand\n[Setup]\nSnap=BMP\n");
    const SettingsStore s = Store();
    s.Write(keys::kCpuPriority, 5);
    s.Write(keys::kPlaySound, false);
    s.Write(keys::kSnapshotFormat, "JPEG");
    s.Write(keys::Recent(2), 12);
    s.Write(keys::kLastClickRoot, "Video");
    EXPECT_EQ(FileText(),
              "; written by hand\n[Setup]\nSnap=JPEG\nThreadMode=5\nSound=0\n\n"
              "[ProFiles]\nRecent_2=12\n\n[LastClick]\nRoot=Video\n");
    // A second store (another reader) sees the values at once.
    EXPECT_EQ(Store().Read(keys::kCpuPriority), 5);
    EXPECT_TRUE(Store().SnapIsJpeg());
    // No temporary file is left behind.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST_F(SettingsTest, RefusedWriteRaisesUnableToWrite) {
    WriteFile("[Setup]\nSnap=BMP\n");
    fs::permissions(dir_ / "Se001.ini", fs::perms::owner_read | fs::perms::group_read);
    const SettingsStore s = Store();
    try {
        s.Write(keys::kSnapshotFormat, "JPEG");
        FAIL() << "write was not refused";
    } catch (const SettingsWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + (dir_ / "Se001.ini").string());
    }
    EXPECT_EQ(s.Read(keys::kSnapshotFormat), "BMP");  // the old file is untouched
}

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
  public:
    void Set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first, it->second->c_str(), 1);
            else
                ::unsetenv(it->first);
        }
    }

  private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The program's own location: settings in $XDG_CONFIG_HOME/Clivora, outputs
// in the user's Videos and Pictures folders, nothing in the program folder.
TEST_F(SettingsTest, TheProgramKeepsItsFilesInTheUsersFolders) {
    const fs::path home = dir_ / "home";
    const fs::path program = dir_ / "program";
    fs::create_directories(home);
    fs::create_directories(program);
    ScopedEnv env;
    env.Set("HOME", home.string());
    env.Set("XDG_CONFIG_HOME", (dir_ / "config").string());

    const SettingsStore s(ProgramLocation::ForProgramDir(program));
    EXPECT_EQ(s.File(), dir_ / "config" / "Clivora" / "Se001.ini");
    EXPECT_EQ(s.OutputDir(), (home / "Videos" / "Clivora").string() + "/");
    EXPECT_EQ(s.SnapDir(), (home / "Pictures" / "Clivora").string() + "/");
    s.Write(keys::kTasksAtOnce, 2);  // creates the config folder on first write
    EXPECT_EQ(s.Read(keys::kTasksAtOnce), 2);
    EXPECT_TRUE(fs::is_empty(program));

    // Without XDG_CONFIG_HOME: ~/.config.
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(ProgramLocation::ForProgramDir(program).SettingsFile(),
              home / ".config" / "Clivora" / "Se001.ini");
}

// xdg-user-dirs: the folders user-dirs.dirs names, written as
// xdg-user-dirs-update writes them, with the usual folder when it names none.
TEST_F(SettingsTest, TheVideosAndPicturesFoldersComeFromUserDirs) {
    const fs::path home = dir_ / "home";
    const fs::path config = dir_ / "config";
    fs::create_directories(config);
    ScopedEnv env;
    env.Set("HOME", home.string());
    env.Set("XDG_CONFIG_HOME", config.string());
    struct Case {
        const char* line;
        fs::path videos;
    };
    const Case cases[] = {
        {"XDG_VIDEOS_DIR=\"$HOME/Filme\"", home / "Filme"},
        {"  XDG_VIDEOS_DIR=\"/srv/media/clips\"\r", "/srv/media/clips"},
        {"XDG_VIDEOS_DIR=\"$HOME\"", home / "Videos"},  // disabled entry
        {"XDG_VIDEOS_DIR=relative/path", home / "Videos"},
        {"# XDG_VIDEOS_DIR=\"$HOME/Commented\"", home / "Videos"},
    };
    for (const Case& c : cases) {
        std::ofstream(config / "user-dirs.dirs")
            << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
            << c.line << "\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
        const ProgramLocation location = ProgramLocation::ForProgramDir(dir_ / "program");
        EXPECT_EQ(location.videoDir, c.videos / "Clivora") << c.line;
        EXPECT_EQ(location.pictureDir, home / "Bilder" / "Clivora") << c.line;
    }
    fs::remove(config / "user-dirs.dirs");
    EXPECT_EQ(ProgramLocation::ForProgramDir(dir_ / "program").pictureDir,
              home / "Pictures" / "Clivora");
}

// A Se001.ini an earlier version left beside the program moves to the config
// folder once; a config file that exists already is never replaced.
TEST_F(SettingsTest, ASettingsFileBesideTheProgramMovesToTheConfigFolderOnce) {
    const fs::path program = dir_ / "program";
    const fs::path config = dir_ / "config";
    fs::create_directories(program);
    ScopedEnv env;
    env.Set("HOME", (dir_ / "home").string());
    env.Set("XDG_CONFIG_HOME", config.string());
    std::ofstream(program / "Se001.ini") << "[Setup]\r\nBatchCount=3\r\n";

    const SettingsStore s(ProgramLocation::ForProgramDir(program));
    EXPECT_FALSE(fs::exists(program / "Se001.ini"));
    EXPECT_EQ(s.Read(keys::kTasksAtOnce), 3);

    std::ofstream(program / "Se001.ini") << "[Setup]\r\nBatchCount=5\r\n";
    const SettingsStore again(ProgramLocation::ForProgramDir(program));
    EXPECT_EQ(again.Read(keys::kTasksAtOnce), 3);
    EXPECT_TRUE(fs::exists(program / "Se001.ini"));
}

TEST_F(SettingsTest, AConfigFolderThatCannotBeMadeRefusesTheWrite) {
    std::ofstream(dir_ / "a-file") << "x";
    ProgramLocation location = ProgramLocation::SelfContained(dir_);
    location.configDir = dir_ / "a-file" / "folder";
    const SettingsStore s(location);
    EXPECT_THROW(s.Write(keys::kPlaySound, true), SettingsWriteError);
}
