#include "Transcoder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "Decoder.h"
#include "Encoder.h"
#include "EncoderOptions.h"

using namespace clivora::media;
namespace fs = std::filesystem;

namespace {

std::string Fixture(const std::string& name) {
    return std::string(CLIVORA_MEDIA_FIXTURES) + "/" + name;
}

class TranscoderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("clivora-transcode-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Out(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

}  // namespace

TEST_F(TranscoderTest, RunsATaskWithProgressToTheEnd) {
    Transcoder t({{Fixture("avi_mpeg4_mp3.avi"), " -ss 0.5"}},
                 {Out("clip.mp4"), " -b:a 128k -c:v mpeg4 -t 1.5 -vf \"scale=160:120\""});
    EXPECT_EQ(t.TotalUs(), 1500000);
    std::atomic<bool> stop{false};
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    t.Run(
        stop, [&](std::int64_t pos, std::int64_t total) { reports.emplace_back(pos, total); }, 1);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), std::make_pair(std::int64_t{1500000}, std::int64_t{1500000}));
    for (std::size_t i = 1; i < reports.size(); ++i)
        EXPECT_GE(reports[i].first, reports[i - 1].first);
    EXPECT_FALSE(t.Stopped());
    EXPECT_GT(fs::file_size(Out("clip.mp4")), 1000u);
}

TEST_F(TranscoderTest, RefusedTasksCreateNoFile) {
    const struct {
        const char* input;
        const char* output;
        const char* options;
    } cases[] = {
        {"avi_mpeg4_mp3.avi", "a.mpg", " -c:a ac3 -ar 22050"},  // rate the encoder refuses
        {"avi_mpeg4_mp3.avi", "b.mp4", " -vf \"nosuchfilter\""},
        {"avi_mpeg4_mp3.avi", "b2.mp4", " -ar -5"},  // judged with the audio
        {"avi_mpeg4_mp3.avi", "b3.mp4", " -ac -1"},
        {"avi_mpeg4_mp3.avi", "c%03d.png", ""},  // would write many files
        {"avi_mpeg4_mp3.avi", "d.nosuchending", ""},
        {"audio_only.mp3", "e.mp4", " -an"},  // not an option here
        {"video_only.mp4", "f.wav", ""},      // no stream for a .wav
        {"zero_bytes.avi", "g.mp4", ""},
        {"random_bytes.mp4", "h.mp4", ""},
        {"truncated.mp4", "i.mp4", ""},
        {"text_as_video.avi", "j.mp4", ""},
        {"no_such_file.avi", "k.mp4", ""},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(Transcoder({{Fixture(c.input), " -ss 0"}}, {Out(c.output), c.options}),
                     TranscodeError)
            << c.input << " -> " << c.output << c.options;
    }
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(TranscoderTest, AudioSettingsDoNotTouchAVideoOnlySource) {
    // The builder writes the source's rate, -1, when a source has no audio.
    Transcoder t({{Fixture("video_only.mp4"), " -ss 0"}}, {Out("v.mp4"), " -ac 2 -ar -1 -t 1"});
    std::atomic<bool> stop{false};
    t.Run(stop, nullptr);
    EXPECT_TRUE(fs::exists(Out("v.mp4")));
}

TEST_F(TranscoderTest, CutsRightInAFileItCannotSeekIn) {
    // The FLV fixture has no seek index: a seek fails and used to leave the
    // reading wherever probing had stopped, about 1.7 s into the clip.
    for (const char* start : {" -ss 0", " -ss 1"}) {
        const std::string out = Out(std::string("cut") + (start + 5) + ".mp4");
        Transcoder t({{Fixture("flv.flv"), start}}, {out, " -c:v mpeg4 -t 1"});
        std::atomic<bool> stop{false};
        t.Run(stop, nullptr);
        FFDecoder check;
        ASSERT_TRUE(check.Open(out)) << start;
        EXPECT_NEAR(check.VideoDurationUs(), 1000000, 80000) << start;
    }
}

TEST_F(TranscoderTest, ATaskThatWritesNothingFails) {
    // A cut that starts after the end leaves nothing to write: the task fails
    // with a reason instead of finishing with an empty file.
    const struct {
        const char* inputOptions;
        const char* outputOptions;
    } cases[] = {
        {" -ss 10", " -c:v mpeg4"},
        {" -ss 0", " -c:v mpeg4 -ss 20"},
    };
    for (const auto& c : cases) {
        Transcoder t({{Fixture("avi_mpeg4_mp3.avi"), c.inputOptions}},
                     {Out("empty.avi"), c.outputOptions});
        std::atomic<bool> stop{false};
        try {
            t.Run(stop, nullptr);
            ADD_FAILURE() << c.inputOptions << c.outputOptions << " finished";
        } catch (const TranscodeError& e) {
            EXPECT_NE(std::string(e.what()).find("Nothing to write"), std::string::npos)
                << e.what();
        }
        EXPECT_FALSE(fs::exists(Out("empty.avi"))) << c.inputOptions << c.outputOptions;
    }
}

// The SVT-AV1 encoder waits for ever when it is closed or flushed without
// having had a picture: a set-up that only proved the options, and a run
// with nothing to write, must still end. A hang inside the library cannot
// be interrupted, so one ends this test program.
TEST_F(TranscoderTest, AnAv1EncoderWithoutPicturesCloses) {
    if (!HasEncoder("libsvtav1", AVMEDIA_TYPE_VIDEO)) GTEST_SKIP() << "no libsvtav1";
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> done = ended->get_future();
    std::thread([this, ended] {
        const std::string options = " -c:v libsvtav1 -vf \"scale=160:120\"";
        { Transcoder provedOnly({{Fixture("avi_mpeg4_mp3.avi"), ""}}, {Out("a.webm"), options}); }
        Transcoder nothing({{Fixture("avi_mpeg4_mp3.avi"), " -ss 10"}}, {Out("b.webm"), options});
        std::atomic<bool> stop{false};
        EXPECT_THROW(nothing.Run(stop, nullptr), TranscodeError);
        ended->set_value();
    }).detach();
    if (done.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
        std::fprintf(stderr, "closing an AV1 encoder without pictures hangs\n");
        std::_Exit(1);
    }
}

TEST_F(TranscoderTest, NeverReplacesItsInput) {
    fs::copy_file(Fixture("avi_mpeg4_mp3.avi"), dir_ / "same.avi");
    const auto size = fs::file_size(dir_ / "same.avi");
    Transcoder t({{Out("same.avi"), ""}}, {Out("same.avi"), ""});
    std::atomic<bool> stop{false};
    EXPECT_THROW(t.Run(stop, nullptr), TranscodeError);
    EXPECT_EQ(fs::file_size(dir_ / "same.avi"), size);
}

TEST_F(TranscoderTest, StopEndsTheRunEarly) {
    Transcoder t({{Fixture("avi_mpeg4_mp3.avi"), ""}}, {Out("slow.mkv"), " -c:v libx264"});
    std::atomic<bool> stop{false};
    std::int64_t stoppedAt = -1;
    t.Run(
        stop,
        [&](std::int64_t pos, std::int64_t) {
            if (pos > 0 && stoppedAt < 0) {
                stoppedAt = pos;
                stop = true;
            }
        },
        1);
    EXPECT_TRUE(t.Stopped());
    EXPECT_GT(stoppedAt, 0);
    EXPECT_LT(stoppedAt, t.TotalUs());
    EXPECT_TRUE(fs::exists(Out("slow.mkv")));  // what was converted is kept
}

// An input whose writer stops sending but keeps its end open: the read waits
// for data that never comes, and Stop still ends the run.
TEST_F(TranscoderTest, StopEndsARunWaitingOnAStalledPipe) {
    const std::string fifo = Out("stalled.ts");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ifstream file(Fixture("mpegts.ts"), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 100000u);

    // The writer sends the first half of the file, then holds its end open
    // until the test is over.
    std::promise<int> sent;
    std::promise<void> release;
    std::thread writer([&, done = release.get_future()]() mutable {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        std::size_t at = 0;
        while (fd >= 0 && at < bytes.size() / 2) {
            const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() / 2 - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        sent.set_value(fd);
        done.wait();
        if (fd >= 0) ::close(fd);
    });

    std::atomic<bool> stop{false};
    auto run = std::async(std::launch::async, [&] {
        Transcoder t({{fifo, ""}}, {Out("out.avi"), " -c:v mpeg4 -vf \"scale=160:120\""}, {},
                     &stop);
        t.Run(stop, nullptr);
        return t.Stopped();
    });
    const int fd = sent.get_future().get();
    ASSERT_GE(fd, 0);
    // Everything sent has been read: the reader now waits for more.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int waiting = 1;
    while (::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(waiting, 0);
    EXPECT_EQ(run.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);

    stop = true;
    const bool ended = run.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    release.set_value();  // lets a run that did not end finish, so the test can
    writer.join();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(run.get());  // stopped, not failed
}

TEST_F(TranscoderTest, EncoderReportsErrorsAndEndEvents) {
    FFEncoder encoder;
    EXPECT_EQ(encoder.AddTask(Fixture("no_such_file.avi"), " -ss 0"), -1);
    EXPECT_FALSE(encoder.LastError().empty());
    EXPECT_EQ(encoder.AddTask(Fixture("avi_mpeg4_mp3.avi"), " -bogus"), -1);

    const int task = encoder.AddTask(Fixture("avi_mpeg4_mp3.avi"), " -ss 0");
    ASSERT_EQ(task, 0);
    EXPECT_FALSE(encoder.SetOutput(task, Out("x.mp4"), " -b:v lots"));
    EXPECT_NE(encoder.LastError().find("lots"), std::string::npos);
    ASSERT_TRUE(encoder.SetOutput(task, Out("x.mp4"), " -t 1 -vf \"scale=160:120\""));
    const int second = encoder.AddTask(Fixture("h264_aac.mp4"), " -ss 0");
    ASSERT_TRUE(encoder.SetOutput(second, Out("y.wmv"), " -t 1"));

    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::tuple<int, bool, bool>> ends;
    int progressEvents = 0;
    encoder.SetEvents({[&](int, std::int64_t, std::int64_t) {
                           std::lock_guard lock(mutex);
                           ++progressEvents;
                       },
                       [&](int index, const TaskEnd& end) {
                           std::lock_guard lock(mutex);
                           ends.emplace_back(index, end.finished, end.error);
                           cv.notify_all();
                       }});
    encoder.Start();
    std::unique_lock lock(mutex);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(120),
                            [&] { return !ends.empty() && std::get<0>(ends.back()) == -1; }));
    EXPECT_EQ(ends, (std::vector<std::tuple<int, bool, bool>>{
                        {0, true, false}, {1, true, false}, {-1, false, false}}));
    EXPECT_GE(progressEvents, 2);
    EXPECT_TRUE(fs::exists(Out("x.mp4")));
    EXPECT_TRUE(fs::exists(Out("y.wmv")));
}
