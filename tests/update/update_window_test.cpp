// "Check Now", the automatic check and the update window under the offscreen
// platform, against a server on 127.0.0.1 started by the test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "HttpService.h"
#include "LocalHttpServer.h"
#include "MessageService.h"
#include "OptionsDialog.h"
#include "Settings.h"
#include "ShellService.h"
#include "TempFolder.h"
#include "UpdateCheck.h"
#include "UpdateCompletion.h"
#include "UpdateSettings.h"
#include "UpdateWindow.h"

namespace clivora {
namespace {

using namespace clivora::testing;
namespace fs = std::filesystem;

// Runs the update path end to end with real widgets: a click in the options dialog starts the
// check, which reads a manifest from the local server, asks through a scripted message service
// and, on OK, lets the update window download into the temporary folder. Each test sets up the
// server's replies, the settings and the scripted answers before the click. The assertions follow
// the click directly, so they rely on it returning only when the check and any download are over.
// What happened is read from the recorded boxes, the launcher's count, the folder and the
// settings.
const QString kNoConnection = "Can not updating, please check your network connection!";
const QString kDownloadError = "Downloading error! Please try again later.";
const QString kFinished = "Downloading finished, the software will restart to complete update.";
const QString kSureToExit = "In updating process, are you sure to exit?";

// Reports success without starting a process, so a finished download can be judged by the count
// alone.
class RecordingLauncher : public UpgradeLauncher {
  public:
    bool Start(const ProgramLocation&) override {
        ++started;
        return true;
    }
    int started = 0;
};

class UpdateWindowTest : public ::testing::Test {
  protected:
    UpdateWindowTest()
        : location_(ProgramLocation::SelfContained(folder_.path())),
          settings_(location_),
          options_(settings_, messages_),
          window_(settings_, messages_),
          check_(settings_, messages_, shell_, http_, window_, "6.0") {
        settings_.Write(keys::kUpdateServer, server_.Base().toStdString());
        // A short timeout ends the stalled download quickly; the cancel tests raise it to 30 so
        // that it cannot end the download before their click does.
        settings_.Write(keys::kUpdateTimeout, 1);
        window_.setServices(http_, upgrade_);
        // The window must be gone before the program ends, or ending it would
        // meet the window's question about stopping the download.
        window_.setEndProgram([this] {
            ++ended_;
            EXPECT_FALSE(window_.isVisible());
        });
        // Visibility is read at each check, not when the callback is installed.
        options_.setCheckNow([this] { check_.Check(options_.isVisible()); });
        // While any box shows, the check must have the button off and the hourglass on.
        messages_.whileShown = [this](const ScriptedMessageService::Shown&) {
            EXPECT_FALSE(options_.checkNowButton->isEnabled());
            // One entry is added per box, so labels_ has the same indexes as messages_.Texts():
            // entry 0 belongs to the offer, entry 1 to the box after it.
            labels_ << window_.fileCountLabel->text() + " " + window_.percentLabel->text();
        };
    }

    void Manifest(const QString& text) { server_.Set("/update/Clivora/up.txt", {text.toUtf8()}); }
    // A manifest listing the files at these paths of the server, each to a destination line.
    void FilesManifest(const QList<std::pair<QString, QString>>& files) {
        // Version 6.1 is newer than the 6.0 given to check_. The lines up to the download marker
        // are the offer's text, and after it each file takes two lines, its URL and its
        // destination.
        QString text = "6.1\nVersion 6.1 is out. Update now?\n<download>\n";
        for (const auto& [path, destination] : files) {
            text += server_.Url(path).toString() + "\n" + destination + "\n";
        }
        Manifest(text + "<end>\n");
    }
    void CheckNow() {
        // The dialog has to be showing before the click, because its visibility is passed on to
        // the check.
        options_.show();
        options_.checkNowButton->click();
    }
    // Clicks "Cancel" as soon as `ready` holds while the update window shows.
    void CancelWhen(std::function<bool()> ready) {
        // The click that starts the download does not return until it ends, so cancelling has to
        // come from a timer that fires meanwhile.
        auto* poll = new QTimer(&window_);
        QObject::connect(poll, &QTimer::timeout, &window_, [this, poll, ready] {
            if (!window_.isVisible() || !ready()) return;
            window_.cancelButton->click();
            // The timer goes only once the window has closed. If the question is answered with
            // Cancel, the window stays and the next tick clicks again. deleteLater is needed
            // because this code runs inside the timer's own signal.
            if (!window_.isVisible()) poll->deleteLater();
        });
        poll->start(20);
    }
    bool UpdateListWritten() const { return fs::exists(folder_.path() / "Update.dat"); }

    // The order of these members matters: location_ needs the folder's path, settings_ needs
    // location_, and the dialog, window and check take references to the members above them.
    // Destruction runs in reverse, so those users go first.
    TempFolder folder_;
    ProgramLocation location_;
    SettingsStore settings_;
    ScriptedMessageService messages_;
    RecordingShellService shell_;
    QtHttpService http_{QtHttpService::Proxy::None};
    RecordingLauncher upgrade_;
    LocalHttpServer server_;
    OptionsDialog options_;
    UpdateWindow window_;
    UpdateCheck check_;
    int ended_ = 0;
    QStringList labels_;  // the update window's counter and percentage at each box
};

TEST_F(UpdateWindowTest, CheckNowTellsWhatTheServerOffers) {
    struct Case {
        const char* name;
        QString manifest;  // empty: no server at the address
        MessageAnswer answer;
        QStringList texts;
        QStringList opened;
    };
    // A manifest with 6.0 equals the running version, and one without the download marker shows
    // nothing. The page's link is opened only on OK, and a file link ends in an error box without
    // reaching the shell.
    const Case cases[] = {
        {"no server", "", MessageAnswer::Ok, {kNoConnection}},
        {"same version", "6.0\nm\n<download>\n", MessageAnswer::Ok, {"No updates available now!"}},
        {"no download marker", "6.1\nJust news\n", MessageAnswer::Ok, {}},
        {"page, OK",
         "6.1\nSee the page\n<link>https://example.org/6.1\n<download>\n",
         MessageAnswer::Ok,
         {"See the page\n\n"},
         {"https://example.org/6.1"}},
        {"page, Cancel",
         "6.1\nSee the page\n<link>https://example.org/6.1\n<download>\n",
         MessageAnswer::Cancel,
         {"See the page\n\n"}},
        {"page that is a local file",
         "6.1\nm\n<link>file:///etc/passwd\n<download>\n",
         MessageAnswer::Ok,
         {"Server is unavailable, please try again later!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new service drops the boxes and answers of the previous case, and the handler with
        // them, so the handler is installed again afterwards.
        messages_ = ScriptedMessageService();
        messages_.whileShown = [this](const auto&) {
            EXPECT_FALSE(options_.checkNowButton->isEnabled());
            EXPECT_NE(QApplication::overrideCursor(), nullptr);
        };
        messages_.Script(c.answer);
        shell_.opened.clear();
        // Written for every case, since the first one points the setting at an address where
        // nothing answers.
        settings_.Write(
            keys::kUpdateServer,
            (c.manifest.isEmpty() ? UnreachableUrl("").toString() : server_.Base()).toStdString());
        Manifest(c.manifest);
        CheckNow();
        EXPECT_EQ(messages_.Texts(), c.texts);
        for (const auto& shown : messages_.Messages()) EXPECT_EQ(shown.caption, "Tips");
        EXPECT_EQ(shell_.opened, c.opened);
        EXPECT_TRUE(options_.checkNowButton->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(window_.isVisible());
    }
}

TEST_F(UpdateWindowTest, CompleteUpdateHandsOverToUpgrade) {
    server_.Set("/u/Clivora", {QByteArray(300000, 'c')});
    server_.Set("/u/libdvddec.so", {QByteArray(2000, 'd')});
    // The backslash part of a destination becomes a folder below the staging folder: "{app}
    // \Data" puts libdvddec.so into UpdateFiles/Data, while a bare "{app}   " means UpdateFiles
    // itself.
    FilesManifest({{"/u/Clivora", "{app}   "}, {"/u/libdvddec.so", "{app}   \\Data"}});
    CheckNow();
    ASSERT_EQ(messages_.Texts(), (QStringList{"Version 6.1 is out. Update now?\n", kFinished}));
    EXPECT_EQ(messages_.Messages()[0].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(labels_.value(1), "[2/2] 100 %");
    const fs::path staging = folder_.path() / "UpdateFiles";
    // The first line names the program to start again; the staged files follow in manifest order.
    EXPECT_EQ(ReadText(folder_.path() / "Update.dat"),
              QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString() + "\n" +
                  (staging / "Clivora").string() + "\n" +
                  (staging / "Data" / "libdvddec.so").string() + "\n");
    EXPECT_EQ(upgrade_.started, 1);
    EXPECT_EQ(ended_, 1);
    EXPECT_EQ(settings_.Read(keys::kStartDayCount), 0);
    EXPECT_EQ(settings_.Read(keys::kLastStartDate), DateText(QDate::currentDate()).toStdString());
    EXPECT_FALSE(window_.isVisible());
    EXPECT_TRUE(window_.downloadButton->isEnabled());
}

TEST_F(UpdateWindowTest, FailedDownloadsLeaveNoUpdateList) {
    struct Case {
        const char* name;
        Reply reply;
        QString destination;
        QString message;
    };
    // After the status come the announced length and the number of bytes sent before the server
    // stalls. The first reply announces 5000 bytes and sends 1000; the second stops after 100 of
    // 5000, so only the timeout ends it.
    const Case cases[] = {
        {"shorter than announced", {QByteArray(1000, 'x'), 200, 5000}, "{app}   ", kDownloadError},
        {"server stops sending", {QByteArray(5000, 'x'), 200, {}, 100}, "{app}   ", kDownloadError},
        {"no length announced", {QByteArray(10, 'x'), 200, -2}, "{app}   ", kNoConnection},
        {"destination above the program folder", {"x"}, "{app}   \\..\\..\\tmp", kDownloadError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_ = ScriptedMessageService();
        // The good file comes first, so something may already be staged when the bad one fails;
        // the staging folder must be gone all the same.
        server_.Set("/ok", {"fine"});
        server_.Set("/bad", c.reply);
        FilesManifest({{"/ok", "{app}   "}, {"/bad", c.destination}});
        CheckNow();
        EXPECT_EQ(messages_.Texts().value(1), c.message);
        EXPECT_FALSE(UpdateListWritten());
        EXPECT_FALSE(fs::exists(folder_.path() / "UpdateFiles"));
        EXPECT_EQ(upgrade_.started, 0);
        EXPECT_EQ(ended_, 0);
        EXPECT_FALSE(window_.isVisible());
    }
}

TEST_F(UpdateWindowTest, CancelBeforeTheFirstBlockAsksNothing) {
    server_.Set("/slow", {QByteArray(5000, 's'), 200, {}, 0});
    FilesManifest({{"/slow", "{app}   "}});
    settings_.Write(keys::kUpdateTimeout, 30);
    // A disabled download button is the sign that the download is running, although no byte ever
    // arrives.
    CancelWhen([this] { return !window_.downloadButton->isEnabled(); });
    CheckNow();
    EXPECT_EQ(messages_.Texts().size(), 1);  // only the offer
    EXPECT_FALSE(UpdateListWritten());
    EXPECT_FALSE(fs::exists(folder_.path() / "UpdateFiles"));
    EXPECT_EQ(ended_, 0);
}

TEST_F(UpdateWindowTest, CancelAfterDataArrivedAsksFirst) {
    // Sending stops at 2500 of 5000 bytes, which is the 50 % expected at the first question.
    server_.Set("/half", {QByteArray(5000, 'h'), 200, {}, 2500});
    FilesManifest({{"/half", "{app}   "}});
    settings_.Write(keys::kUpdateTimeout, 30);
    messages_.Script(MessageAnswer::Ok);      // the offer
    messages_.Script(MessageAnswer::Cancel);  // go on downloading
    messages_.Script(MessageAnswer::Ok);      // stop
    CancelWhen([this] { return window_.progressBar->value() > 0; });
    CheckNow();
    // mid(1) skips the offer. The question comes twice because the first answer lets the download
    // go on.
    EXPECT_EQ(messages_.Texts().mid(1), (QStringList{kSureToExit, kSureToExit}));
    EXPECT_EQ(labels_.value(1), "[1/1] 50 %");
    EXPECT_FALSE(UpdateListWritten());
    EXPECT_FALSE(fs::exists(folder_.path() / "UpdateFiles"));
    EXPECT_EQ(ended_, 0);
}

// The first show of the main window: every seventh start day with "Every
// Week", and quiet, because the options dialog is not showing.
TEST_F(UpdateWindowTest, AutomaticCheckOnTheSeventhStartDayIsQuiet) {
    Manifest("6.0\nnothing new\n<download>\n");
    options_.updateIntervalCombo->setCurrentIndex(1);
    const QDate first(2026, 5, 1);
    for (int day = 0; day < 7; ++day) {
        // Two starts on each date show that a day counts once: the request comes on the seventh
        // day (index 6), not on the seventh start.
        for (int start = 0; start < 2; ++start) options_.AutomaticCheck(first.addDays(day));
        EXPECT_EQ(server_.Requests().size(), day < 6 ? 0 : 1) << "day " << day + 1;
    }
    EXPECT_TRUE(messages_.Texts().isEmpty());
    // With automatic checks off the day still counts, but nothing is fetched.
    options_.autoCheckUpdatesCheck->click();
    // Seven more start days bring the count round to 0 again, while the number of requests stays
    // at 1.
    for (int day = 7; day < 14; ++day) options_.AutomaticCheck(first.addDays(day));
    EXPECT_EQ(server_.Requests().size(), 1);
    EXPECT_EQ(settings_.Read(keys::kStartDayCount), 0);
}

// The real message box answers OK with OK: the offer and the cancel question
// depend on it.
TEST(DialogMessageServiceTest, AnswersWithTheButtonClicked) {
    struct Case {
        MessageButtons buttons;
        QMessageBox::StandardButton click;
        MessageAnswer answer;
    };
    const Case cases[] = {
        {MessageButtons::OkCancel, QMessageBox::Ok, MessageAnswer::Ok},
        {MessageButtons::OkCancel, QMessageBox::Cancel, MessageAnswer::Cancel},
        {MessageButtons::Ok, QMessageBox::Ok, MessageAnswer::Ok},
        {MessageButtons::YesNo, QMessageBox::No, MessageAnswer::No},
    };
    DialogMessageService messages;
    for (const Case& c : cases) {
        // Show blocks until the box is answered, so the click is queued beforehand and runs inside
        // the box's own event loop, when it is the active modal widget.
        QTimer::singleShot(0, [&c] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            box->button(c.click)->click();
        });
        EXPECT_EQ(messages.Show("Tips", "question", MessageIcon::Question, c.buttons), c.answer);
    }
}

}  // namespace
}  // namespace clivora
