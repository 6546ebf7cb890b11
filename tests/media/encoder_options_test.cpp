/*
 * Turns option strings into settings and compares the results with literals. Most tests pass a
 * whole string through Out and then read plain fields, or use Option for values kept as text per
 * stream kind, 'v' or 'a'. The thread tests feed those parsed settings on into DecoderThreads and
 * FilterThreads, with expectations computed from the processor count of the machine they run on.
 * Malformed input has to surface as an OptionError while parsing, before any settings come back.
 */
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/macros.h>
}

#include "EncoderOptions.h"
#include "TranscodeSupport.h"

using namespace clivora::media;

namespace {

// The guess reaches the parser as a callback and matters for a target that names no norm: "
// -target dvd" becomes 720x576 with Pal, but is refused with the default Unknown.
OutputSettings Out(const std::string& text, TvNorm guess = TvNorm::Unknown) {
    return ParseOutputOptions(text, [=] { return guess; });
}

// Returns the first pair with that key. A missing option and an option with an empty value both
// come back as "", so comparing with "" shows only that no value was set for that kind of stream.
std::string Option(const OutputSettings& s, char kind, const std::string& name) {
    for (const auto& [key, value] : s.CodecOptionsFor(kind)) {
        if (key == name) return value;
    }
    return "";
}

}  // namespace

TEST(SplitOptionText, BlanksAndQuotes) {
    using V = std::vector<std::string>;
    // Empty text gives an empty list, not a list holding one empty word.
    EXPECT_EQ(SplitOptionText(""), V{});
    EXPECT_EQ(SplitOptionText("  -qscale 4  -b:a 128k "), (V{"-qscale", "4", "-b:a", "128k"}));
    EXPECT_EQ(SplitOptionText(" -vf \"crop=1:2:3:4,scale=320:240\" -t 5"),
              (V{"-vf", "crop=1:2:3:4,scale=320:240", "-t", "5"}));
    // A closing quote does not end the word. Quotes only stop blanks from splitting, so the c
    // right after the quote joins "a b" to make "a bc".
    EXPECT_EQ(SplitOptionText("-vf \"a b\"c"), (V{"-vf", "a bc"}));
    EXPECT_THROW(SplitOptionText("-vf \"scale=1:2"), OptionError);
}

TEST(InputOptions, KnownAndRefused) {
    const InputSettings in = ParseInputOptions(" -vn -ss 1.5");
    EXPECT_TRUE(in.noVideo);
    EXPECT_EQ(in.startUs, 1500000);
    // Clock notation and plain seconds both end up in microseconds: 1 minute and 2.5 seconds are
    // 62.5 s, or 62500000.
    EXPECT_EQ(ParseInputOptions(" -ss 00:01:02.5").startUs, 62500000);
    EXPECT_FALSE(ParseInputOptions(" -ss 0").noVideo);
    // In order: an option that is accepted only for outputs, a missing value, a value that is no
    // time, a word without an option in front, and a thread count that is no number.
    for (const char* bad : {" -b:v 100k", " -ss", " -ss abc", " stray", " -threads x"}) {
        EXPECT_THROW(ParseInputOptions(bad), OptionError) << bad;
    }
}

TEST(OutputOptions, ABuilderStringReadsAsTheToolsReadIt) {
    const OutputSettings s = Out(
        " -vol 512 -qscale 4  -b:a 128k -ac 2 -ar 44100 -r 15000/1001 -c:a aac -astrict "
        "experimental -c:v mpeg4 -tag:v DIVX -vstrict unofficial -aspect 1.33333333333333 -t 12.5 "
        "-sn -vf \"crop=320:240:0:0,pad=320:240:0:0,scale=320:240\" -threads 2");
    EXPECT_EQ(s.volume, 512);
    EXPECT_EQ(s.qscale, 4.0);
    // Codec options stay text. The suffix in "128k" is not expanded here, and the :a keeps the
    // value away from the video options checked next.
    EXPECT_EQ(Option(s, 'a', "b"), "128k");
    EXPECT_EQ(Option(s, 'v', "b"), "");
    EXPECT_EQ(s.channels, 2);
    EXPECT_EQ(s.sampleRate, 44100);
    ASSERT_TRUE(s.frameRate);
    // Cross multiplication compares the ratios themselves, so the test holds whether or not the
    // parser reduces the fraction.
    EXPECT_EQ(s.frameRate->num * 1001, s.frameRate->den * 15000);
    EXPECT_EQ(s.audioCodec, "aac");
    // The prefixed spellings -astrict and -vstrict both land under the key "strict", each for its
    // own kind of stream.
    EXPECT_EQ(Option(s, 'a', "strict"), "experimental");
    EXPECT_EQ(Option(s, 'v', "strict"), "unofficial");
    EXPECT_EQ(s.videoCodec, "mpeg4");
    EXPECT_EQ(s.videoTag, MKTAG('D', 'I', 'V', 'X'));
    ASSERT_TRUE(s.aspect);
    // The 15 digits of 1.33333333333333 are slightly less than 4/3, yet the parser has to arrive
    // at exactly 4:3. Storing the decimal digits as a literal fraction would fail here.
    EXPECT_EQ(s.aspect->num * 3, s.aspect->den * 4);
    EXPECT_EQ(s.durationUs, 12500000);
    EXPECT_TRUE(s.noSubtitles);
    EXPECT_EQ(s.videoFilters, "crop=320:240:0:0,pad=320:240:0:0,scale=320:240");
    // A thread count without a stream suffix goes to both encoders.
    EXPECT_EQ(Option(s, 'v', "threads"), "2");
    EXPECT_EQ(Option(s, 'a', "threads"), "2");
}

TEST(DecoderThreads, TheDecoderTakesTheProcessorsTheEncoderLeaves) {
    // The expected count is capped at 16, so the test also holds on machines with more processors.
    const int processors = std::min(av_cpu_count(), 16);
    // What remains after the encoder's share, but at least one. With 8 processors, left(1) is "7"
    // and left(64) is "1".
    const auto left = [&](int taken) { return std::to_string(std::max(1, processors - taken)); };
    AVCodecParameters small{}, large{}, sound{};
    small.codec_type = large.codec_type = AVMEDIA_TYPE_VIDEO;
    sound.codec_type = AVMEDIA_TYPE_AUDIO;
    small.width = 1280, small.height = 720;
    large.width = 1920, large.height = 1080;
    // An unset input means that the input options gave no thread count. A count given there is
    // passed on unchanged, even "1" for the 1080p picture, where the minimum of two would
    // otherwise apply.
    const struct {
        std::optional<std::string> input;
        const char* output;
        const AVCodecParameters* stream;
        std::string threads;
    } cases[] = {
        {std::nullopt, " -c:v mpeg4", &small, std::to_string(processors)},
        {std::nullopt, " -threads auto", &small, std::to_string(processors)},
        {std::nullopt, " -threads 0", &small, std::to_string(processors)},
        {std::nullopt, " -threads 1", &small, left(1)},
        {std::nullopt, " -threads 64", &small, "1"},
        {std::nullopt, " -threads 64 -threads 1", &small, left(1)},
        {std::string("3"), " -threads 64", &small, "3"},
        // A 1080p picture decodes on two threads at least; sound does not.
        {std::nullopt, " -threads 64", &large, "2"},
        {std::nullopt, " -threads 64", &sound, "1"},
        {std::string("1"), " -threads 64", &large, "1"},
    };
    // On 8 processors, " -threads 1" leaves 7 for the decoder, while no count, "auto" and "0"
    // leave all 8. With " -threads 64 -threads 1" only the last count is subtracted, giving 7
    // again.
    for (const auto& c : cases) {
        EXPECT_EQ(DecoderThreads(c.input, Out(c.output), c.stream), c.threads)
            << c.output << " " << c.stream->width;
    }
}

TEST(FilterThreads, AToneMappingChainTakesEveryProcessor) {
    const int processors = std::min(av_cpu_count(), 16);
    EXPECT_EQ(FilterThreads(Out(" -threads 64 -vf \"scale=800:480\"")), 1);
    // The encoder's 64 threads are not subtracted here, unlike in DecoderThreads. The tonemap
    // chain gets the full capped count, whereas the plain scale above stays at one thread.
    EXPECT_EQ(FilterThreads(Out(" -threads 64 -vf \"zscale=t=linear:npl=100,format=gbrpf32le,"
                                "zscale=p=bt709,tonemap=tonemap=hable:desat=0:peak=10\"")),
              processors);
}

// What today's profiles add: constant quality, the encoders' presets, the
// tag, the pixel format and the muxer's flags.
TEST(OutputOptions, EncoderOwnOptionsPixelFormatAndMuxerFlags) {
    const OutputSettings s =
        Out(" -crf 40 -b:v 0 -c:v libvpx-vp9 -deadline good -cpu-used 4 -row-mt 1 "
            "-pix_fmt yuv420p -movflags +faststart -tag:v hvc1");
    EXPECT_EQ(Option(s, 'v', "crf"), "40");
    // An encoder option without a stream suffix, such as -crf, goes to the video side only, unlike
    // -threads.
    EXPECT_EQ(Option(s, 'a', "crf"), "");
    // The zero must survive as a value of its own: libvpx-vp9 needs a bit rate of 0 together with
    // crf for constant quality.
    EXPECT_EQ(Option(s, 'v', "b"), "0");
    EXPECT_EQ(Option(s, 'v', "deadline"), "good");
    EXPECT_EQ(Option(s, 'v', "cpu-used"), "4");
    EXPECT_EQ(Option(s, 'v', "row-mt"), "1");
    EXPECT_EQ(s.pixelFormat, "yuv420p");
    EXPECT_EQ(s.videoTag, MKTAG('h', 'v', 'c', '1'));
    // The muxer flag is kept in a separate list of pairs, with its leading plus sign, and is the
    // only entry there.
    ASSERT_EQ(s.formatOptions.size(), 1u);
    EXPECT_EQ(s.formatOptions[0].first, "movflags");
    EXPECT_EQ(s.formatOptions[0].second, "+faststart");
    // An encoder that has no such option ignores it, as the tools do.
    EXPECT_EQ(Option(Out(" -c:v mpeg4 -preset fast"), 'v', "preset"), "fast");
}

TEST(OutputOptions, LaterOptionsWin) {
    const OutputSettings s = Out(" -b:v 300k -b:v 500k -c:a copy -c:a mp2 -vn -c:s copy");
    EXPECT_EQ(Option(s, 'v', "b"), "500k");
    EXPECT_EQ(s.audioCodec, "mp2");
    EXPECT_TRUE(s.noVideo);
    EXPECT_TRUE(s.copySubtitles);
}

TEST(OutputOptions, TargetsSetTheDiscStandard) {
    struct Case {
        const char* options;
        TvNorm guess;
        const char* format;
        int width, height, rateNum, rateDen, sampleRate;
        const char* audio;
        const char* videoRate;
    };
    const Case cases[] = {
        {" -target pal-vcd", TvNorm::Unknown, "vcd", 352, 288, 25, 1, 44100, "mp2", "1150000"},
        {" -target ntsc-vcd", TvNorm::Unknown, "vcd", 352, 240, 30000, 1001, 44100, "mp2",
         "1150000"},
        {" -target pal-svcd", TvNorm::Unknown, "svcd", 480, 576, 25, 1, 44100, "mp2", "2040000"},
        {" -target ntsc-dvd", TvNorm::Unknown, "dvd", 720, 480, 30000, 1001, 48000, "ac3",
         "6000000"},
        {" -target film-dvd", TvNorm::Unknown, "dvd", 720, 480, 24000, 1001, 48000, "ac3",
         "6000000"},
        {" -target dvd", TvNorm::Pal, "dvd", 720, 576, 25, 1, 48000, "ac3", "6000000"},
        // A bit rate before the target is replaced by the target's; one after it wins.
        {" -b:v 900k -target pal-dvd -b:a 192k", TvNorm::Unknown, "dvd", 720, 576, 25, 1, 48000,
         "ac3", "6000000"},
        {" -target pal-dvd -b:v 900k -c:a mp2 -ar 44100", TvNorm::Unknown, "dvd", 720, 576, 25, 1,
         44100, "mp2", "900k"},
    };
    for (const auto& c : cases) {
        // The guess counts only for the row with the bare " -target dvd". The other targets carry
        // pal, ntsc or film in their names, and those rows pass Unknown.
        const OutputSettings s = Out(c.options, c.guess);
        EXPECT_EQ(s.format, c.format) << c.options;
        EXPECT_EQ(s.width, c.width) << c.options;
        EXPECT_EQ(s.height, c.height) << c.options;
        ASSERT_TRUE(s.frameRate) << c.options;
        EXPECT_EQ(s.frameRate->num, c.rateNum) << c.options;
        EXPECT_EQ(s.frameRate->den, c.rateDen) << c.options;
        EXPECT_EQ(s.sampleRate, c.sampleRate) << c.options;
        EXPECT_EQ(s.audioCodec, c.audio) << c.options;
        EXPECT_EQ(Option(s, 'v', "b"), c.videoRate) << c.options;
    }
    // The loop compares only the video rate, so the order rule is checked here for audio: the
    // target overwrites an earlier 192k with 448000, and a later 192k stays.
    EXPECT_EQ(Option(Out(" -b:a 192k -target pal-dvd"), 'a', "b"), "448000");
    EXPECT_EQ(Option(Out(" -target pal-dvd -b:a 192k"), 'a', "b"), "192k");
}

TEST(OutputOptions, UnknownOptionsAndMalformedValuesAreRefused) {
    // Being valid for the ffmpeg tool is not enough: -s and -vcodec are refused too. Codec names
    // must exist and fit their stream, so libx264 fails as audio. Values of encoder options are
    // checked against the chosen encoder, which is why -cpu-used 99 fails for libvpx-vp9.
    const char* cases[] = {
        " -bogus 1",
        " -b:v abc",
        " -b:a",
        " -r x",
        " -r 0",
        " -ar x",
        " -ar 44100.5",
        " -ac 1.5",
        " -ac two",
        " -aspect 0",
        " -aspect x",
        " -f nosuchformat",
        " -c:v nosuchcodec",
        " -c:a libx264",
        " -c:v aac",
        " -c:s mov_text",
        " -tag:v TOOLONG",
        " -qscale x",
        " -vol loud",
        " -t soon",
        " -astrict maybe",
        " -target vhs",
        " -target dvd",
        " -s 320x240",
        " -pix_fmt nosuchformat",
        " -c:v libx265 -crf high",
        " -c:v libvpx-vp9 -cpu-used 99",
        " -vcodec mpeg4",
        "-t 5 extra",
        " -vf \"scale=1:2",
    };
    for (const char* c : cases) EXPECT_THROW(Out(c), OptionError) << c;
}
