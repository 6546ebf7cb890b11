// The program's look on a high-density screen and in its one dark look.
// ctest runs these under the offscreen platform at QT_SCALE_FACTOR 1, 1.5 and 2:
// pictures drawn in code must carry the screen's pixel ratio, and the fixed
// windows must still fit their texts.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cmath>
#include <filesystem>

#include "AboutWindow.h"
#include "Artwork.h"
#include "DarkLook.h"
#include "DvdWindows.h"
#include "EditorWindow.h"
#include "MainWindow.h"
#include "MessageService.h"
#include "OptionsDialog.h"
#include "PictureButton.h"
#include "PreparedWindow.h"
#include "PreviewArt.h"
#include "ProfileArt.h"
#include "ProfilePicker.h"
#include "ShellService.h"
#include "SourceListView.h"
#include "SplashWindow.h"
#include "Startup.h"
#include "StartupChecks.h"
#include "UpdateWindow.h"
#include "WaitWindow.h"
#include "WindowShape.h"

namespace clivora {
namespace {

namespace fs = std::filesystem;

// The ratio follows QT_SCALE_FACTOR, so the same expectations hold for each ctest run once logical
// sizes are multiplied by it.
qreal ScreenScale() { return qApp->devicePixelRatio(); }

TEST(HighDensityArtworkTest, PicturesCarryTheScreenRatioAndKeepTheirLogicalSize) {
    struct Case {
        const char* what;
        QImage picture;
        QSize logical;
    };
    // A button strip holds four frames side by side, hence the logical width of 4 times one frame;
    // the other pictures are single.
    const Case cases[] = {
        {"main background", art::MainBackground(false), {877, 516}},
        {"toolbar button strip",
         art::ToolbarButton({127, 62}, art::Icon::Disc, "Load DVD"),
         {4 * 127, 62}},
        {"run button strip", art::RunButton(false), {4 * 104, 104}},
        {"list card", art::ListRow(true), {528, 118}},
        {"check box", art::CheckPicture(true, true), {36, 36}},
        {"profile icon", art::ProfileIcon("MP4"), {82, 107}},
        {"profile bar", art::DrawProfileBar(art::ProfileBarStrip(), 1, "MP4", {}), {622, 21}},
        {"preview button strip",
         art::PreviewButton({30, 24}, art::PreviewIcon::Play),
         {4 * 30, 24}},
        {"dialog background", art::DialogBackground({400, 200}, "Title"), {400, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.picture.devicePixelRatio(), ScreenScale());
        // Whole pixels per frame: at most a pixel more per frame than exact.
        EXPECT_NEAR(c.picture.width(), c.logical.width() * ScreenScale(), 4);
        // A height is rounded once, whatever the number of frames: at 1.5 the profile icon's 107
        // rows come to 160.5, so 160 or 161 pixels both pass.
        EXPECT_NEAR(c.picture.height(), c.logical.height() * ScreenScale(), 1);
    }
}

TEST(HighDensityArtworkTest, AButtonIsSizedInLogicalPixelsAndShowsItsOwnPixels) {
    PictureButton button;
    button.setPicture(art::ToolbarButton({127, 62}, art::Icon::Add, "Add Video"));
    // The button takes the size of one frame, a quarter of the strip's width, and counts it in
    // logical pixels, so it stays 127 by 62 at each ratio.
    EXPECT_EQ(button.size(), QSize(127, 62));
    EXPECT_EQ(button.frame(1).devicePixelRatio(), ScreenScale());
    // The pixel comparison below runs at ratio 2, where 127 by 62 becomes exactly 254 by 124.
    if (ScreenScale() != 2.0) return;
    // At a whole ratio the screen gets the frame's pixels one for one.
    const QImage shown = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.size(), QSize(254, 124));
    EXPECT_EQ(shown, button.frame(0).convertToFormat(QImage::Format_RGB32));
}

// Every one-line text of `window` that is shown fits its control.
void ExpectTextsFit(QWidget& window) {
    SCOPED_TRACE(window.objectName().toStdString());
    // Layouts place their controls before the window first shows.
    for (QLayout* layout : window.findChildren<QLayout*>()) layout->activate();
    for (QLabel* label : window.findChildren<QLabel*>()) {
        // isHidden() tells whether a control was hidden explicitly. isVisible() would be false for
        // each control of a window that is not shown, and the check would then skip them all.
        // Wrapped labels are left out because they may take several lines.
        if (label->text().isEmpty() || label->wordWrap() || label->isHidden()) continue;
        const QSize needed = label->sizeHint();
        EXPECT_LE(needed.width(), label->width()) << label->text().toStdString();
        EXPECT_LE(label->fontMetrics().height(), label->height()) << label->text().toStdString();
    }
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (button->text().isEmpty() || button->isHidden()) continue;
        // A check box or radio button draws an indicator beside its text, so its size hint is
        // used, which counts both. Other buttons need the width of the text plus 8 pixels.
        const bool box = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
        const int needed = box ? button->sizeHint().width()
                               : button->fontMetrics().horizontalAdvance(button->text()) + 8;
        EXPECT_LE(needed, button->width()) << button->text().toStdString();
    }
}

// The started windows are the last member and so are destroyed first, while the folder and the two
// services they were created with still exist.
class HighDensityWindowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        started_ = CreateProgramWindows(folder_.location, AllPass(), messages_, shell_);
        // A fatal failure in SetUp keeps the test body from running, so the tests may use the
        // windows without checking again.
        ASSERT_NE(started_.windows, nullptr);
    }
    ProgramFolder folder_;
    ScriptedMessageService messages_;
    RecordingShellService shell_;
    StartupResult started_;
};

TEST_F(HighDensityWindowsTest, PicturesPaintedByTheWindowsCarryTheScreenRatio) {
    MainWindow& main = *started_.windows->mainWindow;
    EXPECT_EQ(main.profilePicker->Bitmap().devicePixelRatio(), ScreenScale());
    EXPECT_EQ(main.sourceList->Render().devicePixelRatio(), ScreenScale());
    // A grown window's background is stretched in logical rows and columns.
    main.show();
    // The new size is 1077 by 616. At ratio 1.5 the width is 1615.5 device pixels, which cannot be
    // met exactly, hence the tolerance of one logical pixel below.
    main.resize(877 + 200, 516 + 100);
    const QImage& background = main.compactBackground->picture();
    EXPECT_EQ(background.devicePixelRatio(), ScreenScale());
    EXPECT_NEAR(background.deviceIndependentSize().width(), 877 + 200, 1);
    EXPECT_NEAR(background.deviceIndependentSize().height(), 516 + 100, 1);
}

TEST_F(HighDensityWindowsTest, FixedWindowsFitTheirTexts) {
    ProgramWindows& w = *started_.windows;
    QWidget* windows[] = {
        w.mainWindow.get(),    w.editorWindow.get(),          w.aboutWindow.get(),
        w.optionsDialog.get(), w.updateWindow.get(),          w.splashWindow.get(),
        w.dvdLoadDialog.get(), w.dvdLoadProgressWindow.get(), w.waitWindow.get()};
    for (QWidget* window : windows) ExpectTextsFit(*window);
}

// Native dialogs would take their colours from the desktop and not from the application's palette,
// so the attribute is checked together with the colours.
TEST(DarkLookTest, DialogsAndMessageBoxesAreQtsOwnInTheDarkPalette) {
    look::ApplyDarkLook();
    EXPECT_TRUE(QApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
    QMessageBox box(QMessageBox::Question, "Clivora", "Sure?", QMessageBox::Yes | QMessageBox::No);
    QFileDialog dialog;
    // The casts give both elements one type, which the braced list needs for its element type to
    // be deduced.
    for (QWidget* window : {static_cast<QWidget*>(&box), static_cast<QWidget*>(&dialog)}) {
        const QPalette& colours = window->palette();
        // Lightness runs from 0 to 255. Backgrounds below 60 and texts above 180 keep the two more
        // than 120 apart.
        EXPECT_LT(colours.color(QPalette::Window).lightness(), 60);
        EXPECT_LT(colours.color(QPalette::Base).lightness(), 60);
        EXPECT_GT(colours.color(QPalette::WindowText).lightness(), 180);
        EXPECT_GT(colours.color(QPalette::Text).lightness(), 180);
    }
}

}  // namespace
}  // namespace clivora
