// The preview on the main window: adding files points it at the first item,
// selecting another item, changing the list and starting a conversion stop it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>

#include "MainWindow.h"
#include "PictureButton.h"
#include "PreparedWindow.h"
#include "PreviewPanel.h"
#include "SourceListView.h"

namespace clivora {
namespace {

// Runs the event loop until the condition holds, since timers and queued signals make no progress
// while a test merely waits. The condition is asked before the clock, so one that already holds
// returns true at once; after limitMs the result is false.
bool RunUntil(const std::function<bool()>& done, int limitMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The file service reads chosen at the moment it is called, so a test sets the list before
// clicking. It captures this, which ties it to the one Window object.
struct Window : PreparedWindow {
    QStringList chosen;
    Window() {
        form->setOpenFilesService([this](QWidget*) { return chosen; });
        form->show();
    }
    PreviewPanel& preview() { return form->Preview(); }
    void AddAndPlay() {
        chosen = {Clip("h264_aac.mp4"), Clip("avi_mpeg4_mp3.avi")};
        form->onAddVideoClicked();
        ASSERT_TRUE(AddsEnded(*form));
        ASSERT_EQ(preview().Source(), Clip("h264_aac.mp4").toStdString());
        EXPECT_EQ(preview().durationLabel->text(), "00:00:03");
        EXPECT_TRUE(preview().playButton->isEnabled());
        preview().playButton->clicked();
        // Opening the clip may outlast the click, so the test waits until the player is open and
        // the preview no longer counts as stopped.
        ASSERT_TRUE(RunUntil([&] { return preview().Player().IsOpen() && !preview().Stopped(); }));
        EXPECT_TRUE(preview().pauseButton->isVisible());
    }
};

TEST(MainWindowPreview, ChangesOfTheListAndItsSelectionStopThePreview) {
    struct Case {
        const char* what;
        std::function<void(Window&)> act;
    } cases[] = {
        {"another item", [](Window& w) { w.form->sourceList->itemSelected(1); }},
        {"clear", [](Window& w) { w.form->onClearClicked(); }},
        {"delete", [](Window& w) { w.form->onDeleteSelected(); }},
        {"run",
         [](Window& w) {
             // The run is cancelled straight away: starting it is what has to stop the preview,
             // not converting a file to the end.
             w.form->onConvertClicked();
             w.form->onCancelClicked();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh window with a playing preview, because the case before has
        // stopped its own.
        Window w;
        w.AddAndPlay();
        c.act(w);
        ASSERT_TRUE(RunUntil([&] { return w.preview().Stopped(); }));
        EXPECT_FALSE(w.preview().Player().IsOpen());
        EXPECT_TRUE(w.preview().playButton->isVisible());
    }
    // Selecting the second item points the preview at it.
    Window w;
    w.AddAndPlay();
    w.form->sourceList->itemSelected(1);
    EXPECT_EQ(w.preview().Source(), Clip("avi_mpeg4_mp3.avi").toStdString());
}

}  // namespace
}  // namespace clivora
