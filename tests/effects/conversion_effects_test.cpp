// Effects in a real conversion: items made from grey clips, built into
// encoder tasks by the command builder, converted with the effects installed
// as the encoder's frame hooks, and the outputs decoded and measured.
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ConversionEffects.h"

extern "C" {
#include <libavutil/log.h>
}

#include "Catalogue.h"
#include "CommandBuilder.h"
#include "Decoder.h"
#include "Effects.h"
#include "Encoder.h"
#include "FileProbe.h"

namespace fs = std::filesystem;
using namespace clivora;
using namespace clivora::effects;

namespace {

constexpr int kProfile = 24;  // "Eseries 320x240 H.264 (*.mp4)"

fs::path WorkDir() {
    return fs::path(CLIVORA_PROGRAM_DIR).parent_path() / "tests" / "fixtures" / "effects";
}

// A grey clip with sound, made once with the ffmpeg tool.
std::string GreyClip(int w, int h) {
    const std::string name = "grey_" + std::to_string(w) + "x" + std::to_string(h) + ".avi";
    const fs::path target = WorkDir() / name;
    if (fs::exists(target)) return target.string();
    fs::create_directories(WorkDir());
    const fs::path temporary = WorkDir() / (".part-" + std::to_string(getpid()) + "-" + name);
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i color=c=0x808080:s=" +
        std::to_string(w) + "x" + std::to_string(h) +
        ":r=25:d=2 -f lavfi -i anullsrc=r=44100:cl=stereo -t 2 -c:v mpeg4 -q:v 2 -c:a mp2 '" +
        temporary.string() + "'";
    if (std::system(command.c_str()) != 0 || !fs::exists(temporary)) {
        ADD_FAILURE() << "could not run: " << command;
        return target.string();
    }
    fs::rename(temporary, target);
    return target.string();
}

struct Picture {
    int width = 0, height = 0, stride = 0;
    std::vector<std::uint8_t> bytes;
    // Mean of all channels over the rectangle.
    double Mean(int x0, int y0, int x1, int y1) const {
        double sum = 0;
        for (int y = y0; y < y1; ++y) {
            for (int k = 3 * x0; k < 3 * x1; ++k)
                sum += bytes[static_cast<std::size_t>(y * stride + k)];
        }
        return sum / (3.0 * (x1 - x0) * (y1 - y0));
    }
    double Mean() const { return Mean(0, 0, width, height); }
};

// The pictures of a file, decoded and copied as 24-bit BGR.
std::vector<Picture> Pictures(const std::string& file, int count) {
    media::FFDecoder decoder;
    std::vector<Picture> pictures;
    if (!decoder.Open(file)) {
        ADD_FAILURE() << file << ": " << decoder.ErrorText();
        return pictures;
    }
    while (static_cast<int>(pictures.size()) < count && decoder.DecodeNextPicture()) {
        Picture p;
        p.width = decoder.PictureWidth();
        p.height = decoder.PictureHeight();
        decoder.CopyPicture(24, p.bytes, p.stride);
        pictures.push_back(std::move(p));
    }
    return pictures;
}

// An output folder of this test process, removed with everything in it.
struct OutputFolder {
    fs::path dir = WorkDir() / ("out-" + std::to_string(getpid()));
    OutputFolder() { fs::create_directories(dir); }
    ~OutputFolder() { fs::remove_all(dir); }
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
};

struct Job {
    std::string source;
    EffectLevels levels{};
    std::string output;  // filled by Convert
    bool inputHook = false, outputHook = false;
};

// Converts the jobs as one batch, one task each (two at a time), with the
// effects hooked in; with `seed`, their random generators repeat. With
// `worker`, each task runs in a process of that worker program.
void Convert(std::vector<Job>& jobs, const OutputFolder& folder,
             std::optional<std::uint32_t> seed = std::nullopt, const std::string& worker = {},
             bool mirror = false) {
    av_log_set_level(AV_LOG_QUIET);
    const ProfileCatalogue catalogue =
        ProfileCatalogue::Load(std::string(CLIVORA_PROGRAM_DIR) + "/format.dat");
    media::FFEncoder encoder;
    auto effects =
        std::make_shared<ConversionEffects>(std::string(CLIVORA_PROGRAM_DIR) + "/Data/oldfilm.dat");
    InstallEffects(encoder, effects);
    encoder.SetWorkerProgram(worker);
    effects->SetFlips(false, mirror);
    if (seed) effects->SetRepeatableRandom(*seed);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        Job& job = jobs[i];
        ProbeResult probe =
            ProbeFile(job.source, catalogue.At(kProfile), kProfile, static_cast<int>(i));
        ASSERT_TRUE(probe.Accepted()) << job.source << ": " << probe.SkipReason;
        SourceItem& item = *probe.Item;
        item.Effects = job.levels;
        BuildInputs window;
        window.OutputFolder = folder.dir.string();
        int demand = 0;
        const std::optional<OutputOptions> out = BuildOutputOptions(item, window, demand);
        ASSERT_TRUE(out);
        const InputOptions in = BuildInputOptions(item);
        job.output = out->FileName;
        job.inputHook = out->VideoInputHook;
        job.outputHook = out->VideoOutputHook;
        const int task = encoder.AddTask(in.FileName, in.Options);
        ASSERT_GE(task, 0) << encoder.LastError();
        ASSERT_TRUE(encoder.SetOutput(task, {out->FileName, out->Options, out->VideoInputHook,
                                             out->VideoOutputHook, out->Join}))
            << encoder.LastError();
        effects->SetTaskEffects(task, item.Effects);
    }
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::vector<std::string> failures;
    media::FFEncoder::Events events;
    events.OnTerminate = [&](int task, const media::TaskEnd& end) {
        std::lock_guard lock(mutex);
        if (task < 0) {
            done = true;
            ended.notify_all();
        } else if (!end.finished) {
            failures.push_back(jobs[static_cast<std::size_t>(task)].source + ": " +
                               encoder.TaskError(task));
        }
    };
    encoder.SetEvents(events);
    encoder.Start(2);
    std::unique_lock lock(mutex);
    ASSERT_TRUE(ended.wait_for(lock, std::chrono::minutes(3), [&] { return done; }));
    EXPECT_TRUE(failures.empty()) << failures.front();
}

}  // namespace

TEST(ConversionEffects, EachTaskGetsItsOwnItemsLevelsThroughEitherHook) {
    const std::string small = GreyClip(160, 120), large = GreyClip(640, 480);
    const std::vector<Picture> source = Pictures(large, 5);
    ASSERT_EQ(source.size(), 5u);
    const int grey = static_cast<int>(std::lround(source[4].Mean()));
    ASSERT_NEAR(grey, 128, 3);

    EffectLevels lighter{}, darker{};
    lighter[kBrightness] = 100;
    darker[kBrightness] = -100;
    std::vector<Job> jobs = {{small, lighter}, {large, darker}, {large, EffectLevels{}}};
    const OutputFolder folder;
    Convert(jobs, folder);
    // 160x120 -> 320x240 runs the input hook, 640x480 -> 320x240 the output hook.
    EXPECT_TRUE(jobs[0].inputHook);
    EXPECT_TRUE(jobs[1].outputHook);
    EXPECT_FALSE(jobs[2].inputHook || jobs[2].outputHook);

    const int expected[] = {BrightnessTable(100)[grey], BrightnessTable(-100)[grey], grey};
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const std::vector<Picture> out = Pictures(jobs[i].output, 12);
        ASSERT_EQ(out.size(), 12u) << jobs[i].output;
        EXPECT_EQ(out[10].width, 320);
        // The codec and the hook's two colour conversions each shift a flat
        // grey by a level or two; a wrong table would be off by tens.
        EXPECT_NEAR(out[10].Mean(), expected[i], 4.5) << "job " << i;
    }
}

TEST(ConversionEffects, OldFilmShowsTheOverlaysTexture) {
    ASSERT_TRUE(fs::exists(std::string(CLIVORA_PROGRAM_DIR) + "/Data/oldfilm.dat"));
    const std::string large = GreyClip(640, 480);
    const double grey = Pictures(large, 5).back().Mean();
    EffectLevels oldFilm{};
    oldFilm[kOldFilm] = 15;
    std::vector<Job> jobs = {{large, oldFilm}};
    const OutputFolder folder;
    Convert(jobs, folder);
    const std::vector<Picture> out = Pictures(jobs[0].output, 20);
    ASSERT_EQ(out.size(), 20u);
    int darkerCorners = 0;
    double change = 0;
    for (std::size_t n = 4; n < out.size(); ++n) {
        const Picture& p = out[n];
        const double centre = p.Mean(p.width / 3, p.height / 3, 2 * p.width / 3, 2 * p.height / 3);
        const double corners = (p.Mean(0, 0, 16, 16) + p.Mean(p.width - 16, 0, p.width, 16) +
                                p.Mean(0, p.height - 16, 16, p.height) +
                                p.Mean(p.width - 16, p.height - 16, p.width, p.height)) /
                               4;
        // The clip's vignette darkens the corners; the whole is a little darker.
        if (corners < centre - 12) ++darkerCorners;
        EXPECT_LT(p.Mean(), grey - 4) << "picture " << n;
        change += std::abs(p.Mean(0, 0, p.width, p.height) - out[n - 1].Mean());
    }
    EXPECT_EQ(darkerCorners, 16);
    // The texture moves: flicker, specks and scratches change from picture to picture.
    EXPECT_GT(change / 16, 0.3);
}

// Each running task has its own Old Film overlay position, scratch lines and
// noise: two tasks converted at once give the pictures each gives alone.
TEST(ConversionEffects, TasksAtOnceGiveThePicturesTheyGiveAlone) {
    ASSERT_TRUE(fs::exists(std::string(CLIVORA_PROGRAM_DIR) + "/Data/oldfilm.dat"));
    EffectLevels first{}, second{};
    first[kOldFilm] = 15;
    first[kNoise] = 40;
    second[kOldFilm] = 30;
    const std::vector<Job> jobs = {{GreyClip(640, 480), first}, {GreyClip(160, 120), second}};
    static constexpr std::uint32_t kSeed = 20240611;
    const auto picturesOf = [](std::vector<Job> batch) {
        const OutputFolder folder;
        Convert(batch, folder, kSeed);
        std::vector<std::vector<Picture>> pictures;
        for (const Job& job : batch) pictures.push_back(Pictures(job.output, 20));
        return pictures;
    };
    const auto alone0 = picturesOf({jobs[0]}), alone1 = picturesOf({jobs[1]});
    const auto together = picturesOf(jobs);
    ASSERT_EQ(together.size(), 2u);
    for (std::size_t task = 0; task < 2; ++task) {
        const std::vector<Picture>& alone = task == 0 ? alone0.front() : alone1.front();
        ASSERT_EQ(alone.size(), 20u);
        ASSERT_EQ(together[task].size(), alone.size());
        for (std::size_t n = 0; n < alone.size(); ++n) {
            EXPECT_EQ(together[task][n].bytes, alone[n].bytes)
                << "task " << task << ", picture " << n;
        }
    }
}

// A task in a worker process gets its effects as a description: the levels,
// the flips, the Old Film clip and the seed all arrive, and its pictures are
// those the same task gives on a thread.
TEST(ConversionEffects, AWorkerProcessGivesThePicturesAThreadGives) {
    ASSERT_TRUE(fs::exists(std::string(CLIVORA_PROGRAM_DIR) + "/Data/oldfilm.dat"));
    EffectLevels levels{};
    levels[kOldFilm] = 15;
    levels[kNoise] = 40;
    levels[kBlue] = -60;
    const std::vector<Job> jobs = {{GreyClip(640, 480), levels}, {GreyClip(160, 120), levels}};
    static constexpr std::uint32_t kSeed = 7;
    const auto picturesOf = [&](const std::string& worker) {
        std::vector<Job> batch = jobs;
        const OutputFolder folder;
        Convert(batch, folder, kSeed, worker, true);
        std::vector<std::vector<Picture>> pictures;
        for (const Job& job : batch) pictures.push_back(Pictures(job.output, 20));
        return pictures;
    };
    const auto onThreads = picturesOf("");
    const auto inWorkers = picturesOf(std::string(CLIVORA_PROGRAM_DIR) + "/clivora-task");
    ASSERT_EQ(inWorkers.size(), onThreads.size());
    for (std::size_t task = 0; task < onThreads.size(); ++task) {
        ASSERT_EQ(onThreads[task].size(), 20u);
        ASSERT_EQ(inWorkers[task].size(), onThreads[task].size());
        for (std::size_t n = 0; n < onThreads[task].size(); ++n) {
            EXPECT_EQ(inWorkers[task][n].bytes, onThreads[task][n].bytes)
                << "task " << task << ", picture " << n;
        }
    }
}
