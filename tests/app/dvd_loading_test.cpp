// Loading a DVD from the main window under the offscreen platform, with the
// real plug-in, the test discs and scripted messages: the source menu, the
// question in file mode, a source without titles, the load-mode dialog and
// its settings, the progress window, and the list and panel afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>

#include "DVDPlugIn.h"
#include "DvdWindows.h"
#include "ParameterPanel.h"
#include "PictureButton.h"
#include "PreparedWindow.h"
#include "SourceListView.h"

namespace clivora {
namespace {

namespace fs = std::filesystem;

// Only joins the name to the fixture directory and doesn't check that anything is there, so a test
// can pass the name of a source that should fail to load.
std::string Fixture(const char* name) { return (fs::path(CLIVORA_DVD_FIXTURES) / name).string(); }

// Copies the texts in index order, so comparing the result with a literal list checks the number
// and order of the entries as well as their wording.
QStringList Entries(const QComboBox* box) {
    QStringList entries;
    for (int i = 0; i < box->count(); ++i) entries << box->itemText(i);
    return entries;
}

// The base class is constructed before the members, so `form` already exists when `dialog` takes
// its settings. The form gets the addresses of all three members, which therefore have to stay in
// place while it loads discs.
struct DvdWindow : PreparedWindow {
    DVDPlugIn plugIn;
    DvdLoadDialog dialog{form->Settings()};
    DvdLoadProgressWindow progress;

    DvdWindow() {
        // EXPECT is used because the ASSERT macros return from the enclosing function and don't
        // compile in a constructor. A plug-in that fails to load is reported with its own error
        // text, and the test carries on.
        EXPECT_TRUE(plugIn.Load(CLIVORA_PROGRAM_DIR)) << plugIn.LoadError();
        form->setDvdLoading(&plugIn, &dialog, &progress);
    }
    // Loads `source` with the dialog switched off and the given mode.
    void Load(const std::string& source, bool allMovies = true) {
        // The settings and the source have to be in place before the click, because the click
        // starts the loading that uses them. Both settings stay written afterwards, so a later
        // call has to set the mode again, which the default argument does.
        form->Settings().Write(keys::kSkipDvdLoadDialog, true);
        form->Settings().Write(keys::kDvdLoadAllMovies, allMovies);
        form->dvdSource = source;
        form->onLoadDvdClicked();
        // The tests look at the list only after this check. It also has to hold when the user
        // declines the question or the source has no titles.
        EXPECT_TRUE(DvdLoadEnded(*form));
    }
    QStringList OutputNames() {
        QStringList names;
        for (int i = 0; i < list().Count(); ++i)
            names << QString::fromStdString(list().Get(i).OutputName);
        return names;
    }
};

TEST(DvdLoadingTest, LoadingFillsTheListAndThePanel) {
    DvdWindow w;
    w.Load(Fixture("disc.iso"));
    EXPECT_TRUE(w.messages.Messages().empty());
    EXPECT_TRUE(w.list().DVDMode());
    EXPECT_EQ(w.OutputNames(), (QStringList{"CLIVORA DISC_Title1", "CLIVORA DISC_Title2",
                                            "CLIVORA DISC_Title3", "CLIVORA DISC_Title4"}));
    EXPECT_EQ(w.form->SelectedPosition(), 0);
    EXPECT_TRUE(w.form->logoPanel->isHidden());
    // A braced list in a range-based for needs a single element type. The casts turn the different
    // button classes into QWidget pointers; the actions below share one type and need none.
    for (QWidget* control :
         {static_cast<QWidget*>(w.form->clearButton), static_cast<QWidget*>(w.form->editButton),
          static_cast<QWidget*>(w.form->convertButton),
          static_cast<QWidget*>(w.form->loadDvdButton),
          static_cast<QWidget*>(w.form->addVideoButton)})
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    for (QAction* entry : {w.form->editAction, w.form->deleteAction, w.form->selectAllAction,
                           w.form->deselectAllAction, w.form->clearAction})
        EXPECT_TRUE(entry->isEnabled()) << entry->objectName().toStdString();
    // Each title carries its card.
    const auto* card = dynamic_cast<const ListThumbnail*>(w.list().Get(3).Thumbnail.get());
    // The cast gives null if the item has no thumbnail or one of another type. ASSERT then ends
    // the test before the pointer is used.
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->image.size(), QSize(64, 49));

    // The panel shows item 0's streams: no subtitle, the first audio stream.
    ParameterPanel& panel = *w.form->parameterPanel;
    EXPECT_EQ(Entries(panel.subtitleCombo), (QStringList{"Disable", "de[0x20]"}));
    // "Disable" takes index 0 in both combos, so index 0 means no subtitle, while index 1 below is
    // the first real audio stream, en[0x80].
    EXPECT_EQ(panel.subtitleCombo->currentIndex(), 0);
    EXPECT_EQ(Entries(panel.audioTrackCombo), (QStringList{"Disable", "en[0x80]", "fr[0x81]"}));
    EXPECT_EQ(panel.audioTrackCombo->currentIndex(), 1);
    for (QWidget* control :
         {static_cast<QWidget*>(panel.subtitleCombo), static_cast<QWidget*>(panel.audioTrackCombo),
          static_cast<QWidget*>(panel.deinterlaceCheck),
          static_cast<QWidget*>(panel.deinterlaceLabel)})
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();

    // The progress window announced the last title as 3 of 4 and is gone.
    EXPECT_EQ(w.progress.countLabel->text(), "Add: 3 / 4");
    // The label counts from zero but the bar's maximum is the number of titles: with four titles
    // the last one is announced as 3, and the maximum is 4.
    EXPECT_EQ(w.progress.progressBar->maximum(), 4);
    EXPECT_FALSE(w.progress.isVisible());

    // A title with an unknown language and no subtitle; loading again
    // replaces the titles without asking.
    w.Load(Fixture("disc"), false);
    EXPECT_TRUE(w.messages.Messages().empty());
    // With the main movie alone the list has one item, yet it keeps its number 2 from the disc
    // instead of being renumbered to 1.
    ASSERT_EQ(w.OutputNames(), QStringList{"_Title2"});
    w.Load(Fixture("disc"));
    // Index 2 is the third title. It is handed to the panel explicitly, so the combos checked next
    // are filled from this item and no longer from item 0.
    w.list().SetSelected(2);
    w.form->parameterPanel->LoadDvdModeEnding(w.list().Get(2));
    EXPECT_EQ(Entries(panel.subtitleCombo), QStringList{"N/A"});
    EXPECT_EQ(Entries(panel.audioTrackCombo), (QStringList{"Disable", "Unknown[0xc0]"}));
}

TEST(DvdLoadingTest, FilesInTheListAreRemovedOnlyAfterYes) {
    // Each answer gets a fresh window, because a Yes replaces the list and would leave nothing for
    // another pass to start from.
    for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        DvdWindow w;
        auto file = std::make_unique<SourceItem>();
        file->SourceFile = "/videos/clip.avi";
        w.list().Append(std::move(file));
        w.list().SetSelected(0);
        // The answer has to be scripted before loading starts, since the question comes up during
        // the load.
        w.messages.Script(answer);
        w.Load(Fixture("twins.iso"));
        // ASSERT guards the index access that follows; it also shows that the question was asked
        // exactly once.
        ASSERT_EQ(w.messages.Messages().size(), 1u);
        const auto& shown = w.messages.Messages()[0];
        EXPECT_EQ(shown.caption, "Load DVD");
        EXPECT_EQ(shown.text, "Loading a DVD replaces the file in the list. Continue?");
        EXPECT_EQ(shown.buttons, MessageButtons::YesNo);
        if (answer == MessageAnswer::No) {
            EXPECT_FALSE(w.list().DVDMode());
            ASSERT_EQ(w.list().Count(), 1);
            EXPECT_EQ(w.list().Get(0).SourceFile, "/videos/clip.avi");
        } else {
            EXPECT_EQ(w.OutputNames(),
                      (QStringList{"MY_DVD_1_Title1", "MY_DVD_1_Title2", "MY_DVD_1_Title3"}));
        }
    }
}

TEST(DvdLoadingTest, ClearLeavesNoControlWithTheOldDiscsChoices) {
    DvdWindow w;
    w.Load(Fixture("disc.iso"));
    ParameterPanel& panel = *w.form->parameterPanel;
    // Without this, the checks for disabled controls after clearing could pass on a panel that was
    // never enabled.
    ASSERT_TRUE(panel.subtitleCombo->isEnabled());
    // A click has no effect on a disabled check box, so the next line also shows that the control
    // was usable after loading.
    w.form->deinterlaceCheck->click();
    ASSERT_TRUE(w.form->deinterlaceCheck->isChecked());

    w.form->onClearClicked();
    for (QWidget* control : std::initializer_list<QWidget*>{
             panel.subtitleCombo, panel.audioTrackCombo, panel.mergeCheck, panel.deinterlaceCheck,
             panel.deinterlaceLabel, panel.videoSizeCombo, panel.vbrCheck})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_EQ(panel.subtitleCombo->count(), 0);
    EXPECT_EQ(panel.audioTrackCombo->count(), 0);
    EXPECT_FALSE(w.form->deinterlaceCheck->isChecked());
}

TEST(DvdLoadingTest, ASourceWithoutTitlesLeavesTheListAsItWas) {
    DvdWindow w;
    w.Load(Fixture("twins.iso"));
    ASSERT_EQ(w.list().Count(), 3);
    // A successful load selects item 0, so a selection at index 2 shows whether the list was
    // rebuilt or really left alone.
    w.list().SetSelected(2);
    for (const char* source : {"notdvd", "missing"}) {
        SCOPED_TRACE(source);
        // Starting with a new service drops the message from the previous source, so the count of
        // one below belongs to this source alone.
        w.messages = ScriptedMessageService();
        w.Load(Fixture(source));
        ASSERT_EQ(w.messages.Messages().size(), 1u);
        const auto& shown = w.messages.Messages()[0];
        EXPECT_EQ(shown.caption, "Message");
        EXPECT_EQ(shown.text, "No DVD title(s) found. Maybe not a valid DVD.");
        EXPECT_EQ(shown.icon, MessageIcon::Information);
        EXPECT_EQ(w.list().Count(), 3);
        EXPECT_EQ(w.list().Selected(), 2);
        EXPECT_TRUE(w.form->convertButton->isEnabled());
        EXPECT_TRUE(w.form->loadDvdButton->isEnabled());
        EXPECT_FALSE(w.form->Busy().Active());
    }
}

TEST(DvdLoadingTest, TheDialogDecidesOnlyThroughItsOkButton) {
    // Each row pairs what the user does in the dialog with the item count and settings expected
    // afterwards. In the last row the user changes both choices and then closes the window: all
    // three titles are loaded and neither choice is stored.
    struct Case {
        const char* name;
        bool mainMovie;  // the radio button the user picks
        bool dontShow;
        bool pressOk;  // false: the close button
        int expectedItems;
        bool storedMode;
        bool storedTip;
    };
    const Case cases[] = {
        {"main movie, OK", true, true, true, 2, false, true},
        {"all movies, OK", false, false, true, 3, true, false},
        {"main movie, closed", true, true, false, 3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DvdWindow w;
        w.form->Settings().Write(keys::kSkipDvdLoadDialog, false);
        w.form->dvdSource = Fixture("twins.iso");
        // The user acts once the dialog is on screen.
        bool shown = false;
        QTimer poll;
        poll.setInterval(5);
        // The timer is started before the click and its callback runs from the event loop, so it
        // can operate the dialog while loading waits for an answer. Ticks that come before the
        // dialog is visible do nothing.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!w.dialog.isVisible()) return;
            // Stopping first keeps a later tick from answering the dialog a second time.
            poll.stop();
            shown = true;
            (c.mainMovie ? w.dialog.mainMovieRadio : w.dialog.allMoviesRadio)->setChecked(true);
            w.dialog.dontShowAgainCheck->setChecked(c.dontShow);
            if (c.pressOk) {
                emit w.dialog.okButton->clicked();
            } else {
                emit w.dialog.closeButton->clicked();
            }
        });
        poll.start();
        w.form->onLoadDvdClicked();
        EXPECT_TRUE(DvdLoadEnded(*w.form));
        // The second and third rows expect the same results as loading all movies with no dialog
        // at all, so only this flag proves that the dialog appeared.
        EXPECT_TRUE(shown);
        EXPECT_EQ(w.list().Count(), c.expectedItems);
        EXPECT_EQ(w.form->Settings().Read(keys::kDvdLoadAllMovies), c.storedMode);
        EXPECT_EQ(w.form->Settings().Read(keys::kSkipDvdLoadDialog), c.storedTip);
    }
}

TEST(DvdLoadingTest, TheProgressButtonsCancel) {
    DvdWindow w;
    for (PictureButton* button : {w.progress.cancelButton, w.progress.closeButton}) {
        w.progress.show();
        // The first button leaves the flag set; without the reset the second button would pass
        // without doing anything.
        w.progress.cancelRequested = false;
        emit button->clicked();
        EXPECT_TRUE(w.progress.cancelRequested);
        EXPECT_FALSE(w.progress.isVisible());
    }
    // A cancelled window does not stop the next loading.
    w.Load(Fixture("twins"));
    // The flag is still true from the last button when this load begins, yet all three titles have
    // to arrive.
    EXPECT_EQ(w.list().Count(), 3);
}

TEST(DvdLoadingTest, TheSourceMenu) {
    DvdWindow w;
    w.form->BuildSourceMenu({});
    EXPECT_EQ(w.form->dvdSource, "");
    QList<QAction*> entries = w.form->dvdSourceMenu->actions();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0]->text(), "No DVD Device found");
    EXPECT_FALSE(entries[0]->isEnabled());
    EXPECT_TRUE(entries[1]->isSeparator());
    EXPECT_EQ(entries[2]->text(), "Select DVD Folder");
    EXPECT_EQ(entries[3]->text(), "Select ISO File");

    // Building again with drives replaces the earlier entries, so the count stays at four, and the
    // first drive becomes the source without being picked. The action list is fetched anew because
    // the menu was rebuilt.
    w.form->BuildSourceMenu({"/dev/sr0", "/dev/sr1"});
    EXPECT_EQ(w.form->dvdSource, "/dev/sr0");
    entries = w.form->dvdSourceMenu->actions();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0]->text(), "Select DVD Device");
    ASSERT_NE(w.form->dvdDeviceMenu, nullptr);
    const QList<QAction*> drives = w.form->dvdDeviceMenu->actions();
    ASSERT_EQ(drives.size(), 2);
    EXPECT_EQ(drives[1]->text(), "/dev/sr1");
    drives[1]->trigger();
    EXPECT_EQ(w.form->dvdSource, "/dev/sr1");

    // The folder gets its trailing separator and is where the browser starts next.
    QStringList starts;
    const std::string folder = Fixture("twins");
    w.form->setDvdFolderBrowseService([&](QWidget*, const QString& start) {
        starts << start;
        return QString::fromStdString(folder);
    });
    entries[2]->trigger();
    EXPECT_EQ(w.form->dvdSource, folder + "/");
    EXPECT_EQ(w.form->lastDvdFolder, folder + "/");
    // The button names the chosen disc; its tooltip has the whole path.
    EXPECT_EQ(w.form->loadDvdButton->accessibleName(), "twins");
    EXPECT_TRUE(w.form->loadDvdButton->toolTip().contains(QString::fromStdString(folder)));
    // An empty result stands for a cancelled browser. The source has to stay as it was, while
    // `starts` records that this second call began in the folder chosen before; the first call
    // began with an empty path.
    w.form->setDvdFolderBrowseService([&](QWidget*, const QString& start) {
        starts << start;
        return QString();
    });
    entries[2]->trigger();
    EXPECT_EQ(starts, (QStringList{"", QString::fromStdString(folder + "/")}));
    EXPECT_EQ(w.form->dvdSource, folder + "/");

    w.form->setIsoOpenService(
        [&](QWidget*) { return QString::fromStdString(Fixture("twins.iso")); });
    entries[3]->trigger();
    EXPECT_EQ(w.form->dvdSource, Fixture("twins.iso"));
    const QString label = QString::fromStdString(w.plugIn.VolumeLabel(Fixture("twins.iso")));
    ASSERT_FALSE(label.isEmpty());
    // Labels of up to 12 characters are shown whole. Longer ones are cut to 11 plus an ellipsis,
    // so a 13-character label also takes up 12.
    EXPECT_EQ(w.form->loadDvdButton->accessibleName(),
              label.left(12).size() < label.size() ? label.left(11) + QChar(0x2026) : label);
    // Choosing a source does not load it.
    EXPECT_TRUE(w.list().Empty());
}

TEST(DvdLoadingTest, TheTitleCard) {
    const QImage card = DvdTitleCard(12, QStringLiteral("01:02:03"));
    ASSERT_EQ(card.size(), QSize(64, 49));
    EXPECT_EQ(card.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(card.pixelColor(63, 48), QColor(Qt::black));
    // The two grey points are opposite corners of the frame, each 5 pixels from the card's edge:
    // 63 - 58 = 5 and 48 - 43 = 5.
    EXPECT_EQ(card.pixelColor(5, 5), QColor(200, 200, 200));
    EXPECT_EQ(card.pixelColor(58, 43), QColor(200, 200, 200));
    EXPECT_EQ(card.pixelColor(7, 40), QColor(0, 100, 0));
    // Both lines of text are there, in white, inside the frame.
    int titleInk = 0, durationInk = 0;
    // Row 24 divides the card: white pixels above it count for the title line, the rest for the
    // duration. Only pure white counts, so blended edge pixels of the letters are passed over.
    for (int y = 0; y < 49; ++y) {
        for (int x = 0; x < 64; ++x) {
            if (card.pixelColor(x, y) != QColor(Qt::white)) continue;
            EXPECT_TRUE(x > 5 && x < 58 && y > 5 && y < 43) << x << "," << y;
            (y < 24 ? titleInk : durationInk) += 1;
        }
    }
    // Separate totals make a missing line show up even when the other one is drawn in full.
    EXPECT_GT(titleInk, 20);
    EXPECT_GT(durationInk, 20);
}

}  // namespace
}  // namespace clivora
