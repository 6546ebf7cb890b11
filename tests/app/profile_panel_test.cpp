// The profile bar and picker and the output parameter panel on a started main
// window (offscreen): picks through the canvas, the recent page, the closing
// rules, and every panel rule driven through the real selectors.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "MainWindow.h"
#include "MessageService.h"
#include "ParameterPanel.h"
#include "PictureButton.h"
#include "PreparedWindow.h"
#include "ProfileArt.h"
#include "ProfilePicker.h"
#include "ShellService.h"
#include "SourceListView.h"

namespace clivora {
namespace {

namespace fs = std::filesystem;

// A profile block of the catalogue grammar with the lists the panel cases need.
std::string Profile(int number, int category, const char* icon, const char* name) {
    // The defaults match entries of the lists, such as 768000 with "768 kbps" and 640 by 480 with
    // "640*480", so a panel filled from a fresh pick can show a listed entry. The cases also rely
    // on the two default rates for their size figures. Norm follows the number: 1, 2 and 0 for
    // profiles 1, 2 and 3.
    return "\t<Profile Number=\"" + std::to_string(number) +
           "\" Extension=\".mp4\" Tag=\"mp4\" Icon=\"" + icon + "\" Category=\"" +
           std::to_string(category) + "\">\n\t\t<Name>" + name +
           "</Name>\n\t\t<Lists>\n\t\t<Remark>r</Remark>\n"
           "\t\t<Resolution>640*480,320*240,Smart Fit</Resolution>\n"
           "\t\t<FrameRate>25 fps,29.97 fps,25p,Smart Fit</FrameRate>\n"
           "\t\t<VideoBitRate>768 kbps,1000 kbps,1500 kbps,Smart Fit</VideoBitRate>\n"
           "\t\t<AudioBitRate>128 kbps,12.2 kbps,Smart Fit</AudioBitRate>\n"
           "\t\t<SampleRate>44100 Hz,8000 Hz,Smart Fit</SampleRate>\n"
           "\t\t<Channels>2 Channels Stereo,6 Channels,5.1 Surround,1 Channel Mono,Smart "
           "Fit</Channels>\n"
           "\t\t<AudioEnclist>aac,libmp3lame</AudioEnclist>\n"
           "\t\t<VideoEnclist>libx264,mpeg4</VideoEnclist>\n"
           "\t\t</Lists>\n\t\t<Width>640</Width>\n\t\t<Defaults>\n\t\t<Height>480</Height>\n"
           "\t\t<VideoBitRate>768000</VideoBitRate>\n\t\t<FrameRate>25000</FrameRate>\n"
           "\t\t<SampleRate>44100</SampleRate>\n\t\t<AudioBitRate>128000</AudioBitRate>\n"
           "\t\t<Channels>2</Channels>\n\t\t<Reserved1>0</Reserved1>\n"
           "\t\t<Reserved2>0</Reserved2>\n\t\t<Reserved3>0</Reserved3>\n"
           "\t\t<AudioEncoder>aac</AudioEncoder>\n\t\t<VideoEncoder>libx264</VideoEncoder>\n"
           "\t\t<Norm>" +
           std::to_string(number % 3) +
           "</Norm>\n"
           "\t\t</Defaults>\n\t</Profile>\n";
}

// Sends a full click straight to the widget. sendEvent delivers before it returns, so the events
// can live on the stack and a caller can check the outcome on the next line. The release reports
// no button held any more, as Qt does once the last button goes up.
void Press(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), widget->mapToGlobal(QPointF(at)),
                      button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), widget->mapToGlobal(QPointF(at)),
                        button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// A started main window on a catalogue of three profiles: 0 and 1 on the
// "Lumia" page, 2 (whose icon the program does not have) on "Nseries".
struct Window : PreparedWindow {
    // Numbers in the catalogue start at 1, but the rest of the test speaks of indexes that start
    // at 0: "Phone B" has number 2 and index 1. The category picks the picker page, so categories
    // 1 and 2 fill pages 1 and 2, while page 0 is the recent page.
    Window()
        : PreparedWindow("<Product>\n" + Profile(1, 1, "LUMIA", "Phone A") +
                         Profile(2, 1, "MP4", "Phone B") +
                         Profile(3, 2, "NO_SUCH_ICON", "Phone C") + "</Product>\n") {}
    ProfilePicker& picker() { return *form->profilePicker; }
    ParameterPanel& panel() { return *form->parameterPanel; }

    // An item as adding a file makes it, with the current profile.
    SourceItem& AddItem(int width, int height, std::int64_t durationUs, bool checked = true) {
        // The list takes ownership of the item, and callers keep the returned reference while
        // adding more, so an item must not move in memory when the list grows. The file name uses
        // the count before the append: clip0.avi, then clip1.avi.
        auto item = std::make_unique<SourceItem>();
        item->SourceFile = "/videos/clip" + std::to_string(list().Count()) + ".avi";
        item->SourceWidth = width;
        item->SourceHeight = height;
        item->DurationUs = durationUs;
        item->SourceBitRate = 2000000;
        item->SourceAudioBitRate = 192000;
        item->Checked = checked;
        item->ApplyProfile(form->Catalogue()->At(form->CurrentProfile()), form->CurrentProfile());
        SourceItem& added = list().Append(std::move(item));
        // The first item stays the selected one however many are added.
        list().SetSelected(0);
        return added;
    }
    // Picks the profile whose icon is at `slot` on page `page`, through the canvas.
    void Pick(int page, int slot) {
        // Calls the canvas handlers directly, first on the tab and then on the icon, because slots
        // are counted within the page that is showing. The offsets land inside the tab and inside
        // the icon. A refused or missed pick leaves the picker open, which some cases check
        // afterwards.
        picker().Open();
        picker().onCanvasMouseDown({ProfilePicker::kTabWidth * page + 35, 15});
        const IconPlace place = IconPlaceAt(slot);
        picker().onCanvasMouseDown({place.X + 40, place.Y + 50});
    }
};

// Goes through the conditions for opening one at a time: sources in the list, no busy state, and
// the left button. Each refusal is checked before the next condition is met, so a failure points
// at a single rule.
TEST(ProfilePickerTest, BarOpensThePickerOnlyWithSourcesAndNotWhileBusy) {
    Window w;
    Press(w.form->profileBar, {50, 10});
    EXPECT_TRUE(w.picker().isHidden());
    ASSERT_EQ(w.messages.Texts(), QStringList{"Please click \"Load DVD or Load Video\" to start."});

    w.AddItem(640, 480, 1000000);
    // Enter and Leave must be paired here, or the last press of this test would still be refused.
    w.form->Busy().Enter();
    Press(w.form->profileBar, {50, 10});
    EXPECT_TRUE(w.picker().isHidden());
    w.form->Busy().Leave();

    Press(w.form->profileBar, {50, 10}, Qt::RightButton);
    EXPECT_TRUE(w.picker().isHidden());
    Press(w.form->profileBar, {50, 10});
    EXPECT_FALSE(w.picker().isHidden());
    // The canvas leaves a frame around it: 8 pixels left and top, 868 - 8 - 852 = 8 on the right
    // and 306 - 8 - 296 = 2 at the bottom. Mouse moves over that frame drive the closing rule
    // tested further down.
    EXPECT_EQ(w.picker().pos(), QPoint(7, 94));
    EXPECT_EQ(w.picker().size(), QSize(868, 306));
    EXPECT_EQ(w.picker().canvas->geometry(), QRect(8, 8, 852, 296));
    EXPECT_TRUE(w.picker().animationTimer.isActive());
    EXPECT_EQ(w.picker().currentPage, 1);
    // The page's icons open again from their middle.
    const Sprite& first = *w.picker().pages[1].Engine->Sprites()[0];
    // This holds only before the first animation step. No event loop runs between the press and
    // this check, so the timer is active but has not fired yet.
    EXPECT_EQ(first.DrawRect, first.ClosedRect());
    EXPECT_EQ(first.W, art::kProfileIconWidth);
    EXPECT_EQ(first.H, art::kProfileIconHeight);

    w.form->CloseProfilePicker();
    EXPECT_TRUE(w.picker().isHidden());
    EXPECT_FALSE(w.picker().animationTimer.isActive());
}

// One pick has to reach the items, the panel, the settings and the recent page. The second item is
// unchecked to show that the check mark does not limit who gets the profile.
TEST(ProfilePickerTest, PickAppliesTheProfileEverywhereAndBuildsTheRecentPage) {
    Window w;
    SourceItem& first = w.AddItem(640, 480, 60000000);
    SourceItem& last = w.AddItem(720, 576, 120000000, false);
    last.OutWidth = 111;  // what the panel shows must come from the last item

    w.Pick(1, 1);  // "Phone B"
    for (const SourceItem* item : {&first, &last}) {
        EXPECT_EQ(item->ProfileIndex, 1);
        EXPECT_EQ(item->ProfileName, "Phone B");
        EXPECT_EQ(item->StateText, "Ready");
    }
    // The estimate adds both rates: 768000 + 128000 = 896000 bits, or 112000 bytes, a second.
    // Sixty seconds give 6720000 bytes, shown as 6.7 MB with a megabyte of 1000000 bytes; the
    // second item runs twice as long and gets 13.4 MB.
    EXPECT_EQ(first.OutputSizeText, "6.7 MB");  // 112 kB/s for a minute
    EXPECT_EQ(last.OutputSizeText, "13.4 MB");
    EXPECT_EQ(w.panel().videoSizeCombo->currentText(), "640*480");
    EXPECT_EQ(w.panel().normCombo->currentText(), "NTSC");  // profile 2's norm
    EXPECT_EQ(w.form->CurrentProfile(), 1);
    EXPECT_TRUE(w.picker().isHidden());
    EXPECT_FALSE(w.picker().animationTimer.isActive());
    // The stored value is the index from 0, not the profile's number, which is 2 here.
    EXPECT_EQ(w.form->Settings().Read(keys::kDefaultProfile), 1);
    EXPECT_EQ(w.form->Settings().Read(keys::kLastClickRoot), "Lumia");
    ASSERT_EQ(w.picker().pages[0].Engine->Count(), 1);
    EXPECT_EQ(w.picker().pages[0].Engine->Sprites()[0]->ProfileIndex, 1);

    // From the recent page, then the third profile: its icon is missing, so
    // it takes its place but can never be hit.
    w.Pick(0, 0);
    // Picking from the recent page stores that page as the last one clicked. The same profile was
    // already the newest entry, so it is not listed twice: place 1 holds index 1 and place 2 still
    // reads -1, the mark of an empty place.
    EXPECT_EQ(w.form->Settings().Read(keys::kLastClickRoot), "Recent");
    EXPECT_EQ(w.form->Settings().Read(keys::Recent(1)), 1);
    EXPECT_EQ(w.form->Settings().Read(keys::Recent(2)), -1);
    const Sprite& missing = *w.picker().pages[2].Engine->Sprites()[0];
    EXPECT_EQ(missing.W, 0);
    // The click falls where the icon would be, but a sprite of width 0 contains no point. The
    // current profile therefore stays at index 1 and the picker stays open.
    w.Pick(2, 0);
    EXPECT_EQ(w.form->CurrentProfile(), 1);
    EXPECT_FALSE(w.picker().isHidden());

    // The bar shows the picked profile's name over the start-up background.
    const QImage bar = w.form->profileBar->picture();
    EXPECT_EQ(bar.size(), QSize(622, 21));
}

TEST(ProfilePickerTest, IconBandsTellTheProfilesOfAFamilyApart) {
    // The rows show the order of choice. A size such as 800x480 becomes the title and leaves codec
    // and container for the detail. Without a size, a format word in the name wins over the icon
    // name, as with SVCD on the VCD icon; "Handheld Console Video" has no such word and falls back
    // to PSP. A word is not repeated, so WMV in a .wmv file appears once and MP3 leaves the detail
    // empty.
    const struct {
        const char* name;
        const char* icon;
        const char* title;
        const char* detail;
    } cases[] = {
        {"Lumia 800x480 H.264 (*.mp4)", "LUMIA", "800x480", "H.264 MP4"},
        {"Lumia 800x480 WMV (*.wmv)", "LUMIA", "800x480", "WMV"},
        {"Nseries 176x144 H.263 (*.3gp)", "PHONE", "176x144", "H.263 3GP"},
        {"HD 1080p H.265 (*.mp4)", "HD", "1080p", "H.265 MP4"},
        {"MKV H.264 Video (*.mkv)", "mkv", "MKV", "H.264"},
        {"MP3 Audio (*.mp3)", "MP3", "MP3", ""},
        {"SVCD PAL Video (*.mpg)", "VCD", "SVCD", "PAL MPG"},
        {"Handheld Console Video (*.mp4)", "PSP", "PSP", "MP4"},
        {"Opus Audio (*.opus)", "OGG", "OPUS", ""},
    };
    for (const auto& c : cases) {
        const art::IconCaptionText caption = art::IconCaption(c.name, c.icon);
        EXPECT_EQ(caption.title, c.title) << c.name;
        EXPECT_EQ(caption.detail, c.detail) << c.name;
    }
    // The caption changes the band, not the rule for unknown icon names.
    EXPECT_TRUE(art::ProfileIcon("NO_SUCH_ICON", {"800x480", "H.264 MP4"}).isNull());
    // Icon name and title are the same on both sides, so the pictures can differ only if the
    // detail line is really drawn.
    EXPECT_NE(art::ProfileIcon("LUMIA", {"800x480", "H.264 MP4"}),
              art::ProfileIcon("LUMIA", {"800x480", "WMV"}));
}

// The picker opens on page 1 here, so page 1 staying selected after the click on the border shows
// that the click did nothing. One pixel further right already belongs to tab 2.
TEST(ProfilePickerTest, TabsAndTheBorderCloseRule) {
    Window w;
    w.AddItem(640, 480, 1000000);
    w.picker().Open();
    // The border between two tabs selects nothing.
    w.picker().onCanvasMouseDown({ProfilePicker::kTabWidth * 2, 15});
    EXPECT_EQ(w.picker().currentPage, 1);
    EXPECT_TRUE(w.picker().pages[1].Selected);
    w.picker().onCanvasMouseDown({ProfilePicker::kTabWidth * 2 + 1, 15});
    EXPECT_EQ(w.picker().currentPage, 2);
    EXPECT_FALSE(w.picker().pages[1].Selected);
    // Hovering a tab lights only that tab.
    w.picker().onCanvasMouseMove({ProfilePicker::kTabWidth * 5 + 10, 10});
    // Going through all pages also catches a tab that stays lit beside the hovered one.
    for (int i = 0; i < kPageCount; ++i) EXPECT_EQ(w.picker().pages[i].Hover, i == 5);

    // Leaving over the border without having been over the canvas keeps it open.
    w.picker().Close();
    // The hover above already took the mouse over the canvas. Closing and opening again has to
    // forget that, or the next move over the frame would close the picker at once.
    w.picker().Open();
    w.picker().onFrameMouseMove();
    EXPECT_FALSE(w.picker().isHidden());
    // A move over the canvas sets the entered flag, and from then on reaching the frame counts as
    // leaving. Closing clears the flag for the next opening.
    w.picker().onCanvasMouseMove({400, 200});
    EXPECT_TRUE(w.picker().entered);
    w.picker().onFrameMouseMove();
    EXPECT_TRUE(w.picker().isHidden());
    EXPECT_FALSE(w.picker().entered);
}

TEST(ProfilePickerTest, AProfileWhoseEncoderIsMissingIsGreyedAndRefused) {
    std::string missing = Profile(4, 1, "MP4", "Phone D");
    const std::string encoder = "<VideoEncoder>libx264</VideoEncoder>";
    // Only the default encoder is replaced; the encoder list uses another tag and keeps libx264.
    // If the profile text above changes so that the search finds nothing, replace throws
    // std::out_of_range.
    missing.replace(missing.find(encoder), encoder.size(),
                    "<VideoEncoder>libnosuchvideo</VideoEncoder>");
    PreparedWindow w("<Product>\n" + Profile(1, 1, "MP4", "Phone A") + missing + "</Product>\n");
    ProfilePicker& picker = *w.form->profilePicker;
    // The argument is the place in the catalogue, so "Phone D" with number 4 is index 1.
    EXPECT_TRUE(picker.UnavailableReason(0).isEmpty());
    const QString reason = picker.UnavailableReason(1);
    EXPECT_TRUE(reason.contains(QStringLiteral("libnosuchvideo"))) << reason.toStdString();

    // Its icon is the same picture in grey.
    const Sprite& usable = *picker.pages[1].Engine->Sprites()[0];
    const Sprite& greyed = *picker.pages[1].Engine->Sprites()[1];
    ASSERT_EQ(greyed.W, usable.W);
    // Counts the pixels whose largest and smallest colour channels lie more than 24 apart. In a
    // grey pixel the three are equal, so it adds 0; a pixel of 200, 180, 170 differs by 30 and
    // adds 1. The comparison binds tighter than +=, so a truth value is added and not the
    // difference.
    const auto colourful = [](const Sprite& sprite) {
        int count = 0;
        for (int y = 0; y < sprite.H; ++y)
            for (int x = 0; x < sprite.W; ++x) {
                const std::uint8_t* c = sprite.Image.Pixel(x, y);
                count += std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}) > 24;
            }
        return count;
    };
    // The usable icon must score clearly above 0, or a count of 0 for the grey one would prove
    // nothing.
    EXPECT_GT(colourful(usable), 100);
    EXPECT_EQ(colourful(greyed), 0);

    // Hovering it gives the reason as the tooltip; picking it is refused with it.
    auto item = std::make_unique<SourceItem>();
    // The item starts on profile 0, so a refused pick can be told from an accepted one by its
    // index.
    item->SourceFile = "/videos/a.avi";
    item->ApplyProfile(w.form->Catalogue()->At(0), 0);
    w.list().Append(std::move(item));
    w.list().SetSelected(0);
    picker.Open();
    const IconPlace place = IconPlaceAt(1);
    picker.onCanvasMouseMove({place.X + 40, place.Y + 50});
    EXPECT_EQ(picker.canvas->toolTip(), reason);
    picker.onCanvasMouseDown({place.X + 40, place.Y + 50});
    EXPECT_EQ(w.form->CurrentProfile(), 0);
    EXPECT_EQ(w.list().Get(0).ProfileIndex, 0);
    // Stops here if there is no message, since front() on an empty list is undefined.
    ASSERT_EQ(w.messages.Texts().size(), 1);
    EXPECT_TRUE(w.messages.Texts().front().contains(reason));
    EXPECT_FALSE(picker.isHidden());
}

// Follows the panel from disabled with no item, through clearing the list, to filled by a real
// clip. The clip comes in through the add button, so probing and selecting take the same path as
// in the program.
TEST(ParameterPanelTest, LoadingAFileItemFillsAndEnablesThePanel) {
    Window w;
    EXPECT_FALSE(w.panel().videoSizeCombo->isEnabled());
    EXPECT_EQ(w.form->mergeCheck->text(), "Merge into one file");
    EXPECT_EQ(w.form->mergeCheck->parentWidget(), w.form->parameterPanel);

    // What adding files ends with, through the real step.
    const QString clip =
        QString::fromStdString((fs::path(CLIVORA_FIXTURES) / "h264_aac.mp4").string());
    // Stands in for the file dialog, which would otherwise wait for a user.
    w.form->setOpenFilesService([clip](QWidget*) { return QStringList{clip}; });
    w.form->onClearClicked();
    EXPECT_FALSE(w.panel().normCombo->isEnabled());
    w.form->onAddVideoClicked();
    // The list may be read only once the adding has ended, so the test stops here if it does not.
    ASSERT_TRUE(AddsEnded(*w.form));
    ASSERT_EQ(w.list().Count(), 1);
    // The element type is spelled out because the list mixes combo boxes and check boxes, from
    // which no common type could be deduced.
    for (QWidget* control : std::initializer_list<QWidget*>{
             w.panel().videoSizeCombo, w.panel().videoBitRateCombo, w.panel().videoFrameRateCombo,
             w.panel().videoEncoderCombo, w.panel().aspectRatioCombo, w.panel().audioBitRateCombo,
             w.panel().audioSampleRateCombo, w.panel().channelsCombo, w.panel().audioEncoderCombo,
             w.panel().audioVolumeCombo, w.panel().subtitleCombo, w.form->mergeCheck,
             w.panel().vbrCheck, w.panel().vbrQualityCombo, w.panel().normCombo})
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_FALSE(w.panel().audioTrackCombo->isEnabled());
    // Files can be deinterlaced; a progressive clip is not by default.
    EXPECT_TRUE(w.form->deinterlaceCheck->isEnabled());
    EXPECT_TRUE(w.form->deinterlaceLabel->isEnabled());
    EXPECT_FALSE(w.form->deinterlaceCheck->isChecked());
    EXPECT_EQ(w.panel().subtitleCombo->currentText(), "Keep original");
    EXPECT_EQ(w.panel().videoSizeCombo->currentText(), "640*480");
    EXPECT_EQ(w.panel().channelsCombo->currentText(), "2 Channels Stereo");

    // The subtitle choice belongs to the selected item and comes back with it.
    w.panel().subtitleCombo->setCurrentIndex(1);
    EXPECT_EQ(w.list().Get(0).SubtitleIndex, 1);
    w.panel().subtitleCombo->setCurrentIndex(0);
    // Written behind the panel's back: the selector now stands at 0 and the item at 1. Selecting
    // the item again must refill the selector from the item, which gives entry 1, "Disable".
    w.list().Get(0).SubtitleIndex = 1;
    emit w.form->sourceList->itemSelected(0);
    EXPECT_EQ(w.panel().subtitleCombo->currentText(), "Disable");
    // The file's one audio track is listed; there is nothing to choose.
    EXPECT_EQ(w.panel().audioTrackCombo->count(), 1);
    EXPECT_EQ(w.panel().audioTrackCombo->currentText(), "und, aac, 2 ch");
    EXPECT_FALSE(w.panel().audioTrackCombo->isEnabled());
}

// The selector is the object name of a combo box in the panel, and the entry is its exact text.
// The check runs on each item after the entry is chosen.
struct SelectorCase {
    const char* selector;
    const char* entry;
    std::function<void(const SourceItem&)> check;
};

// The two items differ in size and check mark, so a value written to just one of them, or copied
// from one to the other, shows up.
TEST(ParameterPanelTest, EverySelectorWritesIntoEveryItemCheckedOrNot) {
    Window w;
    w.AddItem(640, 480, 5400000000LL);          // 90 minutes
    w.AddItem(1280, 720, 7200000000LL, false);  // 2 hours, unchecked
    w.Pick(1, 0);
    // Disabled by hand so that a change in a selector has to enable it again.
    w.form->convertButton->setEnabled(false);

    // The order matters. Setting a combo box to the entry it already shows emits no change, so
    // each row picks something other than the current entry. Mono stands between "6 Channels" and
    // "5.1 Surround" so that the second 6 must be written anew, and 29.97 comes before "25p" for
    // the same reason.
    const SelectorCase cases[] = {
        {"videoSizeCombo", "Smart Fit",
         [](const SourceItem& i) {
             // For the size, "Smart Fit" is resolved per item to its own source size, 640 by 480
             // and 1280 by 720. For the bit rate and the frame rate it is stored as -1.
             EXPECT_EQ(i.OutWidth, i.SourceWidth);
             EXPECT_EQ(i.OutHeight, i.SourceHeight);
         }},
        {"videoSizeCombo", "320*240",
         [](const SourceItem& i) {
             EXPECT_EQ(i.OutWidth, 320);
             EXPECT_EQ(i.OutHeight, 240);
         }},
        {"videoBitRateCombo", "1000 kbps",
         [](const SourceItem& i) { EXPECT_EQ(i.OutVideoBitRate, 1000000); }},
        {"videoBitRateCombo", "Smart Fit",
         [](const SourceItem& i) { EXPECT_EQ(i.OutVideoBitRate, -1); }},
        {"audioBitRateCombo", "12.2 kbps",
         [](const SourceItem& i) { EXPECT_EQ(i.OutAudioBitRate, 12200); }},
        {"videoFrameRateCombo", "29.97 fps",
         [](const SourceItem& i) { EXPECT_DOUBLE_EQ(i.OutFrameRate, 29.97); }},
        {"videoFrameRateCombo", "25p",
         [](const SourceItem& i) { EXPECT_DOUBLE_EQ(i.OutFrameRate, 25); }},
        {"videoFrameRateCombo", "Smart Fit",
         [](const SourceItem& i) { EXPECT_DOUBLE_EQ(i.OutFrameRate, -1); }},
        {"channelsCombo", "6 Channels", [](const SourceItem& i) { EXPECT_EQ(i.OutChannels, 6); }},
        {"channelsCombo", "1 Channel Mono",
         [](const SourceItem& i) { EXPECT_EQ(i.OutChannels, 1); }},
        {"channelsCombo", "5.1 Surround", [](const SourceItem& i) { EXPECT_EQ(i.OutChannels, 6); }},
        {"audioSampleRateCombo", "8000 Hz",
         [](const SourceItem& i) { EXPECT_EQ(i.OutSampleRate, 8000); }},
        {"audioEncoderCombo", "libmp3lame",
         [](const SourceItem& i) { EXPECT_EQ(i.OutAudioEncoder, "libmp3lame"); }},
        {"videoEncoderCombo", "mpeg4",
         [](const SourceItem& i) { EXPECT_EQ(i.OutVideoEncoder, "mpeg4"); }},
        {"aspectRatioCombo", "16:9", [](const SourceItem& i) { EXPECT_EQ(i.OutAspect, "16:9"); }},
        {"normCombo", "NTSC", [](const SourceItem& i) { EXPECT_EQ(i.OutNorm, 1); }},
        {"audioVolumeCombo", "150", [](const SourceItem& i) { EXPECT_EQ(i.Volume, 150); }},
        {"audioVolumeCombo", "Keep original", [](const SourceItem& i) { EXPECT_EQ(i.Volume, -1); }},
    };
    for (const SelectorCase& c : cases) {
        SCOPED_TRACE(std::string(c.selector) + " = " + c.entry);
        auto* box = w.panel().findChild<QComboBox*>(QString::fromLatin1(c.selector));
        ASSERT_NE(box, nullptr);
        const int index = box->findText(QString::fromLatin1(c.entry));
        // findText gives -1 for an unknown entry, and setting that index would clear the box
        // instead of choosing something.
        ASSERT_GE(index, 0);
        box->setCurrentIndex(index);
        for (int i = 0; i < w.list().Count(); ++i) c.check(w.list().Get(i));
        EXPECT_TRUE(w.form->convertButton->isEnabled());
    }
}

TEST(ParameterPanelTest, SizeEstimatesFollowTheRates) {
    Window w;
    const SourceItem& film = w.AddItem(640, 480, 5400000000LL);   // 90 minutes
    const SourceItem& movie = w.AddItem(640, 480, 7200000000LL);  // 2 hours
    w.Pick(1, 0);
    auto choose = [&](QComboBox* box, const char* entry) {
        box->setCurrentIndex(box->findText(QString::fromLatin1(entry)));
    };
    // Each selector is moved away and back, because choosing the entry the profile already set
    // would emit no change and leave the estimate untested.
    choose(w.panel().audioBitRateCombo, "12.2 kbps");
    choose(w.panel().audioBitRateCombo, "128 kbps");
    choose(w.panel().videoBitRateCombo, "1000 kbps");
    choose(w.panel().videoBitRateCombo, "768 kbps");
    // 768000 + 128000 bits are 112000 bytes a second; over 5400 seconds that makes 604800000
    // bytes.
    EXPECT_EQ(film.OutputSizeText, "604.8 MB");
    choose(w.panel().videoBitRateCombo, "1500 kbps");
    // 1500000 + 128000 bits are 203500 bytes a second. Over 7200 seconds that is 1465200000 bytes,
    // rounded to 1.5 GB; over 5400 seconds it is 1098900000, rounded to 1.1 GB. The unit changes
    // once the size reaches the thousand million range.
    EXPECT_EQ(movie.OutputSizeText, "1.5 GB");
    EXPECT_EQ(film.OutputSizeText, "1.1 GB");
}

TEST(ParameterPanelTest, FillingWritesNothingAndVbrTakesTheBitRatePlace) {
    Window w;
    SourceItem& item = w.AddItem(640, 480, 1000000);
    // Both values differ from what the panel would write, so an unwanted write during the pick or
    // the fill would be noticed.
    item.Volume = 100;
    item.OutAspect = "4:3";
    w.Pick(1, 1);
    w.panel().LoadFileModeEnding();
    // The pick copies the profile; the fill itself applies nothing.
    EXPECT_EQ(item.Volume, 100);
    EXPECT_EQ(item.OutAspect, "4:3");

    w.panel().vbrCheck->click();
    // isVisibleTo asks whether the box would show if the panel did, so the answer does not depend
    // on the panel itself being on screen.
    EXPECT_TRUE(w.panel().vbrQualityCombo->isVisibleTo(&w.panel()));
    EXPECT_EQ(w.panel().vbrQualityCombo->geometry(), w.panel().videoBitRateCombo->geometry());
    EXPECT_EQ(w.panel().vbrQualityCombo->currentText(), "Highest");
    // -1 is what "Keep original" in the volume selector stands for. The 100 set above is gone
    // because the click writes the panel's other values too, not just the VBR choice.
    EXPECT_EQ(item.Volume, -1);  // the click applies the panel
    w.panel().vbrCheck->click();
    EXPECT_FALSE(w.panel().vbrQualityCombo->isVisibleTo(&w.panel()));
}

}  // namespace
}  // namespace clivora
