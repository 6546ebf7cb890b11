// Loading a DVD into the source list with the real plug-in and engine: the
// items of both test discs in both modes, the progress and cancelling, the
// estimates, unreadable titles and titles that cannot be opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "DVDPlugIn.h"
#include "Decoder.h"
#include "DvdLoader.h"
#include "FileProbe.h"

namespace clivora {
namespace {

namespace fs = std::filesystem;

// The build passes the fixture folder in as a macro. Each test disc lies there twice under one
// stem, as a folder ("twins") and as an image ("twins.iso").
const fs::path kFixtures = CLIVORA_DVD_FIXTURES;

// Only the video rate and encoder vary between tests, because they decide which video rate the
// output estimate takes. The audio rate stays 128000, the figure the estimate checks count with.
OutputProfile Profile(std::int64_t videoBitRate, const char* videoEncoder) {
    OutputProfile profile;
    profile.DisplayName = "Test profile";
    profile.Extension = ".mp4";
    profile.Width = 320;
    profile.Height = 240;
    profile.VideoBitRate = videoBitRate;
    profile.FrameRate = 25;
    profile.SampleRate = 44100;
    profile.AudioBitRate = 128000;
    profile.Channels = 2;
    profile.AudioEncoder = "AAC";
    profile.VideoEncoder = videoEncoder;
    return profile;
}

// The item facts that come from the disc, in list order.
struct Expected {
    int titleNumber;
    bool checked;
    std::int64_t durationUs;
    const char* outputName;
    int audioChannels;
    int sourceChannels;
    int toChapter;
};

// The plug-in is loaded once and shared by the whole suite, while GoogleTest builds a new fixture
// object, and so an empty list, for each test.
class DvdLoaderTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        plugIn_ = new DVDPlugIn;
        ASSERT_TRUE(plugIn_->Load(CLIVORA_PROGRAM_DIR)) << plugIn_->LoadError();
    }
    static void TearDownTestSuite() {
        delete plugIn_;
        plugIn_ = nullptr;
    }

    // Enumerates and loads `source`; the list in DVD mode afterwards.
    int Load(const std::string& source, DvdLoadMode mode,
             const OutputProfile& profile = Profile(-1, "H264"), const DvdLoadHooks& hooks = {}) {
        // Enumerating has to come first: the plug-in keeps the title records of the last
        // enumerated source, and the loader is given their count.
        const int count = plugIn_->EnumTitle(source);
        EXPECT_GT(count, 0) << source;
        // The 7 is the profile index that ExpectItems looks for in each item.
        const int added = LoadDvdTitles(*plugIn_, source, count, mode, profile, 7, list, hooks);
        EXPECT_TRUE(list.DVDMode());
        // Holds for a second load in the same test too, so a load replaces the items of the one
        // before instead of adding to them.
        EXPECT_EQ(list.Count(), added);
        // This is the number of titles on the disc, not of items added; a title that cannot be
        // read is still counted.
        return count;
    }

    // Compares the facts of each row, then the values that are the same for every fixture title. A
    // wrong count ends the helper at once, so no position outside the list or the rows is read.
    void ExpectItems(const std::vector<Expected>& expected) {
        ASSERT_EQ(list.Count(), static_cast<int>(expected.size()));
        for (int i = 0; i < list.Count(); ++i) {
            SCOPED_TRACE("position " + std::to_string(i));
            const SourceItem& item = list.Get(i);
            const Expected& e = expected[static_cast<std::size_t>(i)];
            EXPECT_EQ(item.OpenParams.TitleNumber, e.titleNumber);
            EXPECT_EQ(item.Checked, e.checked);
            EXPECT_EQ(item.DurationUs, e.durationUs);
            // An item starts untrimmed: its trim end is the full duration.
            EXPECT_EQ(item.TrimEndUs, e.durationUs);
            EXPECT_EQ(item.OutputName, e.outputName);
            // Output channels stop at two: a source with 6 gives 2, a mono source stays at 1.
            EXPECT_EQ(item.OpenParams.AudioChannels, e.audioChannels);
            EXPECT_EQ(item.SourceChannels, e.sourceChannels);
            EXPECT_EQ(item.SourceAudioBitRate, e.sourceChannels > 2 ? 384000 : 128000);
            EXPECT_EQ(item.OpenParams.FromChapter, 1);
            EXPECT_EQ(item.OpenParams.ToChapter, e.toChapter);
            // The first audio stream is preselected and goes with AudioIndex 1, so that index
            // counts from one. SubtitleID 0 goes with SubtitleIndex 0.
            EXPECT_EQ(item.OpenParams.AudioID, item.Title.Audio[0].Id);
            EXPECT_EQ(item.OpenParams.SubtitleID, 0);
            EXPECT_FALSE(item.OpenParams.Deinterlace);
            EXPECT_EQ(item.AudioIndex, 1);
            EXPECT_EQ(item.SubtitleIndex, 0);
            EXPECT_EQ(item.SourceFormat, "DVD");
            EXPECT_EQ(item.SourceFile, "");
            EXPECT_EQ(item.Volume, -1);
            EXPECT_EQ(item.ProfileIndex, 7);
            EXPECT_EQ(item.ProfileName, "Test profile");
            EXPECT_DOUBLE_EQ(item.SourceFrameRate, 25.0);
            EXPECT_EQ(item.SourceSampleRate, 48000);
            // The picture's aspect, though stream 0 of a title is its navigation data.
            EXPECT_GT(std::stod(item.SourceAspectText), 1.0) << item.SourceAspectText;
            EXPECT_EQ(item.SourceVideoCodec, "");
            EXPECT_GT(item.SourceBitRate, 0);
            EXPECT_LE(item.SourceBitRate, 7500000);
            EXPECT_EQ(item.SourceSizeText,
                      OutputSizeText(item.SourceAudioBitRate, item.SourceBitRate, e.durationUs));
        }
    }

    static DVDPlugIn* plugIn_;
    SourceItemList list;
};
// The static member is only declared in the class and needs this one definition to link.
DVDPlugIn* DvdLoaderTest::plugIn_ = nullptr;

// Titles 2 and 3 both last 3 s, so a tie for the longest checks both of them; the 2 s title stays
// unchecked.
TEST_F(DvdLoaderTest, AllMoviesGiveEveryTitleWithTheLongestChecked) {
    // The image's label names the outputs, cleaned; a folder has no label.
    const std::pair<std::string, const char*> sources[] = {
        {(kFixtures / "twins.iso").string(), "MY_DVD_1"},
        {(kFixtures / "twins").string(), ""},
    };
    for (const auto& [source, label] : sources) {
        SCOPED_TRACE(source);
        const std::string l = label;
        Load(source, DvdLoadMode::AllMovies);
        // Expected keeps bare pointers into these temporary strings. They live until the end of
        // the full statement, so they are valid throughout the call but must not be stored beyond
        // it.
        ExpectItems({{1, false, 2000000, (l + "_Title1").c_str(), 1, 1, 1},
                     {2, true, 3000000, (l + "_Title2").c_str(), 2, 2, 1},
                     {3, true, 3000000, (l + "_Title3").c_str(), 2, 6, 2}});
        // The noisy title runs near 8.9 Mbit/s and is stored at the cap.
        EXPECT_EQ(list.Get(1).SourceBitRate, 7500000);
        // The quiet title stays below the cap, which shows that its rate is worked out and not
        // simply set to the limit.
        EXPECT_LT(list.Get(0).SourceBitRate, 7500000);
    }
}

TEST_F(DvdLoaderTest, MainMovieKeepsEveryTitleOfTheLongestDuration) {
    std::vector<std::string> labels;
    DvdLoadHooks hooks;
    // Label, position and maximum go into one text, so a single comparison checks all three and
    // the order of the steps.
    hooks.step = [&](const DvdLoadStep& step) {
        labels.push_back(step.label + " @" + std::to_string(step.position) + "/" +
                         std::to_string(step.maximum));
    };
    int maximum = -1;
    hooks.begin = [&](int m) { maximum = m; };
    Load((kFixtures / "twins.iso").string(), DvdLoadMode::MainMovie, Profile(-1, "H264"), hooks);
    ExpectItems({{2, true, 3000000, "MY_DVD_1_Title2", 2, 2, 1},
                 {3, true, 3000000, "MY_DVD_1_Title3", 2, 6, 2}});
    // The starting -1 would remain if the begin hook were not called.
    EXPECT_EQ(maximum, 1);
    // The image has three titles and the step hook runs three times with the same text, although
    // only two titles are added.
    EXPECT_EQ(labels, std::vector<std::string>(3, "Add: 1 / 1 @1/1"));
}

TEST_F(DvdLoaderTest, TheFirstDiscInBothModes) {
    Load((kFixtures / "disc.iso").string(), DvdLoadMode::AllMovies);
    ExpectItems({{1, false, 4000000, "CLIVORA DISC_Title1", 2, 6, 3},
                 {2, true, 6000000, "CLIVORA DISC_Title2", 2, 2, 2},
                 {3, false, 2000000, "CLIVORA DISC_Title3", 2, 2, 1},
                 {4, false, 3000000, "CLIVORA DISC_Title4", 2, 2, 3}});
    // A disc whose main movie is not its first title opens it by its number.
    Load((kFixtures / "disc").string(), DvdLoadMode::MainMovie);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Get(0).OpenParams.TitleNumber, 2);
    EXPECT_EQ(list.Get(0).OutputName, "_Title2");
}

TEST_F(DvdLoaderTest, ProgressCountsFromZeroAndCancellingKeepsWhatWasAdded) {
    std::vector<std::string> labels;
    std::vector<std::string> thumbnails;
    DvdLoadHooks hooks;
    hooks.step = [&](const DvdLoadStep& step) {
        labels.push_back(step.label + " @" + std::to_string(step.position) + "/" +
                         std::to_string(step.maximum));
    };
    // The hook receives the title number, counted from one, and the duration as hh:mm:ss. An empty
    // picture is enough to see that the result ends up in the item.
    hooks.thumbnail = [&](int number, const std::string& duration) {
        thumbnails.push_back(std::to_string(number) + " " + duration);
        return std::make_unique<ItemPicture>();
    };
    Load((kFixtures / "disc").string(), DvdLoadMode::AllMovies, Profile(-1, "H264"), hooks);
    // A step counts the titles finished before it, so the fourth title is announced as 3 / 4 and
    // no step reports 4 / 4.
    EXPECT_EQ(labels, (std::vector<std::string>{"Add: 0 / 4 @0/4", "Add: 1 / 4 @1/4",
                                                "Add: 2 / 4 @2/4", "Add: 3 / 4 @3/4"}));
    EXPECT_EQ(thumbnails,
              (std::vector<std::string>{"1 00:00:04", "2 00:00:06", "3 00:00:02", "4 00:00:03"}));
    EXPECT_NE(list.Get(0).Thumbnail, nullptr);

    // The cancel button pressed while the first title is announced: that
    // title is still read, the next one is not.
    bool pressed = false;
    hooks.step = [&](const DvdLoadStep&) { pressed = true; };
    hooks.cancelled = [&] { return pressed; };
    Load((kFixtures / "disc").string(), DvdLoadMode::AllMovies, Profile(-1, "H264"), hooks);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Get(0).OpenParams.TitleNumber, 1);
    // Main movie cancelled before the longest title: nothing added.
    pressed = false;
    // The hooks still hold the cancelling pair from above, so the flag had to be reset first.
    // Title 1 sets it again, and title 2, the 6 s main movie, is not reached.
    Load((kFixtures / "disc").string(), DvdLoadMode::MainMovie, Profile(-1, "H264"), hooks);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.DVDMode());
}

TEST_F(DvdLoaderTest, OutputEstimatesFollowTheProfile) {
    const std::string source = (kFixtures / "twins.iso").string();
    struct Case {
        OutputProfile profile;
        std::int64_t video;  // the rate the estimate takes, -1: 80 % of the source
    };
    // A rate set in the profile is used as it is. With -1, exactly "H264" or "AVC1" takes 3000000
    // and other names take 80 % of the source; the comparison minds case, so "h264" falls in the
    // second group.
    const Case cases[] = {
        {Profile(-1, "H264"), 3000000},    {Profile(-1, "AVC1"), 3000000},
        {Profile(-1, "XVID"), -1},         {Profile(-1, "h264"), -1},
        {Profile(768000, "H264"), 768000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile.VideoEncoder + " " + std::to_string(c.profile.VideoBitRate));
        Load(source, DvdLoadMode::AllMovies, c.profile);
        for (int i = 0; i < list.Count(); ++i) {
            const SourceItem& item = list.Get(i);
            const std::int64_t video =
                c.video >= 0 ? c.video : std::llround(item.SourceBitRate * 0.8);
            EXPECT_EQ(item.OutputSizeText, OutputSizeText(128000, video, item.DurationUs));
        }
    }
    // 3 s of 7500000 + 128000 bit/s.
    Load(source, DvdLoadMode::AllMovies, Profile(-1, "XVID"));
    // 3 s x 7628000 bit/s / 8 = 2860500 bytes, shown as 2.9 with a million bytes to the MB.
    EXPECT_EQ(list.Get(1).SourceSizeText, "2.9 MB");
    // 80 % of 7500000 is 6000000; 3 s x 6128000 bit/s / 8 = 2298000 bytes, shown as 2.3.
    EXPECT_EQ(list.Get(1).OutputSizeText, "2.3 MB");
}

// A copy of the first disc's folder with title set 2 (title 2) unreadable.
fs::path DiscWithoutTitle2() {
    const fs::path where = fs::path(CLIVORA_TEST_WORK) / "loader-damaged";
    // Leftovers of an earlier run must go, because creating a link or copying onto an existing
    // file fails.
    fs::remove_all(where);
    fs::create_directories(where / "VIDEO_TS");
    for (const auto& entry : fs::directory_iterator(kFixtures / "disc" / "VIDEO_TS")) {
        const fs::path target = where / "VIDEO_TS" / entry.path().filename();
        // The large VOB files are only read, so links will do. The information files are real
        // copies, since writing through a link would damage the fixture itself.
        if (entry.path().extension() == ".VOB") {
            fs::create_symlink(entry.path(), target);
        } else {
            fs::copy_file(entry.path(), target);
        }
    }
    const std::vector<char> garbage(4096, '\x5A');
    // The backup is overwritten as well, or the title set could still be read from it.
    for (const char* name : {"VTS_02_0.IFO", "VTS_02_0.BUP"}) {
        // Opening for both reading and writing keeps the rest of the file; writing alone would cut
        // it to nothing first.
        std::fstream stream(where / "VIDEO_TS" / name,
                            std::ios::in | std::ios::out | std::ios::binary);
        stream.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    return where;
}

TEST_F(DvdLoaderTest, AnUnreadableTitleIsLeftOutAndTheOthersKeepTheirNumbers) {
    const std::string source = DiscWithoutTitle2().string();
    // The count still includes the unreadable title, which is why titles 3 and 4 keep their
    // numbers.
    EXPECT_EQ(Load(source, DvdLoadMode::AllMovies), 4);
    // The longest readable title (4 s) is now the main movie.
    ExpectItems({{1, true, 4000000, "_Title1", 2, 6, 3},
                 {3, false, 2000000, "_Title3", 2, 2, 1},
                 {4, false, 3000000, "_Title4", 2, 2, 3}});
    Load(source, DvdLoadMode::MainMovie);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Get(0).OpenParams.TitleNumber, 1);
}

TEST(DvdDrivesTest, OpticalDrivesAreTheSrDevicesInOrder) {
    const fs::path sys = fs::path(CLIVORA_TEST_WORK) / "sys-block";
    fs::remove_all(sys);
    for (const char* name : {"sr10", "sda", "sr2", "sr0", "srx", "loop0"})
        fs::create_directories(sys / name);
    // The order is by number: as text, sr10 would come before sr2. "srx" is dropped for having no
    // number.
    EXPECT_EQ(OpticalDrives(sys), (std::vector<std::string>{"/dev/sr0", "/dev/sr2", "/dev/sr10"}));
    // A missing folder gives an empty list, not an exception.
    EXPECT_TRUE(OpticalDrives(sys / "missing").empty());
}

TEST(DvdItemTest, ATitleThatOpensForNoChapterGetsTheValuesOfNothingOpen) {
    DvdTitle title{};
    title.Duration = 10;
    title.Width = 720;
    title.Height = 576;
    title.AudioCount = 1;
    title.Audio[0].Id = 0x80;
    title.Audio[0].Channels = 6;
    title.ChapterCount = 0;
    media::FFDecoder probe;
    // With no chapter to open, the probe returns a bit rate of 0 and the decoder stays closed.
    EXPECT_EQ(ProbeDvdTitle(probe, "/nowhere", 0, title), 0);
    EXPECT_FALSE(probe.IsOpen());
    // The index 4 counts from zero and becomes title 5 in the name and the open parameters.
    const auto item = MakeDvdItem(title, 4, "LABEL", 20, probe, Profile(-1, "XVID"), 3);
    EXPECT_FALSE(item->Checked);
    EXPECT_EQ(item->OutputName, "LABEL_Title5");
    EXPECT_EQ(item->OpenParams.TitleNumber, 5);
    EXPECT_EQ(item->OpenParams.AudioChannels, 2);
    EXPECT_EQ(item->OpenParams.ToChapter, 0);
    EXPECT_EQ(item->SourceBitRate, 0);
    EXPECT_EQ(item->SourceSampleRate, -1);
    EXPECT_EQ(item->SourceChannels, -1);
    EXPECT_EQ(item->SourceFrameRate, 0);
    // The record's 6 channels would mean 384000, but this rate follows the probed channel count,
    // which is -1 here.
    EXPECT_EQ(item->SourceAudioBitRate, 128000);
    EXPECT_EQ(item->SourceAspectText, "-1");
    // 160000 bytes, rounded up from 0.16. The output estimate is equal because 80 % of a video
    // rate of 0 is 0.
    EXPECT_EQ(item->SourceSizeText, "0.2 MB");  // 10 s of 128000 bit/s
    EXPECT_EQ(item->OutputSizeText, "0.2 MB");
    EXPECT_EQ(item->SourceWidth, 720);
    EXPECT_EQ(item->DurationText, "00:00:10");
}

}  // namespace
}  // namespace clivora
