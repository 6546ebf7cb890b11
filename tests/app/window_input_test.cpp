// The main window driven as a new user drives it, under the offscreen
// platform: the keyboard, files and folders dropped on it, and the message
// that lists the files that were not added.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <filesystem>

#include "DroppedFiles.h"
#include "MainWindow.h"
#include "ParameterPanel.h"
#include "PictureButton.h"
#include "PreparedWindow.h"
#include "PreviewDisplay.h"
#include "PreviewPanel.h"
#include "ProfilePicker.h"
#include "SourceListView.h"
#include "WindowShape.h"

namespace clivora {
namespace {

namespace fs = std::filesystem;

struct Window : PreparedWindow {
    QStringList chosen;
    int dialogShown = 0;

    Window() {
        form->setOpenFilesService([this](QWidget*) {
            ++dialogShown;
            return chosen;
        });
    }
    void Add(const QStringList& paths) {
        chosen = paths;
        form->onAddVideoClicked();
        EXPECT_TRUE(AddsEnded(*form));
    }
    // Shown and active, so that keys reach the focused control.
    void Activate() {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
};

// Sends a drag over `target` and then the drop; returns whether it was taken.
bool Drop(QWidget* target, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // Refused: nobody took it, or it was taken with no action.
    if (!enter.isAccepted() || enter.dropAction() == Qt::IgnoreAction) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    if (auto* form = qobject_cast<MainWindow*>(target->window())) {
        EXPECT_TRUE(AddsEnded(*form));
    }
    return drop.isAccepted() && drop.dropAction() != Qt::IgnoreAction;
}

// A folder with copies (links) of fixture clips and other files.
struct Folder {
    QTemporaryDir dir;
    QString Put(const QString& name, const char* fixture = nullptr) {
        const QString path = dir.filePath(name);
        fs::create_directories(fs::path(path.toStdString()).parent_path());
        if (fixture != nullptr)
            fs::create_symlink(Clip(fixture).toStdString(), path.toStdString());
        else
            QFile(path).open(QIODevice::WriteOnly);
        return path;
    }
};

TEST(SkippedFilesTest, OneMessageListsEveryFileLeftOutWithItsReason) {
    Window w;
    w.Add({Clip("avi_mpeg4_mp3.avi"), Clip("text_as_video.avi"), Clip("avi_mpeg4_mp3.avi"),
           Clip("audio_only.mp3"), Clip("h264_aac.mp4")});
    EXPECT_EQ(w.list().Count(), 2);
    ASSERT_EQ(w.messages.Messages().size(), 1u);
    const QString text = w.messages.Texts().front();
    EXPECT_TRUE(text.startsWith(QStringLiteral("These files were not added:")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("text_as_video.avi: cannot be opened")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("avi_mpeg4_mp3.avi: already in the list")));
    EXPECT_TRUE(text.contains(QStringLiteral("audio_only.mp3: no picture")));
    EXPECT_FALSE(text.contains(QStringLiteral("h264_aac.mp4")));

    // Everything added: no message at all.
    w.Add({Clip("mpeg1.mpg")});
    EXPECT_EQ(w.messages.Messages().size(), 1u);
}

TEST(SkippedFilesTest, ALongListEndsWithHowManyMore) {
    std::vector<SkippedFile> skipped;
    for (int i = 0; i < 20; ++i)
        skipped.push_back({QStringLiteral("/v/clip%1.avi").arg(i), QStringLiteral("no picture")});
    const QString text = SkippedFilesMessage(skipped, 15);
    // The heading, a blank line, 14 files and the count of the rest.
    EXPECT_EQ(text.count(QLatin1Char('\n')), 1 + 15);
    EXPECT_TRUE(text.endsWith(QStringLiteral("... and 6 more")));
    EXPECT_TRUE(SkippedFilesMessage({}).isEmpty());
    EXPECT_TRUE(SkippedFilesMessage({{QStringLiteral("/a b/ä.mp4"), QStringLiteral("x")}})
                    .startsWith(QStringLiteral("This file was not added:\n\nä.mp4: x")));
}

TEST(KeyboardTest, ListKeysSelectTickDeleteAndFollowTheMenuRules) {
    Window w;
    w.Add({Clip("avi_mpeg4_mp3.avi"), Clip("h264_aac.mp4"), Clip("mpeg1.mpg")});
    ASSERT_EQ(w.list().Count(), 3);
    w.Activate();
    SourceListView* list = w.form->sourceList;
    EXPECT_TRUE(list->hasFocus());  // adding files hands the focus to the list

    struct Step {
        Qt::Key key;
        int selected;
        int count;
    };
    const Step steps[] = {
        {Qt::Key_Up, 0, 3}, {Qt::Key_Down, 1, 3},   {Qt::Key_Down, 2, 3},   {Qt::Key_Down, 2, 3},
        {Qt::Key_Up, 1, 3}, {Qt::Key_Delete, 1, 2}, {Qt::Key_Delete, 0, 1},
    };
    for (const Step& step : steps) {
        QTest::keyClick(list, step.key);
        EXPECT_EQ(w.list().Selected(), step.selected) << step.key;
        EXPECT_EQ(w.list().Count(), step.count) << step.key;
    }
    EXPECT_EQ(w.list().Get(0).SourceFile, Clip("avi_mpeg4_mp3.avi").toStdString());

    // Space toggles the selected item's mark and enables Convert.
    w.form->convertButton->setEnabled(false);
    const bool checked = w.list().Get(0).Checked;
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_NE(w.list().Get(0).Checked, checked);
    EXPECT_TRUE(w.form->convertButton->isEnabled());
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(w.list().Get(0).Checked, checked);

    // Delete on the last item empties the list as the menu's Delete does.
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_TRUE(w.list().Empty());
    EXPECT_FALSE(w.form->logoPanel->isHidden());
    EXPECT_FALSE(w.form->deleteAction->isEnabled());
}

TEST(KeyboardTest, DownScrollsTheSelectedCardIntoView) {
    Window w;
    w.Activate();
    w.Add({Clip("avi_mpeg4_mp3.avi"), Clip("h264_aac.mp4"), Clip("mpeg1.mpg"), Clip("wmv.wmv")});
    SourceListView* list = w.form->sourceList;
    // Adding scrolls the last new card into view.
    EXPECT_EQ(list->ScrollPosition(), 4 * 118 - list->height());
    list->SelectRow(0);
    ASSERT_EQ(list->ScrollPosition(), 0);
    for (int i = 0; i < 3; ++i) QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(w.list().Selected(), 3);
    // The whole fourth card shows: its bottom is the view's bottom.
    EXPECT_EQ(list->ScrollPosition(), 4 * 118 - list->height());
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->ScrollPosition(), 0);
}

TEST(KeyboardTest, ShortcutsAddConvertAndCloseThePicker) {
    Window w;
    w.Activate();
    // Ctrl+O opens the open dialog.
    w.chosen = {Clip("avi_mpeg4_mp3.avi")};
    QTest::keyClick(w.form.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(w.dialogShown, 1);
    ASSERT_TRUE(AddsEnded(*w.form));
    ASSERT_EQ(w.list().Count(), 1);

    // Ctrl+Enter converts: with nothing ticked the run says so.
    w.list().Get(0).Checked = false;
    QTest::keyClick(w.form.get(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(RunPrepared(*w.form));
    ASSERT_EQ(w.messages.Messages().size(), 1u);
    EXPECT_EQ(w.messages.Texts().front(),
              QStringLiteral("Please select the files you want to rip!"));
    QTest::keyClick(w.form.get(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    ASSERT_TRUE(RunPrepared(*w.form));
    EXPECT_EQ(w.messages.Messages().size(), 2u);

    // Esc closes the profile picker.
    QTest::mousePress(w.form->profileBar, Qt::LeftButton);
    QTest::mouseRelease(w.form->profileBar, Qt::LeftButton);
    ASSERT_TRUE(w.form->profilePicker->isVisible());
    QTest::keyClick(w.form.get(), Qt::Key_Escape);
    EXPECT_FALSE(w.form->profilePicker->isVisible());

    // Nothing of it while the window is busy.
    w.form->addVideoButton->setEnabled(false);
    QTest::keyClick(w.form.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(w.dialogShown, 1);
}

TEST(KeyboardTest, TabWalksTheToolbarListProfileBarOutputRowAndConvert) {
    Window w;
    w.Add({Clip("avi_mpeg4_mp3.avi")});
    w.Activate();
    w.form->loadDvdButton->setFocus(Qt::TabFocusReason);
    const QWidget* expected[] = {w.form->dvdSourceMenuButton,
                                 w.form->addVideoButton,
                                 w.form->clearButton,
                                 w.form->editButton,
                                 w.form->optionsButton,
                                 w.form->infoButton,
                                 w.form->sourceList,
                                 w.form->profileBar,
                                 w.form->outputFolderEdit,
                                 w.form->chooseOutputFolderButton,
                                 w.form->openOutputFolderButton,
                                 w.form->completionActionButton,
                                 w.form->convertButton};
    for (const QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next)
            << next->objectName().toStdString() << " expected, got "
            << (QApplication::focusWidget()
                    ? QApplication::focusWidget()->objectName().toStdString()
                    : std::string("none"));
    }
    // Space on a focused picture button clicks it.
    w.form->clearButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.form->clearButton, Qt::Key_Space);
    EXPECT_TRUE(w.list().Empty());
}

TEST(KeyboardTest, TabNeverEntersTheCollapsedPanel) {
    Window w;
    w.Add({Clip("avi_mpeg4_mp3.avi")});
    w.Activate();
    ASSERT_FALSE(w.form->Expanded());
    w.form->loadDvdButton->setFocus(Qt::TabFocusReason);
    QWidget* panel = w.form->parameterPanel;
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_FALSE(panel->isAncestorOf(focus)) << focus->objectName().toStdString();
        EXPECT_TRUE(focus->isVisible()) << focus->objectName().toStdString();
    }
    // The expand bar is in the chain; expanded, the panel's selectors follow it.
    w.form->expandButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.form->expandButton, Qt::Key_Space);
    ASSERT_TRUE(w.form->Expanded());
    bool reached = false;
    for (int i = 0; i < 40 && !reached; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached = panel->isAncestorOf(QApplication::focusWidget());
    }
    EXPECT_TRUE(reached);
    // Collapsed again, a control of the panel that had the focus gives it up.
    w.form->onExpandClicked();
    EXPECT_FALSE(panel->isAncestorOf(QApplication::focusWidget()));
}

TEST(KeyboardTest, ThePickerWorksWithKeysAlone) {
    Window w;
    w.Add({Clip("avi_mpeg4_mp3.avi")});
    w.Activate();
    ProfilePicker& picker = *w.form->profilePicker;
    const int current = w.form->CurrentProfile();
    // Return on the bar opens the picker on the current profile's page with
    // that profile selected, and the picker takes the keys.
    w.form->profileBar->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.form->profileBar, Qt::Key_Return);
    ASSERT_TRUE(picker.isVisible());
    EXPECT_TRUE(picker.hasFocus());
    const int page = picker.currentPage;
    EXPECT_EQ(page, w.form->Catalogue()->At(current).Category);
    EXPECT_EQ(picker.SelectedProfile(), current);

    // Arrows move between the icons; past the last one, on to the next page.
    const int count = picker.pages[page].Engine->Count();
    ASSERT_GT(count, 1);
    const int slot = picker.selectedSlot;
    QTest::keyClick(&picker, slot + 1 < count ? Qt::Key_Right : Qt::Key_Left);
    EXPECT_NE(picker.SelectedProfile(), current);
    QTest::keyClick(&picker, Qt::Key_End);
    QTest::keyClick(&picker, Qt::Key_Right);
    EXPECT_EQ(picker.currentPage, (page + 1) % kPageCount);
    EXPECT_EQ(picker.selectedSlot, picker.pages[picker.currentPage].Engine->Count() > 0 ? 0 : -1);
    // Tab turns the page and the focus stays in the picker.
    QTest::keyClick(&picker, Qt::Key_Tab);
    EXPECT_EQ(picker.currentPage, (page + 2) % kPageCount);
    EXPECT_TRUE(picker.hasFocus());
    QTest::keyClick(&picker, Qt::Key_Backtab);
    QTest::keyClick(&picker, Qt::Key_PageUp);
    EXPECT_EQ(picker.currentPage, page);

    // Esc closes it and the focus goes back to the bar.
    QTest::keyClick(&picker, Qt::Key_Escape);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_TRUE(w.form->profileBar->hasFocus());

    // Return picks the selected profile.
    QTest::keyClick(w.form->profileBar, Qt::Key_Space);
    ASSERT_TRUE(picker.isVisible());
    QTest::keyClick(&picker, slot + 1 < count ? Qt::Key_Right : Qt::Key_Left);
    const int chosen = picker.SelectedProfile();
    QTest::keyClick(&picker, Qt::Key_Return);
    EXPECT_EQ(w.form->CurrentProfile(), chosen);
    EXPECT_EQ(w.list().Get(0).ProfileIndex, chosen);
    EXPECT_FALSE(picker.isVisible());
}

TEST(GrowingTest, ATallerWindowShowsMoreCards) {
    Window w;
    w.Add({Clip("avi_mpeg4_mp3.avi"), Clip("h264_aac.mp4"), Clip("mpeg1.mpg"), Clip("wmv.wmv")});
    w.form->show();
    SourceListView* list = w.form->sourceList;
    EXPECT_FALSE(w.form->sourceListScroll->isHidden());
    // The fourth card is not drawn at the designed size...
    const QImage small = list->Render();
    EXPECT_EQ(small.height(), 276);
    w.form->resize(877, 516 + 236);
    // ...and all four fit once the window is 236 rows taller.
    const QImage tall = list->Render();
    ASSERT_EQ(tall.height(), 276 + 236);
    EXPECT_TRUE(w.form->sourceListScroll->isHidden());
    EXPECT_EQ(list->ScrollPosition(), 0);
    // The fourth card's background is drawn where the list was empty.
    EXPECT_NE(tall.pixel(300, 3 * 118 + 60), tall.pixel(300, 4 * 118 + 20));
}

TEST(GrowingTest, AWiderWindowGrowsThePreviewWithItsAspectAndTheListTakesTheRest) {
    Window w;
    w.Add({Clip("avi_mpeg4_mp3.avi")});
    w.form->show();
    const QRect display = w.form->Preview().display->geometry();
    const QRect list = w.form->sourceList->geometry();
    const int convertX = w.form->convertButton->x();
    const int closeX = w.form->closeButton->x();
    const int seekY = w.form->Preview().seekBar->y();

    // Wider only: the list takes it all, the right-hand controls follow the edge.
    w.form->resize(877 + 200, 516);
    EXPECT_EQ(w.form->Preview().display->geometry(), display);
    EXPECT_EQ(w.form->sourceList->width(), list.width() + 200);
    EXPECT_EQ(w.form->sourceList->Render().width(), 555 + 200);
    EXPECT_EQ(w.form->convertButton->x(), convertX + 200);
    EXPECT_EQ(w.form->closeButton->x(), closeX + 200);
    EXPECT_EQ(w.form->compactBackground->width(), 877 + 200);

    // Wider and taller: the preview grows keeping its aspect, its controls
    // stay under it, the list starts after it and uses the rest.
    w.form->resize(877 + 400, 516 + 166);
    const QRect grown = w.form->Preview().display->geometry();
    EXPECT_EQ(grown.size(), display.size() * 2);
    EXPECT_EQ(w.form->Preview().seekBar->y(), seekY + 166);
    EXPECT_EQ(w.form->Preview().seekBar->width(), 279 + 290);
    EXPECT_EQ(w.form->sourceList->x(), list.x() + 290);
    EXPECT_EQ(w.form->sourceList->width(), list.width() + 400 - 290);
    EXPECT_EQ(w.form->sourceList->height(), list.height() + 166);
    EXPECT_EQ(w.form->convertButton->x(), convertX + 400);

    // And back: everything where it was designed.
    w.form->resize(877, 516);
    EXPECT_EQ(w.form->Preview().display->geometry(), display);
    EXPECT_EQ(w.form->sourceList->geometry(), list);
    EXPECT_EQ(w.form->convertButton->x(), convertX);
    EXPECT_EQ(w.form->Preview().seekBar->y(), seekY);
}

TEST(DropTest, FilesAndFoldersAreAddedAsAddVideoAddsThem) {
    Window w;
    Folder folder;
    folder.Put(QStringLiteral("b.avi"), "avi_mpeg4_mp3.avi");
    folder.Put(QStringLiteral("A.MP4"), "h264_aac.mp4");
    folder.Put(QStringLiteral("notes.txt"));
    folder.Put(QStringLiteral("deeper/c.mpg"), "mpeg1.mpg");

    // Files are probed as the dialog's are: the text file is skipped and told.
    ASSERT_TRUE(Drop(w.form.get(), {Clip("wmv.wmv"), Clip("text_as_video.avi")}));
    ASSERT_EQ(w.list().Count(), 1);
    ASSERT_EQ(w.messages.Messages().size(), 1u);
    EXPECT_TRUE(w.messages.Texts().back().contains(QStringLiteral("text_as_video.avi")));

    // A folder adds its videos by name, not those of its subfolders.
    ASSERT_TRUE(Drop(w.form.get(), {folder.dir.path()}));
    ASSERT_EQ(w.list().Count(), 3);
    EXPECT_EQ(w.list().Get(1).SourceFile,
              folder.dir.filePath(QStringLiteral("A.MP4")).toStdString());
    EXPECT_EQ(w.list().Get(2).SourceFile,
              folder.dir.filePath(QStringLiteral("b.avi")).toStdString());

    // A folder without videos is told, and nothing changes.
    Folder empty;
    empty.Put(QStringLiteral("readme.txt"));
    ASSERT_TRUE(Drop(w.form.get(), {empty.dir.path()}));
    EXPECT_EQ(w.list().Count(), 3);
    EXPECT_TRUE(w.messages.Texts().back().contains(QStringLiteral("a folder without video files")));

    // Nothing is taken while adding is not possible (a run, busy mode).
    w.form->addVideoButton->setEnabled(false);
    EXPECT_FALSE(Drop(w.form.get(), {Clip("mpeg1.mpg")}));
    EXPECT_EQ(w.list().Count(), 3);
}

TEST(DropTest, DvdTitlesGoOnlyWhenTheUserAgrees) {
    Window w;
    auto title = std::make_unique<SourceItem>();
    title->SourceFile = "opendvd:/dev/dvd|Title=1";
    w.list().Append(std::move(title));
    w.list().SetDVDMode(true);
    w.list().SetSelected(0);
    w.messages.Script(MessageAnswer::No);
    ASSERT_TRUE(Drop(w.form.get(), {Clip("wmv.wmv")}));
    EXPECT_TRUE(w.list().DVDMode());
    EXPECT_EQ(w.list().Count(), 1);
    w.messages.Script(MessageAnswer::Yes);
    ASSERT_TRUE(Drop(w.form.get(), {Clip("wmv.wmv")}));
    EXPECT_FALSE(w.list().DVDMode());
    EXPECT_EQ(w.list().Count(), 1);
    EXPECT_EQ(w.list().Get(0).SourceFile, Clip("wmv.wmv").toStdString());
}

TEST(DropTest, AnIsoOrVideoTsFolderIsTheDvdSource) {
    Window w;
    Folder folder;
    const QString iso = folder.Put(QStringLiteral("movie.ISO"));
    const QString videoTs = folder.Put(QStringLiteral("disc/VIDEO_TS/VIDEO_TS.IFO"));
    const QString disc = folder.dir.filePath(QStringLiteral("disc"));
    QSignalSpy dvd(w.form.get(), &MainWindow::dvdSourceDropped);
    for (const QString& source : {iso, disc, disc + QStringLiteral("/VIDEO_TS")}) {
        ASSERT_TRUE(Drop(w.form.get(), {source}));
        ASSERT_EQ(dvd.size(), 1) << source.toStdString();
        EXPECT_EQ(dvd.takeFirst().at(0).toString(), source);
    }
    EXPECT_TRUE(w.list().Empty());
    // Among other files a DVD is left out and told.
    ASSERT_TRUE(Drop(w.form.get(), {iso, Clip("wmv.wmv")}));
    EXPECT_EQ(dvd.size(), 0);
    EXPECT_EQ(w.list().Count(), 1);
    EXPECT_TRUE(w.messages.Texts().back().contains(QStringLiteral("movie.ISO: a DVD")));
}

TEST(DropTest, TheOutputRowTakesAFolderAndRefusesAFile) {
    Window w;
    Folder folder;
    const QString before = w.form->outputFolderEdit->text();
    for (QWidget* target : {static_cast<QWidget*>(w.form->outputFolderEdit),
                            static_cast<QWidget*>(w.form->chooseOutputFolderButton)}) {
        EXPECT_FALSE(Drop(target, {Clip("wmv.wmv")}));
        EXPECT_EQ(w.form->outputFolderEdit->text(), before);
        EXPECT_FALSE(Drop(target, {folder.dir.path(), folder.dir.path()}));
        EXPECT_EQ(w.form->outputFolderEdit->text(), before);
    }
    EXPECT_TRUE(w.list().Empty());  // a refused drop adds nothing either
    ASSERT_TRUE(Drop(w.form->outputFolderEdit, {folder.dir.path()}));
    EXPECT_EQ(w.form->outputFolderEdit->text(), folder.dir.path());
    EXPECT_EQ(QString::fromStdString(w.form->Settings().OutputDir()), folder.dir.path());
}

}  // namespace
}  // namespace clivora
