/*
 * Checks the conversion between the panel's selector texts and an item's output values, in both
 * directions. ApplyPanel parses texts into an item or a whole list, OutputSizeEstimate turns rates
 * and duration into a size text, and PanelEntryTexts writes values back as entry spellings.
 * FillPanel chooses an entry per list from a catalogue and an item, and PanelTextsOf hands those
 * choices back to ApplyPanel. "Smart Fit" runs through all of it: it is stored as -1 for rates and
 * channels, but as the source's own dimensions for the size.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Catalogue.h"
#include "PanelValues.h"

using namespace clivora;

namespace {

// The numeric fields the panel writes, with the values of BaseItem() as defaults.
struct Numbers {
    std::int32_t OutWidth = 640;
    std::int32_t OutHeight = 480;
    std::int64_t OutVideoBitRate = 1234567;
    std::int64_t OutAudioBitRate = 96000;
    double OutFrameRate = 25;
    std::int64_t OutSampleRate = 48000;
    std::int32_t OutChannels = 2;
    std::int32_t Volume = -1;
    std::int32_t OutNorm = 1;
    // The comparison takes in a newly added field by itself. OutFrameRate is compared exactly as a
    // double, so 29.97 in a table has to be the same double that the parser produces.
    bool operator==(const Numbers&) const = default;
};

// The braces fill Numbers by position, so the order here must follow the order of its fields. Two
// neighbouring fields of the same type, such as the two bit rates, could be swapped without a
// compile error.
Numbers NumbersOf(const SourceItem& item) {
    return {item.OutWidth,        item.OutHeight,    item.OutVideoBitRate,
            item.OutAudioBitRate, item.OutFrameRate, item.OutSampleRate,
            item.OutChannels,     item.Volume,       item.OutNorm};
}

// GoogleTest picks up this operator to print both sides of a failed EXPECT_EQ. Without it a
// mismatch would be shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const Numbers& n) {
    return out << n.OutWidth << "x" << n.OutHeight << " v" << n.OutVideoBitRate << " a"
               << n.OutAudioBitRate << " r" << n.OutFrameRate << " s" << n.OutSampleRate << " c"
               << n.OutChannels << " vol" << n.Volume << " norm" << n.OutNorm;
}

// Takes its values from a default Numbers, so an expected value written as {} means "the same as
// this item". The two places cannot drift apart.
SourceItem BaseItem() {
    SourceItem item;
    const Numbers n;
    item.OutWidth = n.OutWidth;
    item.OutHeight = n.OutHeight;
    item.OutVideoBitRate = n.OutVideoBitRate;
    item.OutAudioBitRate = n.OutAudioBitRate;
    item.OutFrameRate = n.OutFrameRate;
    item.OutSampleRate = n.OutSampleRate;
    item.OutChannels = n.OutChannels;
    item.Volume = n.Volume;
    item.OutNorm = n.OutNorm;
    // The source size differs from the 640 by 480 output on purpose, so a "Smart Fit" size of 720
    // by 576 cannot be mistaken for an unchanged one.
    item.SourceWidth = 720;
    item.SourceHeight = 576;
    return item;
}

// Texts under which ApplyPanel changes none of the numeric fields.
PanelTexts NeutralTexts() {
    PanelTexts texts;
    // A norm name leaves the number alone, while "Keep original" does write the volume: it sets
    // -1, which is what BaseItem() already holds.
    texts.Norm = "Auto";
    texts.AudioVolume = "Keep original";
    return texts;
}

}  // namespace

TEST(ApplyPanel, ParsesEachSelectorAndKeepsWhatItCannotRead) {
    // Each row changes one selector, and its designated initializers name just the fields expected
    // to differ from BaseItem(). The two halves of a size are read separately: "wide*240" keeps
    // the width 640 and takes the height 240, while "320x240" has no "*" and changes nothing. Bit
    // rates are scaled from kbit/s, so "12.2 kbps" becomes 12200, and the unit may be missing.
    // "5.1 Surround" and "8" both end as 6 channels.
    const struct {
        std::string PanelTexts::*selector;
        const char* text;
        Numbers expected;
    } cases[] = {
        {&PanelTexts::VideoSize, "320*240", {.OutWidth = 320, .OutHeight = 240}},
        {&PanelTexts::VideoSize, "Smart Fit", {.OutWidth = 720, .OutHeight = 576}},
        {&PanelTexts::VideoSize, "wide*240", {.OutHeight = 240}},
        {&PanelTexts::VideoSize, "320*", {.OutWidth = 320}},
        {&PanelTexts::VideoSize, "320x240", {}},
        {&PanelTexts::VideoBitRate, "1000 kbps", {.OutVideoBitRate = 1000000}},
        {&PanelTexts::VideoBitRate, "1000", {.OutVideoBitRate = 1000000}},
        {&PanelTexts::VideoBitRate, "Smart Fit", {.OutVideoBitRate = -1}},
        // Not a number: the old rate in whole kbit/s.
        {&PanelTexts::VideoBitRate, "fast kbps", {.OutVideoBitRate = 1234000}},
        {&PanelTexts::AudioBitRate, "12.2 kbps", {.OutAudioBitRate = 12200}},
        {&PanelTexts::AudioBitRate, "128 kbps", {.OutAudioBitRate = 128000}},
        {&PanelTexts::AudioBitRate, "Smart Fit", {.OutAudioBitRate = -1}},
        {&PanelTexts::AudioBitRate, "high kbps", {}},
        {&PanelTexts::VideoFrameRate, "29.97 fps", {.OutFrameRate = 29.97}},
        {&PanelTexts::VideoFrameRate, "25p", {.OutFrameRate = 25}},
        {&PanelTexts::VideoFrameRate, "14.985 fps", {.OutFrameRate = 14.985}},
        {&PanelTexts::VideoFrameRate, "Smart Fit", {.OutFrameRate = -1.0}},
        {&PanelTexts::VideoFrameRate, "1.2.3 fps", {}},
        {&PanelTexts::VideoFrameRate, "fps 30", {}},
        {&PanelTexts::AudioSampleRate, "44100 Hz", {.OutSampleRate = 44100}},
        {&PanelTexts::AudioSampleRate, "Smart Fit", {.OutSampleRate = -1}},
        {&PanelTexts::AudioSampleRate, "22.05 kHz", {}},
        {&PanelTexts::Channels, "6 Channels", {.OutChannels = 6}},
        {&PanelTexts::Channels, "5.1 Surround", {.OutChannels = 6}},
        {&PanelTexts::Channels, "8", {.OutChannels = 6}},
        {&PanelTexts::Channels, "1 Channel Mono", {.OutChannels = 1}},
        {&PanelTexts::Channels, "Smart Fit", {.OutChannels = -1}},
        {&PanelTexts::Channels, "Stereo", {}},
        {&PanelTexts::AudioVolume, "255", {.Volume = 255}},
        {&PanelTexts::AudioVolume, "0", {.Volume = 0}},
        {&PanelTexts::AudioVolume, "Keep original", {.Volume = -1}},
        // The norm entries are names: the profile's norm number stays.
        {&PanelTexts::Norm, "NTSC", {}},
        {&PanelTexts::Norm, "2", {.OutNorm = 2}},
    };
    for (const auto& c : cases) {
        // A fresh item for each row keeps one row's result from becoming the next row's old value,
        // on which the unreadable texts depend.
        SourceItem item = BaseItem();
        item.Volume = 150;  // so that "Keep original" shows
        PanelTexts texts = NeutralTexts();
        // The member pointer overwrites one text and leaves the others neutral, so any other field
        // that changes shows up as a mismatch.
        texts.*(c.selector) = c.text;
        ApplyPanel(item, texts, false);
        Numbers expected = c.expected;
        // In the rows for other selectors the neutral "Keep original" still turns the 150 into -1.
        // The volume rows carry their own expected number.
        if (c.selector != &PanelTexts::AudioVolume) expected.Volume = -1;
        EXPECT_EQ(NumbersOf(item), expected) << "\"" << c.text << "\"";
    }
}

TEST(ApplyPanel, CopiesEncodersAndAspectAndMarksTheItemReady) {
    SourceItem item = BaseItem();
    // Cleared first, so that "Ready" below can only come from ApplyPanel.
    item.StateText = "";
    // Durations are in microseconds, so this is 100 seconds.
    item.DurationUs = 100000000;
    PanelTexts texts = NeutralTexts();
    texts.VideoEncoder = "mpeg4";
    texts.AudioEncoder = "Default";
    texts.AspectRatio = "16:9";
    texts.VideoBitRate = "1000 kbps";
    texts.AudioBitRate = "64 kbps";
    ApplyPanel(item, texts, false);
    EXPECT_EQ(item.OutVideoEncoder, "mpeg4");
    EXPECT_EQ(item.OutAudioEncoder, "Default");
    EXPECT_EQ(item.OutAspect, "16:9");
    EXPECT_EQ(item.StateText, "Ready");
    EXPECT_EQ(item.OutputSizeText, "13.3 MB");  // (8 + 125) kB/s over 100 s

    // With VBR on the picture's rate follows a quality, so the size is only
    // a rough estimate and says so; a sound-only item keeps its plain size.
    texts.Vbr = true;
    ApplyPanel(item, texts, false);
    EXPECT_EQ(item.OutputSizeText, "~13.3 MB");
    // A size of 0 by 0 makes the item sound-only. This drops the "~" although Vbr is still set;
    // the number stays 13.3 because the video rate text is still counted.
    texts.VideoSize = "0*0";
    ApplyPanel(item, texts, false);
    EXPECT_EQ(item.OutputSizeText, "13.3 MB");
}

TEST(ApplyPanel, ListWideChangeReachesEveryItemWithItsOwnSource) {
    SourceItemList list;
    for (int i = 0; i < 3; ++i) {
        auto item = std::make_unique<SourceItem>(BaseItem());
        // The sources are 100x50, 200x100 and 300x150, so a size computed once and copied to the
        // whole list would fail for at least two items.
        item->SourceWidth = 100 * (i + 1);
        item->SourceHeight = 50 * (i + 1);
        // The middle item is left unchecked to show that the list-wide change does not depend on
        // the check mark.
        item->Checked = i != 1;
        list.Append(std::move(item));
    }
    PanelTexts texts = NeutralTexts();
    texts.VideoSize = "Smart Fit";
    ApplyPanel(list, texts);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.Get(i).OutWidth, 100 * (i + 1));
        EXPECT_EQ(list.Get(i).OutHeight, 50 * (i + 1));
    }
    // The second pass starts from items that already hold their own sizes and must bring them all
    // to the same fixed one.
    texts.VideoSize = "320*240";
    ApplyPanel(list, texts);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.Get(i).OutWidth, 320) << i;
        EXPECT_EQ(list.Get(i).OutHeight, 240) << i;
    }
}

TEST(OutputSizeEstimate, SmartFitRatesComeFromTheSource) {
    // The expected text is (audio + video) / 8 * seconds in decimal units. First row: 896000 bit/s
    // is 112000 bytes/s, times 5400 s gives 604.8 MB. The second row comes to 1465.2 MB and is
    // shown as 1.5 GB. In DVD mode H264 gives 3064000 bit/s, so 38.3 MB over 100 s, and MPEG4
    // gives 864000 bit/s, so 10.8 MB. The encoder name is matched with its case: "h264" takes the
    // 80 % way. A duration of zero gives "0.0 MB".
    const struct {
        std::int64_t durationUs, outAudio, outVideo, sourceAudio, sourceVideo;
        const char* encoder;
        bool dvdMode;
        const char* text;
    } cases[] = {
        {5400000000, 128000, 768000, 0, 0, "", false, "604.8 MB"},
        {7200000000, 128000, 1500000, 0, 0, "", false, "1.5 GB"},
        // Smart Fit audio takes the source's audio rate.
        {100000000, -1, 1000000, 64000, 0, "", false, "13.3 MB"},
        // Smart Fit video: the source rate, in DVD mode 3000 kbit/s for H.264
        // and 80 % of the source otherwise.
        {100000000, 64000, -1, 0, 1000000, "MPEG4", false, "13.3 MB"},
        {100000000, 64000, -1, 0, 1000000, "H264", false, "13.3 MB"},
        {100000000, 64000, -1, 0, 1000000, "H264", true, "38.3 MB"},
        {100000000, 64000, -1, 0, 1000000, "AVC1", true, "38.3 MB"},
        {100000000, 64000, -1, 0, 1000000, "MPEG4", true, "10.8 MB"},
        {100000000, 64000, -1, 0, 1000000, "h264", true, "10.8 MB"},
        {0, 128000, 768000, 0, 0, "", false, "0.0 MB"},
    };
    for (const auto& c : cases) {
        // The item is new for each row, so no rate or encoder carries over from the row before.
        SourceItem item;
        item.DurationUs = c.durationUs;
        item.OutAudioBitRate = c.outAudio;
        item.OutVideoBitRate = c.outVideo;
        item.SourceAudioBitRate = c.sourceAudio;
        item.SourceBitRate = c.sourceVideo;
        item.OutVideoEncoder = c.encoder;
        EXPECT_EQ(OutputSizeEstimate(item, c.dvdMode), c.text)
            << c.durationUs << " " << c.encoder << " dvd " << c.dvdMode;
    }
}

TEST(PanelEntryTexts, WritesValuesAsTheEntriesAreWritten) {
    SourceItem item;
    item.OutWidth = 320;
    item.OutHeight = 240;
    // Not a whole number of kbit/s: the text drops the rest and says 768, where rounding would say
    // 769. The audio rate 12200 below keeps its decimal and becomes "12.2 kbps".
    item.OutVideoBitRate = 768999;
    item.OutFrameRate = 29.97;
    item.OutAudioBitRate = 12200;
    item.OutSampleRate = 8000;
    item.OutChannels = 1;
    item.OutVideoEncoder = "libx264";
    item.OutAudioEncoder = "aac";
    const PanelEntryText t = PanelEntryTexts(item);
    EXPECT_EQ(t.VideoSize, "320*240");
    EXPECT_EQ(t.VideoBitRate, "768 kbps");
    EXPECT_EQ(t.VideoFrameRate, "29.97 fps");
    EXPECT_EQ(t.AudioBitRate, "12.2 kbps");
    EXPECT_EQ(t.AudioSampleRate, "8000 Hz");
    EXPECT_EQ(t.Channels, "1 Channel Mono");
    EXPECT_EQ(t.VideoEncoder, "libx264");
    EXPECT_EQ(t.AudioEncoder, "aac");

    // Only 1, 2 and 6 have a spelled entry among these. Other counts, -1 included, come out as the
    // bare number, which then matches no spelled entry of a list.
    const struct {
        int channels;
        const char* text;
    } channels[] = {
        {1, "1 Channel Mono"}, {2, "2 Channels Stereo"}, {6, "6 Channels"}, {4, "4"}, {-1, "-1"}};
    for (const auto& c : channels) EXPECT_EQ(ChannelsEntryText(c.channels), c.text);

    // A found text gives its index and a missing one falls back to the first entry. An empty list
    // has no first entry, so the result is -1 and must not be used as an index.
    EXPECT_EQ(PickEntry({"a", "b"}, "b"), 1);
    EXPECT_EQ(PickEntry({"a", "b"}, "c"), 0);
    EXPECT_EQ(PickEntry({}, "c"), -1);
}

namespace {

// One profile with the given lists; no encoder list lines when empty.
std::string Catalogue(const std::string& audioEncoderList, const std::string& videoEncoderList,
                      int norm) {
    // Leaving the whole line out, instead of writing an empty element, is what lets a test reach
    // the default encoder entries.
    std::string lists;
    if (!audioEncoderList.empty())
        lists += "<AudioEnclist>" + audioEncoderList + "</AudioEnclist>\n";
    if (!videoEncoderList.empty())
        lists += "<VideoEnclist>" + videoEncoderList + "</VideoEnclist>\n";
    // "Smart Fit" stands last, at index 2, in all six lists written here, and the encoder lists
    // passed in by the tests have none. The expected indices below rely on these positions.
    return "<Product>\n"
           "<Profile Number=\"1\" Extension=\".mp4\" Tag=\"mp4\" Icon=\"MP4\" Category=\"1\">\n"
           "<Name>Test</Name>\n<Lists>\n<Remark>r</Remark>\n"
           "<Resolution>640*360,320*240,Smart Fit</Resolution>\n"
           "<FrameRate>29.97 fps,25 fps,Smart Fit</FrameRate>\n"
           "<VideoBitRate>1000 kbps,768 kbps,Smart Fit</VideoBitRate>\n"
           "<AudioBitRate>128 kbps,12.2 kbps,Smart Fit</AudioBitRate>\n"
           "<SampleRate>48000 Hz,8000 Hz,Smart Fit</SampleRate>\n"
           "<Channels>2 Channels Stereo,1 Channel Mono,Smart Fit</Channels>\n" +
           lists +
           "</Lists>\n<Width>640</Width>\n<Defaults>\n<Height>360</Height>\n"
           "<VideoBitRate>1000000</VideoBitRate>\n<FrameRate>29970</FrameRate>\n"
           "<SampleRate>48000</SampleRate>\n<AudioBitRate>128000</AudioBitRate>\n"
           "<Channels>2</Channels>\n<Reserved1>0</Reserved1>\n<Reserved2>0</Reserved2>\n"
           "<Reserved3>0</Reserved3>\n<Norm>" +
           std::to_string(norm) + "</Norm>\n</Defaults>\n</Profile>\n</Product>\n";
}

// This order gives the positions in the expected vectors: size, video rate, frame rate, video
// encoder, audio rate, sample rate, channels, audio encoder, norm.
std::vector<int> Indices(const PanelFill& f) {
    return {f.VideoSize.ItemIndex,    f.VideoBitRate.ItemIndex, f.VideoFrameRate.ItemIndex,
            f.VideoEncoder.ItemIndex, f.AudioBitRate.ItemIndex, f.AudioSampleRate.ItemIndex,
            f.Channels.ItemIndex,     f.AudioEncoder.ItemIndex, f.Norm.ItemIndex};
}

}  // namespace

TEST(FillPanel, SelectsTheItemsValuesElseSmartFitElseTheFirstEntry) {
    auto catalogue = ProfileCatalogue::Parse(Catalogue("aac,libmp3lame", "libx264,mpeg4", 2));

    // Each value is the second entry of its list, for example 768000 for "768 kbps", so a
    // selection that merely fell back to index 0 would show. The last index, 2, is the norm given
    // to the catalogue; the items here set none.
    SourceItem matching;
    matching.OutWidth = 320;
    matching.OutHeight = 240;
    matching.OutVideoBitRate = 768000;
    matching.OutFrameRate = 25;
    matching.OutVideoEncoder = "mpeg4";
    matching.OutAudioBitRate = 12200;
    matching.OutSampleRate = 8000;
    matching.OutChannels = 1;
    matching.OutAudioEncoder = "libmp3lame";
    EXPECT_EQ(Indices(FillPanel(catalogue, 0, &matching)),
              (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 2}));

    // Values that no entry spells: the first entry; Smart Fit values (-1): "Smart Fit".
    SourceItem other;
    other.OutWidth = 1920;
    other.OutHeight = 1080;
    other.OutVideoBitRate = 5000000;
    other.OutFrameRate = 60;
    other.OutVideoEncoder = "wmv2";
    other.OutAudioBitRate = 256000;
    other.OutSampleRate = 96000;
    other.OutChannels = 6;
    other.OutAudioEncoder = "ac3";
    EXPECT_EQ(Indices(FillPanel(catalogue, 0, &other)),
              (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 2}));

    // The six lists with a "Smart Fit" entry land on index 2. The encoder lists lack one and fall
    // back to 0.
    SourceItem smartFit;  // every output parameter -1 by default
    const PanelFill fill = FillPanel(catalogue, 0, &smartFit);
    EXPECT_EQ(Indices(fill), (std::vector<int>{2, 2, 2, 0, 2, 2, 2, 0, 2}));
    EXPECT_EQ(fill.VideoSize.Text(), "Smart Fit");
    EXPECT_EQ(fill.Norm.Text(), "NTSC");
    // An empty encoder choice is stored as "-1".
    EXPECT_EQ(smartFit.OutVideoEncoder, "-1");
    EXPECT_EQ(smartFit.OutAudioEncoder, "-1");
}

TEST(FillPanel, EmptyEncoderListsGetTheirDefaultEntries) {
    auto catalogue = ProfileCatalogue::Parse(Catalogue("", "", 7));
    SourceItem item;
    const PanelFill fill = FillPanel(catalogue, 0, &item);
    EXPECT_EQ(fill.VideoEncoder.Entries, std::vector<std::string>{"-1"});
    EXPECT_EQ(fill.AudioEncoder.Entries, std::vector<std::string>{"Default"});
    // The default entries are also written into the profile, so the catalogue differs after the
    // first fill and cannot be const here.
    EXPECT_EQ(catalogue.At(0).VideoEncoderList, "-1");
    EXPECT_EQ(catalogue.At(0).AudioEncoderList, "Default");
    EXPECT_EQ(fill.VideoEncoder.Text(), "-1");
    EXPECT_EQ(fill.Norm.ItemIndex, 0);  // a norm outside the list shows "Auto"

    // Without an item, every list shows its first entry.
    const PanelFill empty = FillPanel(catalogue, 0, nullptr);
    EXPECT_EQ(empty.VideoSize.Text(), "640*360");
    EXPECT_EQ(empty.Channels.Text(), "2 Channels Stereo");

    // The texts of a filled panel write the same values back.
    SourceItem applied;
    // The first entries go through the parser: "640*360" gives the width 640 and "1000 kbps" gives
    // 1000000. Entry spelling and parsing therefore have to be changed together.
    ApplyPanel(applied, PanelTextsOf(empty), false);
    EXPECT_EQ(applied.OutWidth, 640);
    EXPECT_EQ(applied.OutVideoBitRate, 1000000);
    EXPECT_EQ(applied.OutAudioBitRate, 128000);
    EXPECT_EQ(applied.OutFrameRate, 29.97);
    EXPECT_EQ(applied.OutVideoEncoder, "-1");
    EXPECT_EQ(applied.OutAudioEncoder, "Default");
    EXPECT_EQ(applied.Volume, -1);
}
