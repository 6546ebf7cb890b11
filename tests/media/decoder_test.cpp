// The probing decoder on the generated clips: facts, picture order, seeking,
// picture copies, broken input and calls on a closed decoder.
#include "Decoder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TextFormats.h"

namespace fs = std::filesystem;
using clivora::media::FFDecoder;

namespace {

std::string Fixture(const std::string& name) {
    return (fs::path(CLIVORA_MEDIA_FIXTURES) / name).string();
}

// A clip made here with the ffmpeg tool, once, into the build tree next to
// the shared fixtures. Written under a temporary name and renamed, so that
// test processes running side by side never read a half-written file.
std::string MadeClip(const std::string& name, const std::string& ffmpegArgs) {
    const fs::path dir = fs::path(CLIVORA_MEDIA_FIXTURES).parent_path() / "decoder_test";
    const fs::path target = dir / name;
    if (fs::exists(target)) return target.string();
    fs::create_directories(dir);
    const fs::path temporary = dir / (".part-" + std::to_string(getpid()) + "-" + name);
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + ffmpegArgs +
                                " '" + temporary.string() + "'";
    if (std::system(command.c_str()) != 0 || !fs::exists(temporary)) {
        ADD_FAILURE() << "could not run: " << command;
        return target.string();
    }
    fs::rename(temporary, target);
    return target.string();
}

struct Pixel {
    int b, g, r;
};

Pixel At(const std::vector<std::uint8_t>& image, int stride, int bytesPerPixel, int x, int y) {
    const std::size_t offset = static_cast<std::size_t>(y) * stride + x * bytesPerPixel;
    return {image[offset], image[offset + 1], image[offset + 2]};
}

}  // namespace

TEST(FFDecoder, ReportsContainerAndStreamFacts) {
    FFDecoder decoder;
    ASSERT_TRUE(decoder.Open(Fixture("avi_mpeg4_mp3.avi"))) << decoder.ErrorText();
    EXPECT_EQ(decoder.StreamCount(), 2);
    EXPECT_NEAR(decoder.DurationUs(), 3040000, 20000);
    EXPECT_EQ(decoder.FileSize(),
              static_cast<std::int64_t>(fs::file_size(Fixture("avi_mpeg4_mp3.avi"))));
    EXPECT_GT(decoder.BitRate(), 1000000);
    EXPECT_EQ(decoder.VideoCodecName(), "mpeg4");
    EXPECT_EQ(decoder.FrameRateNumerator(), 25);
    EXPECT_EQ(decoder.FrameRateDenominator(), 1);
    EXPECT_NEAR(decoder.VideoDurationUs(), 3000000, 40000);
    EXPECT_EQ(decoder.AudioCodecName(), "mp3");
    EXPECT_EQ(decoder.AudioChannels(), 2);
    EXPECT_EQ(decoder.AudioSampleRate(), 44100);
    EXPECT_EQ(decoder.AudioBitRate(), 128000);
    EXPECT_DOUBLE_EQ(decoder.DisplayAspect(), 4.0 / 3.0);
    // The stream's coded size before any picture is decoded.
    EXPECT_EQ(decoder.PictureWidth(), 640);
    EXPECT_EQ(decoder.PictureHeight(), 480);
    EXPECT_FALSE(decoder.HasPicture());
}

TEST(FFDecoder, DisplayAspectOfTheFirstVideoStream) {
    struct Case {
        const char* file;
        double aspect;
    };
    const Case cases[] = {
        {"anamorphic_16x9.mpg", 16.0 / 9.0},
        {"anamorphic_4x3.mkv", 4.0 / 3.0},
        {"odd_size.avi", 321.0 / 239.0},
        {"audio_only.mp3", -1},  // no picture at all
        {"dvd.vob", 4.0 / 3.0},  // stream 0 is the DVD navigation data
        {"dvd_16x9.vob", 16.0 / 9.0},
    };
    for (const Case& c : cases) {
        FFDecoder decoder;
        ASSERT_TRUE(decoder.Open(Fixture(c.file))) << decoder.ErrorText();
        EXPECT_DOUBLE_EQ(decoder.DisplayAspect(), c.aspect) << c.file;
    }
}

TEST(FFDecoder, AudioOnlyFileOpensButYieldsNoPicture) {
    FFDecoder decoder;
    ASSERT_TRUE(decoder.Open(Fixture("audio_only.wav"))) << decoder.ErrorText();
    EXPECT_EQ(decoder.VideoStreamIndex(), -1);
    EXPECT_EQ(decoder.VideoCodecName(), "");
    EXPECT_EQ(decoder.AudioCodecName(), "pcm_s16le");
    EXPECT_EQ(decoder.AudioChannels(), 2);
    EXPECT_FALSE(decoder.DecodeNextPicture());
    std::vector<std::uint8_t> image;
    int stride = 0;
    EXPECT_FALSE(decoder.CopyPicture(32, image, stride));
}

TEST(FFDecoder, DecodesEveryPictureInOrderThenReportsTheEnd) {
    // 75 pictures at 25 per second; the encoder left out the second one, so
    // the time stamps run 0, 80000, 120000 ... 3000000.
    FFDecoder decoder;
    ASSERT_TRUE(decoder.Open(Fixture("avi_mpeg4_mp3.avi"))) << decoder.ErrorText();
    std::vector<std::int64_t> times;
    while (decoder.DecodeNextPicture()) {
        times.push_back(decoder.PictureTimeUs());
        ASSERT_LT(times.size(), 1000u);
    }
    ASSERT_EQ(times.size(), 75u);
    EXPECT_EQ(times.front(), 0);
    EXPECT_EQ(times.back(), 3000000);
    for (std::size_t i = 1; i < times.size(); ++i) {
        EXPECT_GT(times[i], times[i - 1]) << i;
        EXPECT_EQ(times[i] % 40000, 0) << i;
    }
    EXPECT_TRUE(decoder.EndOfStream());
    EXPECT_FALSE(decoder.DecodeNextPicture());
    // The last picture stays available after the end.
    std::vector<std::uint8_t> image;
    int stride = 0;
    EXPECT_TRUE(decoder.CopyPicture(24, image, stride));

    // A rewind after the end starts over.
    EXPECT_TRUE(decoder.Seek(0));
    EXPECT_FALSE(decoder.EndOfStream());
    ASSERT_TRUE(decoder.DecodeNextPicture());
    EXPECT_EQ(decoder.PictureTimeUs(), 0);
}

TEST(FFDecoder, TimeStampsCountFromTheStartOfTheFile) {
    // MPEG-TS and program streams start their clocks well above zero.
    for (const char* file : {"mpegts.ts", "dvd.vob", "mpeg1.mpg"}) {
        FFDecoder decoder;
        ASSERT_TRUE(decoder.Open(Fixture(file))) << decoder.ErrorText();
        ASSERT_TRUE(decoder.DecodeNextPicture()) << file;
        EXPECT_GE(decoder.PictureTimeUs(), 0) << file;
        EXPECT_LT(decoder.PictureTimeUs(), 100000) << file;
    }
}

TEST(FFDecoder, SeekLandsOnAKeyPictureNearTheTarget) {
    struct Case {
        const char* file;
        std::int64_t target;
        std::int64_t earliest, latest;  // where the first picture may lie
    };
    const Case cases[] = {
        // Files with an index land on the key picture at or before the target:
        // mpeg4 with a key picture every 12 ...
        {"avi_mpeg4_mp3.avi", 2000000, 1500000, 2000000},
        // ... x264 with a single key picture at the start of this short clip.
        {"h264_aac.mp4", 2000000, 0, 0},
        {"mkv_h264_vorbis.mkv", 1000000, 0, 1000000},
        // MPEG streams have no index: the demuxer finds a time stamp at or
        // before the target and decoding starts at the next key picture
        // (every 12 pictures, 0.48 s).
        {"mpegts.ts", 1500000, 1000000, 2000000},
        {"mpeg2.mpg", 100000, 0, 600000},
    };
    for (const Case& c : cases) {
        FFDecoder decoder;
        ASSERT_TRUE(decoder.Open(Fixture(c.file))) << decoder.ErrorText();
        // Decode past the target first, so the seek really goes back.
        for (int i = 0; i < 80 && decoder.DecodeNextPicture(); ++i) {
        }
        EXPECT_TRUE(decoder.Seek(c.target)) << c.file;
        ASSERT_TRUE(decoder.DecodeNextPicture()) << c.file;
        EXPECT_GE(decoder.PictureTimeUs(), c.earliest) << c.file;
        EXPECT_LE(decoder.PictureTimeUs(), c.latest) << c.file;
    }
}

TEST(FFDecoder, CopiesPicturesInBgrByteOrderWithTheRightLevels) {
    // One colour, B=0xC0 G=0x60 R=0x30, through an RGB codec (exact) and
    // through limited- and full-range YUV (rounding and chroma loss allowed).
    struct Case {
        const char* name;
        const char* args;
        int tolerance;
    };
    const std::string source = "-f lavfi -i color=c=0x3060C0:size=64x48:rate=25:duration=0.4";
    const Case cases[] = {
        {"solid_bgr0.mkv", ",format=bgr0 -c:v ffv1", 0},
        {"solid_yuv.mp4", " -c:v mpeg4 -q:v 1 -pix_fmt yuv420p", 6},
        {"solid_yuvj.avi", " -c:v mjpeg -q:v 1 -pix_fmt yuvj420p", 6},
    };
    for (const Case& c : cases) {
        FFDecoder decoder;
        ASSERT_TRUE(decoder.Open(MadeClip(c.name, source + c.args))) << decoder.ErrorText();
        ASSERT_TRUE(decoder.DecodeNextPicture()) << c.name;
        for (int bits : {24, 32}) {
            std::vector<std::uint8_t> image;
            int stride = 0;
            ASSERT_TRUE(decoder.CopyPicture(bits, image, stride)) << c.name;
            EXPECT_EQ(stride, 64 * bits / 8);
            ASSERT_EQ(image.size(), static_cast<std::size_t>(stride) * 48);
            const Pixel p = At(image, stride, bits / 8, 32, 24);
            EXPECT_NEAR(p.b, 0xC0, c.tolerance) << c.name << " " << bits;
            EXPECT_NEAR(p.g, 0x60, c.tolerance) << c.name << " " << bits;
            EXPECT_NEAR(p.r, 0x30, c.tolerance) << c.name << " " << bits;
            if (bits == 32) {
                EXPECT_EQ(image[static_cast<std::size_t>(24) * stride + 32 * 4 + 3], 255);
            }
        }
    }
}

TEST(FFDecoder, ScaledCopyKeepsTheColourBars) {
    // SMPTE bars: the sixth of the seven upper bars is red, the seventh blue.
    FFDecoder decoder;
    ASSERT_TRUE(decoder.Open(Fixture("h264_aac.mov"))) << decoder.ErrorText();
    ASSERT_TRUE(decoder.DecodeNextPicture());
    const double hermite[2] = {0, 0};
    struct Case {
        int flags;
        const double* params;
    };
    for (const Case& c : {Case{SWS_GAUSS, nullptr}, Case{SWS_BICUBIC, hermite}}) {
        std::vector<std::uint8_t> image;
        int stride = 0;
        ASSERT_TRUE(decoder.CopyPictureScaled(70, 36, 24, c.flags, image, stride, c.params, 4));
        EXPECT_EQ(stride, 212);  // 210 bytes padded to a multiple of 4
        ASSERT_EQ(image.size(), 212u * 36);
        const Pixel red = At(image, stride, 3, 55, 10);
        const Pixel blue = At(image, stride, 3, 65, 10);
        EXPECT_GT(red.r, 150);
        EXPECT_LT(red.b, 60);
        EXPECT_GT(blue.b, 150);
        EXPECT_LT(blue.r, 60);
    }
}

TEST(FFDecoder, CopiesIntoCallerMemoryWithoutTouchingThePadding) {
    FFDecoder decoder;
    ASSERT_TRUE(decoder.Open(Fixture("odd_size.avi"))) << decoder.ErrorText();
    ASSERT_TRUE(decoder.DecodeNextPicture());
    ASSERT_EQ(decoder.PictureWidth(), 321);
    ASSERT_EQ(decoder.PictureHeight(), 239);

    const int stride = 321 * 4 + 12;
    std::vector<std::uint8_t> memory(static_cast<std::size_t>(stride) * 239, 0xAB);
    ASSERT_TRUE(decoder.CopyPictureTo(32, memory.data(), stride));
    for (int y = 0; y < 239; ++y) {
        for (int x = 321 * 4; x < stride; ++x) {
            ASSERT_EQ(memory[static_cast<std::size_t>(y) * stride + x], 0xAB) << y;
        }
        ASSERT_EQ(memory[static_cast<std::size_t>(y) * stride + 320 * 4 + 3], 255) << y;
    }
    // Too short a row is refused rather than overrun.
    EXPECT_FALSE(decoder.CopyPictureTo(32, memory.data(), 321 * 4 - 1));
    EXPECT_FALSE(decoder.CopyPictureTo(16, memory.data(), stride));

    // Tightly packed and padded rows of an odd width (the sanitizer build
    // catches a conversion that writes past the last row).
    std::vector<std::uint8_t> packed;
    int packedStride = 0;
    ASSERT_TRUE(decoder.CopyPicture(24, packed, packedStride));
    EXPECT_EQ(packedStride, 963);
    EXPECT_EQ(packed.size(), 963u * 239);
    ASSERT_TRUE(decoder.CopyPicture(24, packed, packedStride, 4));
    EXPECT_EQ(packedStride, 964);  // 963 bytes padded to a multiple of 4
}

TEST(FFDecoder, FileInfoHasTheDurationWhereTheEditorReadsIt) {
    FFDecoder decoder;
    ASSERT_TRUE(decoder.Open(Fixture("avi_mpeg4_mp3.avi"))) << decoder.ErrorText();
    const std::string info = decoder.FileInfoText();
    EXPECT_EQ(info.rfind("Input #0, avi, from '", 0), 0u) << info;
    const std::size_t d = info.find("Duration: ");
    ASSERT_NE(d, std::string::npos) << info;
    EXPECT_EQ(info.substr(d + 10, 11), "00:00:03.04") << info;
    EXPECT_EQ(clivora::ParseClock(info.substr(d + 10, 8)), 3000000);
    EXPECT_NE(info.find("Stream #0:0: Video: mpeg4"), std::string::npos) << info;
    EXPECT_NE(info.find("640x480"), std::string::npos) << info;
    EXPECT_NE(info.find(", 25 fps"), std::string::npos) << info;
    EXPECT_NE(info.find("Stream #0:1: Audio: mp3"), std::string::npos) << info;
}

TEST(FFDecoder, BrokenFilesFailToOpenWithAReason) {
    for (const char* file : {"zero_bytes.avi", "random_bytes.mp4", "text_as_video.avi",
                             "truncated.mp4", "no such file.avi"}) {
        FFDecoder decoder;
        EXPECT_FALSE(decoder.Open(Fixture(file))) << file;
        EXPECT_FALSE(decoder.ErrorText().empty()) << file;
        EXPECT_FALSE(decoder.IsOpen());
        EXPECT_FALSE(decoder.DecodeNextPicture());
    }
}

TEST(FFDecoder, RefusesPipesInsteadOfBlockingOnThem) {
    const fs::path pipe = fs::temp_directory_path() / ("decoder-test-" + std::to_string(getpid()));
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    FFDecoder decoder;
    EXPECT_FALSE(decoder.Open(pipe.string()));
    EXPECT_FALSE(decoder.ErrorText().empty());
    fs::remove(pipe);
}

TEST(FFDecoder, TruncatedFileDecodesWhatItHasAndEnds) {
    FFDecoder decoder;
    ASSERT_TRUE(decoder.Open(Fixture("truncated.avi"))) << decoder.ErrorText();
    int count = 0;
    while (decoder.DecodeNextPicture() && count < 1000) ++count;
    EXPECT_GT(count, 10);
    EXPECT_LT(count, 75);
    EXPECT_TRUE(decoder.EndOfStream());
    EXPECT_TRUE(decoder.Seek(500000));
    EXPECT_TRUE(decoder.DecodeNextPicture());
}

TEST(FFDecoder, EveryCallIsSafeOnAClosedDecoder) {
    FFDecoder fresh;
    FFDecoder closed;
    ASSERT_TRUE(closed.Open(Fixture("avi_mpeg4_mp3.avi")));
    ASSERT_TRUE(closed.DecodeNextPicture());
    closed.Close();
    for (FFDecoder* decoder : {&fresh, &closed}) {
        EXPECT_FALSE(decoder->IsOpen());
        EXPECT_EQ(decoder->StreamCount(), 0);
        EXPECT_FALSE(decoder->Seek(0));
        EXPECT_FALSE(decoder->DecodeNextPicture());
        EXPECT_FALSE(decoder->HasPicture());
        EXPECT_FALSE(decoder->EndOfStream());
        EXPECT_EQ(decoder->PictureWidth(), 0);
        EXPECT_EQ(decoder->PictureHeight(), 0);
        EXPECT_EQ(decoder->PictureTimeUs(), -1);
        std::vector<std::uint8_t> image;
        int stride = 0;
        EXPECT_FALSE(decoder->CopyPicture(32, image, stride));
        EXPECT_FALSE(decoder->CopyPictureScaled(50, 38, 32, SWS_GAUSS, image, stride));
        std::uint8_t pixel[4] = {};
        EXPECT_FALSE(decoder->CopyPictureTo(32, pixel, 4));
        EXPECT_EQ(decoder->DurationUs(), -1);
        EXPECT_EQ(decoder->FileSize(), -1);
        EXPECT_EQ(decoder->BitRate(), 0);
        EXPECT_EQ(decoder->VideoCodecName(), "");
        EXPECT_EQ(decoder->VideoBitRate(), 0);
        EXPECT_EQ(decoder->FrameRateNumerator(), 0);
        EXPECT_EQ(decoder->VideoDurationUs(), -1);
        EXPECT_EQ(decoder->AudioCodecName(), "");
        EXPECT_EQ(decoder->AudioBitRate(), -1);
        EXPECT_EQ(decoder->AudioChannels(), -1);
        EXPECT_EQ(decoder->AudioSampleRate(), -1);
        EXPECT_EQ(decoder->DisplayAspect(), -1);
        EXPECT_EQ(decoder->FileInfoText(), "");
    }
}

TEST(FFDecoder, ReopeningReplacesTheOpenFile) {
    FFDecoder decoder;
    ASSERT_TRUE(decoder.Open(Fixture("avi_mpeg4_mp3.avi")));
    ASSERT_TRUE(decoder.DecodeNextPicture());
    ASSERT_TRUE(decoder.Open(Fixture("name with blanks äöü.mp4"))) << decoder.ErrorText();
    EXPECT_FALSE(decoder.HasPicture());
    EXPECT_EQ(decoder.VideoCodecName(), "h264");
    ASSERT_TRUE(decoder.DecodeNextPicture());
    EXPECT_EQ(decoder.PictureWidth(), 320);
    // A failed open leaves the decoder closed, not on the previous file.
    EXPECT_FALSE(decoder.Open(Fixture("zero_bytes.avi")));
    EXPECT_FALSE(decoder.IsOpen());
}
