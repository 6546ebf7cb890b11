// The program frame's windows under the offscreen platform: start-up
// failures, the picture button, the window shape, dragging, the expand bar
// and busy mode.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <filesystem>

extern "C" {
#include <libavutil/version.h>
}

#include "AboutWindow.h"
#include "Accessibility.h"
#include "DvdWindows.h"
#include "EditorWindow.h"
#include "MainWindow.h"
#include "MessageService.h"
#include "PictureButton.h"
#include "PreparedWindow.h"
#include "ProfilePicker.h"
#include "ShellService.h"
#include "SourceListView.h"
#include "SplashWindow.h"
#include "Startup.h"
#include "TestNotes.h"
#include "UpdateWindow.h"
#include "WindowShape.h"

namespace clivora {
namespace {

namespace fs = std::filesystem;

// topLevelWidgets() lists hidden windows too, so each one is asked whether it shows.
bool AnyWindowVisible() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) return true;
    }
    return false;
}

// One way for start-up to fail. brokenCheck is an index into the steps array of the test below,
// where -1 matches no index and so lets all three checks pass.
struct FailureCase {
    const char* name;
    const char* code;
    bool removeCatalogue;
    int brokenCheck;  // 0 media, 1 sound, 2 DVD plug-in, -1 none
};

TEST(StartupTest, EachFailingStepShowsItsCodeAndLeavesNoWindow) {
    const FailureCase cases[] = {
        {"FFmpeg libraries", "002", false, 0},
        {"SDL", "002-1", false, 1},
        {"DVD plug-in", "001", false, 2},
        {"format.dat", "003", true, -1},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
        // This case leaves the library checks passing, so the missing format.dat is what must
        // produce code 003.
        if (c.removeCatalogue) fs::remove(folder.location.programDir / "format.dat");
        std::vector<int> ran;
        StartupChecks checks;
        // The three named members are reached through an array, so that the loop can fill them by
        // index and the indexes match brokenCheck.
        std::function<bool()>* steps[] = {&checks.mediaLibraries, &checks.soundLibrary,
                                          &checks.dvdPlugIn};
        for (int i = 0; i < 3; ++i) {
            *steps[i] = [&ran, i, broken = c.brokenCheck] {
                // Each check notes its index before giving its result, so a failing check is
                // counted as run too.
                ran.push_back(i);
                return i != broken;
            };
        }
        ScriptedMessageService messages;
        RecordingShellService shell;
        StartupResult result = CreateProgramWindows(folder.location, checks, messages, shell);

        EXPECT_EQ(result.windows, nullptr);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.failureCode, c.code);
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].caption, "Clivora");
        EXPECT_EQ(messages.Messages()[0].text,
                  QString("Initialization failed, please reinstall! Code=") + c.code);
        // Later library steps never run after a failed one.
        const int expectedRan = c.brokenCheck < 0 ? 3 : c.brokenCheck + 1;
        // With the sound check broken, checks 0 and 1 ran, which makes 2. In the format.dat case
        // none is broken and all 3 ran.
        EXPECT_EQ(static_cast<int>(ran.size()), expectedRan);
        EXPECT_FALSE(AnyWindowVisible());
    }
}

// The counterpart of the failure cases: no message appears, the catalogue is loaded and each
// window asked about here exists but stays hidden until something shows it.
TEST(StartupTest, SuccessfulStartCreatesTheWindowsHiddenWithTheOutputFolder) {
    ProgramFolder folder;
    ScriptedMessageService messages;
    RecordingShellService shell;
    StartupResult result = CreateProgramWindows(folder.location, AllPass(), messages, shell);
    ASSERT_NE(result.windows, nullptr);
    EXPECT_TRUE(messages.Messages().empty());
    MainWindow& form = *result.windows->mainWindow;
    EXPECT_FALSE(form.isVisible());
    ASSERT_NE(form.Catalogue(), nullptr);
    EXPECT_GT(form.Catalogue()->Count(), 0);
    // -1 stands for no selected item, as the list starts empty.
    EXPECT_EQ(form.SelectedPosition(), -1);
    EXPECT_EQ(form.outputFolderEdit->text().toStdString(), form.Settings().OutputDir());
    EXPECT_EQ(form.logoPanel->pos(), QPoint(8, 95));
    EXPECT_EQ(result.windows->aboutWindow->versionLabel->text(), "6.0");
    EXPECT_FALSE(result.windows->aboutWindow->versionLabel->isVisible());
    // The windows whose contents come later already have their sizes.
    const std::pair<QWidget*, QSize> sizes[] = {
        {result.windows->editorWindow.get(), {750, 608}},
        {result.windows->updateWindow.get(), {436, 131}},
        {result.windows->dvdLoadDialog.get(), {353, 152}},
        {result.windows->dvdLoadProgressWindow.get(), {353, 152}},
    };
    for (const auto& [window, size] : sizes) {
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->size(), size) << window->objectName().toStdString();
        EXPECT_FALSE(window->isVisible());
    }
}

// A running library is usable if its major version equals the one built against and it is not
// older. So 59.30 serves a program built with 59.27 and 59.16 does not; 60.3 is the higher number
// but has another major version.
TEST(StartupTest, LibraryVersionRule) {
    struct {
        unsigned built, running;
        bool usable;
    } cases[] = {
        {AV_VERSION_INT(59, 27, 100), AV_VERSION_INT(59, 27, 100), true},
        {AV_VERSION_INT(59, 27, 100), AV_VERSION_INT(59, 30, 0), true},
        {AV_VERSION_INT(59, 27, 100), AV_VERSION_INT(59, 16, 100), false},
        {AV_VERSION_INT(59, 27, 100), AV_VERSION_INT(60, 3, 100), false},
    };
    for (const auto& c : cases) EXPECT_EQ(LibraryVersionUsable(c.built, c.running), c.usable);
    // Unlike the table above, this asks about the libraries this test program really runs with.
    EXPECT_TRUE(MediaLibrariesUsable());
}

TEST(TarvButtonTest, BlendTableHoldsTheLowByteOfTheShiftedProduct) {
    EXPECT_EQ(PictureButton::BlendEntry(0, 200), 0u);
    // 255 * 255 is 65025, and shifted right by 8 that gives 254, not 255. The blend thus falls one
    // short of the full difference even at the top level.
    EXPECT_EQ(PictureButton::BlendEntry(255, 255), (255u * 255u) >> 8);
    // Negative differences: a logical shift of the 32-bit product, whose low
    // byte added to a colour byte subtracts.
    EXPECT_EQ(PictureButton::BlendEntry(128, -100), 0x00FFFFCEu);
    // The low byte 0xCE is 206. 150 + 206 = 356, which wraps to 100 in a byte: the colour went
    // down by 50, half of the difference of 100, as level 128 is half of 256.
    EXPECT_EQ(static_cast<std::uint8_t>(150 + (PictureButton::BlendEntry(128, -100) & 0xFF)), 100);
}

// Builds a button picture of four plain frames next to each other, 24 by 4 pixels by default.
// Exactly four colours must be given: fewer leave pixels without a set value, and a fifth would
// lie outside the image.
QImage Strip(std::initializer_list<QColor> colours, QSize frame = {6, 4}) {
    QImage strip(frame.width() * 4, frame.height(), QImage::Format_RGB888);
    int i = 0;
    for (const QColor& c : colours) {
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                strip.setPixelColor(i * frame.width() + x, y, c);
        ++i;
    }
    return strip;
}

// Drives the fade by calling onFadeTick by hand. No event loop runs in this test, so the button's
// own timer does not add ticks and each level can be predicted.
TEST(TarvButtonTest, PictureSizesTheButtonAndFadesToTheHoverFrameAndBack) {
    PictureButton button;
    EXPECT_EQ(button.size(), QSize(105, 105));
    button.setAni(false);
    button.setPicture(Strip({QColor(0, 0, 0), QColor(200, 100, 50), Qt::red, Qt::gray}));
    EXPECT_EQ(button.size(), QSize(6, 4));
    // Setting a picture turns the animation on again, although it was switched off just before.
    EXPECT_TRUE(button.ani());

    // The enter and leave events are sent directly, so the test does not depend on where a real
    // pointer is.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.fadingIn());
    EXPECT_TRUE(button.fadeTimerActive());
    // Levels 0, 10, ..., 250 blend; the 26th tick, at 250, passes 255 and
    // ends on frame 1.
    std::vector<int> reds;
    for (int tick = 0; tick < 25; ++tick) {
        button.onFadeTick();
        reds.push_back(button.shown().pixelColor(0, 0).red());
    }
    // The red values must never step back on the way from 0 to 200. A wrapped byte in the blend
    // would show up here as a drop.
    EXPECT_TRUE(std::is_sorted(reds.begin(), reds.end()));
    EXPECT_EQ(reds.front(), 0);
    // Index 10 is the eleventh tick, at level 100: 100 * 200 = 20000, and shifted right by 8 that
    // is 78.
    EXPECT_EQ(reds[10], (100 * 200) >> 8);
    EXPECT_TRUE(button.fadeTimerActive());
    button.onFadeTick();
    EXPECT_FALSE(button.fadeTimerActive());
    EXPECT_FALSE(button.fadingIn());
    EXPECT_EQ(button.fadeLevel(), 255);
    // The end shows frame 1 itself, with the exact 200, which a blend at level 255 would miss: 255
    // * 200 >> 8 is 199.
    EXPECT_EQ(button.shown().pixelColor(0, 0), QColor(200, 100, 50));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_TRUE(button.fadingOut());
    // The limit of 40 ticks turns a fade that never ends into a failed check instead of a hanging
    // test.
    for (int tick = 0; tick < 40 && button.fadeTimerActive(); ++tick) button.onFadeTick();
    EXPECT_EQ(button.fadeLevel(), 0);
    EXPECT_EQ(button.shown().pixelColor(0, 0), QColor(0, 0, 0));
}

// The four frames have different colours, so the colour of one pixel tells which frame is shown:
// black at rest, blue for hover, red for pressed.
TEST(TarvButtonTest, PressShowsThePressedFrameAndReleaseInsideClicks) {
    PictureButton button;
    button.setPicture(Strip({Qt::black, Qt::blue, Qt::red, Qt::gray}));
    int clicks = 0;
    QObject::connect(&button, &PictureButton::clicked, [&] { ++clicks; });
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&button, &enter);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &press);
    // The press comes while the fade started by the enter event is still running. It must stop
    // that fade and jump to the full level, or later ticks would paint over the pressed frame.
    EXPECT_FALSE(button.fadeTimerActive());
    EXPECT_EQ(button.fadeLevel(), 255);
    EXPECT_EQ(button.shown().pixelColor(0, 0), QColor(Qt::red));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &release);
    // After a release inside, the pointer is still over the button, so the hover frame follows and
    // not the resting one.
    EXPECT_EQ(button.shown().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(clicks, 1);

    // A release outside the button is no click.
    QApplication::sendEvent(&button, &press);
    // The button is 6 by 4 pixels, so (50, 50) is far outside it. The press before it is the same
    // as in the first round; the place of the release alone decides.
    QMouseEvent outside(QEvent::MouseButtonRelease, QPointF(50, 50), QPointF(50, 50),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &outside);
    EXPECT_EQ(clicks, 1);
}

// Pixels count from 0, so the last column of 877 is 876 and the last row of 516 is 515. The points
// mirror each other: (875, 515) lies one pixel from its corner just as (1, 0) does. Along an edge,
// pixel 1 must be cut and pixel 4 kept; where the cut ends between them is left open.
TEST(WindowShapeTest, RoundedRegionCutsOnlyTheCorners) {
    const QRegion region = RoundedRegion(QSize(877, 516));
    EXPECT_EQ(region.boundingRect(), QRect(0, 0, 877, 516));
    for (QPoint corner : {QPoint(0, 0), QPoint(876, 0), QPoint(0, 515), QPoint(876, 515),
                          QPoint(1, 0), QPoint(0, 1), QPoint(875, 515)}) {
        EXPECT_FALSE(region.contains(corner)) << corner.x() << "," << corner.y();
    }
    for (QPoint inside : {QPoint(4, 0), QPoint(0, 4), QPoint(872, 515), QPoint(438, 258),
                          QPoint(4, 4), QPoint(876, 10)}) {
        EXPECT_TRUE(region.contains(inside)) << inside.x() << "," << inside.y();
    }
}

// form_ is a plain pointer into result_, which owns the window. result_ is declared after the
// folder and the services, so the windows are destroyed before the things they were created with.
class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        result_ = CreateProgramWindows(folder_.location, AllPass(), messages_, shell_);
        // A fatal failure here skips the test body, so form_ is never null in a test.
        ASSERT_NE(result_.windows, nullptr);
        form_ = result_.windows->mainWindow.get();
    }
    ProgramFolder folder_;
    ScriptedMessageService messages_;
    RecordingShellService shell_;
    StartupResult result_;
    MainWindow* form_ = nullptr;
};

// Going there and back must restore the size, the visible background and the mask together; a mask
// kept from the taller window would leave the corners of the compact one square.
TEST_F(MainWindowTest, ExpandBarTwiceReturnsToTheCompactRoundedWindow) {
    form_->show();
    EXPECT_EQ(form_->size(), QSize(877, 516));
    EXPECT_EQ(form_->mask(), RoundedRegion(QSize(877, 516)));

    form_->onExpandClicked();
    EXPECT_EQ(form_->size(), QSize(877, 680));
    EXPECT_TRUE(form_->expandedBackground->isVisible());
    EXPECT_FALSE(form_->compactBackground->isVisible());
    EXPECT_EQ(form_->mask(), RoundedRegion(QSize(877, 680)));

    form_->onExpandClicked();
    EXPECT_EQ(form_->size(), QSize(877, 516));
    EXPECT_TRUE(form_->compactBackground->isVisible());

    // Growing near the bottom of the screen moves the window up, at most to
    // the top of the work area.
    const QRect area = form_->screen()->availableGeometry();
    // From this spot the compact 516 rows still fit above the bottom, while the expanded 680 do
    // not.
    form_->move(form_->x(), area.bottom() - 600);
    form_->onExpandClicked();
    // QRect::bottom() is the last row inside, hence the + 1. In a work area of rows 0 to 799 the
    // window starts at 199 and has to move up to 800 - 680 = 120. In one lower than 680 rows the
    // maximum keeps it at the top edge.
    EXPECT_EQ(form_->y(), std::max(area.top(), area.bottom() + 1 - 680));
    form_->onExpandClicked();
    EXPECT_FALSE(form_->expandedBackground->isVisible());
    EXPECT_EQ(form_->mask(), RoundedRegion(QSize(877, 516)));
}

// The window keeps its extra rows as a number of their own, apart from the expanded state, so
// expanding and collapsing change the height by 164 whatever the user added.
TEST_F(MainWindowTest, TheWindowGrowsTallerAndKeepsItsDesignedSizeAsTheMinimum) {
    form_->show();
    EXPECT_EQ(form_->minimumSize(), QSize(877, 516));
    // The positions are read at the designed size, and each case is measured against them.
    const int runY = form_->convertButton->y();
    const int folderY = form_->outputFolderEdit->y();
    const int barY = form_->expandButton->y();
    struct Case {
        bool toggle;  // the expand bar first
        int height;   // then this height is asked for
        QSize size;   // what the window gets
        int extra;    // rows below the list moved down by
    };
    // The cases build on each other and their order matters: the second expands the window that
    // the first made 236 rows taller, and the third collapses it again.
    const Case cases[] = {
        {false, 516 + 236, {877, 752}, 236},  // taller
        {true, 0, {877, 680 + 236}, 236},     // expanding keeps the grown rows
        {true, 0, {877, 752}, 236},           // and collapsing too
        {false, 300, {877, 516}, 0},          // never below the designed size
    };
    for (const Case& c : cases) {
        if (c.toggle) form_->onExpandClicked();
        // Height 0 means no resize, for the cases that just use the expand bar.
        if (c.height > 0) form_->resize(877, c.height);
        EXPECT_EQ(form_->size(), c.size) << c.height;
        EXPECT_EQ(form_->ExtraHeight(), c.extra);
        EXPECT_EQ(form_->sourceList->height(), 276 + c.extra);
        EXPECT_EQ(form_->convertButton->y(), runY + c.extra);
        EXPECT_EQ(form_->outputFolderEdit->y(), folderY + c.extra);
        EXPECT_EQ(form_->expandButton->y(), barY + c.extra);
        // The toolbar and the top edge of the list stay put; the list takes up the extra rows and
        // pushes down what lies below it.
        EXPECT_EQ(form_->loadDvdButton->y(), 31);
        EXPECT_EQ(form_->sourceList->y(), 100);
        EXPECT_EQ(form_->mask(), RoundedRegion(c.size));
        // Just the background now in use has to fill the window, so the check picks it by the
        // expanded state.
        const QWidget* background = form_->Expanded()
                                        ? static_cast<QWidget*>(form_->expandedBackground)
                                        : static_cast<QWidget*>(form_->compactBackground);
        EXPECT_EQ(background->size(), c.size);
    }
}

TEST_F(MainWindowTest, InformationMenuOpensUnderItsButtonWhereverTheWindowIs) {
    form_->show();
    // Two places are tried so that a menu position worked out once and then kept would fail on the
    // second.
    for (const QPoint at : {QPoint(-500, 40), QPoint(-620, 180)}) {
        form_->move(at);
        form_->onInfoClicked();
        ASSERT_TRUE(form_->infoMenu->isVisible());
        EXPECT_EQ(form_->infoMenu->pos(), form_->infoButton->mapToGlobal(QPoint(0, 30)));
        // Hidden again so that the visibility check in the next round speaks of a newly opened
        // menu.
        form_->infoMenu->hide();
    }
}

TEST_F(MainWindowTest, DraggingTheBackgroundMovesTheWindowExceptWithTheRightButton) {
    form_->show();
    const QPoint start = form_->pos();
    // Sends a whole press, move and release by 30 and 20 pixels. In a move event Qt gives no
    // button as the cause and lists the held one among the buttons, so the window has to look
    // there or remember the press.
    auto drag = [&](Qt::MouseButton button) {
        QWidget* bg = form_->compactBackground;
        const QPointF local(400, 10);
        const QPointF global = bg->mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
        QApplication::sendEvent(bg, &press);
        QMouseEvent move(QEvent::MouseMove, local + QPointF(30, 20), global + QPointF(30, 20),
                         Qt::NoButton, button, Qt::NoModifier);
        QApplication::sendEvent(bg, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, local + QPointF(30, 20),
                            global + QPointF(30, 20), button, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bg, &release);
    };
    // The right button goes first because it must leave the window in place, so start is still the
    // right base for the second drag.
    drag(Qt::RightButton);
    EXPECT_EQ(form_->pos(), start);
    drag(Qt::MiddleButton);
    EXPECT_EQ(form_->pos(), start + QPoint(30, 20));
}

// Busy mode has to remember the state of each control, since simply enabling everything at the end
// would also enable what was disabled before it began.
TEST_F(MainWindowTest, BusyModeRestoresEveryControlAsItWas) {
    form_->show();
    form_->editButton->setEnabled(false);  // disabled before busy mode
    QWidget* excluded = form_->cancelButton;
    {
        // Busy mode lasts as long as this object: the constructor enters it and the destructor
        // leaves it at the closing brace.
        BusyScope busy(form_->Busy(), {excluded});
        EXPECT_FALSE(form_->addVideoButton->isEnabled());
        EXPECT_FALSE(form_->outputFolderEdit->isEnabled());
        // This holds whether or not busy mode touched the button; the check after the block is the
        // one that shows its old state came back.
        EXPECT_FALSE(form_->editButton->isEnabled());
        EXPECT_TRUE(excluded->isEnabled());
        EXPECT_TRUE(form_->compactBackground->isEnabled());
        EXPECT_TRUE(result_.windows->waitWindow->isVisible());
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // Something the operation changes on the excluded control stays.
        excluded->setEnabled(false);
    }
    EXPECT_TRUE(form_->addVideoButton->isEnabled());
    EXPECT_TRUE(form_->outputFolderEdit->isEnabled());
    EXPECT_FALSE(form_->editButton->isEnabled());
    // The excluded control is not part of what gets restored, so the change made during the
    // operation survives.
    EXPECT_FALSE(excluded->isEnabled());
    EXPECT_FALSE(result_.windows->waitWindow->isVisible());
    // Qt keeps override cursors on a stack. Null means that each cursor set was taken off again,
    // exactly as often as needed.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, BusyModeIsLeftWhenTheOperationThrows) {
    form_->show();
    // Enabled on purpose: a button that was disabled beforehand would look the same whether busy
    // mode was left or not.
    form_->convertButton->setEnabled(true);  // as after adding files
    auto operation = [&] {
        BusyScope busy(form_->Busy());
        throw std::runtime_error("decoder failed");
    };
    // The exception leaves the lambda through the scope object, whose destructor runs during
    // unwinding; no catch block is needed for leaving busy mode.
    EXPECT_THROW(operation(), std::runtime_error);
    EXPECT_TRUE(form_->convertButton->isEnabled());
    EXPECT_FALSE(form_->Busy().Active());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The timer follows the window: showing starts it and closing stops it, so a hidden window costs
// no ticks.
TEST(WaitWindowTest, AnimatesTheBuiltLoadGifAndToleratesAMissingOne) {
    WaitWindow wait(QString(CLIVORA_PROGRAM_DIR) + "/Load.gif");
    EXPECT_EQ(wait.size(), QSize(353, 93));
    EXPECT_EQ(wait.animationLabel->pos(), QPoint(11, 54));
    EXPECT_GT(wait.movie().frameCount(), 1);
    EXPECT_FALSE(wait.animationLabel->pixmap().isNull());
    wait.show();
    EXPECT_TRUE(wait.frameTimer.isActive());
    EXPECT_EQ(wait.frameTimer.interval(), 100);
    wait.close();
    EXPECT_FALSE(wait.frameTimer.isActive());

    WaitWindow missing("/nonexistent/Load.gif");
    missing.show();
    // Called by hand, so the handler really runs with no frames to step through. It must leave the
    // label empty and not fail.
    missing.onFrameTick();
    EXPECT_TRUE(missing.animationLabel->pixmap().isNull());
}

TEST_F(MainWindowTest, InformationMenuAndAboutLinksGoThroughTheShell) {
    form_->onHelpContent();
    form_->onEmailSupport();
    form_->onProductInfo();
    form_->onCheckLatestVersion();
    AboutWindow& about = *result_.windows->aboutWindow;
    about.onHomePageClicked();
    // This stops the test if an entry is missing, as the indexes below rely on all five. The
    // entries stand in the order of the calls, with the link from the about window last.
    ASSERT_EQ(shell_.opened.size(), 5);
    EXPECT_TRUE(shell_.opened[0].endsWith("/Help.html"));
    EXPECT_TRUE(shell_.opened[1].startsWith("mailto:"));
    EXPECT_TRUE(shell_.opened[2].startsWith("https://"));
    // The address opened has to be the one the window shows, so the two cannot drift apart.
    EXPECT_EQ(shell_.opened[4], about.homePageLink->text());
    EXPECT_EQ(about.size(), QSize(431, 267));
}

TEST_F(MainWindowTest, CloseButtonClosesAndMinimiseButtonMinimises) {
    form_->show();
    form_->onMinimiseClicked();
    EXPECT_TRUE(form_->isMinimized());
    // The window is restored first, so that the close button is tried on a normal window and not
    // on a minimised one.
    form_->BringToFront();
    EXPECT_FALSE(form_->isMinimized());
    form_->onCloseClicked();
    EXPECT_FALSE(form_->isVisible());
}

TEST(SplashTest, LeftAloneItFadesInHoldsAndFadesOut) {
    SplashWindow splash;
    splash.show();
    ASSERT_TRUE(splash.fadeTimer.isActive());
    std::vector<int> alphas;
    // Steps are made by hand until the fade stops its own timer; the limit of 100 keeps a fade
    // that never ends from hanging the test.
    while (splash.fadeTimer.isActive() && alphas.size() < 100) {
        splash.onFadeStep();
        // The step that stops the timer is not recorded, as it shows no new level of the fade.
        if (splash.fadeTimer.isActive()) alphas.push_back(splash.alpha());
    }
    // 18 values from 0 to 255 agree with even steps of 15, since 17 * 15 = 255.
    EXPECT_EQ(alphas.size(), 18u);
    EXPECT_EQ(alphas.front(), 0);
    EXPECT_EQ(alphas.back(), 255);
    EXPECT_TRUE(splash.holdTimer.isActive());
    EXPECT_EQ(splash.holdTimer.interval(), 2000);

    // Called directly in place of waiting out the 2000 ms of the hold timer.
    splash.onHoldEnded();
    int fadeOutTicks = 0;
    while (splash.isVisible() && fadeOutTicks < 100) {
        splash.onFadeStep();
        ++fadeOutTicks;
    }
    EXPECT_EQ(fadeOutTicks, 26);
    // The window closes while alpha is still 5 and never gets to 0. That agrees with steps of 10:
    // 255 - 25 * 10 = 5.
    EXPECT_EQ(splash.alpha(), 5);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A click means something else in each phase, so the test walks through fading in, holding and
// fading out in this order on one window.
TEST(SplashTest, ClickHurriesTheFadeInAndTheHoldButNotTheFadeOut) {
    SplashWindow splash;
    splash.show();
    splash.onFadeStep();
    splash.onFadeStep();
    splash.onPictureClicked();  // fading in: full at once, hold starts
    EXPECT_EQ(splash.alpha(), 255);
    EXPECT_FALSE(splash.fadeTimer.isActive());
    EXPECT_TRUE(splash.holdTimer.isActive());

    splash.onPictureClicked();  // holding: fade out at once
    EXPECT_TRUE(splash.fadingOut());
    EXPECT_TRUE(splash.fadeTimer.isActive());
    EXPECT_FALSE(splash.holdTimer.isActive());

    splash.onFadeStep();
    // The level is noted after one step of the fade-out, so a click that restarted or finished the
    // fade would change it.
    const int level = splash.level();
    splash.onPictureClicked();  // fading out: nothing changes
    EXPECT_EQ(splash.level(), level);
    EXPECT_TRUE(splash.fadingOut());
    EXPECT_TRUE(splash.fadeTimer.isActive());
    EXPECT_FALSE(splash.holdTimer.isActive());
    // The fade-out was not run to its end, where the window would have closed itself.
    splash.close();
}

// The name is a path: the user's file in the runtime folder if that is usable, otherwise one
// inside a private folder below the temporary folder. For user id 1000 the second is
// clivora-1000/Clivora-1000 there.
TEST(SingleInstanceTest, TheChannelIsNamedAfterTheUserIdNotTheUserName) {
    // Sets or clears a variable for the test and puts it back after.
    struct Env {
        const char* name;
        QByteArray saved;
        // An unset variable and an empty one both read as an empty array, so whether it was set is
        // kept apart; otherwise an unset variable would come back as an empty one.
        bool had;
        Env(const char* n, const QByteArray* value)
            : name(n), saved(qgetenv(n)), had(qEnvironmentVariableIsSet(n)) {
            // A null pointer asks for the variable to be unset, which the cases below tell apart
            // from an empty value.
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
        ~Env() {
            if (had)
                qputenv(name, saved);
            else
                qunsetenv(name);
        }
    };
    QTemporaryDir runtime, temporary;
    const QString id = QStringLiteral("Clivora-%1").arg(getuid());
    const QString privateDir =
        QDir(temporary.path()).filePath(QStringLiteral("clivora-%1").arg(getuid()));
    const QByteArray empty, runtimeDir = runtime.path().toLocal8Bit(), missing = "/no/such/dir",
                            tmp = temporary.path().toLocal8Bit();
    ::chmod(runtime.path().toLocal8Bit().constData(), 0700);
    struct Case {
        const QByteArray* runtime;
        QString expected;
    };
    // The first case has a usable runtime folder. With the variable unset, pointing to a missing
    // folder or empty, the name has to fall back to the private folder.
    const Case cases[] = {{&runtimeDir, QDir(runtime.path()).filePath(id)},
                          {nullptr, QDir(privateDir).filePath(id)},
                          {&missing, QDir(privateDir).filePath(id)},
                          {&empty, QDir(privateDir).filePath(id)}};
    Env test("CLIVORA_TEST_INSTANCE", nullptr);
    // Both name variables are emptied, so a name built from them could not contain the expected
    // id.
    Env user("USER", &empty);
    Env logname("LOGNAME", &empty);
    Env tmpdir("TMPDIR", &tmp);
    for (const Case& c : cases) {
        // Lives for one round, so each case starts from the value the variable had outside the
        // loop.
        Env dir("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(InstanceName(), c.expected) << (c.runtime ? c.runtime->toStdString() : "unset");
    }
    // The folder is private: made with mode 0700, and closed again when found open.
    struct stat st {};
    // Nothing in the test made this folder: InstanceName creates it while working out the name.
    ASSERT_EQ(::stat(privateDir.toLocal8Bit().constData(), &st), 0);
    // The mask drops the file type bits that st_mode also holds and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::chmod(privateDir.toLocal8Bit().constData(), 0777);
    Env unsetRuntime("XDG_RUNTIME_DIR", nullptr);
    // The folder already exists and stands open to everyone, so this call has to accept it as the
    // user's own and set its mode back to 0700.
    EXPECT_EQ(InstanceName(), QDir(privateDir).filePath(id));
    ASSERT_EQ(::stat(privateDir.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A runtime folder others may enter is not used.
    ::chmod(runtime.path().toLocal8Bit().constData(), 0755);
    {
        Env dir("XDG_RUNTIME_DIR", &runtimeDir);
        // Mode 0755 lets others enter, which is enough to pass over the runtime folder although it
        // exists and belongs to the user.
        EXPECT_EQ(InstanceName(), QDir(privateDir).filePath(id));
    }
}

// Another user (or anything but our own folder) holding the private folder's
// name in the temporary folder: the socket goes to the cache folder instead,
// never into the squatted place.
TEST(SingleInstanceTest, ASquattedTemporaryFolderIsNotUsed) {
    QTemporaryDir temporary, home, elsewhere;
    const QString squatted =
        QDir(temporary.path()).filePath(QStringLiteral("clivora-%1").arg(getuid()));
    // With HOME in a temporary folder and XDG_CACHE_HOME unset, the cache folder is .cache below
    // that home, so the test does not write to the real one.
    const QString expected =
        QDir(home.path()).filePath(QStringLiteral(".cache/Clivora/Clivora-%1").arg(getuid()));
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("TMPDIR", temporary.path().toLocal8Bit());
    qputenv("HOME", home.path().toLocal8Bit());
    qunsetenv("XDG_CACHE_HOME");
    qunsetenv("XDG_RUNTIME_DIR");
    qunsetenv("CLIVORA_TEST_INSTANCE");
    // A link to a folder someone else chose, and a plain file.
    ASSERT_TRUE(QFile::link(elsewhere.path(), squatted));
    // The link leads to a folder the user owns, so a check that followed it would be satisfied;
    // the link itself has to be noticed.
    EXPECT_EQ(InstanceName(), expected);
    // This removes the link and not the folder behind it, and frees the name for the next kind of
    // squatter.
    QFile::remove(squatted);
    // Leaves an empty file: the temporary object closes it again at the end of the statement.
    QFile(squatted).open(QIODevice::WriteOnly);
    EXPECT_EQ(InstanceName(), expected);
    QFile::remove(squatted);
    // Another user's folder (the tests may run as root, who can make one).
    if (getuid() == 0) {
        // Changing the owner of a folder takes root's rights, so this part is skipped for other
        // users.
        ASSERT_TRUE(QDir().mkdir(squatted));
        ASSERT_EQ(::chown(squatted.toLocal8Bit().constData(), 65534, 65534), 0);
        EXPECT_EQ(InstanceName(), expected);
        // A program started there all the same becomes the running copy.
        SingleInstance instance(InstanceName());
        // The fallback must be a place where the channel can really be opened, not just a
        // well-formed path.
        EXPECT_EQ(instance.Acquire(), SingleInstance::Claim::Acquired);
    }
    qunsetenv("TMPDIR");
    qputenv("HOME", savedHome);
}

// Runs the built program twice as real processes, since a single instance can be shown just
// between processes. The program writes what happens to it into the notes file, which the test
// reads.
TEST(SingleInstanceTest, SecondCopyRaisesTheFirstAndEnds) {
    QTemporaryDir dir;
    const QString raisedFile = dir.filePath("raised.txt");
    // The process id in the name keeps test runs at the same time apart from each other and from a
    // copy the user has open.
    const QString instance = QString("clivora-test-%1").arg(QCoreApplication::applicationPid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("CLIVORA_TEST_INSTANCE", instance);
    env.insert("CLIVORA_TEST_RAISED_FILE", raisedFile);
    // Home and configuration folders are moved into the temporary folder, so the started copies
    // leave the user's settings alone.
    env.insert("HOME", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    const QString program = QString(CLIVORA_PROGRAM_DIR) + "/Clivora";

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted(5000));
    // The second copy must not start before the first one listens, or the two would compete for
    // the channel; that race is the subject of the next test.
    ASSERT_TRUE(WaitForNote(raisedFile, "listening"));

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program, {});
    ASSERT_TRUE(second.waitForFinished(10000));
    // Checked besides the exit code, because a crashed process has no meaningful one.
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(WaitForNote(raisedFile, "raised"));
    // The complete list is compared: the second copy must not have started listening itself, and
    // the first must have been raised exactly once.
    EXPECT_EQ(Notes(raisedFile), (QStringList{"listening", "raised"}));
    EXPECT_EQ(first.state(), QProcess::Running);

    // Asks the copy to end and kills it if it has not done so after 5 seconds, so that no process
    // outlives the test.
    first.terminate();
    if (!first.waitForFinished(5000)) {
        first.kill();
        first.waitForFinished(5000);
    }
}

TEST(SingleInstanceTest, CopiesStartedTogetherLeaveOneRunning) {
    const QString instance = QString("clivora-together-%1").arg(QCoreApplication::applicationPid());
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("CLIVORA_TEST_INSTANCE", instance);
    const QString notes = home.filePath("notes.txt");
    env.insert("CLIVORA_TEST_RAISED_FILE", notes);
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    const QString program = QString(CLIVORA_PROGRAM_DIR) + "/Clivora";
    // QProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> copies;
    for (int i = 0; i < 3; ++i) {
        copies.push_back(std::make_unique<QProcess>());
        copies.back()->setProcessEnvironment(env);
        // The loop does not wait for a start to finish, so the copies overlap and really compete
        // for the channel.
        copies.back()->start(program, {});
    }
    for (auto& copy : copies) ASSERT_TRUE(copy->waitForStarted(5000));
    // The later copies hand over to the running one and end; the one left
    // owns the channel.
    auto running = [&] {
        // Counts by the state QProcess knows, which changes as its events are handled; the loop
        // below therefore has to run for the count to fall.
        return std::count_if(copies.begin(), copies.end(),
                             [](const auto& copy) { return copy->state() == QProcess::Running; });
    };
    QEventLoop loop;
    for (auto& copy : copies) {
        QObject::connect(copy.get(), &QProcess::finished, &loop, [&] {
            if (running() <= 1) loop.quit();
        });
    }
    // Ends the wait after 15 seconds at the latest. If more than one copy is still running then,
    // the check after the loop fails instead of the test hanging.
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    // If the others have already ended, no further finished signal would come and the loop would
    // run until the time limit.
    if (running() > 1) loop.exec();
    EXPECT_EQ(running(), 1);
    ASSERT_TRUE(WaitForNote(notes, "listening"));
    // Asked again after the note, because the copy that is left must still be there once it has
    // begun to listen.
    EXPECT_EQ(running(), 1);
    for (auto& copy : copies) {
        if (copy->state() == QProcess::Running) {
            copy->terminate();
            if (!copy->waitForFinished(5000)) copy->kill();
            copy->waitForFinished(5000);
        } else {
            // A copy that handed over has ended normally; losing the race is not an error.
            EXPECT_EQ(copy->exitCode(), 0);
        }
    }
}

}  // namespace
}  // namespace clivora

namespace clivora {
namespace {

// Screen readers see the painted controls for what they are: buttons with
// names that press, the source list with its cards, the profile picker.
TEST(AccessibilityTest, PaintedControlsHaveRolesNamesAndActions) {
    // The name is split at its capitals and loses a trailing Button. A run of capitals such as DVD
    // stays together, Picker is kept, and a name that is nothing but Button is not cut down to an
    // empty text.
    EXPECT_EQ(NameFromObjectName("chooseOutputFolderButton"), "Choose output folder");
    EXPECT_EQ(NameFromObjectName("loadDVDButton"), "Load DVD");
    EXPECT_EQ(NameFromObjectName("profilePicker"), "Profile picker");
    EXPECT_EQ(NameFromObjectName("Button"), "Button");

    PreparedWindow w;
    MainWindow& form = *w.form;
    // Qt keeps the interface and hands out the same one again, so the test must not delete it.
    QAccessibleInterface* convert = QAccessible::queryAccessibleInterface(form.convertButton);
    ASSERT_NE(convert, nullptr);
    EXPECT_EQ(convert->role(), QAccessible::Button);
    EXPECT_EQ(convert->text(QAccessible::Name), "Convert");
    form.infoButton->setToolTip("About and help");
    QAccessibleInterface* info = QAccessible::queryAccessibleInterface(form.infoButton);
    EXPECT_EQ(info->text(QAccessible::Name), "Info");
    // The tool tip becomes the description, while the name still comes from the object name.
    EXPECT_EQ(info->text(QAccessible::Description), "About and help");
    form.convertButton->setAccessibleName("Start converting");
    // A name set explicitly goes before the derived one. The interface was fetched before the
    // change, so it reads the name when asked and does not store it.
    EXPECT_EQ(convert->text(QAccessible::Name), "Start converting");
    ASSERT_NE(convert->actionInterface(), nullptr);
    EXPECT_EQ(convert->actionInterface()->actionNames(),
              QStringList{QAccessibleActionInterface::pressAction()});
    // "Press" clicks an enabled button, as Space does.
    PictureButton button(&form);
    button.setObjectName("openHelpButton");
    int clicks = 0;
    QObject::connect(&button, &PictureButton::clicked, [&clicks] { ++clicks; });
    QAccessibleInterface* help = QAccessible::queryAccessibleInterface(&button);
    EXPECT_EQ(help->text(QAccessible::Name), "Open help");
    help->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 1);
    button.setEnabled(false);
    help->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The count stays at 1: pressing through the interface obeys the disabled state.
    EXPECT_EQ(clicks, 1);

    QAccessibleInterface* picker = QAccessible::queryAccessibleInterface(form.profilePicker);
    EXPECT_EQ(picker->role(), QAccessible::List);
    EXPECT_EQ(picker->text(QAccessible::Name), "Profile picker");

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(form.sourceList);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->childCount(), 0);
    for (const char* file : {"/videos/first.avi", "/videos/second.mp4"}) {
        auto item = std::make_unique<SourceItem>();
        item->SourceFile = file;
        w.list().Append(std::move(item));
    }
    // The second item is unticked but selected and the first is the reverse, so a mix-up of the
    // two states or of the two items would show.
    w.list().Get(1).Checked = false;
    w.list().SetSelected(1);
    // The interface fetched while the list was empty now counts two children, so it follows the
    // list without being asked for again.
    ASSERT_EQ(list->childCount(), 2);
    QAccessibleInterface* second = list->child(1);
    EXPECT_EQ(second->role(), QAccessible::ListItem);
    EXPECT_EQ(list->indexOfChild(second), 1);
    EXPECT_EQ(second->parent(), list);
    // The spoken number starts at 1, while the child index starts at 0.
    EXPECT_TRUE(second->text(QAccessible::Name).startsWith("Item 2"))
        << second->text(QAccessible::Name).toStdString();
    EXPECT_TRUE(second->state().selected);
    EXPECT_FALSE(second->state().checked);
    EXPECT_TRUE(list->child(0)->state().checked);
    EXPECT_FALSE(list->child(0)->state().selected);
    w.list().Clear();
    EXPECT_EQ(list->childCount(), 0);
    // A screen reader may still hold a card's interface after the list is cleared. It must then
    // report itself invalid and not reach for the removed item.
    EXPECT_FALSE(second->isValid());
}

}  // namespace
}  // namespace clivora
