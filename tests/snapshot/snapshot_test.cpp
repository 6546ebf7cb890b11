// Snapshots without a display: the aspect stretch, the names, the file
// formats, and the exact picture at a time compared with the probing decoder.
#include "Snapshot.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "DVDPlugIn.h"
#include "Decoder.h"
#include "Player.h"
#include "SourceItem.h"

namespace fs = std::filesystem;

namespace clivora {
namespace {

std::string Fixture(const std::string& name) {
    return (fs::path(CLIVORA_MEDIA_FIXTURES) / name).string();
}

// Gives the running test an empty folder named after it, so files of an earlier run cannot make a
// check pass. Call it from inside a test: outside one there is no current test info to take the
// name from.
fs::path WorkFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir = fs::path(CLIVORA_TEST_WORK) / info->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Returns at most count bytes; a shorter file gives what it holds, and a file that cannot be
// opened gives an empty string, because gcount is then 0.
std::string FirstBytes(const fs::path& file, std::size_t count) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    return bytes.substr(0, static_cast<std::size_t>(in.gcount()));
}

TEST(Snapshot, TheWidthFollowsTheTitlesAspect) {
    // The expected width comes from the height and the ratio: 576 * 16 / 9 is 1024 and 288 * 4 / 3
    // is 384. A text without a usable ratio, such as a zero divisor or a lone bracket, leaves the
    // stored width.
    struct Case {
        int width, height;
        std::string aspect;
        int expected;
    } cases[] =
        {
            {720, 480, "HDTV(16:9)", 852},  // 853.33 -> 853 -> even 852
            {720, 480, "TV(4:3)", 640},    {720, 576, "HDTV(16:9)", 1024},
            {352, 288, "TV(4:3)", 384},    {720, 480, "Unknown", 720},
            {641, 361, "Unknown", 641},  // files keep their size, odd or not
            {720, 480, "HDTV(16:0)", 720}, {720, 480, "(", 720},
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aspect);
        EXPECT_EQ(SnapshotWidth(c.width, c.height, c.aspect), c.expected);
    }
    EXPECT_EQ(TitleAspectName(0), "TV(4:3)");
    EXPECT_EQ(TitleAspectName(1), "HDTV(16:9)");
    EXPECT_EQ(TitleAspectName(999), "Unknown");
}

TEST(Snapshot, NamesTakeTheChosenFiltersExtension) {
    std::tm time{};
    // tm counts years from 1900 and months from 0, so month 4 is May.
    time.tm_year = 2024 - 1900;
    time.tm_mon = 4;
    time.tm_mday = 1;
    time.tm_hour = 14;
    time.tm_min = 22;
    time.tm_sec = 5;
    // The title index counts from 0, so index 2 is named Title3; a text is taken as the name
    // itself.
    EXPECT_EQ(SnapshotProposedName(2, time), "Title3(2024-05-01 14.22.05)");
    EXPECT_EQ(SnapshotProposedName(std::string("holiday"), time), "holiday(2024-05-01 14.22.05)");

    // Filter 1 stands for .jpg and 2 for .bmp. An ending .jpg or .bmp in either case is replaced,
    // while other endings are kept and the extension is added after them: the ".05)" of the time
    // must survive.
    struct Case {
        std::string chosen;
        int filter;
        std::string expected;
    } cases[] = {
        {"Title3(2024-05-01 14.22.05)", 2, "Title3(2024-05-01 14.22.05).bmp"},
        {"Title3(2024-05-01 14.22.05)", 1, "Title3(2024-05-01 14.22.05).jpg"},
        {"/pics/X.BMP", 1, "/pics/X.jpg"},
        {"a.Jpg", 2, "a.bmp"},
        {"frame.png", 1, "frame.png.jpg"},
        {"clip.jpeg", 2, "clip.jpeg.bmp"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SnapshotFileName(c.chosen, c.filter), c.expected) << c.chosen;
    }
}

TEST(Snapshot, TheExtensionPicksTheFormatAndFailuresAreReported) {
    const fs::path dir = WorkFolder();
    // Three bytes per pixel, rows without padding: 4 * 2 * 3 is 24 bytes.
    SnapshotPicture picture{4, 2, std::vector<std::uint8_t>(4 * 2 * 3, 200)};
    ASSERT_TRUE(SaveSnapshot(picture, (dir / "a.BMP").string()));
    EXPECT_EQ(FirstBytes(dir / "a.BMP", 2), "BM");
    ASSERT_TRUE(SaveSnapshot(picture, (dir / "b.jpg").string()));
    EXPECT_EQ(FirstBytes(dir / "b.jpg", 3), "\xFF\xD8\xFF");

    EXPECT_FALSE(SaveSnapshot(picture, (dir / "missing" / "c.jpg").string()));
    EXPECT_FALSE(SaveSnapshot(SnapshotPicture{}, (dir / "d.jpg").string()));
    if (geteuid() != 0) {  // a read-only folder stops everyone but root
        fs::create_directories(dir / "locked");
        fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(SaveSnapshot(picture, (dir / "locked" / "e.bmp").string()));
        // Gives the rights back so that the next run's WorkFolder can delete the folder.
        fs::permissions(dir / "locked", fs::perms::owner_all);
    }
}

// A write that fails half-way (the disk fills: here the file size limit
// stands in for it) leaves the earlier picture of that name as it was, and
// nothing else in the folder.
TEST(Snapshot, AFailedWriteKeepsTheEarlierPicture) {
    const fs::path dir = WorkFolder();
    const SnapshotPicture small{4, 2, std::vector<std::uint8_t>(4 * 2 * 3, 10)};
    SnapshotPicture large{64, 64, std::vector<std::uint8_t>(64 * 64 * 3)};
    // Varied pixels keep the JPEG from compressing to less than the size limit set below; a flat
    // colour could fit under it and the save would succeed.
    for (std::size_t i = 0; i < large.bgr.size(); ++i) large.bgr[i] = (i * 37) % 256;
    for (const char* name : {"earlier.bmp", "earlier.jpg"}) {
        SCOPED_TRACE(name);
        const fs::path file = dir / name;
        ASSERT_TRUE(SaveSnapshot(small, file.string()));
        const std::string before = FirstBytes(file, 1 << 16);

        struct rlimit limit {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        const struct rlimit saved = limit;
        limit.rlim_cur = before.size() + 16;  // room for the small picture, not the large one
        // Going over the file size limit raises SIGXFSZ, which ends the process by default.
        // Ignored, it turns into a write error that SaveSnapshot can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        // The limit holds for the whole process, so the save alone runs under it and the old limit
        // returns before the checks can write output of their own.
        const bool written = SaveSnapshot(large, file.string());
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_FALSE(written);
        EXPECT_EQ(FirstBytes(file, 1 << 16), before);
        // The same save succeeds without the limit, so the failure above came from the limit and
        // not from the picture.
        ASSERT_TRUE(SaveSnapshot(large, file.string()));
        EXPECT_GT(fs::file_size(file), before.size());
    }
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"earlier.bmp", "earlier.jpg"}));
}

// The probing decoder's picture on show at `timeUs`, in 24 bits.
std::vector<std::uint8_t> DecoderPictureAt(const std::string& file, std::int64_t timeUs) {
    media::FFDecoder decoder;
    EXPECT_TRUE(decoder.Open(file)) << decoder.ErrorText();
    std::vector<std::uint8_t> shown;
    int stride = 0;
    // Decodes from the start and overwrites shown with each picture that is due by timeUs, so the
    // last one kept is the one on show. The first later picture ends the loop; if that is the very
    // first, the result is empty.
    while (decoder.DecodeNextPicture() && decoder.PictureTimeUs() <= timeUs) {
        decoder.CopyPicture(24, shown, stride);
    }
    return shown;
}

TEST(Snapshot, APictureAtATimeIsTheDecodersPictureThere) {
    struct Case {
        std::string file;
        std::int64_t timeUs;
    } cases[] = {
        {"h264_aac.mp4", 1500000},
        {"avi_mpeg4_mp3.avi", 2020000},
        {"anamorphic_16x9.mkv", 700000},  // a file keeps its stored size
        {"mpeg2.mpg", 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SnapshotPicture picture;
        std::string error;
        // The name "Unknown" carries no ratio, so the width is not stretched and the bytes can
        // match the decoder's own picture.
        ASSERT_TRUE(SnapshotAt(Fixture(c.file), TitleAspectName(999), c.timeUs, picture, error))
            << error;
        EXPECT_TRUE(picture.bgr == DecoderPictureAt(Fixture(c.file), c.timeUs));
    }
    SnapshotPicture picture;
    std::string error;
    EXPECT_FALSE(SnapshotAt(Fixture("h264_aac.mp4"), "Unknown", 3500000, picture, error));
    EXPECT_NE(error.find("past the end"), std::string::npos) << error;
    EXPECT_FALSE(SnapshotAt(Fixture("zero_bytes.avi"), "Unknown", 0, picture, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

TEST(Snapshot, DvdTitlesAreStretchedToTheirAspect) {
    DVDPlugIn plugIn;
    ASSERT_TRUE(plugIn.Load(CLIVORA_PROGRAM_DIR)) << plugIn.LoadError();
    const std::string disc = std::string(CLIVORA_DVD_FIXTURES) + "/disc";
    struct Case {
        ItemOpenParams params;
        // Aspect 1 is 16:9, and 576 * 16 / 9 is 1024; aspect 0 is 4:3, and 288 * 4 / 3 is 384.
        int aspect;
        int width, height;
    } cases[] = {
        {{.TitleNumber = 2, .FromChapter = 1, .ToChapter = 2, .AudioID = 0x80, .AudioChannels = 2},
         1,
         1024,
         576},
        {{.TitleNumber = 3, .FromChapter = 1, .ToChapter = 1, .AudioID = 0xC0, .AudioChannels = 2},
         0,
         384,
         288},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params.TitleNumber);
        SnapshotPicture picture;
        std::string error;
        ASSERT_TRUE(SnapshotAt(OpenDvdAddress(disc, c.params), TitleAspectName(c.aspect), 1000000,
                               picture, error))
            << error;
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        EXPECT_EQ(picture.bgr.size(), static_cast<std::size_t>(c.width) * c.height * 3);
    }
}

TEST(Snapshot, GrabbingGivesThePlayerItsBitDepthBack) {
    media::FFPlayer player;
    player.SetAudioEnabled(false);
    SnapshotPicture picture;
    EXPECT_FALSE(GrabSnapshot(player, "Unknown", picture));  // nothing on show
    ASSERT_TRUE(player.Open(Fixture("h264_aac.mp4")));
    player.Pause();
    ASSERT_TRUE(player.Seek(1000000, media::kSeekAnyFrame, true));
    // The grabbed picture has 24 bits per pixel whichever depth the player had: 640 * 360 * 3 is
    // 691200 bytes both times. Starting from 32 shows that the depth is put back, since 24 alone
    // could not tell a restored value from one left behind.
    for (const int bits : {32, 24}) {
        player.SetFrameBits(bits);
        ASSERT_TRUE(GrabSnapshot(player, "Unknown", picture));
        EXPECT_EQ(player.FrameBits(), bits);
        EXPECT_EQ(picture.bgr.size(), 640u * 360u * 3u);
        EXPECT_TRUE(player.IsPaused());
    }
}

}  // namespace
}  // namespace clivora
