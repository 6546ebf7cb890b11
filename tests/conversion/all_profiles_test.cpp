// Every profile of the shipped catalogue, applied to a 4:3 AVI and to a 16:9
// H.264 MP4 as adding the file does, must give settings that the engine
// accepts and converts into a readable file. Each conversion is trimmed to
// one second.
#include <gtest/gtest.h>

#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <tuple>

#include "Catalogue.h"
#include "CommandBuilder.h"
#include "Decoder.h"
#include "Encoder.h"
#include "FileProbe.h"
#include "PanelValues.h"
#include "RunInputs.h"

using namespace clivora;
namespace fs = std::filesystem;

namespace {

// The tag is used as a key as well as a label: it goes into the output folder's name and the
// test's name, and refusals are matched against it. It must be unique and made of characters a
// GoogleTest name accepts.
struct Source {
    const char* file;
    const char* tag;
};
constexpr Source kSources[] = {{"avi_mpeg4_mp3.avi", "avi"}, {"h264_aac.mp4", "mp4"}};

// Profiles whose settings the engine may rightly refuse for a source, and why.
struct Refusal {
    // Must equal the profile's DisplayName exactly.
    const char* profileName;
    const char* sourceTag;  // nullptr: every source
    const char* reason;
};
// None at present: every shipped profile converts both sources. A profile
// that some source rightly cannot take goes here with its reason.
const std::vector<Refusal> kExpectedRefusals = {};

// The first match wins, and nullptr means the conversion has to succeed. The pointer refers into
// kExpectedRefusals, so it stays valid for the whole run.
const Refusal* ExpectedRefusal(const std::string& profileName, const std::string& sourceTag) {
    for (const Refusal& r : kExpectedRefusals) {
        if (profileName == r.profileName && (!r.sourceTag || sourceTag == r.sourceTag)) return &r;
    }
    return nullptr;
}

ProfileCatalogue& Catalogue() {
    // Loaded on the first call and shared by all cases. If Load throws, the static stays unset and
    // the next call tries again.
    static ProfileCatalogue catalogue =
        ProfileCatalogue::Load(std::string(CLIVORA_PROGRAM_DIR) + "/format.dat");
    return catalogue;
}

std::vector<int> ProfileIndices() {
    std::vector<int> indices;
    // The result feeds the suite's parameters, so a CatalogueError is caught here instead of
    // escaping while tests are being registered. The list is then empty.
    try {
        for (int i = 0; i < Catalogue().Count(); ++i) indices.push_back(i);
    } catch (const CatalogueError&) {
        // No catalogue: the suite below reports it.
    }
    return indices;
}

// How one conversion ended.
struct Outcome {
    bool accepted = false;  // the engine took the input and the output settings
    bool finished = false;
    std::string error;
};

// Runs a single task to its end and blocks until the encoder reports that the whole run is over.
// Error texts are copied out while the encoder still exists.
Outcome Convert(const InputOptions& input, const OutputOptions& output) {
    media::FFEncoder encoder;
    Outcome run;
    const int task = encoder.AddTask(input.FileName, input.Options);
    // A negative task number means the input was refused, and SetOutput is then not tried.
    if (task < 0 || !encoder.SetOutput(task, output.FileName, output.Options)) {
        run.error = encoder.LastError();
        return run;
    }
    run.accepted = true;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    media::FFEncoder::Events events;
    // Called with a task's index when that task ends, and with a negative index when the run ends.
    // It writes to this function's locals by reference, so the function must not return before the
    // run's end arrives.
    events.OnTerminate = [&](int index, const media::TaskEnd& end) {
        std::lock_guard lock(mutex);
        if (index >= 0) {
            run.finished = end.finished;
        } else {
            done = true;
            ended.notify_all();
        }
    };
    encoder.SetEvents(events);
    encoder.Start();
    {
        std::unique_lock lock(mutex);
        // The predicate covers both a spurious wakeup and an end reported before the wait began.
        // The enclosing braces release the mutex before Stop, so a late callback cannot block on
        // it.
        ended.wait(lock, [&] { return done; });
    }
    encoder.Stop(true);
    if (!run.finished) run.error = encoder.TaskError(task);
    return run;
}

// Source index first, then profile index. Both are int, so swapping them in Combine or in the
// binding would still compile.
class AllProfiles : public ::testing::TestWithParam<std::tuple<int, int>> {};

}  // namespace

TEST(AllProfilesCatalogue, Loads) { EXPECT_GT(static_cast<int>(ProfileIndices().size()), 0); }

TEST_P(AllProfiles, ConvertsOneSecond) {
    av_log_set_level(AV_LOG_QUIET);
    const auto [sourceIndex, profileIndex] = GetParam();
    const Source& source = kSources[sourceIndex];
    ProfileCatalogue& catalogue = Catalogue();
    const OutputProfile profile = catalogue.At(profileIndex);
    SCOPED_TRACE(profile.DisplayName + " from " + source.file);

    ProbeResult probe = ProbeFile(std::string(CLIVORA_MEDIA_FIXTURES) + "/" + source.file, profile,
                                  profileIndex, 0);
    ASSERT_TRUE(probe.Accepted()) << probe.SkipReason;
    SourceItem& item = *probe.Item;
    const PanelFill panel = FillPanel(catalogue, profileIndex, &item);
    // In microseconds, and set before either set of options is built from the item.
    item.TrimEndUs = 1000000;

    const fs::path dir =
        fs::path(CLIVORA_TEST_OUTPUT) /
        ("all_profiles_" + std::string(source.tag) + "_" + std::to_string(profileIndex));
    // A failed assertion returns before the cleanup at the end, so an earlier run's folder may
    // still be here.
    fs::remove_all(dir);
    fs::create_directories(dir);

    BuildInputs window =
        MakeBuildInputs({.NormIndex = panel.Norm.ItemIndex,
                         .FirstAudioEncoderSelected = panel.AudioEncoder.ItemIndex == 0},
                        {.OutputFolder = dir.string()});
    window.ProcessorCount = 2;  // the same thread settings on every machine
    int threadDemand = 0;
    const std::optional<OutputOptions> output = BuildOutputOptions(item, window, threadDemand);
    ASSERT_TRUE(output.has_value());
    const InputOptions input = BuildInputOptions(item);
    SCOPED_TRACE("input \"" + input.Options + "\", output " + output->FileName + " \"" +
                 output->Options + "\"");

    const Outcome run = Convert(input, *output);
    // Looked up before the assertions, because a listed pair may fail either at setup or during
    // the run; finished is false in both cases.
    if (const Refusal* refusal = ExpectedRefusal(profile.DisplayName, source.tag)) {
        EXPECT_FALSE(run.finished)
            << "now converts; drop it from the refusals (" << refusal->reason << ")";
        fs::remove_all(dir);
        return;
    }
    ASSERT_TRUE(run.accepted) << "refused: " << run.error;
    ASSERT_TRUE(run.finished) << "failed: " << run.error;

    media::FFDecoder decoder;
    ASSERT_TRUE(decoder.Open(output->FileName)) << decoder.ErrorText();
    // Only a profile with both dimensions zero counts as audio only, and its output must then have
    // no video stream.
    const bool video = profile.Width != 0 || profile.Height != 0;
    if (video) {
        EXPECT_GE(decoder.VideoStreamIndex(), 0);
        EXPECT_TRUE(decoder.DecodeNextPicture());
    } else {
        EXPECT_LT(decoder.VideoStreamIndex(), 0);
    }
    EXPECT_GE(decoder.AudioStreamIndex(), 0);
    const std::int64_t durationUs = decoder.DurationUs();
    // Leaves room around the one second trim: 1,024,000 passes, while exactly 500,000 or 2,000,000
    // fails.
    EXPECT_GT(durationUs, 500000);
    EXPECT_LT(durationUs, 2000000);
    decoder.Close();
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Shipped, AllProfiles,
                         ::testing::Combine(::testing::Range(0,
                                                             static_cast<int>(std::size(kSources))),
                                            ::testing::ValuesIn(ProfileIndices())),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                             // Gives names such as avi_0 or mp4_12; the index keeps them unique
                             // whatever the display names hold.
                             return std::string(kSources[std::get<0>(info.param)].tag) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });
