// Turning files into source items: which files are accepted, the facts and
// texts of the new items, and the small text helpers the list shares.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Catalogue.h"
#include "CommandBuilder.h"
#include "Decoder.h"
#include "FileProbe.h"
#include "Transcoder.h"

namespace fs = std::filesystem;
using namespace clivora;

namespace {

// Does not check that the file exists, which lets "not there.avi" serve as a case of its own.
std::string Fixture(const std::string& name) {
    return (fs::path(CLIVORA_MEDIA_FIXTURES) / name).string();
}

// A clip made here with the ffmpeg tool, once, into the build tree; written
// under a temporary name and renamed so parallel test processes never see
// half a file.
std::string MadeClip(const std::string& name, const std::string& ffmpegArgs) {
    const fs::path dir = fs::path(CLIVORA_MEDIA_FIXTURES).parent_path() / "file_probe_test";
    const fs::path target = dir / name;
    // An existing clip is reused whatever the arguments say. After changing ffmpegArgs, delete the
    // old clip or give it a new name, or the change has no effect.
    if (fs::exists(target)) return target.string();
    fs::create_directories(dir);
    // The process id keeps two test processes that make the same clip at once from writing into
    // one file.
    const fs::path temporary = dir / (".part-" + std::to_string(getpid()) + "-" + name);
    // The extension doubles as the ffmpeg format name: "raw.h264" gives "-f h264". The name
    // therefore needs an extension that ffmpeg knows as a muxer, and without any extension
    // substr(1) throws.
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + ffmpegArgs +
                                " -f " + fs::path(name).extension().string().substr(1) + " '" +
                                temporary.string() + "'";
    // The failure is recorded without ending the test, and the path is still returned, so the
    // caller's own checks on the absent file usually fail as well.
    if (std::system(command.c_str()) != 0 || !fs::exists(temporary)) {
        ADD_FAILURE() << "could not run: " << command;
        return target.string();
    }
    // Source and target share a folder, so the rename replaces the name in one step. If another
    // process got there first, its finished clip is simply replaced by an equal one.
    fs::rename(temporary, target);
    return target.string();
}

// Several expectations below rest on these numbers: the two bit rates add up to 896000 bit/s for
// the size estimate, and the name and encoder must reappear in each accepted item.
OutputProfile TestProfile() {
    OutputProfile profile;
    profile.DisplayName = "MP4 Video (*.mp4)";
    profile.Extension = ".mp4";
    profile.Width = 320;
    profile.Height = 240;
    profile.VideoBitRate = 768000;
    profile.AudioBitRate = 128000;
    profile.FrameRate = 25;
    profile.SampleRate = 44100;
    profile.Channels = 2;
    profile.VideoEncoder = "H264";
    profile.AudioEncoder = "AAC";
    profile.Norm = 1;
    return profile;
}

}  // namespace

TEST(ProbeFile, AcceptsVideoFilesAndSkipsTheRest) {
    // Rows for refused files give only the name and the reason. Their other members are zero or
    // null and are not read, because the loop moves on after checking the reason. A rate and
    // channel count of -1 mean that the file has no sound.
    struct Case {
        const char* file;
        const char* skip;  // nullptr when accepted
        int width, height;
        const char* videoCodec;
        const char* audioCodec;
        double frameRate;
        int sampleRate, channels;
        const char* aspect;
        const char* durationText;
        const char* format;
    };
    const Case cases[] = {
        {"3gp.3gp", nullptr, 176, 144, "h263", "aac", 15, 8000, 1, "1.22222222222222", "00:00:03",
         "3GP"},
        {"anamorphic_16x9.mkv", nullptr, 720, 576, "h264", "vorbis", 25, 48000, 2,
         "1.77777777777778", "00:00:03", "MKV"},
        {"anamorphic_16x9.mpg", nullptr, 720, 576, "mpeg2video", "mp2", 25, 48000, 2,
         "1.77777777777778", "00:00:03", "MPG"},
        {"anamorphic_4x3.mkv", nullptr, 720, 576, "h264", "vorbis", 25, 48000, 2,
         "1.33333333333333", "00:00:03", "MKV"},
        {"asf.asf", nullptr, 320, 240, "msmpeg4v3", "wmav1", 25, 22050, 1, "1.33333333333333",
         "00:00:03", "ASF"},
        {"avi_mpeg4_mp3.avi", nullptr, 640, 480, "mpeg4", "mp3", 25, 44100, 2, "1.33333333333333",
         "00:00:03", "AVI"},
        {"avi_xvid_divx.avi", nullptr, 320, 240, "mpeg4", "mp3", 25, 22050, 1, "1.33333333333333",
         "00:00:03", "AVI"},
        // Stream 0 of a VOB is the navigation data; the aspect is the picture's.
        {"dvd.vob", nullptr, 720, 480, "mpeg2video", "ac3", 30000.0 / 1001, 48000, 2,
         "1.33333333333333", "00:00:03", "VOB"},
        {"dvd_16x9.vob", nullptr, 720, 576, "mpeg2video", "ac3", 25, 48000, 2, "1.77777777777778",
         "00:00:03", "VOB"},
        {"flv.flv", nullptr, 320, 240, "flv1", "mp3", 25, 22050, 2, "1.33333333333333", "00:00:03",
         "FLV"},
        {"h264_aac.mov", nullptr, 640, 360, "h264", "aac", 30, 48000, 2, "1.77777777777778",
         "00:00:03", "MOV"},
        {"h264_aac.mp4", nullptr, 640, 360, "h264", "aac", 30, 48000, 2, "1.77777777777778",
         "00:00:03", "MP4"},
        {"mkv_h264_vorbis.mkv", nullptr, 320, 240, "h264", "vorbis", 25, 44100, 2,
         "1.33333333333333", "00:00:03", "MKV"},
        {"mpeg1.mpg", nullptr, 352, 288, "mpeg1video", "mp2", 25, 44100, 2, "1.22222222222222",
         "00:00:03", "MPG"},
        {"mpeg2.mpg", nullptr, 720, 576, "mpeg2video", "mp2", 25, 48000, 2, "1.77777777777778",
         "00:00:02", "MPG"},
        {"mpegts.ts", nullptr, 640, 360, "mpeg2video", "mp2", 25, 48000, 2, "1.77777777777778",
         "00:00:03", "TS"},
        {"name with blanks äöü.mp4", nullptr, 320, 240, "h264", "aac", 25, 44100, 2,
         "1.33333333333333", "00:00:03", "MP4"},
        {"odd_size.avi", nullptr, 321, 239, "mpeg4", "mp3", 25, 44100, 2, "1.34309623430962",
         "00:00:03", "AVI"},
        {"theora.ogv", nullptr, 320, 240, "theora", "vorbis", 25, 44100, 2, "1.33333333333333",
         "00:00:03", "OGV"},
        {"truncated.avi", nullptr, 640, 480, "mpeg4", "mp3", 25, 44100, 2, "1.33333333333333",
         "00:00:01", "AVI"},
        {"video_only.mp4", nullptr, 320, 240, "h264", "", 25, -1, -1, "1.33333333333333",
         "00:00:03", "MP4"},
        {"vp8.webm", nullptr, 320, 240, "vp8", "vorbis", 25, 48000, 2, "1.33333333333333",
         "00:00:03", "WEBM"},
        {"wmv.wmv", nullptr, 320, 240, "wmv2", "wmav2", 25, 44100, 2, "1.33333333333333",
         "00:00:03", "WMV"},
        {"audio_only.mp3", kSkipNoPicture},
        {"audio_only.wav", kSkipNoPicture},
        {"one_frame_40ms.avi", kSkipTooShort},
        {"random_bytes.mp4", kSkipCannotOpen},
        {"text_as_video.avi", kSkipCannotOpen},
        {"truncated.mp4", kSkipCannotOpen},
        {"zero_bytes.avi", kSkipCannotOpen},
        {"not there.avi", kSkipCannotOpen},
    };
    const OutputProfile profile = TestProfile();
    // Counts accepted files only, since refused ones take no number. The first accepted file gets
    // "_Output_1", and a refusal leaves no gap in the numbering.
    int itemsBefore = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Fixture(c.file);
        const ProbeResult result = ProbeFile(path, profile, 3, itemsBefore);
        if (c.skip) {
            EXPECT_FALSE(result.Accepted());
            EXPECT_EQ(result.SkipReason, c.skip);
            // An error text is demanded only when the file could not be opened. The other reasons,
            // no picture and too short, concern files that did open.
            if (result.SkipReason == kSkipCannotOpen) {
                EXPECT_FALSE(result.ErrorText.empty());
            }
            continue;
        }
        // Has to be an ASSERT, because the next line dereferences Item.
        ASSERT_TRUE(result.Accepted()) << result.SkipReason << " " << result.ErrorText;
        const SourceItem& item = *result.Item;
        EXPECT_EQ(item.SourceFile, path);
        EXPECT_EQ(item.SourceWidth, c.width);
        EXPECT_EQ(item.SourceHeight, c.height);
        EXPECT_EQ(item.Title.Width, c.width);
        EXPECT_EQ(item.Title.Height, c.height);
        EXPECT_EQ(item.Title.Aspect, 999);
        EXPECT_EQ(item.SourceVideoCodec, c.videoCodec);
        EXPECT_EQ(item.SourceAudioCodec, c.audioCodec);
        EXPECT_DOUBLE_EQ(item.SourceFrameRate, c.frameRate);
        EXPECT_EQ(item.SourceSampleRate, c.sampleRate);
        EXPECT_EQ(item.SourceChannels, c.channels);
        // Without sound the bit rate is -1 as well, like the sample rate and the channels, and not
        // 0.
        if (c.sampleRate < 0) {
            EXPECT_EQ(item.SourceAudioBitRate, -1);
        }
        EXPECT_EQ(item.SourceAspectText, c.aspect);
        EXPECT_EQ(item.DurationText, c.durationText);
        EXPECT_EQ(item.SourceFormat, c.format);
        EXPECT_EQ(item.OutputName, DefaultOutputName(path, itemsBefore));
        // Whole kilobits, taken from the stream or the container.
        EXPECT_GT(item.SourceBitRate, 0);
        EXPECT_EQ(item.SourceBitRate % 1000, 0);
        // The item shows the size in capitals while FileSizeText writes "Byte", so "512 Byte"
        // becomes "512 BYTE". KB, MB and GB are not changed by this.
        std::string sizeText = FileSizeText(static_cast<std::int64_t>(fs::file_size(path)));
        for (char& ch : sizeText) ch = static_cast<char>(std::toupper(ch));
        EXPECT_EQ(item.SourceSizeText, sizeText);
        EXPECT_GT(item.DurationUs, 0);
        EXPECT_EQ(item.TrimStartUs, 0);
        // A new item selects the whole clip, from 0 up to its duration.
        EXPECT_EQ(item.TrimEndUs, item.DurationUs);
        EXPECT_TRUE(item.Checked);
        EXPECT_EQ(item.Volume, -1);
        EXPECT_EQ(item.StateText, "Ready");
        EXPECT_EQ(item.ProfileIndex, 3);
        EXPECT_EQ(item.ProfileName, "MP4 Video (*.mp4)");
        // The output settings are copied from the profile into the item, so they have to equal the
        // values set in TestProfile.
        EXPECT_EQ(item.OutVideoBitRate, 768000);
        EXPECT_EQ(item.OutVideoEncoder, "H264");
        ++itemsBefore;
    }
}

namespace {

// Columns and rows of a picture that hold anything but black bars.
std::pair<int, int> ActiveSize(const std::string& path) {
    media::FFDecoder decoder;
    // A file that cannot be opened or decoded reports a size of 0 by 0, which the caller's size
    // checks then reject.
    if (!decoder.Open(path) || !decoder.DecodeNextPicture()) return {0, 0};
    std::vector<std::uint8_t> bgr;
    int stride = 0;
    if (!decoder.CopyPicture(24, bgr, stride)) return {0, 0};
    const int width = decoder.PictureWidth(), height = decoder.PictureHeight();
    // The bounds start inside out so that the first bright pixel sets all four. If there is none,
    // the result is negative, for example -800 for a width of 800, and fails the checks just as 0
    // does.
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Rows are stride bytes apart, which may be more than width * 3 when rows are padded.
            // Each pixel takes three bytes at 24 bits. The cast makes the row offset a std::size_t
            // calculation.
            const std::uint8_t* p = &bgr[static_cast<std::size_t>(y) * stride + x * 3];
            // A pixel counts as black while its three channels sum to less than 120, because lossy
            // encoding rarely leaves bars at exactly zero. For instance 30, 40 and 49 sum to 119
            // and are skipped.
            if (p[0] + p[1] + p[2] < 3 * 40) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    // Both ends are inclusive, hence the + 1: columns 0 to 799 make a width of 800.
    return {right - left + 1, bottom - top + 1};
}

}  // namespace

TEST(ProbeFile, ADvdProgramStreamKeepsItsAspectThroughTheConversion) {
    // Stream 0 of such a file is the DVD navigation data, not the picture:
    // the 16:9 picture must fill the width of a wider-than-4:3 profile,
    // with bars above and below, not squeezed between bars at the sides.
    OutputProfile profile = TestProfile();
    // 800x480 is 1.67:1, wider than 4:3 but narrower than 16:9. A 16:9 picture of full width is
    // 800 / 1.778 = 450 rows high, which leaves 15 rows of bar above and below.
    profile.Width = 800;
    profile.Height = 480;
    const ProbeResult result = ProbeFile(Fixture("dvd_16x9.vob"), profile, 0, 0);
    ASSERT_TRUE(result.Accepted()) << result.SkipReason;
    SourceItem& item = *result.Item;
    EXPECT_EQ(item.SourceAspectText, "1.77777777777778");

    // The process id in the folder name keeps parallel runs from overwriting or removing each
    // other's output.
    const fs::path dir = fs::path(CLIVORA_MEDIA_FIXTURES).parent_path() / "file_probe_test" /
                         ("aspect-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // Only the first 0.4 s is converted. That is enough, since ActiveSize looks at a single
    // picture. It has to be set before the options are built from the item.
    item.TrimEndUs = 400000;
    BuildInputs window;
    window.OutputFolder = dir.string();
    int threadDemand = 0;
    const auto output = BuildOutputOptions(item, window, threadDemand);
    ASSERT_TRUE(output);
    const InputOptions input = BuildInputOptions(item);
    media::Transcoder task({{input.FileName, input.Options}}, TaskOutputOf(*output));
    // Run needs a stop flag. It stays false here, so the conversion is not interrupted.
    std::atomic<bool> stop{false};
    task.Run(stop, nullptr);

    const auto [width, height] = ActiveSize(output->FileName);
    // The margins allow for blurred edges. Had the picture been taken as 4:3, it would be 480 * 4
    // / 3 = 640 columns wide and fail clearly.
    EXPECT_GE(width, 796) << output->Options;
    EXPECT_NEAR(height, 450, 8) << output->Options;
    fs::remove_all(dir);
}

TEST(ProbeFile, FillsTheTextsOfAKnownFile) {
    const std::string path = Fixture("name with blanks äöü.mp4");
    const ProbeResult result = ProbeFile(path, TestProfile(), 0, 4);
    ASSERT_TRUE(result.Accepted()) << result.ErrorText;
    const SourceItem& item = *result.Item;
    // Four items come before this one, so the number is 5. Blanks and umlauts are kept in the
    // name, and only the dot turns into an underscore.
    EXPECT_EQ(item.OutputName, "name with blanks äöü_mp4_Output_5");
    EXPECT_EQ(item.DurationUs, 3000000);
    // 128000 + 768000 bit/s over 3 s: 0.336 MB.
    EXPECT_EQ(item.OutputSizeText, "0.3 MB");
}

TEST(ProbeFile, SmartFitRatesEstimateFromTheSource) {
    OutputProfile profile = TestProfile();
    // A rate of -1 means that the profile sets none, and the estimate then uses the source's rates
    // instead.
    profile.VideoBitRate = -1;
    profile.AudioBitRate = -1;
    const ProbeResult result = ProbeFile(Fixture("avi_mpeg4_mp3.avi"), profile, 0, 0);
    ASSERT_TRUE(result.Accepted());
    const SourceItem& item = *result.Item;
    // The expected text below is built with 128000, so the comparison means something only if the
    // source states that audio rate.
    ASSERT_EQ(item.SourceAudioBitRate, 128000);
    EXPECT_EQ(item.OutputSizeText, OutputSizeText(128000, item.SourceBitRate, item.DurationUs));
    // Both sides of the previous comparison come from OutputSizeText and would agree on "0.0 MB"
    // as well. This line rules that out.
    EXPECT_NE(item.OutputSizeText, "0.0 MB");
}

TEST(ProbeFile, ContainerRateStandsInWhenTheStreamStatesNone) {
    // Matroska states no bit rate for the video stream.
    const std::string path = Fixture("mkv_h264_vorbis.mkv");
    media::FFDecoder decoder;
    ASSERT_TRUE(decoder.Open(path));
    // A precondition of the test: if the stream did state a rate, the fallback to the container
    // would not be exercised.
    ASSERT_EQ(decoder.VideoBitRate(), 0);
    const std::int64_t container = decoder.BitRate();
    decoder.Close();
    const ProbeResult result = ProbeFile(path, TestProfile(), 0, 0);
    ASSERT_TRUE(result.Accepted());
    // Integer division drops the part below one kilobit before scaling back to bit/s, so 345678
    // would become 345000.
    EXPECT_EQ(result.Item->SourceBitRate, container / 1000 * 1000);
}

TEST(ProbeFile, SmallFileAndUnknownDuration) {
    // An MPEG-4 file of under 1 KB: its size shows in bytes, upper-cased.
    const std::string tiny = MadeClip("tiny.mp4",
                                      "-f lavfi -i color=c=black:size=16x16:rate=25:duration=0.2 "
                                      "-c:v mpeg4 -bitexact -map_metadata -1");
    const auto bytes = fs::file_size(tiny);
    // Up to and including 1024 bytes, FileSizeText counts in bytes. A larger clip would show KB
    // and miss the case meant here.
    ASSERT_LE(bytes, 1024u);
    ProbeResult result = ProbeFile(tiny, TestProfile(), 0, 0);
    ASSERT_TRUE(result.Accepted()) << result.SkipReason;
    EXPECT_EQ(result.Item->SourceSizeText, std::to_string(bytes) + " BYTE");
    // The square 16x16 picture gives a plain "1", without decimals or trailing zeros.
    EXPECT_EQ(result.Item->SourceAspectText, "1");

    // A raw H.264 stream knows no duration and cannot seek; it is still a video.
    const std::string raw = MadeClip("raw.h264",
                                     "-f lavfi -i testsrc=size=64x48:rate=25:duration=1 "
                                     "-c:v libx264 -preset ultrafast");
    result = ProbeFile(raw, TestProfile(), 0, 0);
    ASSERT_TRUE(result.Accepted()) << result.SkipReason;
    // An unknown duration is -1, and the trim end takes over the same value. The texts then read
    // "N/A" and the estimate "0.0 MB", although the profile has valid bit rates.
    EXPECT_EQ(result.Item->DurationUs, -1);
    EXPECT_EQ(result.Item->DurationText, "N/A");
    EXPECT_EQ(result.Item->TrimEndUs, -1);
    EXPECT_EQ(result.Item->OutputDurationText(), "N/A");
    EXPECT_EQ(result.Item->OutputSizeText, "0.0 MB");
    EXPECT_EQ(result.Item->SourceFormat, "H264");
}

TEST(ProbeFile, AcceptedFileLeavesTheDecoderOpenForTheThumbnail) {
    media::FFDecoder decoder;
    // This overload works on the caller's decoder, so the caller can go on using the file without
    // opening it again.
    ProbeResult result = ProbeFile(decoder, Fixture("avi_mpeg4_mp3.avi"), TestProfile(), 0, 0);
    ASSERT_TRUE(result.Accepted());
    EXPECT_TRUE(decoder.IsOpen());
    // CopyPictureScaled needs a picture to work on, so one is decoded first, as in ActiveSize. Its
    // success shows in the check of the copy below.
    decoder.DecodeNextPicture();
    std::vector<std::uint8_t> thumbnail;
    int stride = 0;
    // 640x480 scaled to a width of 50 is 37.5 rows high, rounded up to 38.
    EXPECT_TRUE(decoder.CopyPictureScaled(50, 38, 32, SWS_GAUSS, thumbnail, stride));

    // The same decoder, still open on the first file, is handed in again. After a refusal it has
    // to be closed, or a caller could take a thumbnail from a file that was not accepted.
    result = ProbeFile(decoder, Fixture("audio_only.mp3"), TestProfile(), 0, 0);
    EXPECT_FALSE(result.Accepted());
    EXPECT_FALSE(decoder.IsOpen());
}

TEST(ProbeTexts, DurationText) {
    EXPECT_EQ(DurationText(40000), "00:00:00.040");
    EXPECT_EQ(DurationText(40999), "00:00:00.040");  // milliseconds truncated
    EXPECT_EQ(DurationText(41000), "00:00:00.041");
    EXPECT_EQ(DurationText(0), "00:00:00.000");
    // 3723 s are 1 h, 2 min and 3 s. The remaining 456789 microseconds are cut to 456 ms, not
    // rounded to 457.
    EXPECT_EQ(DurationText(3723456789), "01:02:03.456");
    EXPECT_EQ(DurationText(360000000000), "100:00:00.000");  // hours not wrapped
    EXPECT_EQ(DurationText(-1), "N/A");
}

TEST(ProbeTexts, FileSizeText) {
    struct Case {
        std::int64_t bytes;
        const char* text;
    };
    // The units are steps of 1024, and each limit still belongs to the smaller unit: 1048576 bytes
    // are "1024.00 KB", and one byte more is "1.00 MB". In the last row the extra 5368709 bytes
    // are just under 0.005 GB, so the text stays at "10.00 GB".
    const Case cases[] = {
        {0, "0 Byte"},
        {512, "512 Byte"},
        {1024, "1024 Byte"},
        {1025, "1.00 KB"},
        {1536, "1.50 KB"},
        {1048576, "1024.00 KB"},
        {1048577, "1.00 MB"},
        {5 * 1048576 + 262144, "5.25 MB"},
        {1073741824, "1024.00 MB"},
        {1073741825, "1.00 GB"},
        {1610612736, "1.50 GB"},
        {10LL * 1073741824 + 5368709, "10.00 GB"},
    };
    for (const Case& c : cases) EXPECT_EQ(FileSizeText(c.bytes), c.text) << c.bytes;
}

TEST(ProbeTexts, OutputSizeText) {
    struct Case {
        std::int64_t audio, video, durationUs;
        const char* text;
    };
    // The 64-bit type matters: 120 * minute is 7200000000, more than a 32-bit int can hold.
    const std::int64_t minute = 60000000;
    // The size is the sum of both rates times the seconds, divided by 8, in decimal megabytes,
    // unlike the 1024 steps of FileSizeText. First row: 896000 * 5400 / 8 = 604800000 bytes, or
    // 604.8 MB. From 1000 MB on the text changes to GB.
    const Case cases[] = {
        {128000, 768000, 90 * minute, "604.8 MB"},
        {128000, 1500000, 120 * minute, "1.5 GB"},
        {0, 8000000, 2500000000, "2.5 GB"},    // 2500 MB
        {0, 8000000, 999960000, "1000.0 MB"},  // 999.96 MB: MB decided before rounding
        {0, 8000000, 1000000000, "1.0 GB"},    // exactly 1000 MB
        {0, 8000, 250000000, "0.3 MB"},        // 0.25 rounds half up
        {0, 8000, 150000000, "0.1 MB"},        // 0.15 is 0.149999999999999994
        {0, 0, 90 * minute, "0.0 MB"},
        {-1, 1000000, -1, "0.0 MB"},  // unknown duration and no audio
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OutputSizeText(c.audio, c.video, c.durationUs), c.text)
            << c.audio << " " << c.video << " " << c.durationUs;
    }
}

TEST(ProbeTexts, SourceKiloBitRate) {
    struct Case {
        std::int64_t video, container, kilobits;
    };
    // The stream's rate counts only strictly between 1000 and 5000000 bit/s. Outside that range
    // any container rate above zero takes precedence, and only without one does the stream's rate
    // return. Bits are cut to whole kilobits, so 4999999 gives 4999.
    const Case cases[] = {
        {500000, 700000, 500},    // the stream's own rate
        {1001, 700000, 1},        // lower end of the stream's range
        {4999999, 700000, 4999},  // upper end
        {1000, 700000, 700},      // outside: the container's
        {5000000, 700000, 700},
        {0, 700000, 700},
        {6000000, 0, 6000},  // no container rate: the stream's after all
        {0, 0, 0},
        {1000, 999, 0},  // a container rate under 1 kb/s is still stated
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SourceKiloBitRate(c.video, c.container), c.kilobits)
            << c.video << " " << c.container;
    }
}

TEST(ProbeTexts, SourceAspectText) {
    // A stated ratio wins over the picture size, since 720x576 alone would give 1.25. The text
    // carries up to 15 significant digits.
    EXPECT_EQ(SourceAspectText(16.0 / 9.0, 720, 576), "1.77777777777778");
    EXPECT_EQ(SourceAspectText(4.0 / 3.0, 640, 480), "1.33333333333333");
    // Zero or a negative ratio means that none is stated, and width divided by height is used: 640
    // / 480 here, 720 / 480 = 1.5 below.
    EXPECT_EQ(SourceAspectText(-1, 640, 480), "1.33333333333333");
    EXPECT_EQ(SourceAspectText(0, 720, 480), "1.5");
    // Without a height there is nothing to divide by, and the text is "0".
    EXPECT_EQ(SourceAspectText(-1, 0, 0), "0");
}

TEST(ProbeTexts, NamesFromThePath) {
    EXPECT_EQ(DefaultOutputName("/videos/clip.avi", 2), "clip_avi_Output_3");
    // The folder is dropped and every dot in the file name becomes an underscore, including the
    // one before the extension. The number is the count of earlier items plus one.
    EXPECT_EQ(DefaultOutputName("/home/a.b/a.b.c.mp4", 4), "a_b_c_mp4_Output_5");
    EXPECT_EQ(DefaultOutputName("noext", 0), "noext_Output_1");
    EXPECT_EQ(SourceFormatOf("/videos/clip.avi"), "AVI");
    EXPECT_EQ(SourceFormatOf("/videos/Clip.Mp4"), "MP4");
    EXPECT_EQ(SourceFormatOf("/videos.d/clip"), "");  // a dot in a folder is no extension
    // A name that ends in a dot has an empty extension, so the format is empty too, as it is for a
    // name with no dot.
    EXPECT_EQ(SourceFormatOf("/videos/clip."), "");
    EXPECT_EQ(SourceFormatOf("/videos/äö.webm"), "WEBM");
}

TEST(ProbeTexts, DuplicatePathsAreExactAndCaseSensitive) {
    SourceItemList list;
    auto item = std::make_unique<SourceItem>();
    item->SourceFile = "/videos/Clip.avi";
    list.Append(std::move(item));
    EXPECT_TRUE(ContainsSourceFile(list, "/videos/Clip.avi"));
    EXPECT_FALSE(ContainsSourceFile(list, "/videos/clip.avi"));
    // Paths are compared as plain text without trimming, so a trailing blank makes a different
    // file.
    EXPECT_FALSE(ContainsSourceFile(list, "/videos/Clip.avi "));
    EXPECT_FALSE(ContainsSourceFile(SourceItemList{}, "/videos/Clip.avi"));
}
