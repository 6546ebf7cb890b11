// The source list of the main window under the offscreen platform: adding
// real files, the painted cards, the scroll bar, the mouse rules, the list
// menu and the DVD-mode question.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <filesystem>

#include "MainWindow.h"
#include "MessageService.h"
#include "ParameterPanel.h"
#include "PictureButton.h"
#include "PreparedWindow.h"
#include "ShellService.h"
#include "SourceListView.h"

namespace clivora {
namespace {

namespace fs = std::filesystem;

// A started main window with the real catalogue, scripted messages and a
// scripted open dialog.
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
    bool ControlsEnabled() const {
        const bool buttons = form->clearButton->isEnabled() && form->editButton->isEnabled() &&
                             form->convertButton->isEnabled();
        const bool menu = form->editAction->isEnabled() && form->deleteAction->isEnabled() &&
                          form->selectAllAction->isEnabled() &&
                          form->deselectAllAction->isEnabled() && form->clearAction->isEnabled();
        EXPECT_EQ(buttons, menu);
        return buttons && menu;
    }
};

// The time stamp the events below carry, in milliseconds; a test moves it on
// instead of waiting.
quint64 eventClock = 0;

void Send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    event.setTimestamp(eventClock);
    QApplication::sendEvent(w, &event);
}

void Click(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    Send(w, QEvent::MouseMove, at, Qt::NoButton);
    Send(w, QEvent::MouseButtonPress, at, button);
    Send(w, QEvent::MouseButtonRelease, at, button);
}

// The events a widget receives for a double click.
void DoubleClick(QWidget* w, QPoint at) {
    Click(w, at);
    Send(w, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    Send(w, QEvent::MouseButtonRelease, at, Qt::LeftButton);
}

// A point inside the check box of card `row` (no scrolling) and one beside it.
QPoint CheckBoxOf(int row) { return {30, row * 118 + 50}; }
QPoint CardBody(int row) { return {200, row * 118 + 20}; }

TEST(AddFilesTest, RealFilesFillTheCardsAndEnableTheControls) {
    Window w;
    EXPECT_FALSE(w.ControlsEnabled());
    EXPECT_FALSE(w.form->logoPanel->isHidden());

    w.Add({Clip("avi_mpeg4_mp3.avi"), Clip("h264_aac.mp4")});
    ASSERT_EQ(w.list().Count(), 2);
    EXPECT_EQ(w.list().Selected(), 0);
    EXPECT_TRUE(w.ControlsEnabled());
    EXPECT_TRUE(w.form->logoPanel->isHidden());
    EXPECT_FALSE(w.form->Busy().Active());

    const SourceItem& item = w.list().Get(0);
    const ItemCardTexts t = CardTexts(item, 0, false);
    EXPECT_EQ(t.caption, "Item 1");
    EXPECT_EQ(t.outputName, "Output File Name:avi_mpeg4_mp3_avi_Output_1" +
                                QString::fromStdString(item.OutExtension));
    EXPECT_EQ(t.sourceFormat, "Format:AVI");
    EXPECT_EQ(t.sourceResolution,
              QString("Resolution:%1x%2").arg(item.SourceWidth).arg(item.SourceHeight));
    EXPECT_TRUE(t.sourceSize.startsWith("Size:")) << t.sourceSize.toStdString();
    EXPECT_TRUE(t.sourceSize.endsWith(" KB") || t.sourceSize.endsWith(" MB"));
    EXPECT_EQ(t.sourceDuration, "Duration:" + QString::fromStdString(item.DurationText));
    EXPECT_EQ(t.destDuration, "Duration:" + QString::fromStdString(item.DurationText));
    EXPECT_TRUE(t.percent.isEmpty());
    EXPECT_FALSE(t.effectsIcon || t.cropIcon);
    EXPECT_EQ(CardTexts(w.list().Get(1), 1, false).caption, "Item 2");
    EXPECT_EQ(CardTexts(w.list().Get(1), 1, true).caption, "Title 2");

    // The thumbnail is a 50×38 picture with something besides black in it.
    const auto* thumb = dynamic_cast<const ListThumbnail*>(item.Thumbnail.get());
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->image.size(), QSize(50, 38));
    EXPECT_NE(thumb->image.pixel(25, 19), qRgb(0, 0, 0));

    // The painted list: the selected first card is drawn differently from the
    // second, and the area below the two cards stays empty.
    const QImage painted =
        w.form->sourceList->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(painted.size(), QSize(549, 276));
    EXPECT_NE(painted.copy(0, 0, 528, 118), painted.copy(0, 118, 528, 118));
    EXPECT_EQ(painted.pixel(300, 250), painted.pixel(540, 10));
    // Text was drawn in the caption colour somewhere in the caption of card 1.
    const QImage caption = painted.copy(15, 19, 50, 16);
    bool captionInk = false;
    for (int y = 0; y < caption.height(); ++y)
        for (int x = 0; x < caption.width(); ++x)
            captionInk |= qBlue(caption.pixel(x, y)) > qRed(caption.pixel(x, y)) + 60;
    EXPECT_TRUE(captionInk);
    // Before any run the bar is empty: its track looks the same where the bar
    // would start as further along.
    EXPECT_EQ(painted.pixel(2, 118 + 105), painted.pixel(300, 118 + 105));
}

TEST(AddFilesTest, DuplicatesAndUnusableFilesAreSkipped) {
    Window w;
    w.Add({Clip("avi_mpeg4_mp3.avi"), Clip("avi_mpeg4_mp3.avi"), Clip("audio_only.mp3"),
           Clip("random_bytes.mp4"), Clip("does_not_exist.avi")});
    ASSERT_EQ(w.list().Count(), 1);
    w.Add({Clip("avi_mpeg4_mp3.avi"), Clip("h264_aac.mp4")});
    ASSERT_EQ(w.list().Count(), 2);
    EXPECT_EQ(w.list().Get(1).OutputName, "h264_aac_mp4_Output_2");
    // Each selection lists the files it left out in one message.
    EXPECT_EQ(w.messages.Messages().size(), 2u);
}

// The files are probed on another thread: the call returns before they are,
// they join in the order chosen (a second add queues behind the first), and
// a Clear drops the files not probed yet.
TEST(AddFilesTest, FilesAreProbedAwayFromTheWindowAndJoinInOrder) {
    Window w;
    w.chosen = {Clip("wmv.wmv"), Clip("mpeg1.mpg"), Clip("avi_mpeg4_mp3.avi"),
                Clip("h264_aac.mp4")};
    w.form->onAddVideoClicked();
    EXPECT_TRUE(w.form->Adding());
    EXPECT_TRUE(w.list().Empty());
    w.chosen = {Clip("mpeg1.mpg"), Clip("avi_xvid_divx.avi")};
    w.form->onAddVideoClicked();
    ASSERT_TRUE(AddsEnded(*w.form));
    const char* const expected[] = {"wmv.wmv", "mpeg1.mpg", "avi_mpeg4_mp3.avi", "h264_aac.mp4",
                                    "avi_xvid_divx.avi"};
    ASSERT_EQ(w.list().Count(), 5);
    for (int p = 0; p < 5; ++p) {
        EXPECT_EQ(w.list().Get(p).SourceFile, Clip(expected[p]).toStdString()) << p;
        EXPECT_TRUE(QString::fromStdString(w.list().Get(p).OutputName)
                        .endsWith(QStringLiteral("_Output_%1").arg(p + 1)))
            << w.list().Get(p).OutputName;
        EXPECT_NE(w.list().Get(p).Thumbnail, nullptr) << p;
    }
    // The second add's duplicate is told once both have ended.
    ASSERT_EQ(w.messages.Messages().size(), 1u);
    EXPECT_TRUE(w.messages.Texts().front().contains(QStringLiteral("mpeg1.mpg")));
    EXPECT_TRUE(w.ControlsEnabled());

    w.chosen = {Clip("wmv.wmv"), Clip("mpeg1.mpg")};
    w.form->onClearClicked();
    w.form->onAddVideoClicked();
    w.form->onClearClicked();
    EXPECT_FALSE(w.form->Adding());
    w.chosen = {Clip("h264_aac.mp4")};
    w.form->onAddVideoClicked();
    ASSERT_TRUE(AddsEnded(*w.form));
    QCoreApplication::processEvents();  // whatever the cleared add still sent
    ASSERT_EQ(w.list().Count(), 1);
    EXPECT_EQ(w.list().Get(0).SourceFile, Clip("h264_aac.mp4").toStdString());
    EXPECT_EQ(w.list().Get(0).OutputName, "h264_aac_mp4_Output_1");
}

TEST(AddFilesTest, NothingUsableLeavesTheStartPicture) {
    Window w;
    w.Add({Clip("audio_only.mp3")});
    EXPECT_TRUE(w.list().Empty());
    EXPECT_FALSE(w.ControlsEnabled());
    EXPECT_FALSE(w.form->logoPanel->isHidden());
    w.Add({});  // cancelled dialog
    EXPECT_TRUE(w.list().Empty());
}

TEST(AddFilesTest, DvdTitlesAreRemovedOnlyWhenTheUserAgrees) {
    Window w;
    auto title = std::make_unique<SourceItem>();
    title->SourceFile = "opendvd:/dev/dvd|Title=1";
    w.list().Append(std::move(title));
    w.list().SetDVDMode(true);
    w.list().SetSelected(0);

    w.messages.Script(MessageAnswer::No);
    w.Add({Clip("h264_aac.mp4")});
    ASSERT_EQ(w.messages.Messages().size(), 1u);
    EXPECT_EQ(w.messages.Messages()[0].caption, "Tip");
    EXPECT_EQ(w.messages.Messages()[0].text,
              "If you want load video, you must remove current DVD title.\r"
              "Are you sure remove current DVD title?");
    EXPECT_EQ(w.messages.Messages()[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(w.dialogShown, 0);
    EXPECT_TRUE(w.list().DVDMode());
    EXPECT_EQ(w.list().Count(), 1);

    w.messages.Script(MessageAnswer::Yes);
    w.Add({Clip("h264_aac.mp4")});
    EXPECT_FALSE(w.list().DVDMode());
    ASSERT_EQ(w.list().Count(), 1);
    EXPECT_EQ(w.list().Get(0).OutputName, "h264_aac_mp4_Output_1");
}

TEST(SourceListTest, ScrollBarAppearsWithTheThirdItemAndTheWheelScrolls) {
    Window w;
    w.form->show();  // the scroll range follows the laid-out scroll box
    w.Add({Clip("avi_mpeg4_mp3.avi"), Clip("h264_aac.mp4")});
    EXPECT_TRUE(w.form->sourceListScroll->isHidden());
    EXPECT_EQ(w.form->sourceListScrollContent->height(), 276);
    w.Add({Clip("mpeg1.mpg")});
    ASSERT_EQ(w.list().Count(), 3);
    EXPECT_FALSE(w.form->sourceListScroll->isHidden());
    EXPECT_EQ(w.form->sourceListScrollContent->height(), 354);

    // One 30-pixel step per wheel message, whatever its size, within the range.
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(400, 200), w.form->mapToGlobal(QPointF(400, 200)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w.form.get(), &e);
    };
    SourceListView& view = *w.form->sourceList;
    // Adding scrolled the new third card into view; the wheel starts from the top.
    EXPECT_EQ(view.ScrollPosition(), 354 - view.height());
    w.form->sourceListScroll->verticalScrollBar()->setValue(0);
    wheel(-360);
    EXPECT_EQ(view.ScrollPosition(), 30);
    for (int i = 0; i < 5; ++i) wheel(-120);
    const int bottom = view.ScrollPosition();
    EXPECT_EQ(bottom, 354 - w.form->sourceListScroll->viewport()->height());
    wheel(120);
    EXPECT_EQ(view.ScrollPosition(), bottom - 30);

    // Over a selector of the parameter panel the wheel scrolls the list too,
    // and the selector with every item's setting stays as it was.
    QComboBox* size = w.form->parameterPanel->videoSizeCombo;
    const int entry = size->currentIndex();
    ASSERT_GT(size->count(), entry + 1);  // a turn down would pick the next entry
    const int width = w.list().Get(0).OutWidth;
    QWheelEvent overSelector(QPointF(5, 5), size->mapToGlobal(QPointF(5, 5)), QPoint(),
                             QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                             false);
    QApplication::sendEvent(size, &overSelector);
    EXPECT_EQ(view.ScrollPosition(), bottom);
    EXPECT_EQ(size->currentIndex(), entry);
    EXPECT_EQ(w.list().Get(0).OutWidth, width);

    // Scrolled, a click is in list coordinates: the visible top of the view
    // lies in the first card while scrolled by less than a card.
    Click(&view, QPoint(200, 118 - view.ScrollPosition() + 5));
    EXPECT_EQ(w.list().Selected(), 1);
}

TEST(SourceListTest, ClickDoubleClickAndRightClickRules) {
    Window w;
    w.Add({Clip("avi_mpeg4_mp3.avi"), Clip("h264_aac.mp4")});
    SourceListView* view = w.form->sourceList;
    SourceItem& first = w.list().Get(0);
    SourceItem& second = w.list().Get(1);
    ASSERT_TRUE(first.Checked && second.Checked);

    // A click on the card body selects without touching the mark.
    Click(view, CardBody(1));
    EXPECT_EQ(w.list().Selected(), 1);
    EXPECT_TRUE(second.Checked);
    EXPECT_FALSE(view->HandPointer());

    // A click on the check box of another card selects it and toggles it.
    Click(view, CheckBoxOf(0));
    EXPECT_EQ(w.list().Selected(), 0);
    EXPECT_FALSE(first.Checked);
    EXPECT_TRUE(view->HandPointer());

    // The check hit area's edges are outside it.
    Click(view, QPoint(16, 50));
    Click(view, QPoint(30, 36));
    EXPECT_FALSE(first.Checked);

    // A click below the last card changes nothing.
    Click(view, QPoint(200, 250));
    EXPECT_EQ(w.list().Selected(), 0);
    EXPECT_FALSE(first.Checked);

    // A double click on a check box toggles three times, elsewhere once.
    DoubleClick(view, CheckBoxOf(1));
    EXPECT_EQ(w.list().Selected(), 1);
    EXPECT_FALSE(second.Checked);
    DoubleClick(view, CardBody(1));
    EXPECT_TRUE(second.Checked);

    // The rest of a double click whose first press closed the picker above
    // the list reaches the list: it neither selects nor toggles.
    eventClock += static_cast<quint64>(QApplication::doubleClickInterval()) + 50;
    Send(view, QEvent::MouseMove, CheckBoxOf(0), Qt::NoButton);
    Send(view, QEvent::MouseButtonRelease, CheckBoxOf(0), Qt::LeftButton);
    Send(view, QEvent::MouseButtonDblClick, CheckBoxOf(0), Qt::LeftButton);
    Send(view, QEvent::MouseButtonRelease, CheckBoxOf(0), Qt::LeftButton);
    EXPECT_EQ(w.list().Selected(), 1);
    EXPECT_FALSE(first.Checked);

    // A right click on a check box toggles before the list menu opens.
    w.form->convertButton->setEnabled(false);
    Click(view, CheckBoxOf(0), Qt::RightButton);
    EXPECT_TRUE(first.Checked);
    EXPECT_TRUE(w.form->convertButton->isEnabled());
    EXPECT_TRUE(w.form->sourceListMenu->isVisible());
    w.form->sourceListMenu->close();

    // While converting, clicks, double clicks and the menu do nothing.
    w.form->cancelButton->show();
    Click(view, CheckBoxOf(1), Qt::RightButton);
    DoubleClick(view, CheckBoxOf(1));
    EXPECT_EQ(w.list().Selected(), 0);
    EXPECT_TRUE(second.Checked);
    EXPECT_FALSE(w.form->sourceListMenu->isVisible());
}

TEST(SourceListTest, DeleteClearAndSelectAll) {
    Window w;
    w.Add({Clip("avi_mpeg4_mp3.avi"), Clip("h264_aac.mp4"), Clip("mpeg1.mpg")});
    ASSERT_EQ(w.list().Count(), 3);

    w.list().SetSelected(2);
    w.form->deleteAction->trigger();
    EXPECT_EQ(w.list().Count(), 2);
    EXPECT_EQ(w.list().Selected(), 1);
    EXPECT_TRUE(w.form->sourceListScroll->isHidden());
    EXPECT_TRUE(w.ControlsEnabled());

    w.form->deselectAllAction->trigger();
    EXPECT_FALSE(w.list().Get(0).Checked || w.list().Get(1).Checked);
    w.form->selectAllAction->trigger();
    EXPECT_TRUE(w.list().Get(0).Checked && w.list().Get(1).Checked);

    w.form->deleteAction->trigger();
    w.form->deleteAction->trigger();
    EXPECT_TRUE(w.list().Empty());
    EXPECT_EQ(w.list().Selected(), -1);
    EXPECT_FALSE(w.form->logoPanel->isHidden());
    EXPECT_FALSE(w.ControlsEnabled());

    // Clear keeps the list's mode and disables everything again.
    w.Add({Clip("avi_mpeg4_mp3.avi")});
    EXPECT_TRUE(w.ControlsEnabled());
    w.form->clearAction->trigger();
    EXPECT_TRUE(w.list().Empty());
    EXPECT_EQ(w.list().Selected(), -1);
    EXPECT_FALSE(w.form->logoPanel->isHidden());
    EXPECT_FALSE(w.ControlsEnabled());
}

TEST(SourceListTest, CardTextRules) {
    SourceItem item;
    item.OutExtension = "mp4";  // no dot
    item.OutWidth = -1;
    item.SourceWidth = 640;
    item.SourceHeight = 480;
    item.Effects[kBrightness] = 20;
    item.Effects[kContrast] = -20;
    item.Progress = 45;
    item.TrimStartUs = 1'000'000;
    item.TrimEndUs = 3'661'000'000;
    ItemCardTexts t = CardTexts(item, 4, false);
    EXPECT_EQ(t.caption, "Item 5");
    EXPECT_EQ(t.destFormat, "Format:Unknown");
    EXPECT_EQ(t.destResolution, "Resolution:640x480");
    EXPECT_EQ(t.destDuration, "Duration:01:01:00");
    EXPECT_EQ(t.percent, "45%");
    EXPECT_TRUE(t.effectsIcon);
    EXPECT_FALSE(t.cropIcon);

    item.OutExtension = ".mkv";
    item.OutWidth = 1280;
    item.OutHeight = 720;
    t = CardTexts(item, 0, false);
    EXPECT_EQ(t.destFormat, "Format:MKV");
    EXPECT_EQ(t.destResolution, "Resolution:1280x720");

    // The bar's right end: 100 % reaches 524; halves round to even.
    EXPECT_EQ(ProgressBarRight(0), 2);
    EXPECT_EQ(ProgressBarRight(100), 524);
    EXPECT_EQ(ProgressBarRight(25), 2 + 130);  // 130.5 -> 130
    EXPECT_EQ(ProgressBarRight(75), 2 + 392);  // 391.5 -> 392
}

}  // namespace
}  // namespace clivora
