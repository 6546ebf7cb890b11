// Converting from the main window under the offscreen platform, with the real
// engine on short fixture clips: the run, its progress, cancelling, failed
// tasks, merging, the completion actions, and the options dialog.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "BatchRunner.h"
#include "Completion.h"
#include "ConversionRun.h"
#include "Decoder.h"
#include "Encoder.h"
#include "FileManagerService.h"
#include "MainWindow.h"
#include "MessageService.h"
#include "NotificationService.h"
#include "OptionsDialog.h"
#include "PictureButton.h"
#include "PowerService.h"
#include "PreparedWindow.h"
#include "Progress.h"
#include "ShellService.h"
#include "SoundService.h"
#include "SourceListView.h"
#include "StartupChecks.h"
#include "Transcoder.h"

namespace clivora {
namespace {

namespace fs = std::filesystem;

// A prepared main window with its options dialog, the real catalogue and
// engine, and recording services. Converted files go to `out`.
struct Window : PreparedWindow {
    QTemporaryDir out;
    RecordingSoundService sound;
    RecordingPowerService power;
    RecordingFileManagerService fileManager;
    RecordingSleepInhibitor sleep;
    RecordingNotificationService notifications;
    std::unique_ptr<OptionsDialog> options;

    Window() {
        av_log_set_level(AV_LOG_QUIET);
        options = std::make_unique<OptionsDialog>(form->Settings(), messages, form.get());
        form->setOptionsDialog(options.get());
        form->setRunServices(sound, power, fileManager);
        form->setDesktopServices(sleep, notifications);
        form->outputFolderEdit->setText(out.path());
    }
    ~Window() {
        // No run outlives its test.
        form->Encoder().Stop(true);
    }
    // Adds the clips, each trimmed to its first `trimUs` (0: whole).
    void Add(const QStringList& clips, std::int64_t trimUs = 1000000) {
        form->setOpenFilesService([clips](QWidget*) { return clips; });
        form->onAddVideoClicked();
        EXPECT_TRUE(AddsEnded(*form));
        list().ForEach([&](SourceItem& item) {
            item.Checked = true;
            if (trimUs > 0) item.TrimEndUs = trimUs;
        });
    }
    // Runs events until `done` holds; false after `ms` milliseconds.
    bool RunUntil(const std::function<bool()>& done, int ms = 60000) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > ms) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
    bool RunToEnd() {
        return RunUntil([this] {
            return !form->Encoder().Working() && !form->Converting() &&
                   form->convertButton->isEnabled();
        });
    }
    QStringList OutputFiles() const {
        QStringList files;
        for (const auto& entry : fs::directory_iterator(out.path().toStdString()))
            files << QString::fromStdString(entry.path().string());
        files.sort();
        return files;
    }
};

std::int64_t DurationOf(const QString& file) {
    media::FFDecoder decoder;
    if (!decoder.Open(file.toStdString())) return -1;
    return decoder.DurationUs();
}

// A file that opens and has a decodable picture.
bool Playable(const QString& file) {
    media::FFDecoder decoder;
    return decoder.Open(file.toStdString()) && decoder.DecodeNextPicture();
}

// A FIFO that nobody writes to: opening it as an input waits for data.
struct StalledInput {
    QTemporaryDir dir;
    std::string path = dir.filePath("stalled").toStdString();
    StalledInput() { EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0); }
};

// The run's input checks, counted per input, around the real one; tells
// when the check of `watched` has begun and when it has ended. Shared with
// the run's thread, which may end after the test's other locals.
struct CountedChecks {
    std::string watched;
    std::mutex mutex;
    std::map<std::string, int> counts;
    std::atomic<bool> watchedBegun{false};
    std::atomic<bool> watchedEnded{false};

    static std::shared_ptr<CountedChecks> Install(MainWindow& form, std::string watched = {}) {
        auto checks = std::make_shared<CountedChecks>();
        checks->watched = std::move(watched);
        form.Conversion().SetInputCheck(
            [checks](const media::TaskInput& input, const std::atomic<bool>* stop) {
                const bool watched = input.name == checks->watched;
                {
                    std::lock_guard lock(checks->mutex);
                    ++checks->counts[input.name];
                }
                if (watched) checks->watchedBegun = true;
                std::string result = media::CheckInput(input, stop);
                if (watched) checks->watchedEnded = true;
                return result;
            });
        return checks;
    }
    std::map<std::string, int> Counts() {
        std::lock_guard lock(mutex);
        return counts;
    }
};

TEST(ConversionRun, ThreeItemsConvertIntoThreeFilesWithProgressAndTheFolderQuestion) {
    Window w;
    // Whole clips, so that the run lasts a few progress ticks.
    w.Add({Clip("avi_xvid_divx.avi"), Clip("mpeg1.mpg"), Clip("wmv.wmv")}, 0);
    w.messages.Script(MessageAnswer::Yes);  // open the output folder
    // Every status line the progress tick writes while the run goes.
    QStringList lines;
    QObject::connect(w.form->progressTimer, &QTimer::timeout, [&] {
        w.list().ForEach(
            [&](SourceItem& item) { lines << QString::fromStdString(item.StatusLine); });
    });
    bool cancelShown = false, controlsDisabled = false;
    QObject::connect(w.form->progressTimer, &QTimer::timeout, [&] {
        cancelShown |= w.form->Converting() && w.form->convertButton->isHidden();
        controlsDisabled |=
            !w.form->addVideoButton->isEnabled() && !w.form->optionsButton->isEnabled();
    });

    w.form->onConvertClicked();
    ASSERT_TRUE(RunPrepared(*w.form));
    EXPECT_EQ(w.form->ProgressOfRun().TaskToItem, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(w.form->progressTimer->isActive());
    ASSERT_TRUE(w.RunToEnd());

    const QStringList files = w.OutputFiles();
    ASSERT_EQ(files.size(), 3) << files.join(", ").toStdString();
    for (int p = 0; p < 3; ++p) {
        const QString file = QString::fromStdString(w.form->Encoder().OutputSettings(p)->name);
        EXPECT_TRUE(files.contains(file)) << file.toStdString();
        EXPECT_TRUE(Playable(file)) << file.toStdString();
        EXPECT_NEAR(DurationOf(file), w.list().Get(p).DurationUs, 200000) << file.toStdString();
    }
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(w.list().Get(p).Progress, 100);
        EXPECT_TRUE(w.list().Get(p).StatusLine.empty());
    }
    // The sound after every finished task, the last file remembered.
    EXPECT_EQ(w.sound.played.size(), 3);
    EXPECT_EQ(w.sound.played.value(0), w.options->soundFileEdit->text());
    EXPECT_TRUE(files.contains(QString::fromStdString(w.form->lastOutputFile)));
    // The default action asks, and "Yes" shows the last file in the file manager.
    ASSERT_EQ(w.messages.Messages().size(), 1u);
    EXPECT_EQ(w.messages.Messages()[0].caption, "Tip");
    EXPECT_EQ(w.messages.Messages()[0].text,
              "3 tasks have been finished.\rDo you want to open output folder?");
    EXPECT_EQ(w.fileManager.shown, QStringList{QString::fromStdString(w.form->lastOutputFile)});
    EXPECT_FALSE(w.form->RunCancelled());
    // The window during and after the run.
    ASSERT_FALSE(lines.isEmpty());
    const QRegularExpression line(
        "^(|Waiting\\.\\.\\.|Elapsed time: \\d\\d:\\d\\d:\\d\\d   (Remaining time: "
        "(\\d\\d:\\d\\d:\\d\\d|\\?\\?:\\?\\?:\\?\\?)|Finishing\\.\\.\\.))$");
    for (const QString& l : lines) EXPECT_TRUE(line.match(l).hasMatch()) << l.toStdString();
    EXPECT_TRUE(lines.filter("Elapsed time: 00:00:01").size() > 0) << lines.join("|").toStdString();
    EXPECT_TRUE(cancelShown);
    EXPECT_TRUE(controlsDisabled);
    EXPECT_FALSE(w.form->progressTimer->isActive());
    EXPECT_FALSE(w.form->convertButton->isHidden());
    EXPECT_TRUE(w.form->cancelButton->isHidden());
    EXPECT_TRUE(w.form->addVideoButton->isEnabled());
    EXPECT_TRUE(w.form->optionsButton->isEnabled());
    EXPECT_FALSE(w.form->closeTimer->isActive());
}

TEST(ConversionRun, MergeJoinsTheCheckedItemsIntoOneFileNamedAfterTheLast) {
    Window w;
    // Merging joins whole sources: cuts do not apply.
    w.Add({Clip("avi_xvid_divx.avi"), Clip("mpeg1.mpg"), Clip("wmv.wmv")}, 0);
    std::int64_t summedUs = 0;
    w.list().ForEach([&](SourceItem& item) { summedUs += item.DurationUs; });
    w.options->completionActionCombo->setCurrentIndex(static_cast<int>(CompletionAction::NoAction));
    // The first time merging is switched on, its explanation shows once.
    w.form->mergeCheck->click();
    w.form->mergeCheck->click();
    w.form->mergeCheck->click();
    EXPECT_TRUE(w.form->MergeOutputs());
    ASSERT_EQ(w.messages.Messages().size(), 1u);
    EXPECT_EQ(w.messages.Messages()[0].text,
              "1.After activate the \"Merge into one file\", all of selected items \r"
              "  will be merged to one video file. \r"
              "2.If you have used video cutting, this function will be disabled.");
    EXPECT_EQ(w.form->Settings().Read(keys::kMergeTipShown), "1");

    w.form->onConvertClicked();
    ASSERT_TRUE(RunPrepared(*w.form));
    EXPECT_EQ(w.form->Encoder().TaskCount(), 1);
    EXPECT_EQ(w.form->ProgressOfRun().TaskToItem, (std::vector<int>{0, 1, 2}));
    ASSERT_TRUE(w.RunToEnd());
    const QStringList files = w.OutputFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(fs::path(files[0].toStdString()).stem(), fs::path(w.list().Get(2).OutputName).stem());
    EXPECT_NEAR(DurationOf(files[0]), summedUs, 300000);
    // The joined task's end goes to its first item.
    EXPECT_EQ(w.list().Get(0).Progress, 100);
    EXPECT_EQ(w.messages.Messages().size(), 1u) << "no action after the batch";
}

// A download cut off half way: converted, with the warning on its item and
// once at the end of the run.
TEST(ConversionRun, ASourceThatEndsEarlyIsToldOnItsItemAndAtTheEnd) {
    Window w;
    w.Add({Clip("download_cut_half.mp4")}, 0);
    w.options->completionActionCombo->setCurrentIndex(static_cast<int>(CompletionAction::NoAction));
    w.form->onConvertClicked();
    ASSERT_TRUE(w.RunToEnd());
    ASSERT_EQ(w.OutputFiles().size(), 1);
    const SourceItem& item = w.list().Get(0);
    EXPECT_EQ(item.Progress, 100);
    EXPECT_TRUE(QString::fromStdString(item.StatusLine)
                    .startsWith(QStringLiteral("Finished - shorter than the source (00:00:0")))
        << item.StatusLine;
    ASSERT_EQ(w.messages.Messages().size(), 1u);
    const auto& warning = w.messages.Messages()[0];
    EXPECT_EQ(warning.icon, MessageIcon::Warning);
    EXPECT_TRUE(warning.text.contains(QFileInfo(w.OutputFiles()[0]).fileName() +
                                      QStringLiteral(": 00:00:0")))
        << warning.text.toStdString();
}

TEST(ConversionRun, OneAtATimeInListOrderSkippingAnItemWithoutOutput) {
    Window w;
    w.Add({Clip("avi_xvid_divx.avi"), Clip("mpeg1.mpg"), Clip("wmv.wmv")});
    w.options->tasksAtOnceCombo->setCurrentIndex(1);  // one task at a time
    w.options->completionActionCombo->setCurrentIndex(static_cast<int>(CompletionAction::Exit));
    w.list().Get(1).ProfileName = "---";
    // With one task at a time, the second task reports only after the first ended.
    bool overlapped = false;
    QObject::connect(w.form->progressTimer, &QTimer::timeout, [&] {
        overlapped |= w.list().Get(2).Progress > 0 && w.list().Get(0).Progress < 100;
    });
    w.form->onConvertClicked();
    ASSERT_TRUE(RunPrepared(*w.form));
    EXPECT_EQ(w.form->Encoder().TaskCount(), 2);
    EXPECT_EQ(w.form->ProgressOfRun().TaskToItem, (std::vector<int>{0, 2, -1}));
    ASSERT_TRUE(w.RunToEnd());
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(w.form->ProgressOfRun().Running, (std::vector<int>{0, 1}));
    EXPECT_EQ(w.OutputFiles().size(), 2);
    EXPECT_EQ(w.list().Get(1).Progress, 0);
    // "Exit" closes the window one second after the batch.
    EXPECT_TRUE(w.form->closeTimer->isActive());
    w.form->show();
    ASSERT_TRUE(w.RunUntil([&] { return !w.form->isVisible(); }, 5000));
    EXPECT_FALSE(w.form->closeTimer->isActive());
}

TEST(ConversionRun, CancelKeepsFinishedItemsAndRunsNoAction) {
    Window w;
    w.Add({Clip("avi_xvid_divx.avi"), Clip("mpeg1.mpg"), Clip("wmv.wmv")}, 3000000);
    w.options->tasksAtOnceCombo->setCurrentIndex(1);
    w.options->completionActionCombo->setCurrentIndex(static_cast<int>(CompletionAction::ShutDown));
    w.form->onConvertClicked();
    ASSERT_TRUE(RunPrepared(*w.form));
    ASSERT_TRUE(w.RunUntil([&] { return w.list().Get(0).Progress == 100; }));
    ASSERT_TRUE(w.form->Converting());
    // The wheel still scrolls the list while tasks encode.
    QScrollBar* bar = w.form->sourceListScroll->verticalScrollBar();
    const int before = bar->value();
    QWheelEvent wheel(QPointF(400, 200), w.form->mapToGlobal(QPointF(400, 200)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.form.get(), &wheel);
    EXPECT_GT(bar->value(), before);
    w.form->onCancelClicked();
    EXPECT_TRUE(w.form->RunCancelled());
    EXPECT_FALSE(w.form->progressTimer->isActive());
    ASSERT_TRUE(w.RunToEnd());

    // A task may still have ended between the last look and the cancel on a
    // busy machine: finished items keep 100 %, every other one is back at 0.
    EXPECT_EQ(w.list().Get(0).Progress, 100);
    int finished = 1;
    for (int p : {1, 2}) {
        const SourceItem& item = w.list().Get(p);
        if (item.Progress == 100) {
            ++finished;
            continue;
        }
        EXPECT_EQ(item.Progress, 0) << p;
        EXPECT_EQ(item.StatusLine, kCancelledText) << p;
    }
    EXPECT_LT(finished, 3);
    EXPECT_EQ(w.sound.played.size(), finished);
    EXPECT_TRUE(w.power.requests.isEmpty());
    // Sleep is allowed again, and a cancelled batch is not announced.
    EXPECT_EQ(w.sleep.events.front(), "hold Converting videos");
    EXPECT_EQ(w.sleep.events.back(), "release");
    EXPECT_TRUE(w.notifications.shown.isEmpty());
    EXPECT_TRUE(w.messages.Messages().empty());
    EXPECT_TRUE(w.form->addVideoButton->isEnabled());
    EXPECT_TRUE(w.form->cancelButton->isHidden());
}

TEST(ConversionRun, ClosingDuringARunAsksAndYesStopsItBeforeTheWindowCloses) {
    Window w;
    w.Add({Clip("avi_xvid_divx.avi"), Clip("mpeg1.mpg"), Clip("wmv.wmv")}, 3000000);
    w.options->tasksAtOnceCombo->setCurrentIndex(1);
    w.options->completionActionCombo->setCurrentIndex(static_cast<int>(CompletionAction::ShutDown));
    w.form->show();
    w.form->onConvertClicked();
    ASSERT_TRUE(RunPrepared(*w.form));
    ASSERT_TRUE(w.form->Encoder().Working());

    // No: the run goes on and the window stays.
    w.messages.Script(MessageAnswer::No);
    EXPECT_FALSE(w.form->close());
    ASSERT_EQ(w.messages.Messages().size(), 1u);
    EXPECT_EQ(w.messages.Texts().front(),
              QStringLiteral("A conversion is running. Stop it and exit?"));
    EXPECT_EQ(w.messages.Messages().front().buttons, MessageButtons::YesNo);
    EXPECT_TRUE(w.form->Encoder().Working());
    EXPECT_TRUE(w.form->isVisible());

    // Yes: the run stops first, then the window closes.
    w.messages.Script(MessageAnswer::Yes);
    EXPECT_TRUE(w.form->close());
    EXPECT_FALSE(w.form->Encoder().Working());
    EXPECT_FALSE(w.form->isVisible());
    EXPECT_TRUE(w.form->RunCancelled());
    int stopped = 0;
    for (int p = 0; p < w.list().Count(); ++p) {
        const SourceItem& item = w.list().Get(p);
        if (item.Progress == 100) continue;
        ++stopped;
        EXPECT_EQ(item.StatusLine, kStoppedText) << p;
    }
    EXPECT_GT(stopped, 0);
    // The end of the run still comes, and no completion action runs.
    w.RunUntil([] { return false; }, 300);
    EXPECT_TRUE(w.power.requests.isEmpty());
    EXPECT_EQ(w.messages.Messages().size(), 2u);

    // Without a run the window closes without a question.
    w.form->show();
    EXPECT_TRUE(w.form->close());
    EXPECT_EQ(w.messages.Messages().size(), 2u);
}

TEST(ConversionRun, AFailedTaskIsReportedAndTheOthersFinish) {
    Window w;
    QTemporaryDir sources;
    const QString vanishing = sources.filePath("vanishing.mpg");
    ASSERT_TRUE(QFile::copy(Clip("mpeg1.mpg"), vanishing));
    w.Add({Clip("avi_xvid_divx.avi"), vanishing, Clip("wmv.wmv")});
    w.options->tasksAtOnceCombo->setCurrentIndex(1);
    w.options->completionActionCombo->setCurrentIndex(static_cast<int>(CompletionAction::Restart));
    w.form->onConvertClicked();
    ASSERT_TRUE(RunPrepared(*w.form));
    // The second input goes away while the first task converts.
    ASSERT_TRUE(QFile::remove(vanishing));
    ASSERT_TRUE(w.RunToEnd());

    const std::string failedOutput = w.form->Encoder().OutputSettings(1)->name;
    ASSERT_EQ(w.messages.Messages().size(), 1u);
    const auto& warning = w.messages.Messages()[0];
    EXPECT_EQ(warning.icon, MessageIcon::Warning);
    EXPECT_EQ(warning.caption, "Clivora");
    EXPECT_EQ(warning.text, "Title " + QString::fromStdString(failedOutput) +
                                " can not be convert, click 'Ok' button continue.");
    EXPECT_EQ(w.list().Get(0).Progress, 100);
    EXPECT_EQ(w.list().Get(2).Progress, 100);
    EXPECT_LT(w.list().Get(1).Progress, 100);
    // Its card says so.
    EXPECT_EQ(w.list().Get(1).StatusLine, kFailedText);
    EXPECT_EQ(w.sound.played.size(), 2);
    // The batch produced files, so the chosen action runs.
    EXPECT_EQ(w.power.requests, QStringList{"reboot"});
    // Sleep was held off for the batch; its end is told on the desktop (the
    // window is not active), and the notification's action opens the folder.
    EXPECT_EQ(w.sleep.events, (QStringList{"hold Converting videos", "release"}));
    ASSERT_EQ(w.notifications.shown,
              QStringList{"Conversion finished|2 converted, 1 failed|Open Output Folder"});
    const qsizetype opened = w.fileManager.shown.size() + w.shell.opened.size();
    w.notifications.lastAction();
    EXPECT_EQ(w.fileManager.shown.size() + w.shell.opened.size(), opened + 1);
}

TEST(ConversionRun, TheCardNamesTheFileWrittenWhenItsNameWasTaken) {
    Window w;
    w.Add({Clip("avi_xvid_divx.avi")});
    SourceItem& item = w.list().Get(0);
    const QString planned = QString::fromStdString(item.OutputName + item.OutExtension);
    EXPECT_TRUE(CardTexts(item, 0, false).outputName.endsWith(planned));
    // Another program wrote a file of that name in the output folder.
    QFile taken(QDir(w.out.path()).filePath(planned));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();

    w.form->onConvertClicked();
    ASSERT_TRUE(w.RunToEnd());
    ASSERT_EQ(item.Progress, 100);
    const QString written =
        QFileInfo(QString::fromStdString(w.form->Encoder().OutputSettings(0)->name)).fileName();
    EXPECT_NE(written, planned);
    EXPECT_TRUE(QFileInfo::exists(QDir(w.out.path()).filePath(written)));
    EXPECT_EQ(QFileInfo(taken).size(), 0);  // left alone
    EXPECT_TRUE(CardTexts(item, 0, false).outputName.endsWith(written))
        << CardTexts(item, 0, false).outputName.toStdString();
    // A finished card shows no time left.
    EXPECT_TRUE(item.StatusLine.empty()) << item.StatusLine;
    // Another profile: the card shows the name the next run will use.
    item.ApplyProfile(w.form->Catalogue()->At(w.form->CurrentProfile()), w.form->CurrentProfile());
    EXPECT_TRUE(CardTexts(item, 0, false).outputName.endsWith(planned));
}

TEST(ConversionRun, TheListIgnoresClicksFromTheStartOfARun) {
    Window w;
    w.Add({Clip("avi_xvid_divx.avi"), Clip("mpeg1.mpg")});
    w.form->onConvertClicked();
    ASSERT_TRUE(RunPrepared(*w.form));
    ASSERT_TRUE(w.form->Converting());
    // Before the first progress report: a click on a check box neither
    // toggles it nor offers a second start.
    SourceListView* view = w.form->sourceList;
    const QPointF box(30, 50);
    for (const QEvent::Type type :
         {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, box, view->mapToGlobal(box), button,
                          type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }
    EXPECT_TRUE(w.list().Get(0).Checked);
    EXPECT_FALSE(w.form->convertButton->isEnabled());
    w.form->onConvertClicked();
    ASSERT_TRUE(RunPrepared(*w.form));
    EXPECT_EQ(w.form->Encoder().TaskCount(), 2);
    ASSERT_TRUE(w.RunToEnd());
    EXPECT_EQ(w.OutputFiles().size(), 2);
}

TEST(ConversionRun, TheRunEndsAfterTheWarningOfItsLastTaskCloses) {
    Window w;
    QTemporaryDir sources;
    const QString vanishing = sources.filePath("vanishing.mpg");
    ASSERT_TRUE(QFile::copy(Clip("mpeg1.mpg"), vanishing));
    w.Add({Clip("avi_xvid_divx.avi"), vanishing});
    w.options->tasksAtOnceCombo->setCurrentIndex(1);
    // The warning stays open a while, its modal loop running events as a
    // real box does; the end of the run arrives meanwhile.
    bool endedWhileOpen = false;
    w.messages.whileShown = [&](const ScriptedMessageService::Shown& shown) {
        if (shown.icon != MessageIcon::Warning) return;
        QElapsedTimer open;
        open.start();
        while (open.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        endedWhileOpen = !w.form->convertButton->isHidden();
    };
    w.form->onConvertClicked();
    ASSERT_TRUE(RunPrepared(*w.form));
    ASSERT_TRUE(QFile::remove(vanishing));
    ASSERT_TRUE(w.RunToEnd());
    EXPECT_FALSE(endedWhileOpen);
    ASSERT_EQ(w.messages.Messages().size(), 2u);
    EXPECT_EQ(w.messages.Messages()[0].icon, MessageIcon::Warning);
    EXPECT_EQ(w.messages.Messages()[1].caption, "Tip");  // the folder question comes after
}

TEST(ConversionRun, DeinterlaceFollowsTheBoxForTheSelectedItem) {
    Window w;
    w.form->deinterlaceCheck->setChecked(true);
    w.form->onDeinterlaceClicked();  // an empty list: nothing to change
    w.Add({Clip("avi_xvid_divx.avi"), Clip("mpeg1.mpg")});
    w.list().SetSelected(1);
    w.form->onDeinterlaceClicked();
    EXPECT_TRUE(w.list().Get(1).OpenParams.Deinterlace);
    EXPECT_FALSE(w.list().Get(0).OpenParams.Deinterlace);
    w.form->deinterlaceCheck->setChecked(false);
    w.form->onDeinterlaceClicked();
    EXPECT_FALSE(w.list().Get(1).OpenParams.Deinterlace);
}

TEST(ConversionRun, NothingToConvertSaysSo) {
    Window w;
    w.Add({Clip("avi_xvid_divx.avi"), Clip("mpeg1.mpg")});
    w.list().Get(0).Checked = false;
    w.list().Get(1).SourceFile = w.out.filePath("gone.mpg").toStdString();
    w.form->onConvertClicked();
    ASSERT_TRUE(RunPrepared(*w.form));
    ASSERT_EQ(w.messages.Texts().size(), 2);
    EXPECT_TRUE(w.messages.Texts()[0].startsWith("Title open error: "));
    EXPECT_EQ(w.messages.Texts()[1], "Please select the files you want to rip!");
    EXPECT_FALSE(w.form->Encoder().Working());
    EXPECT_TRUE(w.form->convertButton->isEnabled());
    EXPECT_TRUE(w.form->cancelButton->isHidden());
    EXPECT_FALSE(w.form->progressTimer->isActive());
    EXPECT_TRUE(w.form->addVideoButton->isEnabled());
}

// The click returns while the inputs are opened; a stalled one keeps only
// the start waiting, and fails with its reason once its writer goes away.
TEST(ConversionRun, AStalledInputKeepsTheWindowRunningAndEachInputOpensOnce) {
    Window w;
    w.Add({Clip("avi_xvid_divx.avi"), Clip("mpeg1.mpg"), Clip("wmv.wmv")});
    w.options->completionActionCombo->setCurrentIndex(static_cast<int>(CompletionAction::NoAction));
    StalledInput fifo;
    w.list().Get(1).SourceFile = fifo.path;
    const auto checks = CountedChecks::Install(*w.form, fifo.path);

    w.form->onConvertClicked();
    EXPECT_TRUE(w.form->Preparing());
    EXPECT_TRUE(w.form->Converting());
    EXPECT_FALSE(w.form->convertButton->isEnabled());
    EXPECT_FALSE(w.form->addVideoButton->isEnabled());
    bool timerRan = false;
    QTimer::singleShot(0, w.form.get(), [&] { timerRan = true; });
    ASSERT_TRUE(w.RunUntil([&] { return timerRan && checks->watchedBegun; }));
    EXPECT_TRUE(w.form->Preparing());
    EXPECT_FALSE(w.form->Encoder().Working());

    // A writer comes and goes without a byte: the input ends empty.
    int writer = -1;
    ASSERT_TRUE(w.RunUntil([&] {
        writer = ::open(fifo.path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return writer >= 0;
    }));
    ::close(writer);
    ASSERT_TRUE(RunPrepared(*w.form));
    ASSERT_EQ(w.messages.Texts().size(), 1);
    EXPECT_TRUE(w.messages.Texts()[0].startsWith(QStringLiteral("Title open error: ") +
                                                 QString::fromStdString(fifo.path)))
        << w.messages.Texts()[0].toStdString();
    EXPECT_EQ(w.form->ProgressOfRun().TaskToItem, (std::vector<int>{0, 2, -1}));
    ASSERT_TRUE(w.RunToEnd());
    EXPECT_EQ(w.OutputFiles().size(), 2);
    EXPECT_EQ(w.list().Get(0).Progress, 100);
    EXPECT_EQ(w.list().Get(2).Progress, 100);

    const std::map<std::string, int> counts = checks->Counts();
    EXPECT_EQ(counts.size(), 3u);
    for (const auto& [name, count] : counts) EXPECT_EQ(count, 1) << name;
}

// Closing the window or cancelling while an input stalls gives up its open:
// nothing starts, and the list is as it was.
TEST(ConversionRun, ClosingOrCancellingWhileAnInputStallsEndsItsCheck) {
    struct Case {
        const char* what;
        std::function<void(Window&)> act;
        bool visibleAfter;
    } cases[] = {
        {"close", [](Window& w) { EXPECT_TRUE(w.form->close()); }, false},
        {"cancel", [](Window& w) { w.form->onCancelClicked(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        w.Add({Clip("avi_xvid_divx.avi"), Clip("mpeg1.mpg")});
        StalledInput fifo;
        w.list().Get(1).SourceFile = fifo.path;
        const auto checks = CountedChecks::Install(*w.form, fifo.path);
        w.form->show();
        w.form->onConvertClicked();
        ASSERT_TRUE(w.RunUntil([&] { return checks->watchedBegun.load(); }));

        c.act(w);
        EXPECT_FALSE(w.form->Preparing());
        EXPECT_EQ(w.form->isVisible(), c.visibleAfter);
        ASSERT_TRUE(w.RunUntil([&] { return checks->watchedEnded.load(); }));
        EXPECT_FALSE(w.form->Encoder().Working());
        EXPECT_EQ(w.form->Encoder().TaskCount(), 0);
        EXPECT_TRUE(w.messages.Messages().empty());
        EXPECT_TRUE(w.form->convertButton->isEnabled());
        EXPECT_TRUE(w.form->addVideoButton->isEnabled());
        EXPECT_EQ(w.list().Get(1).SourceFile, fifo.path);
        EXPECT_TRUE(w.list().Get(1).StatusLine.empty());
    }
}

TEST(CompletionActions, QuestionTextFollowsTheFinishedCount) {
    EXPECT_EQ(FinishedQuestion(0), "\rDo you want to open output folder?");
    EXPECT_EQ(FinishedQuestion(1), "1 task has been finished.\rDo you want to open output folder?");
    EXPECT_EQ(FinishedQuestion(2),
              "2 tasks have been finished.\rDo you want to open output folder?");
}

TEST(CompletionActions, TheSoundPlaysWithoutWaiting) {
    qputenv("SDL_AUDIODRIVER", "dummy");
    ASSERT_TRUE(StartSoundLibrary());
    {
        SdlSoundService sound;
        // The shipped chime lasts 0.8 s; each call returns while it still plays.
        for (int i = 0; i < 2; ++i) {
            sound.PlayAsync(
                QString::fromStdString((fs::path(CLIVORA_PROGRAM_DIR) / "Complete.wav").string()));
            EXPECT_TRUE(sound.Playing()) << i;
        }
        // A file that cannot be played is ignored.
        sound.PlayAsync(QStringLiteral("/nonexistent/none.wav"));
    }
    StopSoundLibrary();
}

TEST(CompletionActions, OutputFolderButtonsChooseAndOpen) {
    Window w;
    QTemporaryDir chosen;
    QString startFolder;
    w.form->setFolderBrowseService([&](QWidget*, const QString& start) {
        startFolder = start;
        return chosen.path();
    });
    w.form->chooseOutputFolderButton->clicked();
    EXPECT_EQ(startFolder.toStdString(), w.form->Settings().DefaultOutputDir());
    EXPECT_EQ(w.form->outputFolderEdit->text(), chosen.path());
    EXPECT_EQ(w.form->Settings().OutputDir(), chosen.path().toStdString());
    // A cancelled dialog changes nothing.
    w.form->setFolderBrowseService([](QWidget*, const QString&) { return QString(); });
    w.form->chooseOutputFolderButton->clicked();
    EXPECT_EQ(w.form->outputFolderEdit->text(), chosen.path());

    // No output file yet: the folder opens.
    w.form->openOutputFolderButton->clicked();
    EXPECT_EQ(w.shell.opened, QStringList{chosen.path()});
    EXPECT_TRUE(w.fileManager.shown.isEmpty());
    // An existing last file is shown selected; without a file manager the
    // folder opens instead.
    const QString file = chosen.filePath("made.mp4");
    QFile(file).open(QIODevice::WriteOnly);
    w.form->lastOutputFile = file.toStdString();
    w.form->openOutputFolderButton->clicked();
    EXPECT_EQ(w.fileManager.shown, QStringList{file});
    EXPECT_EQ(w.shell.opened.size(), 1);
    w.fileManager.answer = false;
    w.form->openOutputFolderButton->clicked();
    EXPECT_EQ(w.shell.opened.size(), 2);
    EXPECT_TRUE(w.messages.Messages().empty());
    // When nothing opens the folder either, a message says where the files are.
    w.shell.answers = false;
    w.form->openOutputFolderButton->clicked();
    EXPECT_EQ(w.shell.opened.size(), 3);
    ASSERT_EQ(w.messages.Messages().size(), 1u);
    EXPECT_EQ(w.messages.Texts().front(), OutputFolderText(chosen.path()));
}

TEST(CompletionActions, MenuAndOptionsListAreOneChoice) {
    Window w;
    QMenu* menu = w.form->completionMenu;
    const auto checkedItem = [&] {
        const QList<QAction*> items = menu->actions();
        for (int i = 0; i < items.size(); ++i)
            if (items[i]->isChecked()) return i;
        return -1;
    };
    ASSERT_EQ(menu->actions().size(), 6);
    EXPECT_EQ(checkedItem(), 2);
    EXPECT_EQ(w.options->completionActionCombo->currentIndex(), 2);

    w.form->completionShutDown->trigger();
    EXPECT_EQ(w.options->completionActionCombo->currentIndex(), 5);
    EXPECT_EQ(checkedItem(), 5);
    // "Default" moves the menu's check mark to "No Action".
    w.options->defaultsButton->click();
    EXPECT_EQ(checkedItem(), 0);
    EXPECT_TRUE(w.form->completionNoAction->isChecked());
}

TEST(OptionsDialog, CancelRestoresWhatTheSnapshotHoldsAndKeepsTheBatchCount) {
    Window w;
    OptionsDialog& o = *w.options;
    const SettingsStore& s = w.form->Settings();
    EXPECT_EQ(o.PriorityIndex(), 3);
    EXPECT_EQ(o.tasksAtOnceCombo->currentIndex(), 0);
    EXPECT_EQ(o.completionActionCombo->currentIndex(), 2);

    o.TakeSnapshot();  // the dialog opens
    o.priorityButtons->button(5)->click();
    EXPECT_EQ(s.Read(keys::kCpuPriority), 5);
    o.tasksAtOnceCombo->setCurrentIndex(4);
    emit o.tasksAtOnceCombo->activated(4);
    EXPECT_EQ(s.Read(keys::kTasksAtOnce), 4);
    o.updateIntervalCombo->setCurrentIndex(2);
    emit o.updateIntervalCombo->activated(2);
    EXPECT_EQ(s.Read(keys::kUpdateInterval), 2);
    o.playSoundCheck->click();
    EXPECT_FALSE(o.soundFileEdit->isEnabled());
    EXPECT_FALSE(o.chooseSoundFileButton->isEnabled());
    EXPECT_FALSE(s.Read(keys::kPlaySound));
    w.form->completionShutDown->trigger();

    o.cancelButton->click();
    EXPECT_EQ(o.PriorityIndex(), 3);
    EXPECT_EQ(s.Read(keys::kCpuPriority), 3);
    EXPECT_EQ(o.tasksAtOnceCombo->currentIndex(), 4);
    EXPECT_EQ(s.Read(keys::kTasksAtOnce), 4);
    // The interval goes back in the dialog only.
    EXPECT_EQ(o.updateIntervalCombo->currentIndex(), 1);
    EXPECT_EQ(s.Read(keys::kUpdateInterval), 2);
    EXPECT_TRUE(o.playSoundCheck->isChecked());
    EXPECT_TRUE(o.soundFileEdit->isEnabled());
    EXPECT_TRUE(s.Read(keys::kPlaySound));
    EXPECT_EQ(o.completionActionCombo->currentIndex(), 2);
    EXPECT_TRUE(w.form->completionOpenFolder->isChecked());
}

TEST(OptionsDialog, EscCancelsAndARefusedWriteEndsTheAction) {
    Window w;
    OptionsDialog& o = *w.options;
    const SettingsStore& s = w.form->Settings();
    const fs::path file = s.Location().SettingsFile();
    // A priority that is "Normal" already is not written back at creation.
    std::ifstream created(file);
    const std::string text((std::istreambuf_iterator<char>(created)), {});
    EXPECT_EQ(text.find("ThreadMode"), std::string::npos) << text;

    // Esc leaves the dialog as "Cancel" does.
    o.show();
    o.TakeSnapshot();
    o.priorityButtons->button(5)->click();
    o.reject();
    EXPECT_EQ(s.Read(keys::kCpuPriority), 3);
    EXPECT_FALSE(o.isVisible());

    // With the settings file refused, "Default" stops at its first write and
    // "Cancel" keeps the dialog open.
    o.show();
    o.TakeSnapshot();
    o.priorityButtons->button(5)->click();
    o.playSoundCheck->click();
    ASSERT_FALSE(o.playSoundCheck->isChecked());
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    o.defaultsButton->click();
    EXPECT_EQ(w.messages.Messages().size(), 1u);
    EXPECT_FALSE(o.playSoundCheck->isChecked());  // the step after the refused one
    o.reject();
    EXPECT_EQ(w.messages.Messages().size(), 2u);
    EXPECT_TRUE(o.isVisible());
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    o.reject();
    EXPECT_FALSE(o.isVisible());
    EXPECT_TRUE(s.Read(keys::kPlaySound));
}

TEST(OptionsDialog, StoredValuesAtCreationAndDefault) {
    Window w;
    const SettingsStore& s = w.form->Settings();
    s.Write(keys::kPlaySound, false);
    s.Write(keys::kAutoCheckUpdates, false);
    s.Write(keys::kCpuPriority, 1);
    s.Write(keys::kTasksAtOnce, 7);
    OptionsDialog o(s, w.messages);
    EXPECT_FALSE(o.soundFileEdit->isEnabled());
    EXPECT_FALSE(o.chooseSoundFileButton->isEnabled());
    EXPECT_FALSE(o.updateIntervalCombo->isEnabled());
    EXPECT_EQ(o.PriorityIndex(), 1);
    EXPECT_EQ(o.tasksAtOnceCombo->currentIndex(), 7);
    EXPECT_EQ(o.soundFileEdit->text().toStdString(), s.SoundFile());

    // A chosen sound file is written at once; a cancelled dialog keeps it.
    o.setChooseSoundFile([](QWidget*) { return QStringLiteral("/tmp/ding.wav"); });
    o.playSoundCheck->click();
    o.chooseSoundFileButton->clicked();
    EXPECT_EQ(s.SoundFile(), "/tmp/ding.wav");
    o.setChooseSoundFile([](QWidget*) { return QString(); });
    o.chooseSoundFileButton->clicked();
    EXPECT_EQ(o.soundFileEdit->text(), "/tmp/ding.wav");

    o.defaultsButton->click();
    EXPECT_EQ(o.completionActionCombo->currentIndex(), 0);
    EXPECT_EQ(o.PriorityIndex(), 3);
    EXPECT_EQ(s.Read(keys::kCpuPriority), 3);
    EXPECT_EQ(s.SoundFile(), (s.Location().programDir / "Complete.wav").string());
    EXPECT_TRUE(s.Read(keys::kAutoCheckUpdates));
    EXPECT_TRUE(o.updateIntervalCombo->isEnabled());
    // The batch count and the interval are shown as defaults but stay stored.
    EXPECT_EQ(o.tasksAtOnceCombo->currentIndex(), 0);
    EXPECT_EQ(s.Read(keys::kTasksAtOnce), 7);
}

}  // namespace
}  // namespace clivora
