/*
 * Checks the reader of output profile catalogues, mostly against texts built in memory. Block()
 * turns a BlockOptions into the lines of one profile and File() wraps the blocks in the product
 * lines, so a test can change one part and leave the rest valid. The reader depends on the
 * position of lines, which is why some tests add a second block: a wrong line count in the first
 * shows up there. Refused input is expected to throw CatalogueError. Further tests cover loading
 * from disk, the encoder list defaults and the splitting of value lists.
 */
#include "Catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

using namespace clivora;

namespace {

// Numbers are kept as strings so that a test can put in text that is no number. Tests name only
// the fields they change, and C++ wants those designators in the order of declaration: category,
// name, encoderLists, width, tail, opening.
struct BlockOptions {
    std::string category = "1";
    std::string name = "Profile";
    // Lines between the channel list and the ignored line before Width.
    std::string encoderLists =
        "\t\t<AudioEnclist>aac,libmp3lame</AudioEnclist>\n"
        "\t\t<VideoEnclist>libx264,mpeg4</VideoEnclist>\n";
    std::string width = "320";
    // Lines between Reserved3 and the two closing lines.
    std::string tail =
        "\t\t<AudioEncoder>aac</AudioEncoder>\n"
        "\t\t<VideoEncoder>libx264</VideoEncoder>\n"
        "\t\t<Norm>2</Norm>\n"
        "\t\t<Formate>4</Formate>\n";
    std::string opening;  // replaces the opening line when set
};

// A given opening replaces the whole first line, category included. The default one carries five
// quoted values in the order the reader takes them: number, extension, tag, icon, category.
// Further down, tags such as FrameRate and VideoBitRate occur twice, once with a list and once
// with the default number.
std::string Block(const BlockOptions& o) {
    const std::string opening =
        o.opening.empty() ? "\t<Profile Number=\"7\" Extension=\".mp4\" Tag=\"mp4\" Icon=\"MP4\" "
                            "Category=\"" +
                                o.category + "\">\n"
                          : o.opening + "\n";
    return opening + "\t\t<Name>" + o.name +
           "</Name>\n"
           "\t\t<Lists>\n"
           "\t\t<Remark>a remark</Remark>\n"
           "\t\t<Resolution>320*240,Smart Fit</Resolution>\n"
           "\t\t<FrameRate>29.97 fps,Smart Fit</FrameRate>\n"
           "\t\t<VideoBitRate>768 kbps</VideoBitRate>\n"
           "\t\t<AudioBitRate>128 kbps</AudioBitRate>\n"
           "\t\t<SampleRate>44100 Hz</SampleRate>\n"
           "\t\t<Channels>2 Channels Stereo</Channels>\n" +
           o.encoderLists +
           "\t\t</Lists>\n"
           "\t\t<Width>" +
           o.width +
           "</Width>\n"
           "\t\t<Defaults>\n"
           "\t\t<Height>240</Height>\n"
           "\t\t<VideoBitRate>768000</VideoBitRate>\n"
           "\t\t<FrameRate>29970</FrameRate>\n"
           "\t\t<SampleRate>44100</SampleRate>\n"
           "\t\t<AudioBitRate>128000</AudioBitRate>\n"
           "\t\t<Channels>2</Channels>\n"
           "\t\t<Reserved1>1</Reserved1>\n"
           "\t\t<Reserved2>2</Reserved2>\n"
           "\t\t<Reserved3>3</Reserved3>\n" +
           o.tail +
           "\t\t</Defaults>\n"
           "\t</Profile>\n";
}

std::string File(const std::vector<BlockOptions>& blocks) {
    std::string text = "<Product>\n";
    for (const auto& b : blocks) text += Block(b);
    return text + "</Product>\n";
}

}  // namespace

TEST(Catalogue, ReadsEveryFieldOfAFullBlock) {
    const auto c = ProfileCatalogue::Parse(File({BlockOptions{.name = "Lumia 320x240 (*.mp4)"}}));
    ASSERT_EQ(c.Count(), 1);
    const OutputProfile& f = c.At(0);
    EXPECT_EQ(f.Number, 7);
    EXPECT_EQ(f.Extension, ".mp4");
    EXPECT_EQ(f.Tag, "mp4");
    EXPECT_EQ(f.IconName, "MP4");
    EXPECT_EQ(f.Category, 1);
    EXPECT_EQ(f.DisplayName, "Lumia 320x240 (*.mp4)");
    EXPECT_EQ(f.Remark, "a remark");
    EXPECT_EQ(f.ResolutionList, "320*240,Smart Fit");
    EXPECT_EQ(f.FrameRateList, "29.97 fps,Smart Fit");
    EXPECT_EQ(f.VideoBitRateList, "768 kbps");
    EXPECT_EQ(f.AudioBitRateList, "128 kbps");
    EXPECT_EQ(f.SampleRateList, "44100 Hz");
    EXPECT_EQ(f.ChannelsList, "2 Channels Stereo");
    EXPECT_EQ(f.AudioEncoderList, "aac,libmp3lame");
    EXPECT_EQ(f.VideoEncoderList, "libx264,mpeg4");
    EXPECT_EQ(f.Width, 320);
    EXPECT_EQ(f.Height, 240);
    EXPECT_EQ(f.VideoBitRate, 768000);
    // The file holds the frame rate in thousandths: 29970 / 1000 = 29.97.
    EXPECT_DOUBLE_EQ(f.FrameRate, 29.97);
    EXPECT_EQ(f.SampleRate, 44100);
    EXPECT_EQ(f.AudioBitRate, 128000);
    EXPECT_EQ(f.Channels, 2);
    // One check for three fields: 1 x 100 + 2 x 10 + 3 = 123, so swapped values fail as well.
    EXPECT_EQ(f.Reserved1 * 100 + f.Reserved2 * 10 + f.Reserved3, 123);
    EXPECT_EQ(f.AudioEncoder, "aac");
    EXPECT_EQ(f.VideoEncoder, "libx264");
    EXPECT_EQ(f.Norm, 2);
    EXPECT_EQ(f.Container, 4);
}

TEST(Catalogue, OptionalLineForms) {
    // Lists and tail are set separately because optional lines occur in two places. For an absent
    // line the expected value is an empty string or 0.
    struct Case {
        const char* what;
        std::string encoderLists;
        std::string tail;
        std::string audioList, videoList, audioEncoder, videoEncoder;
        int norm, container;
    };
    const Case cases[] = {
        {"no encoder list lines: the line after the channels is the ignored one", "", "", "", "",
         "", "", 0, 0},
        {"empty audio list tag only", "\t\t<AudioEnclist/>\n", "", "", "", "", "", 0, 0},
        {"empty audio tag then a video list",
         "\t\t<AudioEnclist/>\n\t\t<VideoEnclist>flv</VideoEnclist>\n", "", "", "flv", "", "", 0,
         0},
        {"video list only", "\t\t<VideoEnclist>wmv2</VideoEnclist>\n", "", "", "wmv2", "", "", 0,
         0},
        {"both empty forms", "\t\t<AudioEnclist/>\n\t\t<VideoEnclist/>\n", "", "", "", "", "", 0,
         0},
        {"empty encoder tags, norm only", "",
         "\t\t<AudioEncoder/>\n\t\t<VideoEncoder/>\n\t\t<Norm>1</Norm>\n", "", "", "", "", 1, 0},
        {"video encoder and container only", "",
         "\t\t<VideoEncoder>mpeg4</VideoEncoder>\n\t\t<Formate>9</Formate>\n", "", "", "", "mpeg4",
         0, 9},
        {"audio encoder only", "", "\t\t<AudioEncoder>mp2</AudioEncoder>\n", "", "", "mp2", "", 0,
         0},
    };
    for (const auto& c : cases) {
        BlockOptions b{.encoderLists = c.encoderLists, .tail = c.tail};
        // Two blocks, so a misread line count would break the second one.
        const auto cat = ProfileCatalogue::Parse(File({b, BlockOptions{.name = "second"}}));
        ASSERT_EQ(cat.Count(), 2) << c.what;
        const OutputProfile& f = cat.At(0);
        EXPECT_EQ(f.AudioEncoderList, c.audioList) << c.what;
        EXPECT_EQ(f.VideoEncoderList, c.videoList) << c.what;
        EXPECT_EQ(f.AudioEncoder, c.audioEncoder) << c.what;
        EXPECT_EQ(f.VideoEncoder, c.videoEncoder) << c.what;
        EXPECT_EQ(f.Norm, c.norm) << c.what;
        EXPECT_EQ(f.Container, c.container) << c.what;
        // Width comes after the optional lists and the ignored line, so 320 here shows that the
        // reader used up just the lines that were there.
        EXPECT_EQ(f.Width, 320) << c.what;
        EXPECT_EQ(cat.At(1).DisplayName, "second") << c.what;
    }
}

// Profiles of today's targets carry a <Features> line after <Formate>; files
// without it read as before.
TEST(Catalogue, FeaturesLineIsOptional) {
    // The line is appended to the tail and so stands after Formate. The second block has none and
    // must come out empty, not with the first block's features.
    BlockOptions withFeatures;
    withFeatures.tail += "\t\t<Features>faststart,yuv420p</Features>\n";
    const auto cat = ProfileCatalogue::Parse(File({withFeatures, BlockOptions{.name = "second"}}));
    ASSERT_EQ(cat.Count(), 2);
    EXPECT_EQ(cat.At(0).Features, "faststart,yuv420p");
    EXPECT_TRUE(HasFeature(cat.At(0).Features, kFeatureFastStart));
    EXPECT_TRUE(HasFeature(cat.At(0).Features, kFeatureYuv420));
    EXPECT_FALSE(HasFeature(cat.At(0).Features, kFeatureSourceRate));
    EXPECT_EQ(cat.At(1).DisplayName, "second");
    EXPECT_EQ(cat.At(1).Features, "");
    EXPECT_EQ(cat.At(1).Container, 4);
}

// A profile whose default encoder this FFmpeg lacks names it; the short
// names the command builder maps and the built-in encoders always pass.
TEST(Catalogue, ProfileUnavailableReasonNamesTheMissingEncoder) {
    struct Case {
        const char* video;
        const char* audio;
        const char* missing;  // "" when usable
    };
    // Empty names and the markers -1 and Default ask for no particular encoder and pass.
    // LIBMP3LAME passes too, so case does not matter. The usable rows need an FFmpeg built with
    // libx264 and libmp3lame.
    const Case cases[] = {
        {"libx264", "aac", ""},
        {"x264", "mp3", ""},
        {"", "", ""},
        {"-1", "Default", ""},
        {"mpeg4", "LIBMP3LAME", ""},
        {"libnosuchvideo", "aac", "libnosuchvideo"},
        {"libx264", "libnosuchsound", "libnosuchsound"},
        {"libmp3lame", "aac", "libmp3lame"},  // a sound encoder named as the video one
    };
    for (const Case& c : cases) {
        OutputProfile profile;
        profile.VideoEncoder = c.video;
        profile.AudioEncoder = c.audio;
        const std::string why = ProfileUnavailableReason(profile);
        if (*c.missing) {
            EXPECT_NE(why.find(std::string("no ") + c.missing + " encoder"), std::string::npos)
                << c.video << " " << c.audio << ": " << why;
        } else {
            EXPECT_EQ(why, "") << c.video << " " << c.audio;
        }
    }
}

TEST(Catalogue, ValueIsBetweenFirstGreaterThanAndNextLessThan) {
    BlockOptions b;
    b.name = "A > B";  // the value stops at nothing but the next "<"
    const auto c = ProfileCatalogue::Parse(File({b}));
    EXPECT_EQ(c.At(0).DisplayName, "A > B");
    // Attribute names and blanks outside the quotes do not matter.
    b.opening = "<x \"3\"\".avi\"  \"t\" \"AVI\" whatever=\"1\" \"ignored\">";
    // The quoted texts count in order, even with no blank between them: 3, .avi, t, AVI, 1. The
    // fifth serves as the category although its attribute has another name, and the sixth has no
    // field to go to.
    const auto d = ProfileCatalogue::Parse(File({b}));
    EXPECT_EQ(d.At(0).Number, 3);
    EXPECT_EQ(d.At(0).Extension, ".avi");
    EXPECT_EQ(d.At(0).IconName, "AVI");
}

TEST(Catalogue, SortsStablyAndRenumbersCategories) {
    // Sorting is by number and not by text, as 9 comes before 11, and equal categories keep the
    // order of the file. The group that comes first keeps its own number and later groups count on
    // from 2: 7,1,3,1,3 ends as 1,1,2,2,3, while 3,3,7 ends as 3,3,2.
    const struct {
        std::vector<std::string> categories;
        std::vector<std::string> namesAfter;
        std::vector<int> categoriesAfter;
    } cases[] = {
        {{"7", "1", "3", "1", "3"}, {"p1", "p3", "p2", "p4", "p0"}, {1, 1, 2, 2, 3}},
        {{"3", "3", "7"}, {"p0", "p1", "p2"}, {3, 3, 2}},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"},
         {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "p10"},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {{"11", "1", "11", "9"}, {"p1", "p3", "p0", "p2"}, {1, 2, 3, 3}},
    };
    for (const auto& c : cases) {
        std::vector<BlockOptions> blocks;
        for (std::size_t i = 0; i < c.categories.size(); ++i) {
            // Each name holds the block's place in the file, so the names after parsing show the
            // order the sort gave.
            blocks.push_back(BlockOptions{.category = c.categories[i],
                                          .name = std::string("p").append(std::to_string(i))});
        }
        const auto cat = ProfileCatalogue::Parse(File(blocks));
        std::vector<std::string> names;
        std::vector<int> categories;
        for (const auto& f : cat.All()) {
            names.push_back(f.DisplayName);
            categories.push_back(f.Category);
        }
        EXPECT_EQ(names, c.namesAfter);
        EXPECT_EQ(categories, c.categoriesAfter);
    }
}

TEST(Catalogue, EmptyProfileListGivesEmptyCatalogue) {
    const auto c = ProfileCatalogue::Parse("<Product>\n</Product>\n");
    EXPECT_EQ(c.Count(), 0);
    EXPECT_EQ(c.HighestIndex(), -1);
}

TEST(Catalogue, MalformedTextsAreRefused) {
    const std::string good = File({BlockOptions{}, BlockOptions{}});
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty file", ""},
        {"one line only", "<Product>\n"},
        {"non-numeric width", File({BlockOptions{.width = "wide"}})},
        {"empty width", File({BlockOptions{.width = ""}})},
        {"non-numeric category", File({BlockOptions{.category = "x"}})},
        {"fewer than five quoted values",
         File({BlockOptions{.opening = "<P \"1\" \".mp4\" \"t\" \"I\">"}})},
        {"no closing product line", good.substr(0, good.rfind("</Product>"))},
        {"cut in the middle of a block", good.substr(0, good.size() / 2)},
        {"a line missing",
         [&] {
             // Removes the first block's Width line with its line break, so the lines after it
             // move up by one and the Defaults line stands where the width is expected.
             std::string t = good;
             t.erase(t.find("\t\t<Width>"), std::string("\t\t<Width>320</Width>\n").size());
             return t;
         }()},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(ProfileCatalogue::Parse(c.text), CatalogueError) << c.what;
    }
}

// Values a conversion cannot use fail the load with a one-line reason that
// names the profile and the value; the "Smart Fit" markers pass.
TEST(Catalogue, ValuesOutOfRangeFailTheLoadWithAReason) {
    // Swaps the first match in a valid one-block text. The value is part of what is searched
    // because some tags occur twice: VideoBitRate with 768000 finds the default and not the list,
    // which reads 768 kbps. A missing match is reported first, since replace() then throws
    // out_of_range.
    const auto withValue = [](const std::string& from, const std::string& to) {
        std::string text = File({BlockOptions{}});
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // The upper limits are tested one step beyond: 16385 against 16384, and 240001 thousandths =
    // 240.001 against 240. A frame rate of 500 is 0.5 and too low, while 0 and -1 pass further
    // down.
    const struct {
        std::string from, to, reason;
    } refused[] = {
        {"Extension=\".mp4\"", "Extension=\"\"", "extension \"\""},
        {"Extension=\".mp4\"", "Extension=\"mp4\"", "extension \"mp4\""},
        {"Extension=\".mp4\"", "Extension=\".\"", "extension \".\""},
        {"Extension=\".mp4\"", "Extension=\"./../../x\"", "extension \"./../../x\" holds a folder"},
        {"<Width>320<", "<Width>16385<", "width 16385 is outside 0..16384"},
        {"<Height>240<", "<Height>-2<", "height -2 is outside 0..16384"},
        {"<FrameRate>29970<", "<FrameRate>240001<", "frame rate 240.001 is outside 1..240"},
        {"<FrameRate>29970<", "<FrameRate>500<", "frame rate 0.5 is outside 1..240"},
        {"<VideoBitRate>768000<", "<VideoBitRate>-2<", "video bit rate -2 is negative"},
        {"<AudioBitRate>128000<", "<AudioBitRate>-128000<", "audio bit rate -128000 is negative"},
    };
    for (const auto& c : refused) {
        try {
            (void)ProfileCatalogue::Parse(withValue(c.from, c.to));
            // Reached only when nothing was thrown. An exception of another type leaves the try
            // block uncaught and fails the test.
            ADD_FAILURE() << c.to << " was accepted";
        } catch (const CatalogueError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("profile \"Profile\": " + c.reason), std::string::npos) << text;
            EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        }
    }
    // The accepted side of the same limits: 16384 and 240000 are still inside, and -1 is taken for
    // width, frame rate and video bit rate, although -2 is refused as a video bit rate.
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"<Width>320<", "<Width>-1<"},
             {"<Width>320<", "<Width>16384<"},
             {"<Height>240<", "<Height>0<"},
             {"<FrameRate>29970<", "<FrameRate>-1<"},
             {"<FrameRate>29970<", "<FrameRate>0<"},
             {"<FrameRate>29970<", "<FrameRate>240000<"},
             {"<VideoBitRate>768000<", "<VideoBitRate>-1<"}}) {
        EXPECT_NO_THROW((void)ProfileCatalogue::Parse(withValue(from, to))) << to;
    }
}

TEST(Catalogue, RandomBytesNeverCrash) {
    // A fixed seed gives the same 200 texts on each run, so a failure can be repeated.
    std::mt19937 rng(20261215);
    for (int round = 0; round < 200; ++round) {
        std::string text(rng() % 4096, '\0');
        for (char& ch : text) {
            // Mostly catalogue-like characters, so the reader gets some way in.
            const char alphabet[] = "<>/\"\n\n\n0123456789Product abc=";
            // About one character in four is an arbitrary byte. The rest come from the alphabet,
            // where the line break is listed three times to give the reader more lines; sizeof
            // less one keeps the closing zero out.
            ch = (rng() % 4 == 0) ? static_cast<char>(rng())
                                  : alphabet[rng() % (sizeof alphabet - 1)];
        }
        // A parsed catalogue and a CatalogueError are both allowed outcomes; another exception
        // fails the test.
        try {
            (void)ProfileCatalogue::Parse(text);
        } catch (const CatalogueError&) {
        }
    }
}

TEST(Catalogue, LoadRefusesMissingAndOversizedFiles) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("clivora-cat-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    EXPECT_THROW(ProfileCatalogue::Load(dir / "missing.dat"), CatalogueError);
    EXPECT_THROW(ProfileCatalogue::Load(dir), CatalogueError);  // a folder

    {
        // 50 x 1 MiB is 52428800 bytes. The stream is closed at the end of this scope, before
        // Load() opens the file, so nothing is left in its buffer.
        std::ofstream big(dir / "big.dat", std::ios::binary);
        const std::string chunk(1 << 20, 'x');
        for (int i = 0; i < 50; ++i) big << chunk;
    }
    EXPECT_THROW(ProfileCatalogue::Load(dir / "big.dat"), CatalogueError);

    // The unnamed stream is closed at the end of the statement, so the next line reads a complete
    // file.
    std::ofstream(dir / "ok.dat") << File({BlockOptions{}});
    EXPECT_EQ(ProfileCatalogue::Load(dir / "ok.dat").Count(), 1);
    std::filesystem::remove_all(dir);
}

TEST(Catalogue, EncoderListDefaultsApplyOnlyToEmptyLists) {
    auto c = ProfileCatalogue::Parse(
        File({BlockOptions{.encoderLists = ""}, BlockOptions{.category = "2"}}));
    // The indexes are those after sorting; categories 1 and 2 keep the two blocks in the order
    // written. The first has no lists and gets the markers, the second keeps its own.
    c.ApplyEncoderListDefaults(0);
    c.ApplyEncoderListDefaults(1);
    EXPECT_EQ(c.At(0).VideoEncoderList, "-1");
    EXPECT_EQ(c.At(0).AudioEncoderList, "Default");
    EXPECT_EQ(c.At(1).VideoEncoderList, "libx264,mpeg4");
    EXPECT_EQ(c.At(1).AudioEncoderList, "aac,libmp3lame");
}

TEST(SplitValueList, Grammar) {
    using V = std::vector<std::string>;
    // Each comma outside quotes parts two entries, so a lone comma gives two empty ones. The empty
    // text is the exception and gives none. Blanks before an entry are skipped. Those after it
    // stay, unless the entry was quoted: then the ones between the closing quote and the comma are
    // dropped.
    const struct {
        const char* list;
        V entries;
    } cases[] = {
        {"", V{}},
        {"a", V{"a"}},
        {"320*240,176*144,Smart Fit", V{"320*240", "176*144", "Smart Fit"}},
        {"  a,\t b", V{"a", "b"}},   // leading blanks skipped
        {"a b ,c", V{"a b ", "c"}},  // inner and trailing spaces kept
        {"a,", V{"a", ""}},          // trailing comma: empty entry
        {"a,,b", V{"a", "", "b"}},
        {",", V{"", ""}},
        {"\"x, y\",z", V{"x, y", "z"}},           // quoted entry holds a comma
        {"\"say \"\"hi\"\"\"", V{"say \"hi\""}},  // doubled quotes
        {" \"q\" ,r", V{"q", "r"}},
        {"\"open", V{"open"}},  // unterminated quote runs to the end
    };
    for (const auto& c : cases) EXPECT_EQ(SplitValueList(c.list), c.entries) << c.list;
}
