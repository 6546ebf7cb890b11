// Speed of the per-frame effect pipeline, against libavfilter's eq filter
// doing the same colour work on the same frames, and the cost of effects in
// a whole conversion.
//
//   bench_effects [--quick]
//
// Targets: brightness + contrast + saturation cost no more than eq (ratio of
// the times <= 1.0); a 640x480 -> 320x240 H.264 conversion with them takes at
// most 1.15 times as long as without effects.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "Catalogue.h"
#include "CommandBuilder.h"
#include "ConversionEffects.h"
#include "EffectPipeline.h"
#include "Encoder.h"
#include "FileProbe.h"

namespace fs = std::filesystem;
using namespace clivora;
using namespace clivora::effects;
using Clock = std::chrono::steady_clock;

namespace {

// Set once by main before anything is measured. It shortens each timed loop from 1.5 s to 0.3 s
// and cuts the conversion rounds from three to one.
bool quick = false;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Frames with smooth colour gradients, edges and some grain, so that no
// effect meets a trivial picture.
std::vector<FastBMP> TestFrames(int w, int h, int count) {
    // A fixed seed gives the same grain on every run, so two runs of the benchmark time identical
    // pictures.
    std::mt19937 random(42);
    std::vector<FastBMP> frames;
    for (int n = 0; n < count; ++n) {
        FastBMP f = FastBMP::CreateBlank(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = f.Pixel(x, y);
                // Gives -8 to 8. The cast comes before the subtraction because the generator's
                // values are unsigned, and 0 - 8 would wrap to a huge number.
                const int grain = static_cast<int>(random() % 17) - 8;
                // Brightens one 64-pixel square in five along each row and column. Adding n shifts
                // the pattern from frame to frame: the top left square is lit for n = 0 and dark
                // for n = 1 to 4.
                const bool box = ((x / 64) + (y / 64) + n) % 5 == 0;
                // The gradient alone stays within 0 to 255, but the grain can push it outside: 0 -
                // 8 at the left edge, 254 + 8 at the right. Without the clamp the cast to a byte
                // would wrap there.
                p[0] = static_cast<std::uint8_t>(ClampByte(255 * x / w + grain));
                p[1] = static_cast<std::uint8_t>(ClampByte(255 * y / h + grain + (box ? 60 : 0)));
                p[2] = static_cast<std::uint8_t>(ClampByte(255 - 255 * (x + y) / (w + h) + grain));
            }
        }
        frames.push_back(std::move(f));
    }
    return frames;
}

// Calls `work(i)` for frame i = 0, 1, ... until at least `minSeconds` and
// `minCalls` are reached; `prepare(i)` runs before each call, untimed.
double SecondsPerCall(const std::function<void(int)>& prepare, const std::function<void(int)>& work,
                      double minSeconds, int minCalls) {
    // These calls use frames 0 to 2, and the timed loop then starts again at 0, so `work` sees the
    // first indexes twice.
    for (int i = 0; i < 3; ++i) {  // warm-up
        prepare(i);
        work(i);
    }
    Clock::duration total{};
    int calls = 0;
    // Both limits must be met. With 1.5 s and 20 calls, work of 5 ms runs about 300 times, while
    // work of 200 ms runs 20 times and takes 4 s. Time spent in `prepare` does not count towards
    // the limit.
    while (calls < minCalls || Seconds(total) < minSeconds) {
        prepare(calls);
        const auto start = Clock::now();
        work(calls);
        total += Clock::now() - start;
        ++calls;
    }
    return Seconds(total) / calls;
}

// ------------------------------------------------------- the pipeline

struct EffectSet {
    const char* name;
    EffectSettings settings;
};

// Effects that are not listed keep the level a default EffectSettings gives them; if an index is
// listed twice, the later value wins.
EffectSettings Levels(std::initializer_list<std::pair<EffectIndex, int>> levels) {
    EffectSettings s;
    for (const auto& [index, value] : levels) s.Levels[index] = value;
    return s;
}

// Times ProcessFrame alone on a pipeline built for this one set, so nothing carries over from the
// set before. `frames` must not be empty, since its first picture supplies the size.
double PipelineSeconds(const std::vector<FastBMP>& frames, const EffectSettings& settings) {
    EffectPipeline pipeline;
    pipeline.Settings = settings;
    // Only Old Film needs the overlay clip and the scratch lines, and both are prepared before the
    // clock runs. If the clip cannot be opened, a note is printed and the measurement goes on.
    if (settings.Level(kOldFilm) != 0) {
        const std::string clip = std::string(CLIVORA_PROGRAM_DIR) + "/Data/oldfilm.dat";
        if (!pipeline.OpenOverlay(clip)) std::printf("  (no overlay clip at %s)\n", clip.c_str());
        pipeline.RebuildScratchLines(settings.Level(kOldFilm), frames[0].Width);
    }
    FastBMP frame = frames[0];
    const auto n = static_cast<int>(frames.size());
    // Each call first gets a fresh copy of a source picture, untimed; otherwise the effects would
    // pile up on a frame already processed. The index wraps round, so with 8 frames call 8 uses
    // frame 0 again.
    return SecondsPerCall([&](int i) { frame.Assign(frames[static_cast<std::size_t>(i % n)]); },
                          [&](int) { pipeline.ProcessFrame(frame, true); }, quick ? 0.3 : 1.5, 20);
}

// ---------------------------------------------------------------- eq

struct GraphDeleter {
    // The library wants the address of the pointer so that it can null it; the deleter's own copy
    // serves for that.
    void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// Seconds per frame of "eq" on the frames in `format` (converted before
// timing); for bgr24 the graph converts to eq's planar format and back.
std::optional<double> EqSeconds(const std::vector<FastBMP>& frames, AVPixelFormat format,
                                const std::string& eqOptions) {
    const int w = frames[0].Width, h = frames[0].Height;
    // The graph owns the filter contexts created in it, so the early returns below free them too,
    // and the raw pointers to them must not be freed or outlive it.
    std::unique_ptr<AVFilterGraph, GraphDeleter> graph(avfilter_graph_alloc());
    // Has to be set before the first filter is added to the graph.
    graph->nb_threads = 1;  // the pipeline runs on one thread too
    char args[256];
    // The time base of 1/25 makes one pts step one frame, which fits the counter used in the timed
    // loop.
    std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/25:pixel_aspect=1/1",
                  w, h, static_cast<int>(format));
    AVFilterContext *source = nullptr, *eq = nullptr, *back = nullptr, *sink = nullptr;
    // Without this last filter the sink would accept eq's planar output as it is, and the bgr24
    // timing would leave out the conversion back.
    const std::string backArgs = std::string("pix_fmts=") + av_get_pix_fmt_name(format);
    if (avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in", args, nullptr,
                                     graph.get()) < 0 ||
        avfilter_graph_create_filter(&eq, avfilter_get_by_name("eq"), "eq", eqOptions.c_str(),
                                     nullptr, graph.get()) < 0 ||
        avfilter_graph_create_filter(&back, avfilter_get_by_name("format"), "back",
                                     backArgs.c_str(), nullptr, graph.get()) < 0 ||
        avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr,
                                     nullptr, graph.get()) < 0) {
        return std::nullopt;
    }
    // The links must be in place before the graph is configured, as that step settles the pixel
    // formats and inserts the converters needed between filters.
    if (avfilter_link(source, 0, eq, 0) < 0 || avfilter_link(eq, 0, back, 0) < 0 ||
        avfilter_link(back, 0, sink, 0) < 0 || avfilter_graph_config(graph.get(), nullptr) < 0) {
        return std::nullopt;
    }

    // The same pictures in the graph's input format.
    std::vector<FramePtr> inputs;
    // The size stays the same, so only the pixel format changes. This happens once per picture,
    // outside the timed loop.
    SwsContext* convert = sws_getContext(w, h, AV_PIX_FMT_BGR24, w, h, format, SWS_BICUBIC, nullptr,
                                         nullptr, nullptr);
    for (const FastBMP& f : frames) {
        FramePtr frame(av_frame_alloc());
        // av_frame_get_buffer works out the planes from these three fields, so they are filled in
        // first.
        frame->width = w;
        frame->height = h;
        frame->format = format;
        av_frame_get_buffer(frame.get(), 0);
        const std::uint8_t* src[4] = {f.PixelData, nullptr, nullptr, nullptr};
        const int srcStride[4] = {f.RowStride, 0, 0, 0};
        sws_scale(convert, src, srcStride, 0, h, frame->data, frame->linesize);
        inputs.push_back(std::move(frame));
    }
    sws_freeContext(convert);

    FramePtr output(av_frame_alloc());
    std::int64_t pts = 0;
    bool failed = false;
    const auto n = static_cast<int>(inputs.size());
    const double seconds = SecondsPerCall(
        [](int) {},
        [&](int i) {
            AVFrame* in = inputs[static_cast<std::size_t>(i % n)].get();
            // A separate counter is needed because `i` starts again at 0 after the warm-up; using
            // it would send timestamps backwards into the graph.
            in->pts = pts++;
            // KEEP_REF leaves the input frame holding its picture. Without it the graph would take
            // the picture over, and the frame would be empty when its turn came round again.
            if (av_buffersrc_add_frame_flags(source, in, AV_BUFFERSRC_FLAG_KEEP_REF) < 0 ||
                av_buffersink_get_frame(sink, output.get()) < 0) {
                // The loop cannot be stopped from here, so the failure is remembered and the whole
                // timing is discarded afterwards.
                failed = true;
            }
            av_frame_unref(output.get());
        },
        quick ? 0.3 : 1.5, 20);
    if (failed) return std::nullopt;
    return seconds;
}

// -------------------------------------------------------- conversion

// Converts `clip` with profile `profileIndex` and the given effect levels;
// returns the seconds the encoder took, or nothing on failure.
std::optional<double> ConversionSeconds(const std::string& clip, int profileIndex,
                                        const EffectLevels& levels, const std::string& output) {
    const ProfileCatalogue catalogue =
        ProfileCatalogue::Load(std::string(CLIVORA_PROGRAM_DIR) + "/format.dat");
    ProbeResult probe = ProbeFile(clip, catalogue.At(profileIndex), profileIndex, 0);
    if (!probe.Accepted()) return std::nullopt;
    // Refers into `probe`, which therefore has to live as long as `item` is used.
    SourceItem& item = *probe.Item;
    item.Effects = levels;
    item.OutputName = fs::path(output).stem().string();
    BuildInputs window;
    window.OutputFolder = fs::path(output).parent_path().string();
    // A fixed count keeps the options independent of the machine and equal for the runs with and
    // without effects.
    window.ProcessorCount = 2;
    int demand = 0;
    const std::optional<OutputOptions> out = BuildOutputOptions(item, window, demand);
    if (!out) return std::nullopt;
    const InputOptions in = BuildInputOptions(item);

    media::FFEncoder encoder;
    auto effects =
        std::make_shared<ConversionEffects>(std::string(CLIVORA_PROGRAM_DIR) + "/Data/oldfilm.dat");
    InstallEffects(encoder, effects);
    const int task = encoder.AddTask(in.FileName, in.Options);
    if (task < 0 || !encoder.SetOutput(task, {out->FileName, out->Options, out->VideoInputHook,
                                              out->VideoOutputHook, out->Join})) {
        std::printf("  conversion refused: %s\n", encoder.LastError().c_str());
        return std::nullopt;
    }
    // Needs the id that AddTask returned, and comes before Start so that the levels are in place
    // when the task runs.
    effects->SetTaskEffects(task, item.Effects);

    std::mutex mutex;
    std::condition_variable ended;
    bool done = false, ok = true;
    media::FFEncoder::Events events;
    // A negative id marks the end of the whole batch, and only that ends the wait below. A task
    // that did not finish just clears `ok`.
    events.OnTerminate = [&](int t, const media::TaskEnd& end) {
        std::lock_guard lock(mutex);
        if (t < 0) {
            done = true;
            ended.notify_all();
        } else if (!end.finished) {
            ok = false;
        }
    };
    encoder.SetEvents(events);
    const auto start = Clock::now();
    encoder.Start(1);
    std::unique_lock lock(mutex);
    // The predicate also covers a batch that ended before this line was reached: `done` is already
    // true, and the wait returns at once.
    ended.wait(lock, [&] { return done; });
    const double seconds = Seconds(Clock::now() - start);
    if (!ok) return std::nullopt;
    return seconds;
}

// Sorts its own copy, so the caller's order is kept. Three values 4.1, 3.9, 4.0 give 4.0, and an
// even count gives the upper of the middle two. The list must not be empty.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

// Returns 1 only when the source clip or a conversion fails. A missed target is printed but still
// returns 0, so a script has to read the output to notice it.
int main(int argc, char** argv) {
    quick = argc > 1 && std::string(argv[1]) == "--quick";
    av_log_set_level(AV_LOG_QUIET);

    // (a) brightness 40, contrast 40, saturation 60 (amount 315), and eq's
    // nearest settings.
    const EffectSet sets[] = {
        {"(a) brightness+contrast+saturation",
         Levels({{kBrightness, 40}, {kContrast, 40}, {kSaturation, 60}})},
        {"(b) blur 10 + sharpen 10", Levels({{kBlur, 10}, {kSharpen, 10}})},
        {"(c) old film 15", Levels({{kOldFilm, 15}})},
    };
    const std::string eqOptions = "brightness=0.08:contrast=1.2:saturation=1.23";
    bool targetsMet = true;

    for (const auto& [w, h] : {std::pair{640, 480}, {1280, 720}}) {
        const std::vector<FastBMP> frames = TestFrames(w, h, 8);
        std::printf("%dx%d\n", w, h);
        double colourSeconds = 0;
        for (const EffectSet& set : sets) {
            const double s = PipelineSeconds(frames, set.settings);
            // The loop goes by reference, so comparing addresses picks out set (a), the only one
            // measured against eq.
            if (&set == &sets[0]) colourSeconds = s;
            std::printf("  ProcessFrame %-36s %8.1f fps  %7.3f ms/frame\n", set.name, 1 / s,
                        1000 * s);
        }
        const std::optional<double> eqPlanar = EqSeconds(frames, AV_PIX_FMT_YUV420P, eqOptions);
        const std::optional<double> eqBgr = EqSeconds(frames, AV_PIX_FMT_BGR24, eqOptions);
        // Without both eq timings there is no ratio for this size, so the final verdict becomes
        // MISSED, though the other size and the conversion still run.
        if (!eqPlanar || !eqBgr) {
            std::printf("  eq filter not available\n");
            targetsMet = false;
            continue;
        }
        std::printf("  eq on yuv420p frames (its own format)          %8.1f fps  %7.3f ms/frame\n",
                    1 / *eqPlanar, 1000 * *eqPlanar);
        std::printf("  eq on bgr24 frames (converted in the graph)    %8.1f fps  %7.3f ms/frame\n",
                    1 / *eqBgr, 1000 * *eqBgr);
        // The target compares the same frames: the BGR pictures the pipeline
        // works on. eq on its own planar frames is printed for reference.
        const double ratio = colourSeconds / *eqBgr;
        std::printf("  (a) time / eq time on bgr24:   ratio %.3f (target <= 1.0)%s\n", ratio,
                    ratio <= 1.0 ? "" : "  MISSED");
        std::printf("  (a) time / eq time on yuv420p: ratio %.3f (reference: eq's own format)\n",
                    colourSeconds / *eqPlanar);
        targetsMet = targetsMet && ratio <= 1.0;
    }

    // A whole conversion: 640x480 -> 320x240 H.264 (the "Eseries 320x240
    // H.264" profile), with (a) and without effects, alternating runs.
    const fs::path dir = fs::path(CLIVORA_BENCH_DIR) / "effects";
    fs::create_directories(dir);
    const fs::path clip = dir / "source640x480.avi";
    if (!fs::exists(clip)) {
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
            "testsrc2=s=640x480:r=25:d=12 -f lavfi -i sine=f=440:d=12 -c:v mpeg4 -q:v 3 -c:a "
            "mp2 '" +
            (dir / "partial.avi").string() + "'";
        if (std::system(command.c_str()) != 0) {
            std::printf("conversion: could not make the source clip with the ffmpeg tool\n");
            return 1;
        }
        // The clip gets its final name only once ffmpeg has succeeded. An interrupted run leaves
        // just partial.avi, which the next run overwrites, and never a broken clip that would pass
        // the check above.
        fs::rename(dir / "partial.avi", clip);
    }
    // An index into the shipped format.dat, so reordering the profiles there would change which
    // conversion is measured.
    constexpr int kProfile = 24;
    std::vector<double> plain, withEffects;
    for (int round = 0; round < (quick ? 1 : 3); ++round) {
        // The effects object is installed in this run as well, with default levels, so the ratio
        // shows the cost of the levels themselves. Taking turns spreads any drift in the machine's
        // speed over both sides.
        const auto a = ConversionSeconds(clip.string(), kProfile, EffectLevels{},
                                         (dir / "plain.mp4").string());
        const auto b = ConversionSeconds(clip.string(), kProfile, sets[0].settings.Levels,
                                         (dir / "effects.mp4").string());
        if (!a || !b) {
            std::printf("conversion failed\n");
            return 1;
        }
        plain.push_back(*a);
        withEffects.push_back(*b);
    }
    const double ratio = Median(withEffects) / Median(plain);
    std::printf(
        "conversion 640x480 -> 320x240 H.264, 12 s clip: without effects %.2f s, with (a) "
        "%.2f s: ratio %.3f (target <= 1.15)%s\n",
        Median(plain), Median(withEffects), ratio, ratio <= 1.15 ? "" : "  MISSED");
    targetsMet = targetsMet && ratio <= 1.15;
    std::printf("effects targets %s\n", targetsMet ? "met" : "MISSED");
    return 0;
}
