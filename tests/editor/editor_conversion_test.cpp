// End to end: an item trimmed and cropped in the editor window converts
// through the batch runner and the engine to the cropped picture and the
// trimmed length.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QSpinBox>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

#include "BatchRunner.h"
#include "Catalogue.h"
#include "ConversionEffects.h"
#include "Decoder.h"
#include "EditorFixture.h"
#include "Encoder.h"
#include "FileProbe.h"

namespace fs = std::filesystem;
using namespace clivora;

namespace {

constexpr int kProfile = 24;  // H.264 in MP4

fs::path WorkDir() {
    return fs::path(CLIVORA_PROGRAM_DIR).parent_path() / "tests" / "fixtures" / "editor";
}

// Left half red, right half blue, 160x120, 4 s with sound.
std::string HalvesClip() {
    // The clip is reused by name alone, so a change to the picture or length below needs a new
    // name or the old file stays in use.
    const fs::path target = WorkDir() / "halves_4s.avi";
    if (fs::exists(target)) return target.string();
    fs::create_directories(WorkDir());
    // The name must end in .avi: the command gives no output format, and ffmpeg takes it from the
    // extension.
    const fs::path temporary = WorkDir() / (".part-" + std::to_string(getpid()) + "-halves.avi");
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "'color=c=red:s=80x120:r=25:d=4,pad=160:120:0:0:color=blue' -f lavfi -i "
        "anullsrc=r=44100:cl=stereo -t 4 -c:v mpeg4 -q:v 2 -g 25 -c:a mp2 '" +
        temporary.string() + "'";
    if (std::system(command.c_str()) != 0 || !fs::exists(temporary)) {
        ADD_FAILURE() << "could not run: " << command;
        return target.string();
    }
    fs::rename(temporary, target);
    return target.string();
}

}  // namespace

// The steps depend on each other: probe the file, edit the item in the window, close it, plan the
// batch from the list, then run the encoder and decode what it wrote.
TEST(EditorConversion, CroppedAndTrimmedItemConvertsToThatPictureAndLength) {
    av_log_set_level(AV_LOG_QUIET);
    const ProfileCatalogue catalogue =
        ProfileCatalogue::Load(std::string(CLIVORA_PROGRAM_DIR) + "/format.dat");
    clivora::testing::EditorFixture f;
    ProbeResult probe = ProbeFile(HalvesClip(), catalogue.At(kProfile), kProfile, 0);
    ASSERT_TRUE(probe.Accepted()) << probe.SkipReason;
    f.list.Append(std::move(probe.Item));
    f.list.SetSelected(0);
    ASSERT_TRUE(f.Open());

    // The user keeps the red half and one to three seconds.
    EditorWindow& w = *f.form;
    w.SetCropMode();
    w.cropRightField->setValue(80);
    w.startTimeEdit->setText(QStringLiteral("00:00:01"));
    w.endTimeEdit->setText(QStringLiteral("00:00:03"));
    f.Close();
    SourceItem& item = f.list.Get(0);
    ASSERT_TRUE(item.CropActive);
    // The edges are left, right, top and bottom positions, not amounts cut off: 0 to 80 across and
    // 0 to 120 down leave an 80x120 picture.
    ASSERT_EQ(item.CropRect, (CropEdges{0, 80, 0, 120}));
    // The output picture of the crop's own size, as the size field would set it.
    item.OutWidth = 80;
    item.OutHeight = 120;

    const fs::path out = WorkDir() / ("out-" + std::to_string(getpid()));
    fs::create_directories(out);
    media::FFEncoder encoder;
    // Shared between the encoder and the taskReady hook, which hands over each task's effects
    // under its task number.
    auto effects = std::make_shared<effects::ConversionEffects>(std::string(CLIVORA_PROGRAM_DIR) +
                                                                "/Data/oldfilm.dat");
    effects::InstallEffects(encoder, effects);
    BuildInputs inputs;
    inputs.OutputFolder = out.string();
    RunProgress run;
    std::vector<std::string> notices;
    BatchHooks hooks;
    hooks.notice = [&](const BatchNotice& n) { notices.push_back(n.text); };
    hooks.taskReady = [&](int task, const SourceItem& it) {
        effects->SetTaskEffects(task, it.Effects);
    };
    const BatchPlan plan = PrepareBatch(f.list, encoder, inputs, run, hooks);
    ASSERT_TRUE(notices.empty()) << notices.front();
    // From second 1 to second 3 is 2 s, not the clip's 4 s.
    EXPECT_EQ(plan.totalDurationUs, 2000000);

    std::mutex mutex;
    std::condition_variable ended;
    bool done = false, finished = false;
    media::FFEncoder::Events events;
    // A negative task number reports the end of the whole run; other calls report a single task.
    // The lock guards both flags, which the test reads from its own thread.
    events.OnTerminate = [&](int task, const media::TaskEnd& end) {
        std::lock_guard lock(mutex);
        if (task < 0) {
            done = true;
            ended.notify_all();
        } else {
            finished = end.finished;
        }
    };
    // The events are set before Start, so that an early end is not missed.
    encoder.SetEvents(events);
    encoder.Start(1);
    {
        std::unique_lock lock(mutex);
        // The predicate also covers a run that ended before the wait began. The time limit turns a
        // hang into a failure.
        ASSERT_TRUE(ended.wait_for(lock, std::chrono::minutes(2), [&] { return done; }));
    }
    ASSERT_TRUE(finished);

    std::string output;
    // The folder is new for this process and the batch holds one item, so the file found is its
    // output.
    for (const auto& entry : fs::directory_iterator(out)) output = entry.path().string();
    media::FFDecoder decoder;
    ASSERT_TRUE(decoder.Open(output)) << output;
    EXPECT_EQ(decoder.PictureWidth(), 80);
    EXPECT_EQ(decoder.PictureHeight(), 120);
    EXPECT_NEAR(static_cast<double>(decoder.DurationUs()), 2000000.0, 150000.0);
    ASSERT_TRUE(decoder.DecodeNextPicture());
    std::vector<std::uint8_t> bgr;
    int stride = 0;
    ASSERT_TRUE(decoder.CopyPicture(24, bgr, stride));
    // Red everywhere: nothing of the blue half came along.
    double blue = 0, red = 0;
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 80; ++x) {
            // Pixels are stored as blue, green, red, three bytes each, and rows start stride bytes
            // apart. Blue is therefore at offset 0 and red at 2.
            blue += bgr[static_cast<std::size_t>(y * stride + 3 * x)];
            red += bgr[static_cast<std::size_t>(y * stride + 3 * x + 2)];
        }
    }
    // 9600 is 80 times 120, so these are averages per pixel. If the picture still held both
    // halves, red and blue would each average near 127 and both checks would fail.
    EXPECT_GT(red / 9600, 200);
    EXPECT_LT(blue / 9600, 40);
    fs::remove_all(out);
}
