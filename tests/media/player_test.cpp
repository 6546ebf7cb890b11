// The preview player without a display: a sink records the pictures and their
// times, SDL plays the sound on its dummy driver, and the events come through
// a dispatcher that this thread pumps, as a window's event loop would.
#include "Player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Decoder.h"
#include "PlayerRecorder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using clivora::media::FFDecoder;
using clivora::media::FFPlayer;
using clivora::media::kSeekAnyFrame;
using clivora::media::PlayerPicture;
using clivora::media::PlayerState;
using clivora::media::test::Recorder;

namespace {

std::string Fixture(const std::string& name) {
    return (fs::path(CLIVORA_MEDIA_FIXTURES) / name).string();
}

// The picture the probing decoder shows at `timeUs`: the last one at or
// before it, in 24 bits, decoded from the start.
std::vector<std::uint8_t> DecoderPictureAt(const std::string& file, std::int64_t timeUs) {
    FFDecoder decoder;
    EXPECT_TRUE(decoder.Open(file)) << decoder.ErrorText();
    std::vector<std::uint8_t> shown;
    int stride = 0;
    while (decoder.DecodeNextPicture() && decoder.PictureTimeUs() <= timeUs) {
        decoder.CopyPicture(24, shown, stride);
    }
    return shown;
}

TEST(FFPlayer, PlaysToTheEndWithItsStatesInOrderAtThePaceOfItsClock) {
    struct Case {
        std::string file;
        bool sound;
        int pictures;  // in the clip
    };
    for (const Case& c : {Case{"h264_aac.mp4", true, 90}, Case{"video_only.mp4", false, 75}}) {
        SCOPED_TRACE(c.file);
        FFPlayer player;
        Recorder rec(player);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(player.Open(Fixture(c.file))) << player.ErrorText();
        EXPECT_EQ(player.HasSound(), c.sound);
        ASSERT_TRUE(rec.PumpUntil([&] { return rec.Saw(PlayerState::End); }));
        const auto elapsed = std::chrono::steady_clock::now() - start;

        EXPECT_FALSE(rec.offThread);
        EXPECT_EQ(rec.states, (std::vector{PlayerState::Play, PlayerState::End}));
        EXPECT_NEAR(rec.durationUs, 3000000, 100000);
        // Played at its own pace, not as fast as it decodes.
        EXPECT_GT(elapsed, 2500ms);
        const auto times = rec.PictureTimes();
        EXPECT_GE(static_cast<int>(times.size()), c.pictures / 2);  // a busy machine drops some
        EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
        EXPECT_EQ(times.front(), 0);
        EXPECT_GT(times.back(), 2800000);
        ASSERT_FALSE(rec.positions.empty());
        EXPECT_TRUE(std::is_sorted(rec.positions.begin(), rec.positions.end()));
        EXPECT_FALSE(player.IsPausedOrIdle());

        player.Stop(true);
        rec.PumpUntil([&] { return rec.Saw(PlayerState::Stop); }, 1s);
        EXPECT_EQ(rec.states.back(), PlayerState::Stop);
        EXPECT_TRUE(player.IsPausedOrIdle());
    }
}

TEST(FFPlayer, PauseHoldsThePictureAndResumePlaysOn) {
    FFPlayer player;
    Recorder rec(player);
    ASSERT_TRUE(player.Open(Fixture("h264_aac.mp4")));
    ASSERT_TRUE(
        rec.PumpUntil([&] { return !rec.positions.empty() && rec.positions.back() > 500000; }));
    player.Pause();
    ASSERT_TRUE(rec.PumpUntil([&] { return rec.Saw(PlayerState::Pause); }));
    EXPECT_TRUE(player.IsPaused());
    const auto before = rec.PictureTimes().size();
    const std::int64_t clock = player.MasterClockUs();
    rec.PumpFor(300ms);
    EXPECT_EQ(rec.PictureTimes().size(), before);
    EXPECT_EQ(player.MasterClockUs(), clock);
    player.Pause();  // no second report while paused

    player.Step();
    ASSERT_TRUE(rec.PumpUntil([&] { return rec.Saw(PlayerState::Step); }));
    EXPECT_EQ(rec.PictureTimes().size(), before + 1);

    player.Resume();
    player.Resume();  // only once
    ASSERT_TRUE(rec.PumpUntil([&] { return rec.Saw(PlayerState::End); }));
    EXPECT_EQ(rec.states, (std::vector{PlayerState::Play, PlayerState::Pause, PlayerState::Step,
                                       PlayerState::Resume, PlayerState::End}));
}

TEST(FFPlayer, AnExactSeekShowsThePictureTheDecoderShowsAtThatTime) {
    struct Case {
        std::string file;
        std::int64_t timeUs;
    };
    const Case cases[] = {
        {"h264_aac.mp4", 1000000},  // on a picture
        {"h264_aac.mp4", 1050000},  // between two pictures: the earlier one
        {"h264_aac.mp4", 2950000},  // near the end
        {"avi_mpeg4_mp3.avi", 1240000}, {"mpeg2.mpg", 1800000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " at " + std::to_string(c.timeUs));
        FFPlayer player;
        Recorder rec(player);
        player.SetFrameBits(24);
        ASSERT_TRUE(player.Open(Fixture(c.file)));
        player.Pause();
        ASSERT_TRUE(player.Seek(c.timeUs, kSeekAnyFrame, true));
        EXPECT_TRUE(player.IsPaused());
        std::vector<std::uint8_t> shown;
        int width = 0, height = 0;
        ASSERT_TRUE(player.CurrentFrame(shown, width, height));
        EXPECT_LE(player.PositionUs(), c.timeUs);
        EXPECT_GT(player.PositionUs(), c.timeUs - 45000);
        const auto expected = DecoderPictureAt(Fixture(c.file), c.timeUs);
        ASSERT_EQ(shown.size(), expected.size());
        EXPECT_TRUE(shown == expected);
    }
}

// The first picture's position report is held up on the presenter's thread
// while a waiting seek is made, and later pictures take a while in the sink:
// the seek is done only when the picture from its target is on show, not when
// the held-up picture's hand-over ends.
TEST(FFPlayer, AWaitingSeekIsNotAnsweredByThePictureBeforeIt) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    FFPlayer player;
    player.SetVideoSink([](const PlayerPicture& picture) {
        if (picture.TimeUs() > 0) std::this_thread::sleep_for(200ms);
    });
    std::mutex mutex;
    std::condition_variable changed;
    bool reporting = false;
    const auto testThread = std::this_thread::get_id();
    player.SetDispatcher([&](std::function<void()>) {
        if (std::this_thread::get_id() == testThread) return;
        {
            std::lock_guard lock(mutex);
            if (reporting) return;
            reporting = true;
            changed.notify_all();
        }
        std::this_thread::sleep_for(300ms);
    });
    ASSERT_TRUE(player.Open(Fixture("h264_aac.mp4")));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return reporting; }));
    }
    player.Pause();
    ASSERT_TRUE(player.Seek(1000000, kSeekAnyFrame, true));
    EXPECT_LE(player.PositionUs(), 1000000);
    EXPECT_GT(player.PositionUs(), 1000000 - 45000);
}

TEST(FFPlayer, AKeyFrameSeekLandsAtOrBeforeTheTarget) {
    FFPlayer player;
    Recorder rec(player);
    ASSERT_TRUE(player.Open(Fixture("h264_aac.mp4")));
    player.Pause();
    for (const std::int64_t target : {2500000, 1200000, 0}) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(player.Seek(target, 0, true));
        EXPECT_LE(player.PositionUs(), target);
        EXPECT_GE(player.PositionUs(), 0);
    }
}

TEST(FFPlayer, TheStartPositionAppliesToTheNextOpening) {
    FFPlayer player;
    Recorder rec(player);
    player.SetStartPosition(2000000);
    ASSERT_TRUE(player.Open(Fixture("avi_mpeg4_mp3.avi")));
    ASSERT_TRUE(rec.PumpUntil([&] { return !rec.PictureTimes().empty(); }));
    EXPECT_EQ(rec.PictureTimes().front(), 2000000);
}

TEST(FFPlayer, VolumeAndMuteReachTheSound) {
    FFPlayer player;
    Recorder rec(player);
    std::mutex mutex;
    std::vector<int> peaks;  // the loudest sample of each buffer mixed so far
    player.SetAudioTap([&](const std::int16_t* samples, int count, int) {
        int peak = 0;
        for (int i = 0; i < count; ++i) peak = std::max(peak, std::abs(int{samples[i]}));
        std::lock_guard lock(mutex);
        peaks.push_back(peak);
    });
    // The loudest sample of the next `count` buffers mixed after a change (the
    // one mixing right now is passed over). With `audible`, buffers left silent
    // because a busy machine let the sound queue run dry do not count.
    auto loudest = [&](int count, bool audible) {
        std::size_t next = 0;
        {
            std::lock_guard lock(mutex);
            next = peaks.size() + 1;
        }
        int loudest = 0, counted = 0;
        EXPECT_TRUE(rec.PumpUntil([&] {
            std::lock_guard lock(mutex);
            for (; next < peaks.size() && counted < count; ++next) {
                if (audible && peaks[next] == 0) continue;
                loudest = std::max(loudest, peaks[next]);
                ++counted;
            }
            return counted == count;
        }));
        return loudest;
    };
    // A steady tone: every stretch of it has the same loudest sample, so
    // stretches measured one after another compare.
    player.SetAudioVolume(128);
    ASSERT_TRUE(player.Open(Fixture("join_1_red_2s.avi")));
    ASSERT_TRUE(player.HasSound());
    const int full = loudest(8, true);
    player.SetAudioVolume(64);
    const int half = loudest(8, true);
    player.SetMute(true);
    const int muted = loudest(8, false);
    player.SetMute(false);
    player.SetAudioVolume(0);
    EXPECT_EQ(player.AudioVolume(), 0);
    const int zero = loudest(8, false);
    // The tone still plays: the silence above came from mute and volume.
    player.SetAudioVolume(128);
    const int again = loudest(4, true);

    EXPECT_GT(full, 2000);
    EXPECT_NEAR(half, full / 2, full / 20);
    EXPECT_EQ(muted, 0);
    EXPECT_EQ(zero, 0);
    EXPECT_NEAR(again, full, full / 20);
}

TEST(FFPlayer, StoppingWhilePlayingEndsThePicturesWaitingOrNot) {
    for (const bool wait : {true, false}) {
        SCOPED_TRACE(wait);
        FFPlayer player;
        Recorder rec(player);
        ASSERT_TRUE(player.Open(Fixture("h264_aac.mp4")));
        ASSERT_TRUE(rec.PumpUntil([&] { return !rec.positions.empty(); }));
        player.Stop(wait);
        EXPECT_TRUE(player.IsPausedOrIdle());
        ASSERT_TRUE(rec.PumpUntil([&] { return rec.Saw(PlayerState::Stop); }, 2s));
        const auto pictures = rec.PictureTimes().size();
        rec.PumpFor(100ms);
        EXPECT_EQ(rec.PictureTimes().size(), pictures);
    }
    // Destroyed while playing, and while paused in a waiting seek's wake.
    {
        FFPlayer player;
        Recorder rec(player);
        ASSERT_TRUE(player.Open(Fixture("h264_aac.mp4")));
        player.Seek(2000000, kSeekAnyFrame, false);
    }
}

TEST(FFPlayer, AnEndedMediaPausedAndSoughtToTheStartPlaysAgain) {
    FFPlayer player;
    Recorder rec(player);
    player.SetStartPosition(2500000);
    ASSERT_TRUE(player.Open(Fixture("avi_mpeg4_mp3.avi")));
    ASSERT_TRUE(rec.PumpUntil([&] { return rec.Saw(PlayerState::End); }));
    player.Pause();
    ASSERT_TRUE(player.Seek(0, 0, true));
    EXPECT_EQ(player.PositionUs(), 0);
    EXPECT_TRUE(player.IsPaused());
    ASSERT_TRUE(rec.PumpUntil([&] { return rec.Saw(PlayerState::Pause); }));
    rec.states.clear();
    player.Resume();
    ASSERT_TRUE(
        rec.PumpUntil([&] { return !rec.positions.empty() && rec.positions.back() > 300000; }));
    EXPECT_EQ(rec.states, std::vector{PlayerState::Resume});
}

// An interlaced file is shown deinterlaced only when its item asks, as its
// conversion is: otherwise the picture is the decoder's own.
TEST(FFPlayer, AFileIsDeinterlacedOnlyWhenAsked) {
    const std::string file = (fs::path(CLIVORA_FOOTAGE_FIXTURES) / "interlaced.mpg").string();
    const std::int64_t timeUs = 1000000;
    const auto decoded = DecoderPictureAt(file, timeUs);
    for (const bool deinterlace : {false, true}) {
        SCOPED_TRACE(deinterlace ? "deinterlaced" : "as stored");
        FFPlayer player;
        Recorder rec(player);
        player.SetFrameBits(24);
        player.SetDeinterlaceFile(deinterlace);
        ASSERT_TRUE(player.Open(file));
        player.Pause();
        ASSERT_TRUE(player.Seek(timeUs, kSeekAnyFrame, true));
        std::vector<std::uint8_t> shown;
        int width = 0, height = 0;
        ASSERT_TRUE(player.CurrentFrame(shown, width, height));
        ASSERT_EQ(shown.size(), decoded.size());
        EXPECT_EQ(shown == decoded, !deinterlace);
    }
}

// Opening on the player's own thread: the first name that opens plays; a
// Stop before the answer drops the opening; none opening says so.
TEST(FFPlayer, AnOpeningOnItsOwnThreadAnswersOnceThroughTheDispatcher) {
    using Opened = FFPlayer::Opened;
    FFPlayer player;
    Recorder rec(player);
    std::vector<Opened> heard;
    const auto hear = [&](Opened opened) { heard.push_back(opened); };

    player.OpenAsync({Fixture("no such file.mp4"), Fixture("h264_aac.mp4")}, hear);
    EXPECT_TRUE(player.Opening());
    ASSERT_TRUE(rec.PumpUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector{Opened::Yes});
    EXPECT_TRUE(player.IsOpen());
    EXPECT_FALSE(player.Opening());
    ASSERT_TRUE(rec.PumpUntil([&] { return rec.Saw(PlayerState::Play); }));

    heard.clear();
    player.OpenAsync({Fixture("h264_aac.mp4")}, hear);
    player.Stop(true);
    ASSERT_TRUE(rec.PumpUntil([&] { return !heard.empty(); }));
    rec.PumpFor(50ms);
    EXPECT_EQ(heard, std::vector{Opened::Dropped});
    EXPECT_FALSE(player.IsOpen());

    heard.clear();
    player.OpenAsync({Fixture("no such file.mp4")}, hear);
    ASSERT_TRUE(rec.PumpUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector{Opened::No});
    EXPECT_FALSE(player.ErrorText().empty());
    EXPECT_FALSE(player.IsOpen());
}

TEST(FFPlayer, MediaThatCannotBeOpenedFailsWithoutAState) {
    for (const std::string name : {"no such file.mp4", "zero_bytes.avi", "text_as_video.avi",
                                   "opendvd:/nowhere|Title=1,FromChapter=1,ToChapter=1,AudioID=128,"
                                   "SubtitleID=0,AudioChannels=2,Deinterlace=0"}) {
        SCOPED_TRACE(name);
        FFPlayer player;
        Recorder rec(player);
        EXPECT_FALSE(player.Open(name.rfind("opendvd:", 0) == 0 ? name : Fixture(name)));
        EXPECT_FALSE(player.ErrorText().empty());
        rec.PumpFor(50ms);
        EXPECT_TRUE(rec.states.empty());
        EXPECT_EQ(rec.durationUs, -1);
        EXPECT_TRUE(player.IsPausedOrIdle());
        EXPECT_FALSE(player.Seek(0, 0, true));
    }
}

// A picture shrunk many times over is read from some of its rows only: its
// top and bottom stay where they are and in their colours.
TEST(PlayerPicture, APictureShrunkManyTimesKeepsItsRowsInPlace) {
    const struct {
        int width, height, toWidth, toHeight;
    } cases[] = {{1920, 1080, 290, 163}, {1001, 999, 100, 50}, {640, 480, 320, 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " rows to " + std::to_string(c.toHeight));
        clivora::media::FramePtr frame(av_frame_alloc());
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = c.width;
        frame->height = c.height;
        ASSERT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
        // Top half dark blue, bottom half bright yellow (limited range).
        for (int y = 0; y < c.height; ++y) {
            const bool top = y < c.height / 2;
            std::fill_n(frame->data[0] + y * frame->linesize[0], c.width, top ? 40 : 210);
            if (y % 2 == 0) {
                const int row = y / 2;
                std::fill_n(frame->data[1] + row * frame->linesize[1], (c.width + 1) / 2,
                            top ? 240 : 16);
                std::fill_n(frame->data[2] + row * frame->linesize[2], (c.width + 1) / 2,
                            top ? 110 : 146);
            }
        }
        clivora::media::SwsPtr scaler;
        PlayerPicture picture(frame.get(), 0, scaler);
        std::vector<std::uint8_t> bgra(c.toWidth * c.toHeight * 4);
        ASSERT_TRUE(picture.CopyTo(32, c.toWidth, c.toHeight, bgra.data(), c.toWidth * 4));
        const auto pixel = [&](int y) { return bgra.data() + (y * c.toWidth + c.toWidth / 2) * 4; };
        const std::uint8_t* first = pixel(0);
        const std::uint8_t* last = pixel(c.toHeight - 1);
        EXPECT_GT(first[0], 150);  // blue
        EXPECT_LT(first[2], 60);
        EXPECT_LT(last[0], 60);  // yellow
        EXPECT_GT(last[2], 200);
        // The change from one to the other stays at the middle row.
        EXPECT_GT(pixel(c.toHeight / 2 - 2)[0], 150);
        EXPECT_LT(pixel(c.toHeight / 2 + 1)[0], 60);
    }
}

}  // namespace
