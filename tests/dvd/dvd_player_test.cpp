// The preview player on titles of the test DVD: the chosen streams play, the
// subpicture is burned in, deinterlacing keeps the picture's size.
#include <gtest/gtest.h>

#include <string>

#include "DVDPlugIn.h"
#include "Player.h"
#include "PlayerRecorder.h"
#include "SourceItem.h"

namespace {

using clivora::media::FFPlayer;
using clivora::media::PlayerState;
using clivora::media::test::Recorder;

// Plays each title to its end and judges it by what the recorder collected. The plug-in is
// declared first and outlives every player, since a new address cannot be opened once it is
// unloaded.
TEST(FFPlayer, PlaysDvdTitlesWithTheirChosenStreams) {
    clivora::DVDPlugIn plugIn;
    ASSERT_TRUE(plugIn.Load(CLIVORA_PROGRAM_DIR)) << plugIn.LoadError();
    const std::string disc = std::string(CLIVORA_DVD_FIXTURES) + "/disc";
    struct Case {
        clivora::ItemOpenParams params;
        std::int64_t durationUs;
        int width;
        bool subpicture;  // its white bar shows from 1.0 s
    };
    // The durations are those of the chosen chapters, not of whole titles: title 2 lasts 6 s, but
    // its chapter 2 alone 3.12 s.
    const Case cases[] = {
        {{.TitleNumber = 3, .FromChapter = 1, .ToChapter = 1, .AudioID = 0xC0, .AudioChannels = 2},
         2000000,
         352,
         false},
        {{.TitleNumber = 1,
          .FromChapter = 1,
          .ToChapter = 2,
          .AudioID = 0x81,
          .SubtitleID = 0x20,
          .AudioChannels = 2},
         2880000,
         352,
         true},
        {{.TitleNumber = 2,
          .FromChapter = 2,
          .ToChapter = 2,
          .AudioID = 0x80,
          .AudioChannels = 2,
          .Deinterlace = true},
         3120000,
         720,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params.TitleNumber);
        FFPlayer player;
        Recorder rec(player);
        // Source and parameters travel to the player as one address text.
        ASSERT_TRUE(player.Open(clivora::OpenDvdAddress(disc, c.params))) << player.ErrorText();
        EXPECT_TRUE(player.HasSound());
        ASSERT_TRUE(rec.PumpUntil([&] { return rec.Saw(PlayerState::End); }));
        EXPECT_NEAR(rec.durationUs, c.durationUs, 100000);
        EXPECT_EQ(rec.LastSize().first, c.width);
        const auto times = rec.PictureTimes();
        // At 25 pictures a second one lasts 40000 us, so 2 s give 50 pictures, of which 45 must
        // arrive.
        EXPECT_GE(static_cast<std::int64_t>(times.size()), c.durationUs / 40000 * 9 / 10);
        EXPECT_GT(times.back(), c.durationUs - 200000);
        const auto white = rec.WhiteTimes();
        if (c.subpicture) {
            ASSERT_FALSE(white.empty());
            // The tolerance is the length of one picture.
            EXPECT_NEAR(white.front(), 1000000, 40000);
        } else {
            // Without a chosen subpicture no white may appear, so the white seen in the other case
            // comes from the burned-in bar.
            EXPECT_TRUE(white.empty());
        }
    }
}

}  // namespace
