// Outputs appear only when complete: a task writes into a hidden partial
// file and gives it the output's name after the trailer; a stopped or failed
// task leaves nothing under the output's name and no partial file; partial
// files of processes that were killed go with the next run into the folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "Encoder.h"
#include "OutputFile.h"

using namespace clivora::media;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::string Fixture(const std::string& name) {
    return std::string(CLIVORA_MEDIA_FIXTURES) + "/" + name;
}

// Lists bare file names, dot files included, so comparing the result with an expected set also
// catches leftover partial files. Being a set, it doesn't depend on the order in which the folder
// is read.
std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Runs the encoder's tasks to the end of the run; returns each task's
// (finished, error) in task order.
class TaskRun {
  public:
    // The callbacks capture this, so the object has to stay in place while the encoder can still
    // report. Build it before Start, or early events go unseen.
    explicit TaskRun(FFEncoder& encoder) {
        FFEncoder::Events events;
        events.OnProgress = [this](int, std::int64_t, std::int64_t) {
            std::lock_guard lock(mutex_);
            reported_ = true;
            changed_.notify_all();
        };
        events.OnTerminate = [this](int task, const TaskEnd& end) {
            std::lock_guard lock(mutex_);
            // A negative task number reports the end of the whole run, not of one task.
            if (task >= 0) {
                // Tasks may end in any order, so the list grows to reach the highest number seen:
                // task 2 ending first makes three entries. A gap holds {false, false}, which looks
                // the same as a stopped task.
                ends_.resize(std::max<std::size_t>(ends_.size(), task + 1));
                ends_[task] = {end.finished, end.error};
            } else {
                over_ = true;
            }
            changed_.notify_all();
        };
        encoder.SetEvents(events);
    }
    // The flag is never reset, so progress made before the call counts too. False means that none
    // came within 60 seconds.
    bool WaitForProgress() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 60s, [&] { return reported_; });
    }
    // On a timeout this doesn't fail by itself; it returns the ends gathered so far, and the
    // caller's comparison has to notice.
    std::vector<std::pair<bool, bool>> WaitForEnd() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 120s, [&] { return over_; });
        return ends_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // These flags and ends_ are touched only with mutex_ held, as the callbacks may come from
    // another thread.
    bool reported_ = false, over_ = false;
    std::vector<std::pair<bool, bool>> ends_;
};

class OutputFileTest : public ::testing::Test {
  protected:
    // The process id and test name keep tests running side by side apart. The folder is emptied
    // first because ids get reused and a killed run may have left files behind.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("clivora-outputs-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Out(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

// One second at 160x120 keeps the encoding short where only the file handling matters.
TaskOutput Quick(const std::string& name) {
    return {name, " -c:v mpeg4 -t 1 -vf \"scale=160:120\""};
}

TEST_F(OutputFileTest, AnOutputGetsItsNameOnlyWhenComplete) {
    FFEncoder encoder;
    std::set<std::string> whileWriting;
    encoder.SetFrameHooks([&](int task) {
        return TaskHooks{nullptr,
                         [&](int, std::uint8_t*, int, int, int) {
                             // Lists the folder until a listing finds something, then keeps that
                             // one. The test reads the set only after the run has ended.
                             if (whileWriting.empty()) whileWriting = Names(dir_);
                         },
                         task};
    });
    TaskOutput output = Quick(Out("clip.avi"));
    output.videoOutputHook = true;
    ASSERT_EQ(encoder.AddTask(Fixture("avi_mpeg4_mp3.avi"), ""), 0);
    ASSERT_TRUE(encoder.SetOutput(0, output)) << encoder.LastError();
    TaskRun run(encoder);
    encoder.Start(1);
    EXPECT_EQ(run.WaitForEnd(), (std::vector<std::pair<bool, bool>>{{true, false}}));

    // Exactly one name means that the final name didn't exist beside the partial file during
    // writing.
    ASSERT_EQ(whileWriting.size(), 1u);
    const std::string partial = *whileWriting.begin();
    EXPECT_TRUE(IsPartialOutputName(partial)) << partial;
    EXPECT_EQ(fs::path(partial).extension(), ".avi");
    EXPECT_EQ(Names(dir_), std::set<std::string>{"clip.avi"});
    EXPECT_GT(fs::file_size(Out("clip.avi")), 1000u);
    // The settings keep the name that was asked for; the partial name doesn't leak into them.
    EXPECT_EQ(encoder.OutputSettings(0)->name, Out("clip.avi"));
}

TEST_F(OutputFileTest, StoppedAndFailedTasksLeaveNothing) {
    FFEncoder encoder;
    // Sleeping 20 ms per picture stretches the hooked task, so that Stop arrives while it is still
    // writing.
    encoder.SetFrameHooks([](int task) {
        return TaskHooks{
            nullptr, [](int, std::uint8_t*, int, int, int) { std::this_thread::sleep_for(20ms); },
            task};
    });
    // Task 0 is stopped while it writes, task 1 never starts, task 2 cannot
    // create its file; in a folder of their own so that 2 can run first.
    fs::create_directories(dir_ / "missing-later");
    for (const std::string name : {"running.avi", "waiting.avi", "missing-later/failing.avi"}) {
        const int task = encoder.AddTask(Fixture("avi_mpeg4_mp3.avi"), "");
        TaskOutput output{Out(name), " -c:v mpeg4"};
        output.videoOutputHook = name == "running.avi";
        ASSERT_TRUE(encoder.SetOutput(task, output)) << encoder.LastError();
    }
    // Removed only after SetOutput has accepted the name, so the lack of a folder can matter only
    // once a task runs. It also has to be gone for the final check that dir_ is empty.
    fs::remove(dir_ / "missing-later");
    TaskRun run(encoder);
    encoder.Start(1);
    // Without this wait Stop could come before anything was written, and the empty folder would
    // prove nothing.
    ASSERT_TRUE(run.WaitForProgress());
    encoder.Stop(true);
    // A stopped task is neither finished nor failed. The third entry exists only if task 2 reports
    // its end, even though the run was stopped.
    EXPECT_EQ(run.WaitForEnd(),
              (std::vector<std::pair<bool, bool>>{{false, false}, {false, false}, {false, false}}));
    EXPECT_TRUE(Names(dir_).empty());

    // Run again without stopping: the failing task names its output, not
    // the partial file it could not create.
    FFEncoder second;
    ASSERT_EQ(second.AddTask(Fixture("avi_mpeg4_mp3.avi"), ""), 0);
    ASSERT_TRUE(second.SetOutput(0, Quick(Out("missing-later/failing.avi"))));
    TaskRun again(second);
    second.Start(1);
    EXPECT_EQ(again.WaitForEnd(), (std::vector<std::pair<bool, bool>>{{false, true}}));
    EXPECT_NE(second.TaskError(0).find(Out("missing-later/failing.avi")), std::string::npos)
        << second.TaskError(0);
    EXPECT_EQ(second.TaskError(0).find(".clivora-partial"), std::string::npos);
}

TEST_F(OutputFileTest, PartialFilesOfEndedProcessesGoWithTheNextRunIntoTheFolder) {
    // A child that exits at once supplies a process id that was real but no longer runs. _exit
    // keeps it from running the parent's exit handlers or flushing its copied buffers.
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    // Reaps the child; until then it would remain a zombie whose id still exists.
    waitpid(ended, nullptr, 0);
    const std::string mine = std::to_string(getpid());
    // The name holds the process id, a number and the extension: id 4321 gives
    // .clivora-partial-4321-1.mp4. Its extension differs from that of the new output, so the
    // cleanup can't depend on a match.
    const std::string stale = ".clivora-partial-" + std::to_string(ended) + "-1.mp4";
    const std::set<std::string> kept = {
        ".clivora-partial-" + mine + "-9999.avi",  // this process's own, in use
        ".clivora-partial-1-3.mp4",                // a process that still runs
        ".clivora-partial-x-1.avi",                // not a partial file's name
        "film.avi",
    };
    // The temporary stream closes at the end of the statement, so each file is complete before the
    // run starts.
    for (const std::string& name : kept) std::ofstream(dir_ / name) << "x";
    std::ofstream(dir_ / stale) << "x";

    FFEncoder encoder;
    ASSERT_EQ(encoder.AddTask(Fixture("avi_mpeg4_mp3.avi"), ""), 0);
    ASSERT_TRUE(encoder.SetOutput(0, Quick(Out("new.avi"))));
    TaskRun run(encoder);
    encoder.Start(1);
    run.WaitForEnd();
    std::set<std::string> expected = kept;
    expected.insert("new.avi");
    // Comparing the whole folder checks three things at once: the stale file is gone, the four
    // others remain and the new output has arrived.
    EXPECT_EQ(Names(dir_), expected);
}

TEST_F(OutputFileTest, AnOutputNeverReplacesAnInput) {
    fs::copy_file(Fixture("avi_mpeg4_mp3.avi"), dir_ / "in.avi");
    const auto size = fs::file_size(dir_ / "in.avi");
    FFEncoder encoder;
    ASSERT_EQ(encoder.AddTask(Out("in.avi"), ""), 0);
    // The clash is accepted here and comes out later as the task's error.
    ASSERT_TRUE(encoder.SetOutput(0, Quick(Out("in.avi"))));
    TaskRun run(encoder);
    encoder.Start(1);
    EXPECT_EQ(run.WaitForEnd(), (std::vector<std::pair<bool, bool>>{{false, true}}));
    EXPECT_NE(encoder.TaskError(0).find("would replace the input"), std::string::npos);
    EXPECT_EQ(fs::file_size(dir_ / "in.avi"), size);
    EXPECT_EQ(Names(dir_), std::set<std::string>{"in.avi"});
}

// Publishing with a free-name rule never replaces a file that took the
// name meanwhile; every name the rule gives that is taken too is passed over.
TEST_F(OutputFileTest, PublishingTakesTheNextFreeNameInsteadOfReplacing) {
    const auto write = [](const fs::path& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    };
    const auto read = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::vector<std::set<std::string>> asked;
    // Names its answer after how many names are taken. In the third case out.mp4 is taken, giving
    // .1, then .2 with two taken, then .3 with three, which is free.
    const FreeNameRule rule = [&](const std::string& wanted, const std::set<std::string>& taken) {
        asked.push_back(taken);
        return wanted + "." + std::to_string(taken.size());
    };
    struct Case {
        std::vector<std::string> existing;
        std::string expected;
    } cases[] = {
        {{}, "out.mp4"},
        {{"out.mp4"}, "out.mp4.1"},
        {{"out.mp4", "out.mp4.1", "out.mp4.2"}, "out.mp4.3"},
    };
    for (const Case& c : cases) {
        // Each case needs an empty folder, or files from the case before would count as taken.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const std::string& name : c.existing) write(dir_ / name, "earlier " + name);
        const std::string partial = PartialOutputName(Out("out.mp4"));
        write(partial, "new");
        std::string published, error;
        ASSERT_TRUE(PublishOutput(partial, Out("out.mp4"), rule, published, error)) << error;
        EXPECT_EQ(published, Out(c.expected));
        EXPECT_EQ(read(published), "new");
        for (const std::string& name : c.existing) EXPECT_EQ(read(dir_ / name), "earlier " + name);
        EXPECT_FALSE(fs::exists(partial));
    }
    // The last call came from the third case and must have been told all three occupied names.
    EXPECT_EQ(asked.back().size(), 3u);

    // A rule with no name left fails, and the partial file stays for the
    // caller to remove.
    const std::string partial = PartialOutputName(Out("out.mp4"));
    // The folder still holds the third case's files, so out.mp4 is taken and the rule has to be
    // asked.
    write(partial, "new");
    std::string published, error;
    // The return type is spelled out because a body that only throws would be deduced as void. The
    // exception must not escape PublishOutput; its text comes back in error.
    const FreeNameRule none = [](const std::string&, const std::set<std::string>&) -> std::string {
        throw std::runtime_error("no free name");
    };
    EXPECT_FALSE(PublishOutput(partial, Out("out.mp4"), none, published, error));
    EXPECT_NE(error.find("no free name"), std::string::npos) << error;
    EXPECT_EQ(read(Out("out.mp4")), "earlier out.mp4");
    // Without a rule the name given explicitly is replaced.
    EXPECT_TRUE(PublishOutput(partial, Out("out.mp4"), {}, published, error));
    EXPECT_EQ(read(Out("out.mp4")), "new");
}

TEST(OutputFileNames, WhatIsWrittenThroughAPartialFile) {
    // A colon alone doesn't rule out a partial file: one after a slash or a drive letter is still
    // part of a path, while pipe: and file: names are written directly, as are devices.
    const struct {
        std::string name;
        bool partial;
    } cases[] = {
        {"/tmp/x.mp4", true},
        {"relative/name with: colon.mkv", true},
        {"C:/videos/x.mp4", true},
        {"pipe:1", false},
        {"file:/tmp/x.mp4", false},
        {"/dev/null", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WritesThroughPartialFile(c.name), c.partial) << c.name;
    }
    const std::string partial = PartialOutputName("/videos/a long name.mp4");
    EXPECT_EQ(fs::path(partial).parent_path(), "/videos");
    EXPECT_EQ(fs::path(partial).extension(), ".mp4");
    EXPECT_TRUE(IsPartialOutputName(fs::path(partial).filename().string()));
    // Two calls for one output must differ, so that two writers never share a partial file.
    EXPECT_NE(PartialOutputName("/videos/a long name.mp4"), partial);
    // Near misses: no prefix, no numbers, only one number, a negative process id, and the prefix
    // not at the start.
    for (const char* name : {"a.mp4", ".clivora-partial-.mp4", ".clivora-partial-12.mp4",
                             ".clivora-partial--3-1.mp4", "x.clivora-partial-12-1.mp4"}) {
        EXPECT_FALSE(IsPartialOutputName(name)) << name;
    }
}

}  // namespace
