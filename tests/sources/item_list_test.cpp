/*
 * Checks the list of source items: selection, deletion, profiles and change announcements, and the
 * address text built from an item's open parameters. Items are handed over as unique pointers, and
 * the list gives references back. The selection is an index, -1 for none, that deletion has to
 * keep inside the list. A subscriber is called on changes for as long as its subscription object
 * lives.
 */
#include <gtest/gtest.h>

#include "Catalogue.h"
#include "SourceItem.h"

using namespace clivora;

namespace {

std::unique_ptr<SourceItem> Item(const std::string& name) {
    auto item = std::make_unique<SourceItem>();
    item->OutputName = name;
    return item;
}

// Reads the names in list order, so a comparison checks count, order and content together.
std::vector<std::string> Names(const SourceItemList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.Get(i).OutputName);
    return names;
}

}  // namespace

TEST(SourceItem, DefaultsAtCreation) {
    SourceItem item;
    EXPECT_TRUE(item.Checked);
    EXPECT_EQ(item.Volume, -1);
    EXPECT_EQ(item.StateText, "Ready");
    EXPECT_EQ(item.Progress, 0);
    EXPECT_FALSE(item.CropActive);
    for (int level : item.Effects) EXPECT_EQ(level, 0);
    EXPECT_EQ(item.OutFrameRate, -1.0);
}

TEST(SourceItemList, SelectionFollowsDeletion) {
    SourceItemList list;
    EXPECT_EQ(list.Selected(), -1);
    list.DeleteSelected();  // nothing to delete: no effect
    EXPECT_EQ(list.Count(), 0);

    for (const char* n : {"a", "b", "c"}) list.Append(Item(n));
    list.SetSelected(1);
    list.DeleteSelected();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(list.Selected(), 1);  // still inside the list: unchanged

    list.DeleteSelected();  // the last of several: selection moves to the new last item
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a"}));
    EXPECT_EQ(list.Selected(), 0);

    list.SetSelected(5);  // outside the list: nothing happens
    list.DeleteSelected();
    EXPECT_EQ(list.Count(), 1);

    list.SetSelected(0);
    list.DeleteSelected();  // the only item
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Selected(), -1);
}

TEST(SourceItemList, AppendKeepsPositionsAndClearEmpties) {
    SourceItemList list;
    // Kept across the next append: the address check below holds the list to leaving its items
    // where they are in memory.
    SourceItem& first = list.Append(Item("a"));
    list.Append(Item("b"));
    EXPECT_EQ(&list.Get(0), &first);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "b"}));
    EXPECT_THROW(list.Get(2), std::out_of_range);
    list.SetSelected(1);
    list.SetDVDMode(true);
    list.Clear();
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.Selected(), -1);
    EXPECT_TRUE(list.DVDMode());  // the mode belongs to whoever fills the list next
}

TEST(SourceItemList, DeletingATitleKeepsTheOtherTitleNumbers) {
    SourceItemList list;
    for (int n : {1, 2, 5}) {
        auto item = Item(std::string("t").append(std::to_string(n)));
        item->OpenParams.TitleNumber = n;
        list.Append(std::move(item));
    }
    // Deleting position 0 moves titles 2 and 5 to positions 0 and 1, but their title numbers must
    // not be renumbered, since they go into the address that opens the title.
    list.SetSelected(0);
    list.DeleteSelected();
    EXPECT_EQ(list.Get(0).OpenParams.TitleNumber, 2);
    EXPECT_EQ(list.Get(1).OpenParams.TitleNumber, 5);
}

TEST(SourceItemList, ApplyingAProfileChangesEveryItemCheckedOrNot) {
    OutputProfile f;
    f.DisplayName = "Lumia 800x480 H.264 (*.mp4)";
    f.Extension = ".mp4";
    f.Width = 800;
    f.Height = 480;
    f.VideoBitRate = 1200000;
    f.FrameRate = 29.97;
    f.SampleRate = 44100;
    f.AudioBitRate = 128000;
    f.Channels = 2;
    f.AudioEncoder = "aac";
    f.VideoEncoder = "libx264";
    f.Norm = 1;

    SourceItemList list;
    // Append returns the stored item, so one is unchecked here to show that ForEach does not skip
    // it.
    list.Append(Item("a")).Checked = false;
    list.Append(Item("b"));
    // The index 7 is stored as given; no catalogue is involved, so the profile need not exist in
    // one.
    list.ForEach([&](SourceItem& item) { item.ApplyProfile(f, 7); });
    for (int i = 0; i < list.Count(); ++i) {
        const SourceItem& item = list.Get(i);
        EXPECT_EQ(item.ProfileIndex, 7);
        EXPECT_EQ(item.ProfileName, f.DisplayName);
        EXPECT_EQ(item.OutExtension, ".mp4");
        EXPECT_EQ(item.OutWidth, 800);
        EXPECT_EQ(item.OutHeight, 480);
        EXPECT_EQ(item.OutVideoBitRate, 1200000);
        EXPECT_DOUBLE_EQ(item.OutFrameRate, 29.97);
        EXPECT_EQ(item.OutSampleRate, 44100);
        EXPECT_EQ(item.OutAudioBitRate, 128000);
        EXPECT_EQ(item.OutChannels, 2);
        EXPECT_EQ(item.OutAudioEncoder, "aac");
        EXPECT_EQ(item.OutVideoEncoder, "libx264");
        EXPECT_EQ(item.OutNorm, 1);
    }
}

TEST(SourceItem, ResetProgressClearsTheRunState) {
    SourceItem item;
    item.Progress = 100;
    item.PositionUs = 5;
    item.TotalUs = 6;
    item.ElapsedUs = 7;
    item.StatusLine = "Waiting...";
    item.ResetProgress();
    EXPECT_EQ(item.Progress, 0);
    EXPECT_EQ(item.PositionUs + item.TotalUs + item.ElapsedUs, 0);
    EXPECT_EQ(item.StatusLine, "");
}

TEST(OpenDvdAddress, WritesEveryOpenParameter) {
    ItemOpenParams p;
    p.TitleNumber = 5;
    p.FromChapter = 1;
    p.ToChapter = 12;
    p.AudioID = 0x80;
    p.SubtitleID = 0x21;
    p.AudioChannels = 2;
    p.Deinterlace = true;
    // Ids are written in decimal: 0x80 becomes 128 and 0x21 becomes 33. The flag becomes 1.
    EXPECT_EQ(OpenDvdAddress("/media/disc", p),
              "opendvd:/media/disc|Title=5,FromChapter=1,ToChapter=12,AudioID=128,SubtitleID=33,"
              "AudioChannels=2,Deinterlace=1");
}

TEST(SourceItemList, AnnouncesItsChangesWhileSubscribed) {
    SourceItemList list;
    int calls = 0;
    {
        // The inner block ends the subscription while the list lives on, so the append after it
        // must go uncounted.
        const ListSubscription subscription = list.Subscribe([&calls] { ++calls; });
        list.Append(std::make_unique<SourceItem>());
        list.Append(std::make_unique<SourceItem>());
        list.SetSelected(1);
        list.SetSelected(1);  // no change, no announcement
        list.SetDVDMode(true);
        list.Changed();  // an item's fields were changed
        list.DeleteSelected();
        list.Clear();
        // Two appends, one real change of selection, the mode, Changed, one deletion and one Clear
        // make 7. The deletion also moves the selection from 1 to 0, yet it is announced once.
        EXPECT_EQ(calls, 7);
    }
    list.Append(std::make_unique<SourceItem>());
    EXPECT_EQ(calls, 7);
}

TEST(SourceItemList, ASubscriptionMayOutliveItsList) {
    // Declared outside the block so that the list is destroyed first; the subscription then ends
    // at the close of the test and must not reach back to the list.
    ListSubscription subscription;
    {
        SourceItemList list;
        subscription = list.Subscribe([] {});
    }
    SUCCEED();  // destroying the subscription now touches nothing
}
