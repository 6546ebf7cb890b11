// "opendvd:" addresses in the media engine: a chapter range opens as an
// MPEG program stream holding the chosen streams only, lasting the range,
// with working seeks; a conversion honours the input's -ss.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DVDPlugIn.h"
#include "Decoder.h"
#include "Input.h"
#include "SourceItem.h"
#include "Transcoder.h"

namespace clivora {
namespace {

namespace fs = std::filesystem;

// The same disc as a folder and as an image, so the cases cover both kinds of source.
const std::string kFolder = std::string(CLIVORA_DVD_FIXTURES) + "/disc";
const std::string kIso = std::string(CLIVORA_DVD_FIXTURES) + "/disc.iso";

// Both ends of the chapter range count: 2 to 2 is one chapter. A subtitle of 0 asks for none.
std::string Address(const std::string& source, int title, int from, int to, int audio,
                    int subtitle = 0, int channels = 2) {
    ItemOpenParams p;
    p.TitleNumber = title;
    p.FromChapter = from;
    p.ToChapter = to;
    p.AudioID = audio;
    p.SubtitleID = subtitle;
    p.AudioChannels = channels;
    return OpenDvdAddress(source, p);
}

// Gives each test a folder under its own suite and test name, emptied first so that an earlier
// run's output cannot pass for a new one. Call it once per test: a second call deletes the files
// written since the first.
fs::path WorkFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir =
        fs::path(CLIVORA_TEST_WORK) / (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

int CountStreams(const AVFormatContext* ctx, AVMediaType type) {
    int count = 0;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        count += ctx->streams[i]->codecpar->codec_type == type ? 1 : 0;
    }
    return count;
}

// The stream belongs to ctx, so the pointer must not outlive it. Null when no stream has this
// type.
const AVStream* FirstStream(const AVFormatContext* ctx, AVMediaType type) {
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        if (ctx->streams[i]->codecpar->codec_type == type) return ctx->streams[i];
    }
    return nullptr;
}

// One plug-in object is loaded before the first test and stays until the last has ended. The tests
// hold no handle to it and just open addresses.
class DvdStreamTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        plugIn_ = new DVDPlugIn;
        ASSERT_TRUE(plugIn_->Load(CLIVORA_PROGRAM_DIR)) << plugIn_->LoadError();
    }
    static void TearDownTestSuite() {
        delete plugIn_;
        plugIn_ = nullptr;
    }

  private:
    static DVDPlugIn* plugIn_;
};
DVDPlugIn* DvdStreamTest::plugIn_ = nullptr;

TEST_F(DvdStreamTest, AChapterRangeHoldsItsPicturesAndTheChosenStreamsOnly) {
    // The durations add up across cases: in title 1, chapters 1 to 2 last 2.88 s, 2 to 3 last 2.56
    // s and 1 to 3 last 4 s, so chapter 2, counted twice, lasts 1.44 s.
    struct Case {
        std::string source;
        int title, from, to, audio, subtitle;
        std::int64_t durationUs;  // the cells' playing time
        int width, height;
        int audioChannels;  // of the chosen stream itself
    } cases[] = {
        {kFolder, 1, 1, 3, 0x80, 0, 4000000, 352, 288, 6},
        {kIso, 1, 1, 2, 0x81, 0x20, 2880000, 352, 288, 2},
        {kIso, 1, 2, 3, 0x81, 0, 2560000, 352, 288, 2},
        {kFolder, 2, 2, 2, 0x80, 0, 3120000, 720, 576, 2},
        {kIso, 4, 2, 3, 0xC0, 0, 2040000, 352, 288, 2},
    };
    for (const Case& c : cases) {
        const std::string address = Address(c.source, c.title, c.from, c.to, c.audio, c.subtitle);
        SCOPED_TRACE(address);
        std::string error;
        const media::InputFormatPtr ctx = media::OpenInput(address, error);
        ASSERT_TRUE(ctx) << error;
        EXPECT_EQ(ctx->duration, c.durationUs);
        ASSERT_EQ(CountStreams(ctx.get(), AVMEDIA_TYPE_VIDEO), 1);
        const AVStream* video = FirstStream(ctx.get(), AVMEDIA_TYPE_VIDEO);
        EXPECT_EQ(video->codecpar->codec_id, AV_CODEC_ID_MPEG2VIDEO);
        EXPECT_EQ(video->codecpar->width, c.width);
        EXPECT_EQ(video->codecpar->height, c.height);
        ASSERT_EQ(CountStreams(ctx.get(), AVMEDIA_TYPE_AUDIO), 1);
        const AVStream* audio = FirstStream(ctx.get(), AVMEDIA_TYPE_AUDIO);
        // The demuxer numbers MPEG audio by its packet stream id (0x1C0).
        EXPECT_EQ(audio->id & 0xFF, c.audio);
        EXPECT_EQ(audio->codecpar->ch_layout.nb_channels, c.audioChannels);
        EXPECT_EQ(CountStreams(ctx.get(), AVMEDIA_TYPE_SUBTITLE), c.subtitle ? 1 : 0);

        const media::DvdOptions* options = media::DvdOptionsOf(ctx.get());
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(options->burnSubtitles, c.subtitle != 0);
        // This is the number Address asks for by default, not the stream's own: the first case's
        // stream has six channels and the option still says 2.
        EXPECT_EQ(options->audioChannels, 2);

        // The pictures of the range, from its first one on.
        media::FFDecoder decoder;
        ASSERT_TRUE(decoder.Open(address)) << decoder.ErrorText();
        ASSERT_TRUE(decoder.DecodeNextPicture());
        // Times count from the start of the range, so a range from chapter 2 also begins at 0.
        EXPECT_EQ(decoder.PictureTimeUs(), 0);
        int pictures = 1;
        while (decoder.DecodeNextPicture()) ++pictures;
        // A picture lasts 40000 us, so 2880000 us make 72 pictures, and 71 to 73 pass.
        EXPECT_NEAR(pictures, c.durationUs / 40000, 1);
    }
}

TEST_F(DvdStreamTest, SubpictureColoursAreTheDiscs) {
    std::string error;
    const media::InputFormatPtr ctx =
        media::OpenInput(Address(kFolder, 1, 1, 3, 0x80, 0x20), error);
    ASSERT_TRUE(ctx) << error;
    const media::DvdOptions* options = media::DvdOptionsOf(ctx.get());
    ASSERT_NE(options, nullptr);
    ASSERT_TRUE(options->hasPalette);
    // spumux stores the bar's white first, black in every other entry.
    EXPECT_EQ(options->palette[0], 0xFFFFFFu);
    EXPECT_EQ(options->palette[1], 0x000000u);
}

TEST_F(DvdStreamTest, AddressesOfNothingDoNotOpen) {
    const std::string missing = std::string(CLIVORA_DVD_FIXTURES) + "/missing";
    // Title 1 has three chapters, so 4 lies past its end, and 3 to 2 runs backwards. Titles and
    // chapters count from 1, which rules out 0. The last address gives a title and leaves out the
    // other fields.
    for (const std::string& address : {
             Address(kFolder, 5, 1, 1, 0x80),  // no such title
             Address(kFolder, 0, 1, 1, 0x80),
             Address(kFolder, 1, 0, 3, 0x80),  // chapters out of range
             Address(kFolder, 1, 3, 2, 0x80),
             Address(kFolder, 1, 1, 4, 0x80),
             Address(missing, 1, 1, 3, 0x80),
             std::string("opendvd:") + kFolder + "|Title=1",
         }) {
        SCOPED_TRACE(address);
        media::FFDecoder decoder;
        EXPECT_FALSE(decoder.Open(address));
        EXPECT_NE(decoder.ErrorText().find(address), std::string::npos) << decoder.ErrorText();
    }
}

// Title 2 has chapters of 2.88 s and 3.12 s, so the targets all lie within its 6 s. They go
// forwards and then back on one decoder, so a seek must not depend on where the last one ended.
TEST_F(DvdStreamTest, SeeksLandOnAKeyPictureNextToTheTarget) {
    media::FFDecoder decoder;
    ASSERT_TRUE(decoder.Open(Address(kIso, 2, 1, 2, 0x80))) << decoder.ErrorText();
    // A program stream has no index: decoding starts at the key picture
    // (every 0.48 s) after the place the search found, next to the target.
    for (const std::int64_t target : {3000000, 5500000, 1000000, 0}) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(decoder.Seek(target));
        ASSERT_TRUE(decoder.DecodeNextPicture());
        // Key pictures stand at multiples of 480000 us, twelve pictures apart. For the target
        // 5500000 the two checks allow 5280000, which is 220000 before it, or 5760000, which is
        // 260000 after it.
        EXPECT_EQ(decoder.PictureTimeUs() % 480000, 0);
        EXPECT_LE(std::abs(decoder.PictureTimeUs() - target), 480000);
    }
}

TEST_F(DvdStreamTest, ConversionStartsAtTheInputsSeek) {
    const std::string output = (WorkFolder() / "title1.mpg").string();
    media::Transcoder transcoder({{Address(kFolder, 1, 1, 3, 0x81), " -ss 1.5"}},
                                 {output, " -c:v mpeg2video -c:a mp2"});
    // The 4 s range less the 1.5 s seek leaves 2.5 s, and the total has to show this before Run
    // starts.
    EXPECT_EQ(transcoder.TotalUs(), 2500000);
    std::atomic<bool> stop{false};
    transcoder.Run(stop, nullptr);
    media::FFDecoder result;
    ASSERT_TRUE(result.Open(output)) << result.ErrorText();
    int pictures = 0;
    while (result.DecodeNextPicture()) ++pictures;
    // 62.5 pictures are expected, give or take 5, so 58 to 67 pass. Without the seek there would
    // be about 100.
    EXPECT_NEAR(pictures, 2.5 * 25, 0.2 * 25);
}

// Length of a stream of a file, in microseconds.
std::int64_t StreamLengthUs(const std::string& file, AVMediaType type) {
    std::string error;
    const media::InputFormatPtr ctx = media::OpenInput(file, error);
    // A length of -1 stands for a file that does not open, a missing stream or an unset duration.
    // It is far from the expected lengths, so the caller's comparison fails.
    if (!ctx) return -1;
    const AVStream* st = FirstStream(ctx.get(), type);
    if (!st || st->duration == AV_NOPTS_VALUE) return -1;
    // For example, 36864 ticks of 1/12800 s become 2880000 us.
    return av_rescale_q(st->duration, st->time_base, AV_TIME_BASE_Q);
}

TEST_F(DvdStreamTest, SoundAndPictureOfAChapterRangeCoverTheRange) {
    // The sound of a range's last moments sits in the sectors after its last
    // cell (a DVD carries the picture ahead of the sound): it still belongs.
    const fs::path work = WorkFolder();
    struct Case {
        std::string source;
        int title, from, to, audio;
        std::int64_t durationUs;
    } cases[] = {
        {kFolder, 1, 1, 2, 0x81, 2880000}, {kIso, 1, 2, 2, 0x80, 1440000},
        {kFolder, 2, 1, 1, 0x80, 2880000}, {kIso, 4, 1, 2, 0xC0, 1920000},
        {kFolder, 4, 2, 3, 0xC0, 2040000},  // to the title's end
    };
    // Gives each case its own file. WorkFolder is called before the loop because it would delete
    // the earlier outputs.
    int n = 0;
    for (const Case& c : cases) {
        const std::string address = Address(c.source, c.title, c.from, c.to, c.audio);
        SCOPED_TRACE(address);
        // Plain samples: no encoder delay blurs the sound's length.
        const std::string output = (work / (std::to_string(n++) + ".mov")).string();
        media::Transcoder transcoder({{address, ""}}, {output, " -c:v mpeg4 -c:a pcm_s16le"});
        std::atomic<bool> stop{false};
        transcoder.Run(stop, nullptr);
        // The tolerance is one picture. Sound and picture are measured separately, so sound that
        // stops early fails even when the picture is complete.
        EXPECT_NEAR(StreamLengthUs(output, AVMEDIA_TYPE_VIDEO), c.durationUs, 40000);
        EXPECT_NEAR(StreamLengthUs(output, AVMEDIA_TYPE_AUDIO), c.durationUs, 40000);
    }
}

TEST_F(DvdStreamTest, AudioTakesTheAddressChannelsWhenTheOutputSetsNone) {
    const fs::path work = WorkFolder();
    // An -ac in the output options wins over the address: the last case asks for 1 in the address
    // and 2 in the options, and gets 2. Without -ac, the six channels are mixed down to the
    // address's number.
    struct Case {
        int addressChannels;
        const char* outputOptions;
        int channels;
    } cases[] = {
        {1, " -c:v mpeg2video -c:a ac3", 1},
        {2, " -c:v mpeg2video -c:a ac3", 2},
        {1, " -c:v mpeg2video -c:a ac3 -ac 2", 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputOptions + std::string(" from ") + std::to_string(c.addressChannels));
        const std::string output = (work / (std::to_string(n++) + ".mpg")).string();
        // The first audio stream of title 1 has six channels.
        media::Transcoder transcoder({{Address(kFolder, 1, 3, 3, 0x80, 0, c.addressChannels), ""}},
                                     {output, c.outputOptions});
        std::atomic<bool> stop{false};
        transcoder.Run(stop, nullptr);
        media::FFDecoder result;
        ASSERT_TRUE(result.Open(output)) << result.ErrorText();
        EXPECT_EQ(result.AudioChannels(), c.channels);
    }
}

}  // namespace
}  // namespace clivora
