// The preview controls offscreen with the real player (SDL's dummy sound):
// the buttons and the state reactions, the end of a clip, seeking by
// dragging with its settle time, the sound switch and volume fill, the
// blink of very short items, and snapshots through a scripted save dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "DVDPlugIn.h"
#include "MessageService.h"
#include "PictureButton.h"
#include "PreviewDisplay.h"
#include "PreviewPanel.h"
#include "Settings.h"
#include "ShellService.h"
#include "SourceItem.h"

namespace fs = std::filesystem;

namespace clivora {
namespace {

std::string Clip(const char* name) { return (fs::path(CLIVORA_MEDIA_FIXTURES) / name).string(); }

// Runs events until `done` holds (or ten seconds pass).
bool RunUntil(const std::function<bool()>& done, int limitMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds returns true without
    // running any event, and one met by the last batch of events still counts.
    while (!done()) {
        if (timer.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// For checks that something does not happen: there is no condition to wait for, so the time runs
// out in full.
void RunFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Returns what could be read, cut to the count delivered. A missing file gives an empty string, so
// the comparison with a picture's signature fails instead of throwing.
std::string FirstBytes(const std::string& file, std::size_t count) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    return bytes.substr(0, static_cast<std::size_t>(in.gcount()));
}

// A window holding the preview, with one file item selected.
struct PreviewFixture {
    // The order of the members matters. The folder comes first because the snapshot folder and the
    // settings are built from its path, and the panel comes last so that it is destroyed before
    // the window, list, settings and services it was handed.
    QTemporaryDir dir;
    // The default snapshot folder, which the main window makes at its start.
    bool snapshotFolderMade = QDir().mkpath(dir.filePath("OutputPicture"));
    QWidget window;
    SourceItemList list;
    SettingsStore settings{ProgramLocation::SelfContained(dir.path().toStdString())};
    ScriptedMessageService messages;
    RecordingShellService shell;
    int busyEntered = 0, busyLeft = 0;
    // What the scripted save dialog answers, given the folder and the proposal.
    std::function<std::optional<PreviewPanel::Hooks::SaveAnswer>(const QString&, const QString&)>
        saveAnswer;
    QString saveFolder, saveProposed;
    int saveFilter = 0;
    std::string dvdSource;
    std::unique_ptr<PreviewPanel> preview;

    // The hooks hold this fixture's address, so it has to stay where it was built. The duration is
    // given by hand and not read from the file, which lets a test steer the panel with it, as with
    // the 0.4 s item.
    explicit PreviewFixture(const std::string& file = Clip("h264_aac.mp4"),
                            std::int64_t durationUs = 3000000) {
        window.resize(877, 516);
        PreviewPanel::Hooks hooks;
        hooks.enterBusy = [this] { ++busyEntered; };
        hooks.leaveBusy = [this] { ++busyLeft; };
        hooks.dvdSource = [this] { return dvdSource; };
        hooks.savePicture = [this](QWidget*, const QString& folder, const QString& proposed,
                                   int filter) {
            saveFolder = folder;
            saveProposed = proposed;
            saveFilter = filter;
            return saveAnswer ? saveAnswer(folder, proposed)
                              : std::optional<PreviewPanel::Hooks::SaveAnswer>();
        };
        preview = std::make_unique<PreviewPanel>(&window, list, settings, messages, shell, hooks);
        auto item = std::make_unique<SourceItem>();
        item->SourceFile = file;
        item->DurationUs = durationUs;
        item->DurationText = "00:00:03";
        item->Title.Aspect = 999;
        list.Append(std::move(item));
        list.SetSelected(0);
        preview->FollowItem(0);
    }
    PreviewPanel& p() { return *preview; }
    media::FFPlayer& player() { return preview->Player(); }
    // isVisible() is true only when the window is shown too, so this is false before
    // window.show(). Checks made before that use isHidden(), which looks at the button's own
    // state.
    bool Playing() { return p().pauseButton->isVisible() && !p().playButton->isVisible(); }
    // Waits for a picture as well as for the buttons, since the buttons alone do not show that
    // decoding has begun. The ASSERT leaves only this helper; the calling test goes on after a
    // failure.
    void PlayUntilShown() {
        window.show();
        p().playButton->clicked();
        ASSERT_TRUE(RunUntil([&] { return Playing() && !p().display->Picture().isNull(); }));
    }
};

TEST(Preview, ButtonsFollowTheStatesOfThePlayer) {
    PreviewFixture f;
    PreviewPanel& p = f.p();
    EXPECT_TRUE(p.Stopped());
    EXPECT_TRUE(p.playButton->isEnabled());
    EXPECT_TRUE(p.pauseButton->isHidden());
    EXPECT_FALSE(p.stopButton->isEnabled());
    EXPECT_FALSE(p.snapshotButton->isEnabled());
    EXPECT_FALSE(p.seekBar->isEnabled());

    f.PlayUntilShown();
    EXPECT_FALSE(p.Stopped());
    EXPECT_TRUE(p.stopButton->isEnabled());
    EXPECT_TRUE(p.snapshotButton->isEnabled());
    EXPECT_TRUE(p.seekBar->isEnabled());
    EXPECT_EQ(f.busyEntered, 1);
    EXPECT_EQ(f.busyLeft, 1);
    EXPECT_EQ(f.player().FrameBits(), 32);
    ASSERT_TRUE(RunUntil([&] { return p.positionLabel->text() == "00:00:01"; }));
    EXPECT_GT(p.seekBar->value(), 0);

    p.pauseButton->clicked();
    ASSERT_TRUE(RunUntil([&] { return p.playButton->isVisible(); }));
    EXPECT_TRUE(p.pauseButton->isHidden());
    EXPECT_TRUE(f.player().IsPaused());

    // Play while paused resumes: nothing is opened again.
    p.playButton->clicked();
    ASSERT_TRUE(RunUntil([&] { return f.Playing(); }));
    EXPECT_EQ(f.busyEntered, 1);
    EXPECT_FALSE(f.player().IsPaused());

    p.stopButton->clicked();
    ASSERT_TRUE(RunUntil([&] { return p.Stopped(); }));
    EXPECT_TRUE(p.playButton->isVisible());
    EXPECT_TRUE(p.playButton->isEnabled());
    EXPECT_FALSE(p.stopButton->isEnabled());
    EXPECT_FALSE(p.snapshotButton->isEnabled());
    EXPECT_FALSE(p.seekBar->isEnabled());
    EXPECT_EQ(p.seekBar->value(), 0);
    EXPECT_EQ(p.seekFill->width(), 0);
    EXPECT_TRUE(p.display->Picture().isNull());
    // Following the item again (the list changed) starts its time over.
    p.FollowItem(0);
    EXPECT_EQ(p.positionLabel->text(), "00:00:00");
}

TEST(Preview, TheEndLeavesThePreviewPausedAtTheFirstPicture) {
    PreviewFixture f(Clip("avi_mpeg4_mp3.avi"));
    f.PlayUntilShown();
    // Nothing in this test pauses the player, so the play button coming back marks the end of the
    // clip.
    ASSERT_TRUE(RunUntil([&] { return f.p().playButton->isVisible(); }));
    ASSERT_TRUE(RunUntil([&] { return f.player().PositionUs() == 0; }));
    EXPECT_TRUE(f.player().IsPaused());
    EXPECT_TRUE(f.p().playButton->isEnabled());
    EXPECT_FALSE(f.p().Stopped());
    f.p().playButton->clicked();
    ASSERT_TRUE(RunUntil([&] { return f.player().PositionUs() > 400000; }));
    EXPECT_EQ(f.busyEntered, 1);
}

TEST(Preview, DraggingTheSeekBarPausesFollowsTheThumbAndSettles) {
    PreviewFixture f;
    PreviewPanel& p = f.p();
    f.PlayUntilShown();
    p.onSeekBarPressed();
    p.seekBar->setValue(93);  // a third of the way: 1 s
    EXPECT_TRUE(f.player().IsPaused());
    EXPECT_TRUE(p.WasPlaying());
    EXPECT_TRUE(p.Dragging());
    EXPECT_TRUE(p.Settling());
    EXPECT_LE(f.player().PositionUs(), 1000000);  // the key picture before the thumb
    p.seekBar->setValue(186);                     // 2 s
    p.onSeekBarReleased();
    EXPECT_FALSE(p.Dragging());
    EXPECT_FALSE(p.WasPlaying());
    EXPECT_TRUE(p.seekSettleTimer->isActive());
    EXPECT_EQ(p.seekSettleTimer->interval(), 5000);
    // Released: the exact place, playing on; the bar stays where it was let go.
    ASSERT_TRUE(RunUntil([&] { return f.player().PositionUs() >= 2000000; }));
    EXPECT_FALSE(f.player().IsPaused());
    // 300 ms of playing would move the bar by about 28 steps (0.3 / 3 x 279), so a value still at
    // 186 shows that the position does not drive the bar while it settles.
    RunFor(300);
    EXPECT_EQ(p.seekBar->value(), 186);
    EXPECT_EQ(p.seekFill->width(), 177);  // 186 x 0.9535 = 177.35
    // After the settle time the bar follows the position again.
    p.seekSettleTimer->timeout({});
    EXPECT_FALSE(p.Settling());
    EXPECT_FALSE(p.seekSettleTimer->isActive());
    ASSERT_TRUE(RunUntil([&] { return p.seekBar->value() != 186; }));

    // A drag that starts paused stays paused.
    p.pauseButton->clicked();
    ASSERT_TRUE(RunUntil([&] { return p.playButton->isVisible(); }));
    p.onSeekBarPressed();
    p.seekBar->setValue(50);
    p.onSeekBarReleased();
    EXPECT_TRUE(f.player().IsPaused());
    // Gives a delayed resume the time to show up before the state is checked a second time.
    RunFor(200);
    EXPECT_TRUE(f.player().IsPaused());
    EXPECT_TRUE(p.playButton->isVisible());
}

// A left press and release at `x` on the seek bar, as the mouse sends them.
void ClickSeekBar(PreviewPanel& p, int x) {
    const QPointF at(x, p.seekBar->height() / 2);
    // The press reports the left button as held and the release reports none, because Qt's buttons
    // argument is the state after the event. sendEvent delivers at once, so the bar's value can be
    // checked as soon as this function returns.
    QMouseEvent press(QEvent::MouseButtonPress, at, p.seekBar->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p.seekBar, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, p.seekBar->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(p.seekBar, &release);
}

TEST(Preview, AClickOnTheSeekBarJumpsThereWhetherPlayingOrPaused) {
    PreviewFixture f;
    PreviewPanel& p = f.p();
    // The thumb's middle spans the bar less half a thumb at each end.
    struct Case {
        double x;
        int value;
        std::int64_t timeUs;
    };
    // The value is (x - 6) x 279 / 267, held within 0..279, and the time is value / 279 of 3 s. At
    // x = 95 that is 89 x 279 / 267 = 93 and so 1 s. 0 and 400 lie outside the thumb's travel of
    // 6..273 and give the two ends.
    for (const Case c : {Case{0, 0, 0}, Case{6, 0, 0}, Case{95, 93, 1000000},
                         Case{273, 279, 3000000}, Case{400, 279, 3000000}}) {
        EXPECT_EQ(p.SeekValueAt(c.x), c.value) << c.x;
        EXPECT_EQ(p.SeekTimeAt(c.x), c.timeUs) << c.x;
    }

    f.PlayUntilShown();
    p.pauseButton->clicked();
    ASSERT_TRUE(RunUntil([&] { return f.player().IsPaused(); }));
    ClickSeekBar(p, 184);  // (184 - 6) x 279 / 267 = 186: 2 s
    EXPECT_EQ(p.seekBar->value(), 186);
    // Paused, the position may rest on a picture close to the target, so 40 ms either way are
    // allowed. In the playing case below it moves on while events run, hence the wider 200 ms.
    ASSERT_TRUE(RunUntil([&] { return std::llabs(f.player().PositionUs() - 2000000) <= 40000; }))
        << f.player().PositionUs();
    EXPECT_TRUE(f.player().IsPaused());

    p.playButton->clicked();
    ASSERT_TRUE(RunUntil([&] { return !f.player().IsPaused(); }));
    ClickSeekBar(p, 95);
    ASSERT_TRUE(RunUntil([&] { return std::llabs(f.player().PositionUs() - 1000000) <= 200000; }))
        << f.player().PositionUs();
    EXPECT_FALSE(f.player().IsPaused());
}

TEST(Preview, FillsFollowTheBars) {
    PreviewFixture f;
    PreviewPanel& p = f.p();
    EXPECT_EQ(p.volumeBar->value(), 80);
    EXPECT_EQ(p.volumeFill->width(), 45);
    struct Case {
        int value, width;
    };
    // Each value must reach the player although nothing is open. 80 gives 45, while 71 / 128 of 80
    // is only 44.4, so the widths cannot be had by rounding a share of the full one.
    for (const Case c : {Case{128, 71}, Case{80, 45}, Case{64, 36}, Case{0, 0}}) {
        p.volumeBar->setValue(c.value);
        EXPECT_EQ(p.volumeFill->width(), c.width) << c.value;
        EXPECT_EQ(f.player().AudioVolume(), c.value);
    }
    // The ratio is 0.9535, rounded to the nearest pixel: 279 gives 266.03 and so 266, 100 gives
    // 95.35 and so 95, and 1 gives 0.95, which still shows as 1.
    for (const Case c : {Case{279, 266}, Case{100, 95}, Case{1, 1}}) {
        p.seekBar->setValue(c.value);
        EXPECT_EQ(p.seekFill->width(), c.width) << c.value;
    }
}

TEST(Preview, WithTheSoundSwitchedOffThePreviewStartsMuted) {
    PreviewFixture f;
    PreviewPanel& p = f.p();
    p.soundButton->clicked();
    EXPECT_TRUE(p.soundButton->isHidden());
    EXPECT_FALSE(p.muteButton->isHidden());
    EXPECT_FALSE(p.volumeBar->isEnabled());
    // A disabled slider still takes setValue(), so the volume can change while the sound is off.
    // The player then has to start with both: muted, and with the volume at 100.
    p.volumeBar->setValue(100);
    f.PlayUntilShown();
    EXPECT_TRUE(f.player().Mute());
    EXPECT_EQ(f.player().AudioVolume(), 100);
    p.muteButton->clicked();
    EXPECT_FALSE(f.player().Mute());
    EXPECT_TRUE(p.volumeBar->isEnabled());
}

TEST(Preview, ItemsUnderHalfASecondOnlyBlink) {
    // 0.4 s lies under the half-second limit. The pause button must show straight after the click,
    // before any events run, and go again without the player being opened.
    PreviewFixture f(Clip("one_frame_40ms.avi"), 400000);
    f.window.show();
    f.p().playButton->clicked();
    EXPECT_TRUE(f.p().pauseButton->isVisible());
    ASSERT_TRUE(RunUntil([&] { return f.p().playButton->isVisible(); }));
    EXPECT_TRUE(f.p().pauseButton->isHidden());
    EXPECT_FALSE(f.player().IsOpen());
    EXPECT_FALSE(f.player().Opening());
    EXPECT_EQ(f.busyEntered, 0);
}

TEST(Preview, AFileThatCannotBeOpenedLeavesTheButtonsAlone) {
    PreviewFixture f(Clip("zero_bytes.avi"));
    f.window.show();
    f.p().playButton->clicked();
    // The expected state is the same as before the click, so there is nothing to wait for; the
    // delay gives a late change or message time to appear.
    RunFor(100);
    EXPECT_FALSE(f.player().IsOpen());
    EXPECT_TRUE(f.p().Stopped());
    EXPECT_TRUE(f.p().playButton->isVisible());
    EXPECT_FALSE(f.p().stopButton->isEnabled());
    EXPECT_TRUE(f.messages.Messages().empty());
}

TEST(Preview, SnapshotsAreSavedAsChosenAndLeaveThePlayerAsFound) {
    PreviewFixture f;
    PreviewPanel& p = f.p();
    f.PlayUntilShown();
    const std::string folder = f.dir.path().toStdString();
    // An empty typed name takes the proposal, and an empty file marks the row whose saved name is
    // known only once the proposal is made. Filter 1 writes JPEG and 2 writes BMP, whatever
    // extension was typed: X.BMP with filter 1 is saved as X.jpg.
    struct Case {
        bool paused;
        QString typed;
        int filter;
        std::string file, magic;
    } cases[] = {
        {true, "", 2, "", "BM"},  // the proposed name, BMP chosen
        {false, "X.BMP", 1, "X.jpg", "\xFF\xD8\xFF"},
        {true, "shot.jpg", 2, "shot.bmp", "BM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        if (c.paused != f.player().IsPaused()) {
            c.paused ? p.pauseButton->clicked() : p.playButton->clicked();
        }
        ASSERT_TRUE(RunUntil([&] { return f.player().IsPaused() == c.paused; }));
        QString accepted;
        // The hook refers to `accepted` and `c`, which live for one pass only, so it has to be
        // replaced before each later click.
        f.saveAnswer = [&](const QString& dir, const QString& proposed) {
            accepted = dir + (c.typed.isEmpty() ? proposed : c.typed);
            return PreviewPanel::Hooks::SaveAnswer{accepted, c.filter};
        };
        p.snapshotButton->clicked();
        // The proposal has dots in its time part, so there the extension is added after the whole
        // name; for typed names it replaces the one typed.
        const std::string saved = c.file.empty()
                                      ? accepted.toStdString() + ".bmp"
                                      : QFileInfo(accepted).path().toStdString() + "/" + c.file;
        EXPECT_EQ(FirstBytes(saved, c.magic.size()), c.magic);
        EXPECT_EQ(f.player().IsPaused(), c.paused);
        EXPECT_EQ(f.player().FrameBits(), 32);
        EXPECT_FALSE(p.WasPlaying());
    }
    // The proposal: the file's own name and "(YYYY-MM-DD HH.MM.SS)" in the
    // snapshot folder, the filter entry of the "Snap" setting.
    EXPECT_TRUE(QRegularExpression(R"(^h264_aac\(\d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d\)$)")
                    .match(f.saveProposed)
                    .hasMatch())
        << f.saveProposed.toStdString();
    EXPECT_EQ(f.saveFolder.toStdString(), f.settings.SnapDir());
    EXPECT_TRUE(f.saveFolder.endsWith('/'));
    EXPECT_EQ(f.saveFilter, 1);
    EXPECT_TRUE(f.messages.Messages().empty());

    // A folder that cannot be written to.
    f.saveAnswer = [&](const QString&, const QString&) {
        return PreviewPanel::Hooks::SaveAnswer{
            QString::fromStdString(folder) + "/no such folder/x.jpg", 1};
    };
    p.snapshotButton->clicked();
    ASSERT_EQ(f.messages.Messages().size(), 1u);
    EXPECT_EQ(f.messages.Messages()[0].caption, "Tips");
    EXPECT_EQ(f.messages.Messages()[0].text, "Error, picture has not been saved.");
}

TEST(Preview, TheSnapshotMenuKeepsTheFormatAndTheFolder) {
    PreviewFixture f;
    PreviewPanel& p = f.p();
    EXPECT_TRUE(p.jpegAction->isChecked());
    EXPECT_FALSE(p.bmpAction->isChecked());
    p.bmpAction->trigger();
    EXPECT_TRUE(p.bmpAction->isChecked());
    EXPECT_FALSE(p.jpegAction->isChecked());
    EXPECT_FALSE(f.settings.SnapIsJpeg());
    p.jpegAction->trigger();
    EXPECT_TRUE(f.settings.SnapIsJpeg());

    const std::string start = f.settings.SnapDir();
    // Only browseFolder is filled in and the other hooks passed are empty, which is enough because
    // this test neither plays nor takes a snapshot. An empty string stands for a cancelled choice.
    f.p().setHooks({.browseFolder = [](QWidget*, const QString&) { return QString(); }});
    p.selectSnapshotFolderAction->trigger();
    EXPECT_EQ(f.settings.SnapDir(), start);  // cancelled: the start folder is kept
    const QString chosen = f.dir.path() + "/pictures";
    f.p().setHooks({.browseFolder = [&](QWidget*, const QString& from) {
        EXPECT_EQ(from.toStdString(), start);
        return chosen;
    }});
    p.selectSnapshotFolderAction->trigger();
    // cleanPath drops the trailing slash that SnapDir() carries and the chosen path lacks.
    EXPECT_EQ(QDir::cleanPath(QString::fromStdString(f.settings.SnapDir())), chosen);
    p.openSnapshotFolderAction->trigger();
    ASSERT_FALSE(f.shell.opened.empty());
    EXPECT_EQ(f.shell.opened.back().toStdString(), f.settings.SnapDir());
}

TEST(Preview, DvdTitlesOpenFromTheirFirstChapterThatOpensAndSnapshotsKeepTheirAspect) {
    // Declared before the fixture, so the loaded plug-in outlives the panel and its player.
    DVDPlugIn plugIn;
    ASSERT_TRUE(plugIn.Load(CLIVORA_PROGRAM_DIR)) << plugIn.LoadError();
    PreviewFixture f;
    SourceItem& item = f.list.Get(0);
    f.list.SetDVDMode(true);
    f.dvdSource = std::string(CLIVORA_DVD_FIXTURES) + "/disc";
    item.Title.Aspect = 1;
    item.Title.ChapterCount = 2;
    item.Title.Duration = 6.0;
    item.OpenParams = {
        .TitleNumber = 2, .FromChapter = 1, .ToChapter = 2, .AudioID = 0x80, .AudioChannels = 2};
    // Following the item again makes the panel take up the title's data: the label comes from the
    // title's 6 s, not from the item's DurationUs of 3 s.
    f.p().FollowItem(0);
    EXPECT_EQ(f.p().durationLabel->text(), "00:00:06");
    f.PlayUntilShown();
    EXPECT_TRUE(f.messages.Messages().empty());

    f.saveAnswer = [&](const QString&, const QString&) {
        return PreviewPanel::Hooks::SaveAnswer{f.dir.path() + "/title.bmp", 2};
    };
    f.p().snapshotButton->clicked();
    QImage saved(f.dir.path() + "/title.bmp");
    // The picture is saved in its display shape: 576 lines at 16:9 are 576 x 16 / 9 = 1024 pixels
    // wide.
    EXPECT_EQ(saved.size(), QSize(1024, 576));

    // A subtitle change while it plays opens the title again.
    item.OpenParams.AudioID = 0x80;
    f.p().ReopenDvdPreview();
    EXPECT_EQ(f.busyEntered, 2);
    ASSERT_TRUE(RunUntil([&] { return f.Playing(); }));

    // No chapter opens: the error, and the player stays idle.
    f.dvdSource = std::string(CLIVORA_DVD_FIXTURES) + "/notdvd";
    // The preview must be stopped first, since play on a paused one would only resume. The new
    // source is then asked for through the hook at the next opening.
    f.p().stopButton->clicked();
    ASSERT_TRUE(RunUntil([&] { return f.p().Stopped(); }));
    f.p().playButton->clicked();
    ASSERT_TRUE(RunUntil([&] { return !f.messages.Messages().empty(); }));
    ASSERT_EQ(f.messages.Messages().size(), 1u);
    // A failed opening has to leave the busy state too, or the two counts would differ.
    EXPECT_EQ(f.busyLeft, f.busyEntered);
    EXPECT_EQ(f.messages.Messages()[0].caption, "Clivora");
    EXPECT_EQ(f.messages.Messages()[0].text, "Open DVD Error! Code=003");
    EXPECT_FALSE(f.player().IsOpen());
}

}  // namespace
}  // namespace clivora
