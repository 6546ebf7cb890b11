// The encoder as a batch: tasks run N at a time on worker threads, end events
// (one per task, then one for the run), stopping, failures of single tasks,
// task removal, thread priorities, frame hooks and joined inputs.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "Decoder.h"
#include "Encoder.h"

using namespace clivora::media;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::string Fixture(const std::string& name) {
    return std::string(CLIVORA_MEDIA_FIXTURES) + "/" + name;
}

using End = std::tuple<int, bool, bool>;  // task, finished, error

// Collects the encoder's events. Without a dispatcher they arrive on other
// threads (a task's progress on the task's own thread, its end on the worker
// that ran it, the end of the run on the controller's), so everything here
// is guarded. `onProgress` runs for each report outside the lock, on the
// reporting thread.
class Recorder {
  public:
    struct Event {
        int task = 0;
        bool end = false;
        bool finished = false;
        bool error = false;
        std::int64_t positionUs = 0;
        std::int64_t totalUs = 0;
        std::thread::id thread;
    };

    std::function<void(int task, std::int64_t positionUs, std::int64_t totalUs)> onProgress;

    FFEncoder::Events Events() {
        return {[this](int task, std::int64_t positionUs, std::int64_t totalUs) {
                    {
                        std::lock_guard lock(mutex_);
                        events_.push_back({task, false, false, false, positionUs, totalUs,
                                           std::this_thread::get_id()});
                    }
                    if (onProgress) onProgress(task, positionUs, totalUs);
                },
                [this](int task, const TaskEnd& end) {
                    std::lock_guard lock(mutex_);
                    events_.push_back(
                        {task, true, end.finished, end.error, 0, 0, std::this_thread::get_id()});
                    if (task < 0) ++runEnds_;
                    changed_.notify_all();
                }};
    }

    // Waits until the end-of-run event count reaches `runs`.
    bool WaitForRunEnd(int runs = 1, std::chrono::seconds timeout = 120s) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return runEnds_ >= runs; });
    }

    std::vector<Event> All() const {
        std::lock_guard lock(mutex_);
        return events_;
    }

    std::vector<End> Ends() const {
        std::vector<End> ends;
        for (const Event& e : All()) {
            if (e.end) ends.emplace_back(e.task, e.finished, e.error);
        }
        return ends;
    }

    void Clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
        runEnds_ = 0;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
    int runEnds_ = 0;
};

// A one-shot signal between a worker and the test thread.
class Signal {
  public:
    void Set() {
        std::lock_guard lock(mutex_);
        set_ = true;
        cv_.notify_all();
    }
    bool Wait(std::chrono::seconds timeout = 60s) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, timeout, [&] { return set_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool set_ = false;
};

class EncoderBatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("clivora-batch-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Out(const std::string& name) const { return (dir_ / name).string(); }

    // Adds a task converting `input` to `output`; fails the test when refused.
    static int Add(FFEncoder& encoder, const std::string& input, const TaskOutput& output) {
        const int task = encoder.AddTask(input, " -ss 0");
        EXPECT_GE(task, 0) << encoder.LastError();
        EXPECT_TRUE(encoder.SetOutput(task, output)) << encoder.LastError();
        return task;
    }

    fs::path dir_;
};

// A short, quick conversion of the 640x480 AVI fixture.
TaskOutput QuickOutput(const std::string& name) {
    return {name, " -c:v mpeg4 -t 1 -vf \"scale=160:120\""};
}

int NiceOfThisThread() {
    errno = 0;
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
}

// The nice value of this process's thread called `name`; 99 when none is.
int NiceOfThread(const std::string& name) {
    for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string threadName;
        if (std::getline(comm, threadName) && threadName == name) {
            return ::getpriority(PRIO_PROCESS,
                                 static_cast<id_t>(std::stoi(entry.path().filename())));
        }
    }
    return 99;
}

// Mean absolute difference of two BGR pictures of the same size, over the
// picture's pixels only (not the row padding).
double MeanDifference(const std::vector<std::uint8_t>& a, int strideA,
                      const std::vector<std::uint8_t>& b, int strideB, int width, int height,
                      bool invertB) {
    double sum = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * 3; ++x) {
            const int pa = a[static_cast<std::size_t>(y) * strideA + x];
            int pb = b[static_cast<std::size_t>(y) * strideB + x];
            if (invertB) pb = 255 - pb;
            sum += std::abs(pa - pb);
        }
    }
    return sum / (static_cast<double>(width) * height * 3);
}

// Runs the ffmpeg tool and returns what it writes to stdout.
std::vector<std::uint8_t> ToolOutput(const std::string& command) {
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return bytes;
    std::uint8_t buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

double ProbeSeconds(const std::string& file, const std::string& entry) {
    const auto out = ToolOutput("ffprobe -v error " + entry + " -of csv=p=0 '" + file + "'");
    return std::atof(std::string(out.begin(), out.end()).c_str());
}

}  // namespace

// With N workers at most N tasks run at once, and with N = 1 strictly in
// task order. Each task's first progress report waits until min(N, 3) tasks
// have reported: that only passes when that many run at the same time.
TEST_F(EncoderBatchTest, RunsAtMostNTasksAtOnce) {
    for (const int n : {1, 2, 3}) {
        SCOPED_TRACE("N = " + std::to_string(n));
        const int together = std::min(n, 3);
        FFEncoder encoder;
        Recorder recorder;
        std::mutex mutex;
        std::condition_variable cv;
        std::set<int> arrived;
        bool barrierTimedOut = false;
        recorder.onProgress = [&](int task, std::int64_t, std::int64_t) {
            std::unique_lock lock(mutex);
            if (!arrived.insert(task).second) return;
            cv.notify_all();
            if (!cv.wait_for(lock, 15s,
                             [&] { return static_cast<int>(arrived.size()) >= together; })) {
                barrierTimedOut = true;
            }
        };
        encoder.SetEvents(recorder.Events());
        for (int i = 0; i < 3; ++i) {
            Add(encoder, Fixture("avi_mpeg4_mp3.avi"),
                QuickOutput(Out(std::string("n")
                                    .append(std::to_string(n))
                                    .append("_")
                                    .append(std::to_string(i))
                                    .append(".avi"))));
        }
        encoder.Start(n);
        ASSERT_TRUE(recorder.WaitForRunEnd());
        encoder.Stop(true);
        EXPECT_FALSE(barrierTimedOut);

        const auto events = recorder.All();
        std::set<std::thread::id> workers;
        for (const auto& e : events) {
            if (e.task >= 0 && e.end) workers.insert(e.thread);
        }
        EXPECT_EQ(static_cast<int>(workers.size()), together);

        std::vector<End> ends = recorder.Ends();
        ASSERT_EQ(ends.size(), 4u);
        EXPECT_EQ(ends.back(), End(-1, false, false));
        ends.pop_back();
        std::sort(ends.begin(), ends.end());
        EXPECT_EQ(ends, (std::vector<End>{{0, true, false}, {1, true, false}, {2, true, false}}));

        if (n == 1) {
            // Every event of task k comes before any of task k + 1, its end last.
            std::vector<int> order;
            for (const auto& e : events) {
                if (order.empty() || order.back() != e.task) order.push_back(e.task);
            }
            EXPECT_EQ(order, (std::vector<int>{0, 1, 2, -1}));
            for (std::size_t i = 1; i < events.size(); ++i) {
                if (events[i].task != events[i - 1].task) {
                    EXPECT_TRUE(events[i - 1].end);
                }
            }
        }
    }
}

// Stop mid-run: the running task and those never started end unfinished and
// without an error, the end of the run comes once, no worker is left, and the
// encoder runs again or is destroyed in the middle of a run.
TEST_F(EncoderBatchTest, StopEndsEveryTaskAndTheRunOnce) {
    std::atomic<bool> slow{true};
    auto encoder = std::make_unique<FFEncoder>();
    encoder->SetFrameHooks([&](int task) {
        return TaskHooks{nullptr,
                         [&](int, std::uint8_t*, int, int, int) {
                             // 76 frames: well over a second a task
                             if (slow) std::this_thread::sleep_for(20ms);
                         },
                         task};
    });
    Recorder recorder;
    auto firstReport = std::make_shared<Signal>();
    recorder.onProgress = [&](int, std::int64_t, std::int64_t) { firstReport->Set(); };
    encoder->SetEvents(recorder.Events());
    for (int i = 0; i < 3; ++i) {
        TaskOutput output{Out(std::string("s").append(std::to_string(i)).append(".avi")),
                          " -c:v mpeg4"};
        output.videoOutputHook = true;
        Add(*encoder, Fixture("avi_mpeg4_mp3.avi"), output);
    }

    encoder->Start(1);
    EXPECT_TRUE(encoder->Working());
    ASSERT_TRUE(firstReport->Wait());
    encoder->Stop(true);
    EXPECT_FALSE(encoder->Working());
    // Stop joined every worker: the events are complete, the run's end last.
    ASSERT_TRUE(recorder.WaitForRunEnd(1, 5s));
    EXPECT_EQ(recorder.Ends(),
              (std::vector<End>{
                  {0, false, false}, {1, false, false}, {2, false, false}, {-1, false, false}}));
    EXPECT_TRUE(encoder->TaskError(0).empty());

    // The same tasks run again, to their ends.
    slow = false;
    recorder.Clear();
    encoder->Start(3);
    ASSERT_TRUE(recorder.WaitForRunEnd());
    std::vector<End> ends = recorder.Ends();
    ASSERT_EQ(ends.size(), 4u);
    EXPECT_EQ(ends.back(), End(-1, false, false));
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(std::find(ends.begin(), ends.end(), End(i, true, false)), ends.end()) << i;
    }

    // Destroying the encoder in the middle of a run stops it first.
    slow = true;
    recorder.Clear();
    firstReport = std::make_shared<Signal>();
    encoder->Start(2);
    ASSERT_TRUE(firstReport->Wait());
    encoder.reset();
    ends = recorder.Ends();
    ASSERT_FALSE(ends.empty());
    EXPECT_EQ(ends.back(), End(-1, false, false));
    EXPECT_EQ(
        std::count_if(ends.begin(), ends.end(), [](const End& e) { return std::get<0>(e) < 0; }),
        1);
}

// A task whose input disappeared after it was added, and a task that never
// got an output, end with the error flag; the others are converted.
TEST_F(EncoderBatchTest, AFailingTaskLeavesTheOthersRunning) {
    fs::copy_file(Fixture("avi_mpeg4_mp3.avi"), dir_ / "vanishing.avi");
    FFEncoder encoder;
    Recorder recorder;
    encoder.SetEvents(recorder.Events());
    Add(encoder, Out("vanishing.avi"), QuickOutput(Out("v0.avi")));
    Add(encoder, Fixture("avi_mpeg4_mp3.avi"), QuickOutput(Out("v1.avi")));
    ASSERT_EQ(encoder.AddTask(Fixture("avi_mpeg4_mp3.avi"), " -ss 0"), 2);  // no output
    Add(encoder, Fixture("avi_mpeg4_mp3.avi"), QuickOutput(Out("v3.avi")));
    fs::remove(dir_ / "vanishing.avi");

    encoder.Start(2);
    ASSERT_TRUE(recorder.WaitForRunEnd());
    std::vector<End> ends = recorder.Ends();
    ASSERT_EQ(ends.size(), 5u);
    EXPECT_EQ(ends.back(), End(-1, false, false));
    ends.pop_back();
    std::sort(ends.begin(), ends.end());
    EXPECT_EQ(ends, (std::vector<End>{
                        {0, false, true}, {1, true, false}, {2, false, true}, {3, true, false}}));
    EXPECT_FALSE(encoder.TaskError(0).empty());
    EXPECT_FALSE(encoder.TaskError(2).empty());
    EXPECT_TRUE(encoder.TaskError(1).empty());
    EXPECT_FALSE(fs::exists(Out("v0.avi")));
    EXPECT_TRUE(fs::exists(Out("v1.avi")));
    EXPECT_TRUE(fs::exists(Out("v3.avi")));
}

TEST_F(EncoderBatchTest, RemovingTasksAndRefusedInputs) {
    FFEncoder encoder;
    const std::string avi = Fixture("avi_mpeg4_mp3.avi");

    // Inputs a task refuses, each with the reason.
    const int joined = encoder.AddTask(avi, " -ss 0");
    ASSERT_EQ(joined, 0);
    const struct {
        int task;
        std::string input, options;
    } refused[] = {
        {-1, avi, " -ss 0"},
        {1, avi, " -ss 0"},
        {joined, Fixture("no_such_file.avi"), " -ss 0"},
        {joined, Fixture("text_as_video.avi"), " -ss 0"},
        {joined, avi, " -bogus 1"},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(encoder.AddInput(r.task, r.input, r.options), -1) << r.task << " " << r.input;
        EXPECT_FALSE(encoder.LastError().empty()) << r.input;
    }
    EXPECT_EQ(encoder.AddInput(joined, Fixture("wmv.wmv"), " -ss 0"), 1);  // refusals added nothing
    // Two inputs go into one output only when it joins them.
    EXPECT_FALSE(encoder.SetOutput(joined, {Out("j.avi"), " -c:v mpeg4"}));
    EXPECT_FALSE(encoder.LastError().empty());
    TaskOutput join{Out("j.avi"), " -c:v mpeg4"};
    join.join = true;
    EXPECT_TRUE(encoder.SetOutput(joined, join)) << encoder.LastError();
    ASSERT_TRUE(encoder.RemoveTask(joined));

    // Removing a task moves the later ones down.
    for (const char* name : {"r0.avi", "r1.avi", "r2.avi"})
        Add(encoder, avi, QuickOutput(Out(name)));
    EXPECT_FALSE(encoder.RemoveTask(-1));
    EXPECT_FALSE(encoder.RemoveTask(3));
    ASSERT_TRUE(encoder.RemoveTask(1));
    ASSERT_EQ(encoder.TaskCount(), 2);
    EXPECT_EQ(encoder.OutputSettings(1)->name, Out("r2.avi"));
    EXPECT_FALSE(encoder.OutputSettings(2).has_value());

    // While the tasks run, they stay as they are.
    Recorder recorder;
    Signal running, tried;
    recorder.onProgress = [&](int, std::int64_t, std::int64_t) {
        running.Set();
        tried.Wait();
    };
    encoder.SetEvents(recorder.Events());
    encoder.Start(1);
    ASSERT_TRUE(running.Wait());
    EXPECT_FALSE(encoder.RemoveTask(0));
    encoder.ClearTasks();
    EXPECT_EQ(encoder.TaskCount(), 2);
    tried.Set();
    ASSERT_TRUE(recorder.WaitForRunEnd());
    EXPECT_EQ(recorder.Ends(),
              (std::vector<End>{{0, true, false}, {1, true, false}, {-1, false, false}}));
    EXPECT_TRUE(fs::exists(Out("r0.avi")));
    EXPECT_FALSE(fs::exists(Out("r1.avi")));
    EXPECT_TRUE(fs::exists(Out("r2.avi")));
    EXPECT_FALSE(fs::exists(Out("j.avi")));
}

// Each priority puts every thread of a task at one nice value: the worker
// that reads, decodes and filters (where the hook runs) and the encoder's
// threads alike, with the idle and batch classes for the low settings.
// Raising a priority above normal needs a right the user may lack, and then
// the task still runs, at normal. Two tasks on one worker: the second starts
// where the first did.
TEST_F(EncoderBatchTest, EveryThreadOfATaskRunsAtTheChosenPriority) {
    const int base = NiceOfThisThread();
    const int nice[] = {19, 10, 5, 0, -5, -10};  // idle .. highest
    const int policy[] = {SCHED_IDLE,  SCHED_BATCH, SCHED_BATCH,
                          SCHED_OTHER, SCHED_OTHER, SCHED_OTHER};
    for (int priority = FFEncoder::Idle; priority <= FFEncoder::Highest; ++priority) {
        SCOPED_TRACE("priority " + std::to_string(priority));
        FFEncoder encoder;
        Recorder recorder;
        std::mutex mutex;
        std::set<std::tuple<int, int, int>> seen;  // encoder, this thread, class
        encoder.SetFrameHooks([&](int task) {
            return TaskHooks{nullptr,
                             [&](int, std::uint8_t*, int, int, int) {
                                 std::lock_guard lock(mutex);
                                 seen.emplace(NiceOfThread("video-encoder"), NiceOfThisThread(),
                                              ::sched_getscheduler(0));
                             },
                             task};
        });
        encoder.SetEvents(recorder.Events());
        encoder.SetThreadPriority(priority);
        for (const char* name : {"p1.avi", "p2.avi"}) {
            TaskOutput output{Out(name), " -c:v mpeg4 -t 0.3 -vf \"scale=160:120\""};
            output.videoOutputHook = true;
            Add(encoder, Fixture("avi_mpeg4_mp3.avi"), output);
        }
        encoder.Start(1);
        ASSERT_TRUE(recorder.WaitForRunEnd());
        EXPECT_EQ(recorder.Ends(),
                  (std::vector<End>{{0, true, false}, {1, true, false}, {-1, false, false}}));
        ASSERT_EQ(seen.size(), 1u);
        const auto [encoding, feeding, scheduling] = *seen.begin();
        const int wanted = nice[priority];
        if (wanted >= base) {
            EXPECT_EQ(feeding, wanted);
        } else {
            EXPECT_TRUE(feeding == wanted || feeding == base) << feeding;
        }
        EXPECT_EQ(encoding, feeding);
        EXPECT_EQ(scheduling, policy[priority]);
        EXPECT_EQ(NiceOfThisThread(), base);  // the caller's thread keeps its own
    }
}

// An exception from a frame hook ends its task with the exception's text as
// the error; its output leaves nothing behind, and the next task on the same
// worker runs as if nothing happened.
TEST_F(EncoderBatchTest, AHookThatThrowsFailsOnlyItsTask) {
    FFEncoder encoder;
    Recorder recorder;
    encoder.SetEvents(recorder.Events());
    encoder.SetFrameHooks([](int task) {
        FrameHook hook;
        if (task == 0) {
            hook = [](int, std::uint8_t*, int, int, int) {
                throw std::runtime_error("the hook broke");
            };
        }
        return TaskHooks{nullptr, hook, task};
    });
    for (const char* name : {"t0.avi", "t1.avi"}) {
        TaskOutput output = QuickOutput(Out(name));
        output.videoOutputHook = true;
        Add(encoder, Fixture("avi_mpeg4_mp3.avi"), output);
    }
    encoder.Start(1);
    ASSERT_TRUE(recorder.WaitForRunEnd());
    EXPECT_EQ(recorder.Ends(),
              (std::vector<End>{{0, false, true}, {1, true, false}, {-1, false, false}}));
    EXPECT_EQ(encoder.TaskError(0), "the hook broke");
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::set<std::string>{"t1.avi"});  // no partial file of t0
}

// The input hook sees the decoded picture, the output hook the filtered one;
// what a hook changes reaches the output. Each hook here inverts the picture.
TEST_F(EncoderBatchTest, HooksChangeThePicturesTheySee) {
    const struct {
        const char* source;
        const char* output;
        const char* scale;
        bool inputHook;
        int width, height;  // what the hook sees
        int outWidth, outHeight;
    } cases[] = {
        // Odd width: rows of 963 bytes padded to 964.
        {"odd_size.avi", "odd.avi", "", true, 321, 239, 321, 239},
        {"wmv.wmv", "up.avi", " -vf \"scale=640:480\"", true, 320, 240, 640, 480},
        {"avi_mpeg4_mp3.avi", "down.avi", " -vf \"scale=320:240\"", false, 320, 240, 320, 240},
    };
    FFEncoder encoder;
    struct Seen {
        int calls = 0;
        std::set<std::tuple<int, int, int>> sizes;  // width, height, stride
        bool input = false, output = false;
    };
    std::mutex mutex;
    std::map<int, Seen> seen;
    // A task's own calls never overlap; those of tasks running at once may.
    std::array<std::atomic<int>, 3> inside{};
    std::atomic<bool> overlapped{false};
    auto hook = [&](bool input) {
        return [&, input](int task, std::uint8_t* bgr, int width, int height, int stride) {
            if (inside.at(static_cast<std::size_t>(task)).fetch_add(1) != 0) overlapped = true;
            {
                std::lock_guard lock(mutex);
                Seen& s = seen[task];
                ++s.calls;
                s.sizes.emplace(width, height, stride);
                (input ? s.input : s.output) = true;
            }
            for (int y = 0; y < height; ++y) {
                std::uint8_t* row = bgr + static_cast<std::ptrdiff_t>(y) * stride;
                for (int x = 0; x < width * 3; ++x)
                    row[x] = static_cast<std::uint8_t>(255 - row[x]);
            }
            inside.at(static_cast<std::size_t>(task)).fetch_sub(1);
        };
    };
    encoder.SetFrameHooks([&](int task) { return TaskHooks{hook(true), hook(false), task}; });
    Recorder recorder;
    encoder.SetEvents(recorder.Events());
    for (const auto& c : cases) {
        TaskOutput output{Out(c.output), std::string(" -c:v mpeg4 -qscale 1 -t 0.5") + c.scale};
        (c.inputHook ? output.videoInputHook : output.videoOutputHook) = true;
        Add(encoder, Fixture(c.source), output);
    }
    encoder.Start(3);
    ASSERT_TRUE(recorder.WaitForRunEnd());
    EXPECT_FALSE(overlapped);

    for (int task = 0; task < 3; ++task) {
        const auto& c = cases[task];
        SCOPED_TRACE(c.output);
        const Seen& s = seen[task];
        EXPECT_GE(s.calls, 10);
        EXPECT_EQ(s.input, c.inputHook);
        EXPECT_EQ(s.output, !c.inputHook);
        const int stride = (c.width * 3 + 3) / 4 * 4;
        EXPECT_EQ(s.sizes, (std::set<std::tuple<int, int, int>>{{c.width, c.height, stride}}));

        // The output's first picture against the source's, brought to the same size.
        FFDecoder out, source;
        ASSERT_TRUE(out.Open(Out(c.output))) << out.ErrorText();
        ASSERT_TRUE(source.Open(Fixture(c.source))) << source.ErrorText();
        ASSERT_TRUE(out.DecodeNextPicture());
        ASSERT_TRUE(source.DecodeNextPicture());
        ASSERT_EQ(out.PictureWidth(), c.outWidth);
        ASSERT_EQ(out.PictureHeight(), c.outHeight);
        std::vector<std::uint8_t> a, b;
        int strideA = 0, strideB = 0;
        ASSERT_TRUE(out.CopyPicture(24, a, strideA));
        ASSERT_TRUE(source.CopyPictureScaled(c.outWidth, c.outHeight, 24, SWS_BICUBIC, b, strideB));
        const double inverted =
            MeanDifference(a, strideA, b, strideB, c.outWidth, c.outHeight, true);
        const double plain = MeanDifference(a, strideA, b, strideB, c.outWidth, c.outHeight, false);
        EXPECT_LT(inverted, 8.0);
        EXPECT_GT(plain, 40.0);
    }
}

// Three clips of different size, frame rate and sample rate (red with a tone,
// green and silent, blue with a tone) joined into one output: it lasts as
// long as the three, progress counts over all of them, and picture and sound
// change clip at the same moments.
TEST_F(EncoderBatchTest, JoinedInputsFollowEachOtherInStep) {
    const std::string clips[] = {Fixture("join_1_red_2s.avi"),
                                 Fixture("join_2_green_silent_3s.mp4"),
                                 Fixture("join_3_blue_4s.mkv")};
    double joins[2] = {};
    double total = 0;
    for (int i = 0; i < 3; ++i) {
        total += ProbeSeconds(clips[i], "-show_entries format=duration");
        if (i < 2) joins[i] = total;
    }
    ASSERT_NEAR(total, 9.0, 0.1);

    FFEncoder encoder;
    Recorder recorder;
    encoder.SetEvents(recorder.Events());
    const int task = encoder.AddTask(clips[0], " -ss 0");
    ASSERT_EQ(task, 0) << encoder.LastError();
    ASSERT_EQ(encoder.AddInput(task, clips[1], " -ss 0"), 1) << encoder.LastError();
    ASSERT_EQ(encoder.AddInput(task, clips[2], " -ss 0"), 2) << encoder.LastError();
    // As the window merges: the last item's options, its own -t included.
    TaskOutput output{Out("joined.mp4"),
                      " -b:v 800k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a aac -astrict experimental"
                      " -c:v mpeg4 -aspect 1.33333333333333 -t 4 -vf \"scale=320:240\""};
    output.join = true;
    ASSERT_TRUE(encoder.SetOutput(task, output)) << encoder.LastError();
    encoder.Start(1);
    ASSERT_TRUE(recorder.WaitForRunEnd());
    ASSERT_EQ(recorder.Ends(), (std::vector<End>{{0, true, false}, {-1, false, false}}));

    Recorder::Event last;
    for (const auto& e : recorder.All()) {
        if (!e.end) last = e;
    }
    EXPECT_NEAR(last.totalUs / 1e6, total, 0.1);
    EXPECT_EQ(last.positionUs, last.totalUs);

    const std::string file = Out("joined.mp4");
    const double video = ProbeSeconds(file, "-select_streams v:0 -show_entries stream=duration");
    const double audio = ProbeSeconds(file, "-select_streams a:0 -show_entries stream=duration");
    EXPECT_NEAR(ProbeSeconds(file, "-show_entries format=duration"), total, 0.1);
    EXPECT_NEAR(video, total, 0.1);
    EXPECT_NEAR(audio, total, 0.1);
    EXPECT_NEAR(video, audio, 0.1);

    // Where the picture turns green and then blue.
    double videoJoins[2] = {-1, -1};
    FFDecoder decoder;
    ASSERT_TRUE(decoder.Open(file)) << decoder.ErrorText();
    std::vector<std::uint8_t> picture;
    int stride = 0;
    while (decoder.DecodeNextPicture()) {
        ASSERT_TRUE(decoder.CopyPicture(24, picture, stride));
        const std::size_t middle = static_cast<std::size_t>(decoder.PictureHeight() / 2) * stride +
                                   decoder.PictureWidth() / 2 * 3;
        const int blue = picture[middle], green = picture[middle + 1], red = picture[middle + 2];
        const double t = decoder.PictureTimeUs() / 1e6;
        if (videoJoins[0] < 0 && green > red + 50 && green > blue + 50) videoJoins[0] = t;
        if (videoJoins[1] < 0 && blue > red + 50 && blue > green + 50) videoJoins[1] = t;
    }
    // Where the sound stops and starts again, in 10 ms steps.
    const auto pcm = ToolOutput("ffmpeg -nostdin -v error -i '" + file +
                                "' -vn -ac 1 -ar 8000 -f s16le -c:a pcm_s16le -");
    ASSERT_GT(pcm.size(), 8000u * 2 * 8);
    double audioJoins[2] = {-1, -1};
    const std::size_t window = 80;
    const auto* samples = reinterpret_cast<const std::int16_t*>(pcm.data());
    const std::size_t count = pcm.size() / 2;
    for (std::size_t start = 0; start + window <= count; start += window) {
        double power = 0;
        for (std::size_t i = start; i < start + window; ++i)
            power += double(samples[i]) * samples[i];
        const bool loud = std::sqrt(power / window) > 1000;
        const double t = static_cast<double>(start) / 8000;
        if (audioJoins[0] < 0 && t > 0.5 && !loud) audioJoins[0] = t;
        if (audioJoins[0] >= 0 && audioJoins[1] < 0 && loud) audioJoins[1] = t;
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("join " + std::to_string(i + 1));
        EXPECT_NEAR(videoJoins[i], joins[i], 0.1);
        EXPECT_NEAR(audioJoins[i], joins[i], 0.1);
        EXPECT_NEAR(videoJoins[i], audioJoins[i], 0.1);
    }
}
