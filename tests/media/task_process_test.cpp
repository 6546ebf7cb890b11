// Tasks in worker processes: the messages between the program and its
// workers, and an encoder whose tasks run in a stand-in worker whose frame
// hooks block for ever, crash or throw. A stuck task ends on Stop or when
// it stops responding, a crashed one fails alone, and the run goes on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "Encoder.h"
#include "TaskMessage.h"
#include "TaskProcess.h"
#include "ThreadPriority.h"

using namespace clivora::media;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Every field of a request, with names and texts that hold the framing's
// own characters.
TaskRequest AwkwardRequest() {
    TaskRequest request;
    request.task = 7;
    request.inputs = {{"/tmp/a:b\nc.avi", " -ss 2"}, {"opendvd:/dev/sr0|Title=1", ""}};
    request.output = {"/out/12:3:\n.mp4", " -c:v mpeg4 -vf \"scale=2:2\"", true, false, true};
    request.priority = 1;
    request.logLevel = -8;
    request.hooks = "levels:3:1 2\nflip:1:1\n";
    request.progressIntervalMs = 100;
    return request;
}

bool SameRequest(const TaskRequest& a, const TaskRequest& b) {
    auto inputs = [](const TaskRequest& r) {
        std::vector<std::pair<std::string, std::string>> list;
        for (const TaskInput& input : r.inputs) list.emplace_back(input.name, input.options);
        return list;
    };
    const auto output = [](const TaskRequest& r) {
        return std::tie(r.output.name, r.output.options, r.output.videoInputHook,
                        r.output.videoOutputHook, r.output.join);
    };
    return a.task == b.task && inputs(a) == inputs(b) && output(a) == output(b) &&
           a.priority == b.priority && a.logLevel == b.logLevel && a.hooks == b.hooks &&
           a.progressIntervalMs == b.progressIntervalMs;
}

}  // namespace

TEST(TaskMessage, ARequestSurvivesTheChannelWhateverItsTextsHold) {
    const TaskRequest sent = AwkwardRequest();
    const std::string text = EncodeRequest(sent);
    TaskRequest received;
    ASSERT_TRUE(DecodeRequest(text, received));
    EXPECT_TRUE(SameRequest(sent, received));

    // A request cut short anywhere is refused, never taken for a smaller one.
    for (std::size_t length = 0; length < text.size(); ++length) {
        EXPECT_FALSE(DecodeRequest(text.substr(0, length), received)) << length;
    }
    EXPECT_FALSE(DecodeRequest("task:1:0\nwhat:0:\n" + text, received));
}

TEST(TaskMessage, ReportsArriveWhole) {
    TaskOutcome failed;
    failed.error = true;
    failed.errorText = "bad:\nframe";
    TaskOutcome shorter;
    shorter.finished = true;
    shorter.writtenUs = 1'500'000;
    shorter.announcedUs = 9'000'000;
    const std::string stream = EncodeProgress(250, 1000) + EncodeOutcome(failed) +
                               EncodeOutcome(shorter) + EncodeOutcome(TaskOutcome{});
    // Fed a byte at a time, as a socket may deliver it.
    FieldReader reader;
    std::vector<WorkerReport> reports;
    for (const char c : stream) {
        reader.Feed(std::string_view(&c, 1));
        while (auto field = reader.Next()) {
            auto report = DecodeReport(*field);
            ASSERT_TRUE(report) << field->key;
            reports.push_back(*report);
        }
    }
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0].kind, WorkerReport::Progress);
    EXPECT_EQ(std::tie(reports[0].positionUs, reports[0].totalUs),
              std::make_tuple(std::int64_t{250}, std::int64_t{1000}));
    EXPECT_TRUE(reports[1].outcome.error);
    EXPECT_EQ(reports[1].outcome.errorText, "bad:\nframe");
    EXPECT_TRUE(reports[2].outcome.finished);
    EXPECT_EQ(reports[2].outcome.announcedUs, 9'000'000);
    EXPECT_FALSE(reports[3].outcome.finished || reports[3].outcome.error);  // stopped

    // A stream that is no fields stops yielding any.
    for (const char* garbage : {"progress:x:1 2\n", "progress:3:1 2X", "no colon at all"}) {
        FieldReader broken;
        broken.Feed(std::string(garbage) + std::string(40, '9') + EncodeProgress(1, 2));
        EXPECT_FALSE(broken.Next()) << garbage;
    }
}

namespace {

using End = std::tuple<int, bool, bool>;  // task, finished, error

// Collects the end events, which arrive on the encoder's threads.
class Ends {
  public:
    FFEncoder::Events Events() {
        FFEncoder::Events events;
        events.OnTerminate = [this](int task, const TaskEnd& end) {
            std::lock_guard lock(mutex_);
            ends_.emplace_back(task, end.finished, end.error);
            changed_.notify_all();
        };
        return events;
    }
    bool WaitFor(int task, std::chrono::seconds timeout = 120s) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] {
            return std::any_of(ends_.begin(), ends_.end(),
                               [&](const End& e) { return std::get<0>(e) == task; });
        });
    }
    std::vector<End> All() const {
        std::lock_guard lock(mutex_);
        return ends_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<End> ends_;
};

// A named pipe the stand-in worker writes to when a task reaches its hook.
class Arrival {
  public:
    explicit Arrival(const fs::path& path) : path_(path.string()) {
        ::mkfifo(path_.c_str(), 0600);
        fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    }
    ~Arrival() {
        if (fd_ >= 0) ::close(fd_);
    }
    const std::string& Path() const { return path_; }
    bool Wait(std::chrono::milliseconds timeout = 120s) const {
        pollfd waiting{fd_, POLLIN, 0};
        return ::poll(&waiting, 1, static_cast<int>(timeout.count())) == 1;
    }

  private:
    std::string path_;
    int fd_ = -1;
};

// The processes this one has started and not yet reaped.
std::set<pid_t> Children() {
    std::set<pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        if (!std::getline(stat, text)) continue;
        // pid (name) state ppid ...; the name may hold spaces and brackets.
        const auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        long parent = 0;
        if (std::sscanf(text.c_str() + close + 1, " %c %ld", &state, &parent) == 2 &&
            parent == ::getpid()) {
            children.insert(static_cast<pid_t>(std::stol(entry.path().filename().string())));
        }
    }
    return children;
}

class WorkerProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("clivora-worker-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        encoder_.SetWorkerProgram(CLIVORA_TASK_STUB);
        encoder_.SetEvents(ends_.Events());
        encoder_.SetHookDescriber([this](int task) { return hooks_[task]; });
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Adds a task converting the AVI fixture (76 pictures) into `name`,
    // whose output hook the stand-in makes from `hooks`.
    void Add(const std::string& name, const std::string& hooks) {
        const int task =
            encoder_.AddTask(std::string(CLIVORA_MEDIA_FIXTURES) + "/avi_mpeg4_mp3.avi", " -ss 0");
        ASSERT_GE(task, 0) << encoder_.LastError();
        TaskOutput output{(dir_ / name).string(), " -c:v mpeg4 -vf \"scale=160:120\""};
        output.videoOutputHook = true;
        ASSERT_TRUE(encoder_.SetOutput(task, output)) << encoder_.LastError();
        hooks_[task] = hooks;
    }

    // The files left in the output folder, the pipes left out.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (entry.is_regular_file()) names.insert(entry.path().filename().string());
        }
        return names;
    }

    fs::path dir_;
    std::map<int, std::string> hooks_;
    Ends ends_;
    FFEncoder encoder_;
};

}  // namespace

// Task 0 hangs in its hook and ignores the stop signal, task 1 runs beside
// it and finishes; Stop then ends task 0 as failed, with the reason.
TEST_F(WorkerProcessTest, StopEndsATaskStuckInALibraryCall) {
    const Arrival stuck(dir_ / "stuck");
    Add("t0.avi", "block " + stuck.Path());
    Add("t1.avi", "");
    encoder_.Start(2);
    ASSERT_TRUE(stuck.Wait());
    ASSERT_TRUE(ends_.WaitFor(1));
    encoder_.Stop(false);
    ASSERT_TRUE(ends_.WaitFor(-1));
    EXPECT_EQ(ends_.All(),
              (std::vector<End>{{1, true, false}, {0, false, true}, {-1, false, false}}));
    EXPECT_EQ(encoder_.TaskError(0), "The conversion did not stop within 2 s and was ended");
    EXPECT_EQ(Files(), std::set<std::string>{"t1.avi"});  // no partial file of t0
}

// A worker that stops when asked ends its task as stopped, not failed.
TEST_F(WorkerProcessTest, AWorkerThatStopsWhenAskedIsNoFailure) {
    const Arrival running(dir_ / "running");
    Add("t0.avi", "slow " + running.Path());
    Add("t1.avi", "");
    encoder_.Start(1);
    ASSERT_TRUE(running.Wait());
    encoder_.Stop(false);
    ASSERT_TRUE(ends_.WaitFor(-1));
    EXPECT_EQ(ends_.All(),
              (std::vector<End>{{0, false, false}, {1, false, false}, {-1, false, false}}));
    EXPECT_EQ(encoder_.TaskError(0), "");
    EXPECT_EQ(Files(), std::set<std::string>{});
}

// Without Stop, a worker that reports nothing for the stall limit is ended
// and the next task runs.
TEST_F(WorkerProcessTest, AWorkerThatStopsRespondingIsEnded) {
    encoder_.SetWorkerLimits({.stall = 4s, .stopGrace = 2s});
    Add("t0.avi", "block");
    Add("t1.avi", "");
    encoder_.Start(1);
    ASSERT_TRUE(ends_.WaitFor(-1));
    EXPECT_EQ(ends_.All(),
              (std::vector<End>{{0, false, true}, {1, true, false}, {-1, false, false}}));
    EXPECT_EQ(encoder_.TaskError(0),
              "The conversion stopped responding (no progress for 4 s) and was ended");
    EXPECT_EQ(Files(), std::set<std::string>{"t1.avi"});
}

// A crash ends only its task; an exception in a hook reads as it does on a
// thread; the worker runs at the run's priority; a missing worker program
// fails each task with the reason.
TEST_F(WorkerProcessTest, FailuresOfOneTaskLeaveTheRunGoing) {
    Add("t0.avi", "abort");
    Add("t1.avi", "throw");
    Add("t2.avi", "nice");
    Add("t3.avi", "");
    encoder_.SetThreadPriority(FFEncoder::Lowest);
    encoder_.Start(1);
    ASSERT_TRUE(ends_.WaitFor(-1));
    EXPECT_EQ(ends_.All(), (std::vector<End>{{0, false, true},
                                             {1, false, true},
                                             {2, false, true},
                                             {3, true, false},
                                             {-1, false, false}}));
    EXPECT_EQ(encoder_.TaskError(0), "The conversion ended unexpectedly (Aborted)");
    EXPECT_EQ(encoder_.TaskError(1), "the hook broke");
    EXPECT_EQ(encoder_.TaskError(2), "nice " + std::to_string(NiceOfPriority(FFEncoder::Lowest)));
    EXPECT_EQ(Files(), std::set<std::string>{"t3.avi"});
}

TEST_F(WorkerProcessTest, AMissingWorkerProgramFailsTheTask) {
    encoder_.SetWorkerProgram((dir_ / "no-such-worker").string());
    Add("t0.avi", "");
    encoder_.Start(1);
    ASSERT_TRUE(ends_.WaitFor(-1));
    EXPECT_EQ(ends_.All(), (std::vector<End>{{0, false, true}, {-1, false, false}}));
    EXPECT_EQ(encoder_.TaskError(0), "The conversion program " +
                                         (dir_ / "no-such-worker").string() +
                                         " cannot be started: No such file or directory");
    EXPECT_EQ(Files(), std::set<std::string>{});
}

// A worker started ahead runs the next task of its program, with no other
// process started.
TEST_F(WorkerProcessTest, TheNextTaskTakesTheWorkerStartedAhead) {
    StartSpareWorker(CLIVORA_TASK_STUB);
    const std::set<pid_t> spare = Children();
    ASSERT_EQ(spare.size(), 1u);
    const Arrival running(dir_ / "running");
    Add("t0.avi", "slow " + running.Path());
    encoder_.Start(1);
    ASSERT_TRUE(running.Wait());
    EXPECT_EQ(Children(), spare);
    encoder_.Stop(true);
}

// A worker started ahead that has died meanwhile is replaced.
TEST_F(WorkerProcessTest, ADeadWorkerStartedAheadIsReplaced) {
    StartSpareWorker(CLIVORA_TASK_STUB);
    const std::set<pid_t> spare = Children();
    ASSERT_EQ(spare.size(), 1u);
    ::kill(*spare.begin(), SIGKILL);
    // Dead but not yet reaped: a zombie.
    const fs::path state = fs::path("/proc") / std::to_string(*spare.begin()) / "stat";
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream stat(state);
        std::string text;
        std::getline(stat, text);
        if (text.find(") Z") != std::string::npos) break;
        std::this_thread::yield();
    }
    Add("t0.avi", "");
    encoder_.Start(1);
    ASSERT_TRUE(ends_.WaitFor(-1));
    EXPECT_EQ(ends_.All(), (std::vector<End>{{0, true, false}, {-1, false, false}}));
    EXPECT_EQ(Files(), std::set<std::string>{"t0.avi"});
}

// A worker copied from this process serves the next task with the set-up it
// was given, and converts the file it was told of ahead. A process with a
// thread of its own cannot be copied safely: it gets the worker program,
// which converts the same but knows nothing of this set-up.
TEST(ForkedWorkerTest, ServesTheNextTaskWithItsSetUpUnlessThisProcessHasThreads) {
    const std::string program = DefaultWorkerProgram();
    ASSERT_EQ(fs::path(program).filename(), kWorkerProgramName);
    const std::string input = std::string(CLIVORA_MEDIA_FIXTURES) + "/avi_mpeg4_mp3.avi";
    const fs::path dir =
        fs::temp_directory_path() / ("clivora-forked-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const bool withThread : {false, true}) {
        SCOPED_TRACE(withThread ? "with a thread" : "without threads");
        const fs::path marker = dir / (withThread ? "threaded" : "alone");
        const fs::path output = dir / (withThread ? "threaded.mp4" : "alone.mp4");
        WorkerSetUp setUp;
        setUp.prepare = [marker](const TaskRequest& request) {
            std::ofstream(marker) << request.task;
        };
        std::mutex mutex;
        std::condition_variable woken;
        bool release = false;
        std::thread other;
        if (withThread) {
            other = std::thread([&] {
                std::unique_lock lock(mutex);
                woken.wait(lock, [&] { return release; });
            });
        }
        ForkSpareWorker(program, setUp, input);
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        woken.notify_all();
        if (other.joinable()) other.join();

        TaskRequest request;
        request.task = 4;
        request.inputs = {{input, ""}};
        request.output = {output.string(), " -c:v mpeg4 -t 1 -vf \"scale=160:120\""};
        const std::atomic<bool> stop{false};
        const TaskOutcome outcome = RunTaskInWorker(program, request, stop, nullptr, {});
        EXPECT_TRUE(outcome.finished) << outcome.errorText;
        EXPECT_GT(fs::file_size(output), 1000u);
        EXPECT_EQ(fs::exists(marker), !withThread);
    }
    fs::remove_all(dir);
}
