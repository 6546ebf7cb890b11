// The preview player on a clip: plays it through to the end with SDL's dummy
// sound driver and a sink that scales every picture to the preview's size,
// then measures exact seeks while paused. Prints one line of JSON:
//   pictures, dropped (left out for being late), late (presented more than one picture interval
//   behind the clock), maxOffsetMs (largest distance between a picture's time and the sound clock
//   when it was handed over), cpuPerSecond (CPU seconds used per second played), peakMB (largest
//   resident set), seekMs (median time from an exact seek to the picture on show), playedSeconds.
//
//   bench_player CLIP [SEEK_SECONDS...]
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "Player.h"

using namespace clivora::media;
using Clock = std::chrono::steady_clock;

namespace {

// The preview screen of the main window.
constexpr int kDisplayWidth = 290;
constexpr int kDisplayHeight = 166;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_player CLIP [SEEK_SECONDS...]\n");
        return 2;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<std::int64_t> seeks;
    for (int i = 2; i < argc; ++i) seeks.push_back(std::llround(std::atof(argv[i]) * 1e6));
    if (seeks.empty()) seeks = {5000000, 12345678, 20000000, 27500000, 1000000};

    FFPlayer player;
    std::mutex mutex;
    std::condition_variable ended;
    bool end = false;
    int pictures = 0, late = 0;
    double maxOffsetMs = 0;
    std::int64_t previousUs = -1, intervalUs = 33367;
    std::vector<std::uint8_t> screen(kDisplayWidth * kDisplayHeight * 4);
    player.SetVideoSink([&](const PlayerPicture& picture) {
        const std::int64_t clock = player.MasterClockUs();
        const std::int64_t sound = player.AudioClockUs();
        // Fit into the preview, keeping the picture's aspect.
        int width = kDisplayWidth;
        int height = static_cast<int>(std::lround(width / picture.DisplayAspect()));
        if (height > kDisplayHeight) {
            height = kDisplayHeight;
            width = static_cast<int>(std::lround(height * picture.DisplayAspect()));
        }
        picture.CopyTo(32, width, height, screen.data(), kDisplayWidth * 4);
        std::lock_guard lock(mutex);
        if (previousUs >= 0 && picture.TimeUs() > previousUs) {
            intervalUs = std::min(intervalUs, picture.TimeUs() - previousUs);
        }
        previousUs = picture.TimeUs();
        ++pictures;
        if (pictures > 1 && clock - picture.TimeUs() > intervalUs) ++late;
        if (pictures > 1 && sound >= 0) {
            maxOffsetMs = std::max(maxOffsetMs, std::abs(sound - picture.TimeUs()) / 1000.0);
        }
    });
    FFPlayer::Events events;
    events.OnState = [&](PlayerState state) {
        if (state != PlayerState::End) return;
        std::lock_guard lock(mutex);
        end = true;
        ended.notify_all();
    };
    player.SetEvents(events);

    const double cpuBefore = CpuSeconds();
    const auto start = Clock::now();
    if (!player.Open(argv[1])) {
        std::fprintf(stderr, "bench_player: %s\n", player.ErrorText().c_str());
        return 1;
    }
    {
        std::unique_lock lock(mutex);
        ended.wait(lock, [&] { return end; });
    }
    const double played = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = CpuSeconds() - cpuBefore;
    const bool sound = player.HasSound();
    const int dropped = player.DroppedPictures();

    player.Pause();
    std::vector<double> seekMs;
    for (const std::int64_t target : seeks) {
        const auto before = Clock::now();
        const bool ok = player.Seek(target, kSeekAnyFrame, true);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
        if (!ok || player.PositionUs() > target || player.PositionUs() < target - intervalUs) {
            std::fprintf(stderr, "bench_player: the seek to %lld us showed %lld us\n",
                         static_cast<long long>(target),
                         static_cast<long long>(player.PositionUs()));
        }
        seekMs.push_back(ms);
    }
    std::sort(seekMs.begin(), seekMs.end());
    player.Stop(true);

    std::printf(
        "{\"pictures\": %d, \"dropped\": %d, \"late\": %d, \"maxOffsetMs\": %.1f, \"sound\": %s, "
        "\"cpuPerSecond\": %.4f, \"peakMB\": %.1f, \"seekMs\": %.1f, "
        "\"playedSeconds\": %.2f}\n",
        pictures, dropped, late, maxOffsetMs, sound ? "true" : "false", cpu / played,
        PeakMegabytes(), seekMs[seekMs.size() / 2], played);
    return 0;
}
