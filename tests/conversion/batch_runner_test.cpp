// Preparing a batch on the real engine: which items become tasks, the map
// from tasks to list positions, merging, the messages for refused items, and
// the starting chapter of DVD titles.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BatchRunner.h"
#include "Catalogue.h"
#include "FileProbe.h"
#include "PanelValues.h"
#include "RunPreparation.h"
#include "Settings.h"

namespace clivora {
namespace {

namespace fs = std::filesystem;

// The folder comes from a compile-time macro, so a clip is named by its bare file name and the
// slash is added here.
std::string Fixture(const char* name) { return std::string(CLIVORA_MEDIA_FIXTURES) + "/" + name; }

// Starts the batch's run with these events and waits (two minutes at most)
// for the end-of-run event; true when it came.
bool RunToEnd(media::FFEncoder& encoder, media::FFEncoder::Events events) {
    // The callback below holds these locals by reference, so it must not run after this function
    // has returned.
    std::mutex mutex;
    std::condition_variable ended;
    bool runEnded = false;
    // Copied before the member is overwritten; otherwise the caller's handler would be lost, or
    // the new one would call itself.
    auto onTerminate = events.OnTerminate;
    events.OnTerminate = [&](int task, const media::TaskEnd& end) {
        // Runs before the lock is taken and before the wake-up, so what the caller's handler
        // stores is complete once the wait below returns true. An empty handler is skipped,
        // because calling an empty std::function throws.
        if (onTerminate) onTerminate(task, end);
        // A task number of zero or more is the end of one task; only a negative one ends the run
        // and may wake the waiter.
        if (task >= 0) return;
        std::lock_guard lock(mutex);
        runEnded = true;
        ended.notify_all();
    };
    // Set before Start, so that even a run that ends at once is reported.
    encoder.SetEvents(events);
    encoder.Start(1);
    std::unique_lock lock(mutex);
    // The predicate covers an end that came before the wait began as well as spurious wake-ups.
    // The result is the predicate's value, so false means the two minutes passed without the end.
    const bool came = ended.wait_for(lock, std::chrono::minutes(2), [&] { return runEnded; });
    // Released before Stop, since a late end-of-run callback takes the same mutex and could
    // otherwise block against a Stop that waits for it.
    lock.unlock();
    encoder.Stop(true);
    return came;
}

// A list of probed fixture clips with the first profile of the catalogue.
struct Batch {
    // Declared before the list and set by its initialiser, so it is loaded when the constructor
    // body probes the clips against profile 0.
    ProfileCatalogue catalogue =
        ProfileCatalogue::Load(std::string(CLIVORA_PROGRAM_DIR) + "/format.dat");
    SourceItemList list;
    media::FFEncoder encoder;
    RunProgress run;
    BuildInputs window;
    // Collected over all calls of Prepare on this Batch and not cleared between them; a count
    // checked after a second call includes the first one's notices.
    std::vector<BatchNotice> notices;
    std::vector<std::pair<int, int>> ready;  // task, position of the item whose effects apply
    // The same path for each Batch, so a file written here stays for the next one until it is
    // removed. That matters because output names already on disk are avoided.
    fs::path dir = fs::temp_directory_path() / "clivora_batch_runner_test";

    explicit Batch(const std::vector<const char*>& clips) {
        // The log level is global to the process, so it stays quiet for later tests too.
        av_log_set_level(AV_LOG_QUIET);
        for (const char* clip : clips) {
            // The count before the append is the position this clip is about to get.
            ProbeResult probe = ProbeFile(Fixture(clip), catalogue.At(0), 0, list.Count());
            // An ASSERT cannot stand here: it returns from the function, which a constructor does
            // not allow.
            EXPECT_TRUE(probe.Accepted()) << clip;
            // Filled before the append, because the move on the next line leaves probe.Item empty.
            FillPanel(catalogue, 0, probe.Item.get());
            list.Append(std::move(probe.Item));
        }
        fs::create_directories(dir);
        window.OutputFolder = dir.string();
        // Fixed instead of read from the machine, so the expected thread demand is the same
        // everywhere.
        window.ProcessorCount = 2;
    }
    BatchPlan Prepare() {
        BatchHooks hooks;
        hooks.notice = [this](const BatchNotice& n) { notices.push_back(n); };
        hooks.taskReady = [this](int task, const SourceItem& item) {
            // The hook hands over a reference, not a position, so the item is found by its
            // address. A copy of the item would match nothing and leave `ready` without an entry.
            for (int p = 0; p < list.Count(); ++p)
                if (&list.Get(p) == &item) ready.emplace_back(task, p);
        };
        return PrepareBatch(list, encoder, window, run, hooks);
    }
    // The settings are dereferenced unchecked, so `task` must be one the encoder really has.
    std::string OutputOf(int task) const { return encoder.OutputSettings(task)->name; }
    // The output file a task writes for the item at `position`.
    std::string OutputFor(int position) const {
        // Keeps only the stem of the item's output name, as the engine does: "/elsewhere/y.avi"
        // with ".mp4" becomes "y.mp4" in `dir`. It holds only while that name is free and the
        // profile's extension is also the file's ending.
        const SourceItem& item = list.Get(position);
        return (dir / fs::path(item.OutputName).stem()).string() + item.OutExtension;
    }
};

TEST(PrepareBatch, OneTaskPerCheckedItemAndAMapThatSkipsItemsWithoutOutput) {
    Batch b({"avi_xvid_divx.avi", "flv.flv", "wmv.wmv", "3gp.3gp"});
    b.list.Get(1).ProfileName = "---";  // makes no output
    b.list.Get(3).Checked = false;
    b.list.Get(3).Progress = 40;  // reset by every run, checked or not
    const BatchPlan plan = b.Prepare();

    EXPECT_EQ(b.encoder.TaskCount(), 2);
    // The map keeps the length of the list, here four. Tasks 0 and 1 point to items 0 and 2, and
    // the slots left over hold -1.
    EXPECT_EQ(b.run.TaskToItem, (std::vector<int>{0, 2, -1, -1}));
    // Unlike the map, this has one entry for each task and no fillers.
    EXPECT_EQ(plan.itemsOfTask, (std::vector<std::vector<int>>{{0}, {2}}));
    EXPECT_EQ(plan.mergeTask, -1);
    EXPECT_EQ(b.list.Get(3).Progress, 0);
    EXPECT_EQ(b.OutputOf(1), b.OutputFor(2)) << "the second task converts the third item";
    EXPECT_EQ(b.ready, (std::vector<std::pair<int, int>>{{0, 0}, {1, 2}}));
    // The "---" item is left out without an error message.
    ASSERT_EQ(b.notices.size(), 1u);
    // The unchecked item gives no notice at all; only the checked one without output is told.
    EXPECT_EQ(b.notices[0].kind, BatchNotice::NoOutput);
    EXPECT_EQ(b.notices[0].position, 1);
    // Two H.264 tasks on two processors: four threads asked for.
    EXPECT_EQ(plan.threadDemand, 4);
}

TEST(PrepareBatch, ARefusedInputIsToldAndTakesNoSlot) {
    Batch b({"avi_xvid_divx.avi", "flv.flv", "wmv.wmv"});
    // Changed after the clip was probed, so the input is accepted into the list and fails only
    // when the batch is prepared.
    b.list.Get(1).SourceFile = (b.dir / "vanished.flv").string();
    b.Prepare();
    EXPECT_EQ(b.encoder.TaskCount(), 2);
    // Slot 1 belongs to the third item, so its progress is shown on it.
    EXPECT_EQ(b.run.TaskToItem, (std::vector<int>{0, 2, -1}));
    ASSERT_EQ(b.notices.size(), 1u);
    EXPECT_EQ(b.notices[0].kind, BatchNotice::OpenError);
    EXPECT_EQ(b.notices[0].position, 1);
    // rfind with position 0 looks at the start only, so 0 means the text begins with this prefix.
    EXPECT_EQ(b.notices[0].text.rfind("Title open error: ", 0), 0u) << b.notices[0].text;
    // Longer than the prefix, so a reason follows it.
    EXPECT_GT(b.notices[0].text.size(), std::string("Title open error: ").size());
}

TEST(PrepareBatch, MergingJoinsEveryCheckedItemIntoTheLastOnesOutput) {
    struct Case {
        const char* name;
        bool lastMakesNoOutput;
        int outputItem;
    } cases[] = {
        {"the last checked item names the file", false, 2},
        // The last checked item makes no output: the last one that does.
        {"falls back to the last item with output", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Batch for each case, because the "---" and the trim ends set on the items would
        // carry over.
        Batch b({"avi_xvid_divx.avi", "flv.flv", "wmv.wmv"});
        b.window.Merge = true;
        // Ends at 1, 2 and 3 seconds make the total tell which items were counted: 1 + 2 + 3 = 6 s
        // for all, 1 + 2 = 3 s when the last is left out.
        for (int p = 0; p < 3; ++p) b.list.Get(p).TrimEndUs = 1000000 * (p + 1);
        if (c.lastMakesNoOutput) b.list.Get(2).ProfileName = "---";
        const BatchPlan plan = b.Prepare();

        ASSERT_EQ(b.encoder.TaskCount(), 1);
        EXPECT_EQ(plan.mergeTask, 0);
        EXPECT_EQ(plan.mergeOutputItem, c.outputItem);
        EXPECT_EQ(b.OutputOf(0), b.OutputFor(c.outputItem));
        EXPECT_TRUE(b.encoder.OutputSettings(0)->join);
        // The hook comes once for the merged task and with the item that names the output, so that
        // item's effects apply to the whole file.
        EXPECT_EQ(b.ready, (std::vector<std::pair<int, int>>{{0, c.outputItem}}));
        const std::vector<int> merged =
            c.lastMakesNoOutput ? std::vector<int>{0, 1} : std::vector<int>{0, 1, 2};
        EXPECT_EQ(plan.itemsOfTask, std::vector<std::vector<int>>{merged});
        // Every merged item has a slot; task 0's reports go to the first.
        EXPECT_EQ(b.run.TaskOf(0), 0);
        EXPECT_EQ(b.run.TaskToItem[0], 0);
        EXPECT_EQ(plan.totalDurationUs, c.lastMakesNoOutput ? 3000000 : 6000000);
    }
}

TEST(PrepareBatch, ItemsThatWouldWriteTheSameFileGetNamesOfTheirOwn) {
    Batch b({"avi_xvid_divx.avi", "flv.flv", "wmv.wmv"});
    // A folder of its own, emptied first, since a file left by an interrupted run would shift the
    // expected numbers. The output folder was copied as text in the constructor and has to be set
    // again.
    b.dir /= "same-names";
    fs::remove_all(b.dir);
    fs::create_directories(b.dir);
    b.window.OutputFolder = b.dir.string();
    for (int p = 0; p < 3; ++p) b.list.Get(p).OutputName = "same";
    const std::string ext = b.list.Get(0).OutExtension;
    // The temporary stream closes at the end of the statement, so the file exists before the batch
    // is prepared. It takes the plain name, which is why even the first task gets a number.
    std::ofstream(b.dir / ("same" + ext)) << "an earlier run's";
    b.Prepare();
    ASSERT_EQ(b.encoder.TaskCount(), 3);
    for (int task = 0; task < 3; ++task) {
        // Task 0 avoids the file on disk and gets _(new_1). Tasks 1 and 2 must also avoid names
        // given earlier in this batch, which are not on disk yet, and get 2 and 3.
        EXPECT_EQ(b.OutputOf(task),
                  (b.dir / ("same_(new_" + std::to_string(task + 1) + ")" + ext)).string());
    }
    fs::remove_all(b.dir);
}

TEST(PrepareBatch, AMissingOutputFolderIsMadeOrTheBatchIsRefused) {
    Batch b({"avi_xvid_divx.avi"});
    const fs::path made = b.dir / "made" / "deeper";
    // Removes both levels, so the run has to create a parent as well as the folder itself.
    fs::remove_all(b.dir / "made");
    b.window.OutputFolder = made.string();
    b.Prepare();
    EXPECT_TRUE(fs::is_directory(made));
    EXPECT_EQ(b.encoder.TaskCount(), 1);
    fs::remove_all(b.dir / "made");

    // A regular file in the place of a parent folder makes the creation fail whatever rights the
    // user has.
    std::ofstream(b.dir / "a-file") << "in the way";
    b.window.OutputFolder = (b.dir / "a-file" / "sub").string();
    const BatchPlan plan = b.Prepare();
    EXPECT_TRUE(plan.folderFailed);
    // The task of the first Prepare is gone as well: a refused batch leaves the encoder empty.
    EXPECT_EQ(b.encoder.TaskCount(), 0);
    ASSERT_EQ(b.notices.size(), 1u);
    EXPECT_EQ(b.notices[0].kind, BatchNotice::FolderError);
    // The notice concerns the batch and no single item, so it has no list position.
    EXPECT_EQ(b.notices[0].position, -1);
    EXPECT_NE(b.notices[0].text.find("Cannot create the output folder " + b.window.OutputFolder),
              std::string::npos)
        << b.notices[0].text;
    fs::remove(b.dir / "a-file");
}

// With no folder chosen, a batch converts into ~/Videos/Clivora, made by
// the first run.
TEST(PrepareBatch, TheDefaultOutputIsTheMadeVideosFolder) {
    Batch b({"avi_xvid_divx.avi"});
    const fs::path home = b.dir / "home";
    fs::remove_all(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    // Built after the environment has been changed, so that the default folder is looked for under
    // the temporary home.
    const SettingsStore settings(ProgramLocation::ForProgramDir(b.dir / "program"));
    b.window.OutputFolder = settings.OutputDir();
    // Half a second is enough here, since the test really converts the clip.
    b.list.Get(0).TrimEndUs = 500000;
    b.Prepare();
    ASSERT_EQ(b.encoder.TaskCount(), 1);
    bool finished = false;
    media::FFEncoder::Events events;
    events.OnTerminate = [&](int task, const media::TaskEnd& end) {
        if (task == 0) finished = end.finished;
    };
    // Stops the test if the run never ended, because `finished` and the output file mean nothing
    // before that.
    ASSERT_TRUE(RunToEnd(b.encoder, events));
    EXPECT_TRUE(finished);
    const fs::path output = b.OutputOf(0);
    EXPECT_EQ(output.parent_path(), home / "Videos" / "Clivora");
    EXPECT_TRUE(fs::exists(output));
    fs::remove_all(home);
}

// A download cut off half way converts what is there; its item and the
// end-of-run warning say that the output is shorter, a complete clip does not.
TEST(RunBatch, ASourceThatEndsEarlyConvertsWithAShorterOutputWarning) {
    Batch b({"h264_aac.mp4", "download_cut_half.mp4"});
    b.Prepare();
    ASSERT_EQ(b.encoder.TaskCount(), 2);
    // Sized before the run, so the callback only writes into existing elements and never makes the
    // vector grow.
    std::vector<media::TaskEnd> ends(2);
    media::FFEncoder::Events events;
    events.OnTerminate = [&](int task, const media::TaskEnd& end) {
        // The end of the run has a negative number, which would become a huge index after the
        // cast.
        if (task < 0) return;
        ends[static_cast<std::size_t>(task)] = end;
        // Done for each task while the run goes on; it sets the item's status line and stores in
        // `run` what ShorterOutputsWarning reads later.
        MarkTaskFinished(b.list, b.run, task, end);
    };
    ASSERT_TRUE(RunToEnd(b.encoder, events));

    EXPECT_TRUE(ends[0].finished);
    EXPECT_FALSE(ends[0].Shorter());
    EXPECT_TRUE(b.list.Get(0).StatusLine.empty());

    EXPECT_TRUE(ends[1].finished);
    EXPECT_FALSE(ends[1].error);
    ASSERT_TRUE(ends[1].Shorter());
    EXPECT_NEAR(static_cast<double>(ends[1].announcedUs), 10e6, 0.1e6);
    // Half of the file is not exactly half of the time, so anything from 3.5 to 6.5 seconds
    // passes.
    EXPECT_NEAR(static_cast<double>(ends[1].writtenUs), 5e6, 1.5e6);
    // A shorter output still counts as finished, so the progress is full and only the status line
    // differs.
    EXPECT_EQ(b.list.Get(1).Progress, 100);
    // The expected text stops before the last digit of the seconds, which varies with where the
    // cut falls.
    EXPECT_EQ(b.list.Get(1).StatusLine.rfind("Finished - shorter than the source (00:00:0", 0), 0u)
        << b.list.Get(1).StatusLine;
    EXPECT_TRUE(fs::exists(b.OutputOf(1)));
    const std::string shortName = fs::path(b.OutputOf(1)).filename().string();
    const std::string fullName = fs::path(b.OutputOf(0)).filename().string();

    const std::string warning = ShorterOutputsWarning(b.run, b.encoder);
    EXPECT_NE(warning.find(shortName + ": 00:00:0"), std::string::npos) << warning;
    // The complete clip must not appear, so the warning lists only the outputs that came out
    // short.
    EXPECT_EQ(warning.find(fullName), std::string::npos) << warning;
}

TEST(PrepareBatch, NothingCheckedGivesNoTask) {
    Batch b({"avi_xvid_divx.avi"});
    b.list.Get(0).Checked = false;
    const BatchPlan plan = b.Prepare();
    EXPECT_EQ(b.encoder.TaskCount(), 0);
    EXPECT_TRUE(plan.itemsOfTask.empty());
    EXPECT_TRUE(b.notices.empty());
}

TEST(MarkTaskFinished, FinishedAndCancelledItems) {
    SourceItemList list;
    for (int i = 0; i < 4; ++i) {
        auto item = std::make_unique<SourceItem>();
        item->Progress = 37;
        item->StatusLine = "Elapsed time: 00:00:01   Remaining time: 00:00:02";
        list.Append(std::move(item));
    }
    list.Get(3).Checked = false;
    RunProgress run;
    run.Reset(4);
    // Task 0 belongs to item 0 and task 1 to item 2. Item 1 stands for one without output, item 3
    // for an unchecked one.
    run.TaskToItem = {0, 2, -1, -1};
    EXPECT_EQ(MarkTaskFinished(list, run, 1), 2);
    // A slot holding -1 and a number beyond the map, 7 here, both give -1 and change no item.
    EXPECT_EQ(MarkTaskFinished(list, run, 2), -1);
    EXPECT_EQ(MarkTaskFinished(list, run, 7), -1);
    EXPECT_EQ(list.Get(2).Progress, 100);
    EXPECT_TRUE(list.Get(2).StatusLine.empty());

    // An output whose name another run took meanwhile says where it went,
    // and the shorter-output warning names that file.
    media::TaskEnd renamed;
    renamed.finished = true;
    // A full path, of which the status line and the warning show only the file name.
    renamed.outputName = "/videos/a_Output_1_(new_1).mp4";
    renamed.renamed = true;
    renamed.writtenUs = 5'000'000;
    renamed.announcedUs = 10'000'000;
    EXPECT_EQ(MarkTaskFinished(list, run, 0, renamed), 0);
    EXPECT_EQ(list.Get(0).StatusLine,
              "Finished - saved as a_Output_1_(new_1).mp4 (the name was taken meanwhile); shorter "
              "than the source (00:00:05 of 00:00:10)");
    // This encoder has no tasks, so the name in the warning can only come from what
    // MarkTaskFinished stored in `run`.
    media::FFEncoder encoder;
    EXPECT_NE(ShorterOutputsWarning(run, encoder).find("\na_Output_1_(new_1).mp4: 00:00:05"),
              std::string::npos);
    // Made unfinished again; at 100 the reset would leave it alone, as it does item 2.
    list.Get(0).Progress = 37;

    ResetUnfinished(list);
    EXPECT_EQ(list.Get(0).Progress, 0);
    EXPECT_EQ(list.Get(0).StatusLine, kCancelledText);
    EXPECT_EQ(list.Get(2).Progress, 100);
    // Unchecked items were not part of the run.
    EXPECT_EQ(list.Get(3).Progress, 37);
}

TEST(FindOpeningChapter, TriesChaptersUntilOneOpens) {
    SourceItem item;
    item.Title.ChapterCount = 5;
    item.OpenParams.TitleNumber = 2;
    item.OpenParams.ToChapter = 5;
    std::vector<std::string> tried;
    // Accepts the third call whatever the address says, so the result depends on the number of
    // tries alone.
    const auto opensFromThird = [&](const std::string& address) {
        tried.push_back(address);
        return tried.size() == 3;
    };
    // No first chapter is set, so the search begins at 1 and ends at 3. The item then keeps the
    // address that opened, with its end chapter still 5.
    EXPECT_EQ(FindOpeningChapter(item, "/media/disc", opensFromThird), 3);
    EXPECT_EQ(item.SourceFile,
              "opendvd:/media/disc|Title=2,FromChapter=3,ToChapter=5,AudioID=0,SubtitleID=0,"
              "AudioChannels=0,Deinterlace=0");
    EXPECT_EQ(tried.size(), 3u);

    // No chapter opens: the address of the last one tried stays.
    EXPECT_EQ(FindOpeningChapter(item, "/media/disc", [](const std::string&) { return false; }), 5);
    EXPECT_NE(item.SourceFile.find("FromChapter=5,"), std::string::npos);

    // A chosen range is searched within itself: chapters 2 to 3 of 5.
    item.OpenParams.FromChapter = 2;
    item.OpenParams.ToChapter = 3;
    tried.clear();
    EXPECT_EQ(FindOpeningChapter(item, "/media/disc",
                                 [&](const std::string& address) {
                                     tried.push_back(address);
                                     return false;
                                 }),
              3);
    ASSERT_EQ(tried.size(), 2u);
    EXPECT_NE(tried[0].find("FromChapter=2,ToChapter=3,"), std::string::npos);
    EXPECT_NE(tried[1].find("FromChapter=3,ToChapter=3,"), std::string::npos);

    // Without chapters there is nothing to try: the result is 0 and the source stays, although
    // this opener would accept any address.
    SourceItem noChapters;
    noChapters.SourceFile = "kept";
    EXPECT_EQ(
        FindOpeningChapter(noChapters, "/media/disc", [](const std::string&) { return true; }), 0);
    EXPECT_EQ(noChapters.SourceFile, "kept");
}

// The inputs of a start are taken from the list, checked elsewhere, and given
// back: a DVD title tries its chapters in order and keeps the first that
// passes; every input is checked once; the planning finds each result.
TEST(RunPreparation, ChecksEachInputOnceAndGivesTitlesTheirOpeningChapter) {
    SourceItemList list;
    auto title = std::make_unique<SourceItem>();
    title->Checked = true;
    title->SourceFile = "as loaded";
    title->Title.ChapterCount = 4;
    title->OpenParams.TitleNumber = 1;
    title->OpenParams.ToChapter = 4;
    list.Append(std::move(title));
    auto file = std::make_unique<SourceItem>();
    file->Checked = true;
    file->SourceFile = "/videos/a.mp3";
    list.Append(std::move(file));
    auto unchecked = std::make_unique<SourceItem>();
    unchecked->Checked = false;
    unchecked->SourceFile = "/videos/b.avi";
    list.Append(std::move(unchecked));

    const std::vector<InputToCheck> inputs = InputsToCheck(list, true, "/media/disc");
    // The unchecked item is left out, so two inputs come from three items.
    ASSERT_EQ(inputs.size(), 2u);
    // One candidate for each of the chapters 1 to 4, in that order.
    EXPECT_EQ(inputs[0].candidates.size(), 4u);
    EXPECT_EQ(list.Get(0).SourceFile, "as loaded");  // nothing applied yet
    ASSERT_EQ(inputs[1].candidates.size(), 1u);
    EXPECT_EQ(inputs[1].candidates[0].options, " -vn -ss 0");

    std::vector<std::string> checkedNames;
    const auto check = [&](const media::TaskInput& input, const std::atomic<bool>*) {
        checkedNames.push_back(input.name);
        // Chapters 1 and 2 are scratched.
        const bool scratched = input.name.find("FromChapter=1,") != std::string::npos ||
                               input.name.find("FromChapter=2,") != std::string::npos;
        // An empty text means the input passed; anything else is the reason it did not.
        return scratched ? input.name + ": unreadable" : std::string();
    };
    const std::atomic<bool> stop{false};
    const std::vector<CheckedInput> checked = CheckInputs(inputs, check, stop);
    ASSERT_EQ(checked.size(), 2u);
    // Chapter 4 is never tried, because chapter 3 passed: three tries for the title and one for
    // the file.
    EXPECT_EQ(checkedNames.size(), 4u);  // chapters 1 to 3, then the file
    EXPECT_NE(checked[0].input.name.find("FromChapter=3,"), std::string::npos);
    EXPECT_TRUE(checked[0].error.empty());

    ApplyCheckedInputs(list, checked);
    EXPECT_EQ(list.Get(0).SourceFile, checked[0].input.name);
    EXPECT_EQ(list.Get(1).SourceFile, "/videos/a.mp3");
    const InputOptions fileInput = BuildInputOptions(list.Get(1));
    // A result is found by file name and options together, so the options built from the item
    // after applying must equal those that were checked.
    ASSERT_NE(CheckResultOf(checked, {fileInput.FileName, fileInput.Options}), nullptr);
    EXPECT_EQ(CheckResultOf(checked, {"/videos/b.avi", " -ss 0"}), nullptr);

    // No chapter passes: the last one is the input, with its reason.
    const auto nothingOpens = [](const media::TaskInput& input, const std::atomic<bool>*) {
        return input.name + ": unreadable";
    };
    const std::vector<CheckedInput> failed = CheckInputs(inputs, nothingOpens, stop);
    EXPECT_NE(failed[0].input.name.find("FromChapter=4,"), std::string::npos);
    EXPECT_EQ(failed[0].error, failed[0].input.name + ": unreadable");

    // A stopped preparation tries nothing more.
    const std::atomic<bool> stopped{true};
    checkedNames.clear();
    // The stop flag gives an empty list rather than partial results.
    EXPECT_TRUE(CheckInputs(inputs, check, stopped).empty());
    EXPECT_TRUE(checkedNames.empty());
}

}  // namespace
}  // namespace clivora
