/*
 * Checks how a DVD title record turns into a list item and how later stream choices change it.
 * Title builds a record in memory, FillItemFromTitle fills the item from it, and the choose
 * functions then rewrite the stream ids in the item's open parameters. Stream entries count from
 * 1, and entry 0 turns the stream off. No disc is read: the records are plain values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "DvdTitleRules.h"

using namespace clivora;

namespace {

// Builds a 720 by 480 record from pairs of stream id and channel count. The counts start at 0
// because the record is value-initialised, and each added stream raises them. The caller keeps the
// lists within the record's fixed arrays.
DvdTitle Title(double duration, int chapters, std::initializer_list<std::pair<int, int>> audio,
               std::initializer_list<int> subtitles) {
    DvdTitle t{};
    t.Duration = duration;
    t.Width = 720;
    t.Height = 480;
    t.ChapterCount = chapters;
    for (const auto& [id, channels] : audio) {
        t.Audio[t.AudioCount].Id = id;
        t.Audio[t.AudioCount].Channels = channels;
        std::strcpy(t.Audio[t.AudioCount].Language, "en");
        ++t.AudioCount;
    }
    for (int id : subtitles) t.Subtitle[t.SubtitleCount++].Id = id;
    return t;
}

}  // namespace

TEST(DvdTitleRules, ATitleRecordBecomesAnItem) {
    // Six channels become two, while one and two stay. A title is checked when its length equals
    // the longest one: 60 against 90.5 leaves it unchecked. The title index 4 passed below becomes
    // title number 5.
    const struct {
        int firstChannels;
        double duration;
        double longest;
        int expectedChannels;
        bool checked;
    } cases[] = {{6, 90.5, 90.5, 2, true}, {1, 60, 90.5, 1, false}, {2, 90.5, 90.5, 2, true}};
    for (const auto& c : cases) {
        SourceItem item;
        FillItemFromTitle(item, Title(c.duration, 4, {{0x80, c.firstChannels}, {0x81, 2}}, {}), 4,
                          "MY_DVD_1", c.longest);
        EXPECT_EQ(item.OpenParams.AudioChannels, c.expectedChannels);
        EXPECT_EQ(item.Checked, c.checked);
        EXPECT_EQ(item.OutputName, "MY_DVD_1_Title5");
        EXPECT_EQ(item.OpenParams.TitleNumber, 5);
        EXPECT_EQ(item.OpenParams.FromChapter, 1);
        EXPECT_EQ(item.OpenParams.ToChapter, 4);
        EXPECT_EQ(item.OpenParams.AudioID, 0x80);
        EXPECT_EQ(item.OpenParams.SubtitleID, 0);
        EXPECT_EQ(item.AudioIndex, 1);
        EXPECT_EQ(item.SubtitleIndex, 0);
        EXPECT_EQ(item.DurationUs, std::llround(c.duration * 1000000));
        EXPECT_EQ(item.TrimEndUs, item.DurationUs);
        EXPECT_EQ(item.SourceFormat, "DVD");
        EXPECT_EQ(item.Volume, -1);
    }
    EXPECT_EQ(CleanVolumeLabel("MY:DVD/1"), "MY_DVD_1");
    EXPECT_EQ(CleanVolumeLabel("a\\b*c?d<e>f|g\"h"), "a_b_c_d_e_f_g_h");
}

TEST(DvdTitleRules, StreamChoicesWriteTheOpenParameters) {
    SourceItem item;
    FillItemFromTitle(item, Title(10, 1, {{0x80, 6}, {0xA0, 1}}, {0x20, 0x21}), 0, "", 10);
    ChooseDvdAudio(item, 2);
    EXPECT_EQ(item.OpenParams.AudioID, 0xA0);
    EXPECT_EQ(item.OpenParams.AudioChannels, 1);
    ChooseDvdAudio(item, 0);  // "Disable"
    EXPECT_EQ(item.OpenParams.AudioID, 0);
    EXPECT_EQ(item.AudioIndex, 0);
    ChooseDvdSubtitle(item, 2);
    EXPECT_EQ(item.OpenParams.SubtitleID, 0x21);
    ChooseDvdSubtitle(item, 9);  // past the title's streams: none
    EXPECT_EQ(item.OpenParams.SubtitleID, 0);
    // Finds the entry from the id, counted from 1; an id the title lacks gives -1.
    EXPECT_EQ(DvdAudioEntryOfId(item.Title, 0xA0), 2);
    EXPECT_EQ(DvdAudioEntryOfId(item.Title, 0x82), -1);
    EXPECT_EQ(DvdSubtitleEntryOfId(item.Title, 0x20), 1);
}

TEST(DvdTitleRules, CountsStayInsideTheRecordsArrays) {
    DvdTitle t{};
    t.AudioCount = 99;
    t.SubtitleCount = 1000;
    EXPECT_EQ(AudioStreamCount(t), 8);
    EXPECT_EQ(SubtitleStreamCount(t), 32);
    t.AudioCount = -3;
    EXPECT_EQ(AudioStreamCount(t), 0);
    SourceItem item;
    item.Title = t;
    item.OpenParams.AudioID = 0x80;
    // Unlike a subtitle entry past the end, which sets the id to 0, an audio entry past the end
    // changes nothing. The negative count leaves the title without streams.
    ChooseDvdAudio(item, 5);  // no such stream: the id stays
    EXPECT_EQ(item.OpenParams.AudioID, 0x80);
}
