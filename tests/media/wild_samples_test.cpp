// Sound samples a damaged source can decode to (2e9, NaN, infinities) never
// reach an encoder: they are clipped or silenced, and a conversion of such a
// sound to AAC ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include "AudioPipeline.h"
#include "Encoder.h"
#include "FFmpegPtr.h"

using namespace clivora::media;
namespace fs = std::filesystem;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Format, sample count and channel layout must be set before av_frame_get_buffer, which sizes the
// planes from them. A failed allocation is reported but does not stop the caller, and the samples
// are not filled in.
FramePtr SoundFrame(AVSampleFormat format, int channels, int samples) {
    FramePtr frame = MakeFrame();
    frame->format = format;
    frame->nb_samples = samples;
    frame->sample_rate = 44100;
    av_channel_layout_default(&frame->ch_layout, channels);
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    return frame;
}

TEST(WildSamples, FloatSamplesAreClippedAndNaNsSilenced) {
    const std::vector<float> left = {0.5f, 2e9f, kNaN, -kInf, -1.5f, 2.0f};
    const std::vector<float> right = {-2e9f, 1.0f, kInf, 0.0f, -2.5f, kNaN};
    // The limit is 2.0 either way, not 1.0: -1.5 and exactly 2.0 pass unchanged, an infinity
    // becomes the limit of its sign, and NaN becomes 0.
    const std::vector<float> clippedLeft = {0.5f, 2.0f, 0.0f, -2.0f, -1.5f, 2.0f};
    const std::vector<float> clippedRight = {-2.0f, 1.0f, 2.0f, 0.0f, -2.0f, 0.0f};
    const int n = static_cast<int>(left.size());

    // Planar, as AAC takes it: each channel on its own plane.
    FramePtr planar = SoundFrame(AV_SAMPLE_FMT_FLTP, 2, n);
    std::memcpy(planar->extended_data[0], left.data(), n * sizeof(float));
    std::memcpy(planar->extended_data[1], right.data(), n * sizeof(float));
    // A second reference shares the samples: clipping must not change them there.
    FramePtr shared = MakeFrame();
    ASSERT_EQ(av_frame_ref(shared.get(), planar.get()), 0);
    // The result counts changed samples over all channels: 2e9, NaN and -infinity on the left,
    // -2e9, infinity, -2.5 and NaN on the right make 3 + 4 = 7.
    EXPECT_EQ(ClipWildSamples(planar.get()), 7);
    // Reads the plane pointer anew on each call, since clipping a frame with shared samples has to
    // move it to buffers of its own.
    const auto plane = [](const AVFrame* f, int p, int count) {
        const auto* data = reinterpret_cast<const float*>(f->extended_data[p]);
        return std::vector<float>(data, data + count);
    };
    EXPECT_EQ(plane(planar.get(), 0, n), clippedLeft);
    EXPECT_EQ(plane(planar.get(), 1, n), clippedRight);
    EXPECT_EQ(plane(shared.get(), 0, 2), (std::vector<float>{0.5f, 2e9f}));

    // Interleaved doubles.
    FramePtr packed = SoundFrame(AV_SAMPLE_FMT_DBL, 2, 2);
    auto* d = reinterpret_cast<double*>(packed->extended_data[0]);
    d[0] = 1e300;
    d[1] = 0.25;
    d[2] = std::nan("");
    d[3] = -3.0;
    EXPECT_EQ(ClipWildSamples(packed.get()), 3);
    // The pointer is fetched again because clipping may give the frame other buffers. Three
    // samples changed: 1e300, NaN and -3.0.
    d = reinterpret_cast<double*>(packed->extended_data[0]);
    EXPECT_EQ((std::vector<double>{d[0], d[1], d[2], d[3]}),
              (std::vector<double>{2.0, 0.25, 0.0, -2.0}));

    // Integer samples cannot be out of range; sound within it is untouched.
    FramePtr integer = SoundFrame(AV_SAMPLE_FMT_S16, 1, 4);
    EXPECT_EQ(ClipWildSamples(integer.get()), 0);
    FramePtr fine = SoundFrame(AV_SAMPLE_FMT_FLTP, 1, 2);
    reinterpret_cast<float*>(fine->extended_data[0])[0] = 1.2f;
    reinterpret_cast<float*>(fine->extended_data[0])[1] = -0.7f;
    EXPECT_EQ(ClipWildSamples(fine.get()), 0);
}

// A float WAV whose samples are huge or not numbers, converted to AAC.
// With `withNaN`, every third sample is not a number; otherwise they are
// all about 2e9 (on which AAC spins rather than fails).
void WriteWildWav(const fs::path& file, int samples, bool withNaN) {
    std::vector<float> data(static_cast<std::size_t>(samples) * 2);
    for (std::size_t i = 0; i < data.size(); ++i) {
        // Three values in turn over two interleaved channels, so each channel meets every one of
        // them. Without NaN the pattern is 2e9, -2.1e9, -2.1e9.
        data[i] = i % 3 == 0 ? 2e9f : i % 3 == 1 || !withNaN ? -2.1e9f : kNaN;
    }
    // Writes the number's bytes as they lie in memory. WAV is little-endian, so this helper and
    // the next need a little-endian host.
    const auto u32 = [](std::ofstream& out, std::uint32_t v) {
        out.write(reinterpret_cast<const char*>(&v), 4);
    };
    const auto u16 = [](std::ofstream& out, std::uint16_t v) {
        out.write(reinterpret_cast<const char*>(&v), 2);
    };
    const std::uint32_t bytes = static_cast<std::uint32_t>(data.size() * sizeof(float));
    std::ofstream out(file, std::ios::binary);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk, 8 for the
    // data header, then the samples. 44100 stereo samples take 352800 bytes, which gives 352836
    // here.
    u32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(out, 16);
    u16(out, 3);  // IEEE float
    u16(out, 2);
    u32(out, 44100);
    u32(out, 44100 * 2 * 4);
    u16(out, 8);
    u16(out, 32);
    out.write("data", 4);
    u32(out, bytes);
    out.write(reinterpret_cast<const char*>(data.data()), bytes);
}

TEST(WildSamples, AConversionOfWildSoundToAacEnds) {
    const fs::path dir = fs::temp_directory_path() / ("clivora-wild-" + std::to_string(::getpid()));
    for (const bool withNaN : {true, false}) {
        SCOPED_TRACE(withNaN ? "huge and NaN samples" : "huge samples");
        fs::remove_all(dir);
        fs::create_directories(dir);
        WriteWildWav(dir / "wild.wav", 44100, withNaN);

        FFEncoder encoder;
        std::mutex mutex;
        std::condition_variable changed;
        bool over = false;
        TaskEnd result;
        FFEncoder::Events events;
        // A call with a task number carries that task's result. A negative one marks the end of
        // the run and must come last, because a later task call would set `over` back to false.
        // The lambda refers to locals of this loop pass, so no call may outlive it.
        events.OnTerminate = [&](int task, const TaskEnd& end) {
            std::lock_guard lock(mutex);
            if (task >= 0) result = end;
            over = task < 0;
            changed.notify_all();
        };
        encoder.SetEvents(events);
        ASSERT_EQ(encoder.AddTask((dir / "wild.wav").string(), ""), 0) << encoder.LastError();
        ASSERT_TRUE(encoder.SetOutput(0, (dir / "out.m4a").string(), " -vn -c:a aac -b:a 128k"))
            << encoder.LastError();
        encoder.Start();
        {
            std::unique_lock lock(mutex);
            // The predicate covers a run that is over before the wait begins, as well as spurious
            // wake-ups. After 120 s the wait gives up with `over` still false, which the check
            // below reports.
            changed.wait_for(lock, std::chrono::seconds(120), [&] { return over; });
        }
        encoder.Stop(true);
        EXPECT_TRUE(over);
        EXPECT_TRUE(result.finished) << encoder.TaskError(0);
        EXPECT_TRUE(fs::exists(dir / "out.m4a"));
    }
    fs::remove_all(dir);
}

}  // namespace
