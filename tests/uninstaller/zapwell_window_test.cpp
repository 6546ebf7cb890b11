// Zapwell's window from start to end under the offscreen platform: the
// question, the log check, the removal run and its messages, on hand-made
// installations and on one made by the real install step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <utility>

#include "InstallLog.h"
#include "Prompts.h"
#include "TempFolder.h"
#include "UninstallWindow.h"

namespace {
using namespace zapwell;
using namespace zapwell_test;

// Records every message and answers from a script; with the script used up
// it answers with the box's first button.
class ScriptedPrompts : public Prompts {
  public:
    // One call of Show, copied by value so that a test can look at it after the window has closed.
    struct Shown {
        QString caption;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    };

    // Opens no box and returns at once, so the window's code runs on as if the user had clicked.
    // The call is recorded before the answer is picked, so the message shows up in the list
    // whatever the answer is.
    QMessageBox::StandardButton Show(const QString& caption, const QString& text,
                                     QMessageBox::Icon icon,
                                     QMessageBox::StandardButtons buttons) override {
        shown.push_back({caption, text, icon, buttons});
        // Each box uses up one answer, in the order asked: a script holding a single No answers
        // the first box and leaves later ones to the default below.
        if (!answers.empty()) {
            const auto answer = answers.front();
            answers.pop_front();
            return answer;
        }
        // For a Yes/No box this gives Yes, so a test without a script goes ahead with the removal;
        // a plain message gets Ok.
        return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    }

    // The texts in the order shown. Comparing the whole list at once also catches a message too
    // many or one out of order.
    QStringList Texts() const {
        QStringList texts;
        for (const auto& s : shown) texts << s.text;
        return texts;
    }

    // Has to be filled before the window is created, because the first question can already come
    // from its constructor.
    std::deque<QMessageBox::StandardButton> answers;
    std::vector<Shown> shown;
};

const QString kQuestion =
    "Are you sure you want to completely remove Clivora and all of its components?";
const QString kSuccess = "Clivora was successfully removed from your computer.";
// With both values zero, the time limits in the tests have to cover the work alone.
constexpr Pace kNoPauses{0, 0};

// A temporary home with its XDG folders, set in the environment meanwhile.
class ZapwellTest : public ::testing::Test {
  protected:
    // Stays the first member: the paths below are built from it, and members are initialised in
    // the order they are declared. Destruction goes the other way, so the folder outlives the
    // environment settings at the end of the class.
    TempFolder temp_;
    fs::path root = temp_.path();
    fs::path home = root / "home";
    fs::path dataHome = home / ".local/share";
    fs::path desktopEntry = dataHome / "applications/io.github.clivora.Clivora.desktop";

    // Shows the window and waits for the end of its run, as the program does.
    // False when the window ended at its creation.
    bool Run(const fs::path& executable, ScriptedPrompts& prompts) {
        // The question and the log check are over when the constructor returns, so Aborted() can
        // be asked before anything is shown and no event loop is needed for a refused run.
        UninstallWindow form(executable, prompts, kNoPauses);
        if (form.Aborted()) return false;
        // The spy has to exist before show(), or an early signal could be missed. Its wait() runs
        // the event loop in which the window does its work.
        QSignalSpy finished(&form, &UninstallWindow::finished);
        form.show();
        EXPECT_TRUE(finished.wait(20000));
        EXPECT_FALSE(form.isVisible());
        // The widgets belong to the form, which is destroyed when this function returns, so their
        // last values are copied into the fixture here.
        lastPath = form.findChild<QLabel*>("pathLabel")->toolTip();
        const auto* bar = form.findChild<QProgressBar*>("progressBar");
        lastProgress = bar->value();
        lastProgressMaximum = bar->maximum();
        return true;
    }

    // These three keep their initial values when Run returns false, since nothing is copied from a
    // window that ended at its creation.
    QString lastPath;
    int lastProgress = -1;
    int lastProgressMaximum = -1;

  private:
    // Declared after the paths they take their values from; moved above home or dataHome they
    // would read strings from paths not yet constructed.
    ScopedEnv homeEnv_{"HOME", home.string()};
    ScopedEnv dataEnv_{"XDG_DATA_HOME", dataHome.string()};
    ScopedEnv configEnv_{"XDG_CONFIG_HOME", (home / ".config").string()};
};

TEST_F(ZapwellTest, TheWindowHasItsCaptionAndSize) {
    ScriptedPrompts prompts;
    // The title alone is enough of a log for the window to open. The executable below is just a
    // path: no such file is written, and its folder is what leads to the log.
    WriteFile(root / "inst" / kLogFileName, "Clivora Uninstall\n");
    UninstallWindow form(root / "inst/zapwell-copy", prompts, kNoPauses);
    EXPECT_EQ(form.windowTitle(), "Clivora Uninstall");
    EXPECT_EQ(form.size(), QSize(496, 360));
    EXPECT_EQ(form.findChild<QProgressBar*>("progressBar")->geometry(), QRect(44, 120, 410, 17));
}

// A log that cannot be read, or one that breaks its bounds anywhere, changes
// nothing at all: not even the entries before the bad line go.
TEST_F(ZapwellTest, ABadLogEndsWithAnErrorAndChangesNothing) {
    const std::string title = "Clivora Uninstall\n";
    struct Case {
        const char* name;
        // nullopt writes no log at all, while an empty string still gives a file whose first line
        // is the path of a.txt, which is a log without its title.
        std::optional<std::string> log;  // followed by the line of a.txt
        // Empty means that the message has to be exactly "Uninstall error!", with no explanation
        // after it.
        QString reason;                  // what the message says after "Uninstall error!"
    } cases[] = {
        {"missing log", std::nullopt, ""},
        {"wrong first line", "Clivora uninstall\n/x\n", ""},
        {"no title line", "", ""},
        {"binary data", title + "/x\n/y" + std::string(1, '\0') + "\xffz\n",
         "Line 3 of the install log"},
        {"a line too long", title + "/" + std::string(5000, 'x') + "\n",
         "Line 2 of the install log"},
        {"a log too large", title + std::string(17 * 1024 * 1024, '\n'), "larger than 16 MB"},
    };
    for (const auto& c : cases) {
        const fs::path inst = root / "inst";
        // Every case starts from a fresh folder; otherwise the log of the case before would still
        // be there for one that should have none.
        fs::remove_all(inst);
        WriteFile(inst / "a.txt", "installed");
        WriteFile(desktopEntry, "[Desktop Entry]");
        // The added last line is a valid entry for an existing file, so a reader that skipped the
        // bad part and carried on would delete a.txt and change the snapshot.
        if (c.log) WriteFile(inst / kLogFileName, *c.log + (inst / "a.txt").string() + "\n");
        // Taken after the log is written and over the whole root, so it covers the desktop entry
        // in the home folder as well as the program folder.
        const auto before = Snapshot(root);
        ScriptedPrompts prompts;
        EXPECT_FALSE(Run(inst / "Zapwell", prompts)) << c.name;
        // First the question, which the empty script answers with Yes, then the error. An ASSERT,
        // because shown[1] is read next.
        ASSERT_EQ(prompts.shown.size(), 2u) << c.name;
        EXPECT_EQ(prompts.shown[1].caption, "Clivora Uninstall");
        const QString text = prompts.shown[1].text;
        if (c.reason.isEmpty()) {
            EXPECT_EQ(text, "Uninstall error!") << c.name;
        } else {
            EXPECT_TRUE(text.startsWith("Uninstall error!\n\n")) << text.toStdString();
            EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromStdString((inst / kLogFileName).string())))
                << text.toStdString();
            EXPECT_TRUE(text.contains("Nothing was removed.")) << text.toStdString();
        }
        // Compared after the window is gone, so anything its destructor did would show here too.
        EXPECT_EQ(Snapshot(root), before) << c.name;
    }
}

TEST_F(ZapwellTest, OnlyTheNameZapwellAsksAndNoChangesNothing) {
    const fs::path inst = root / "inst";
    WriteFile(inst / "a.txt", "installed");
    WriteFile(desktopEntry, "[Desktop Entry]");
    WriteFile(inst / kLogFileName, "Clivora Uninstall\n" + (inst / "a.txt").string() + "\n");
    const auto before = Snapshot(root);

    ScriptedPrompts no;
    no.answers = {QMessageBox::No};
    // The No ends the window at its creation, so Run returns false without showing it, and the
    // single message below proves that neither an error nor a success followed.
    EXPECT_FALSE(Run(inst / "Zapwell", no));
    ASSERT_EQ(no.shown.size(), 1u);
    EXPECT_EQ(no.shown[0].caption, "Tip");
    EXPECT_EQ(no.shown[0].text, kQuestion);
    EXPECT_EQ(no.shown[0].icon, QMessageBox::Question);
    EXPECT_EQ(no.shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(Snapshot(root), before);

    // Any other name (even one differing only in case) asks nothing.
    for (const char* name : {"zapwell", "Zapwell.exe", "Zapwell-copy"}) {
        ScriptedPrompts prompts;
        // The pass before deleted a.txt, so the folder is built anew for each name; without that
        // the last check would hold even if nothing had been removed.
        fs::remove_all(inst);
        WriteFile(inst / "a.txt", "installed");
        WriteFile(inst / kLogFileName, "Clivora Uninstall\n" + (inst / "a.txt").string() + "\n");
        EXPECT_TRUE(Run(inst / name, prompts)) << name;
        // The exact list, with the success message alone, is what proves that no question came
        // first.
        EXPECT_EQ(prompts.Texts(), QStringList({kSuccess})) << name;
        EXPECT_FALSE(Exists(inst / "a.txt")) << name;
    }
}

TEST_F(ZapwellTest, ALogWithOnlyItsTitleRemovesTheDesktopEntry) {
    const fs::path inst = root / "inst";
    // The log does not list itself, which is why it is still there at the end. The desktop entry
    // is not listed either and goes all the same.
    WriteFile(inst / kLogFileName, "Clivora Uninstall\n");
    WriteFile(desktopEntry, "[Desktop Entry]");
    // A neighbour in the same folder, to show that one entry is removed by its name and not the
    // folder's whole content.
    WriteFile(dataHome / "applications/Other.desktop", "[Desktop Entry]");
    ScriptedPrompts prompts;
    ASSERT_TRUE(Run(inst / "Zapwell", prompts));
    EXPECT_EQ(prompts.Texts(), QStringList({kQuestion, kSuccess}));
    EXPECT_EQ(prompts.shown.back().caption, "Tip");
    EXPECT_FALSE(Exists(desktopEntry));
    EXPECT_TRUE(Exists(dataHome / "applications/Other.desktop"));
    EXPECT_TRUE(Exists(inst / kLogFileName));
}

TEST_F(ZapwellTest, SkippedLinesDoNotStopTheRun) {
    const fs::path inst = root / "inst";
    WriteFile(inst / "first.txt", "installed");
    WriteFile(inst / "locked/kept.txt", "installed");
    WriteFile(inst / "last.txt", "installed");
    const std::string latin1Name = "caf\xe9.txt";  // not UTF-8
    WriteFile(inst / latin1Name, "installed");
    // Only a/b/c is named in the log, yet a itself has to be gone at the end: the empty parents go
    // with the folder. The climb ends at inst, which still holds other files.
    fs::create_directories(inst / "a/b/c");
    WriteFile(root / "user.txt", "user data");
    WriteFile(root / "linked.txt", "user data");
    // The log names the link. Removing it must take the link itself and leave the file it points
    // to.
    fs::create_symlink(root / "linked.txt", inst / "link");
    const std::string i = inst.string();
    // Twelve lines: the title, then a normal file, a missing one, one that cannot be deleted, one
    // outside the program folder, a link, a relative path, a blank line, two folders, the name
    // that is not UTF-8 and a last normal file. The last one proves that the run got past all the
    // others.
    WriteFile(inst / kLogFileName,
              "Clivora Uninstall\n" + i + "/first.txt\n" + i + "/missing.txt\n" + i +
                  "/locked/kept.txt\n" + (root / "user.txt").string() + "\n" + i + "/link\n" +
                  "relative.txt\n\n<SDIR>" + i + "/a/b/c\n<DIR>" + i + "/locked\n" + i + "/" +
                  latin1Name + "\n" + i + "/last.txt\n");
    // Created after the files are written, since it concerns the folder they are in, and kept as a
    // local so that it lasts through Run.
    DeletionRefused refused(inst / "locked");
    if (!refused.active()) GTEST_SKIP() << "this file system cannot refuse a deletion";

    ScriptedPrompts prompts;
    ASSERT_TRUE(Run(inst / "zapwell-copy", prompts));
    // The entries that were skipped or refused bring no message of their own, and the run still
    // counts as a success.
    EXPECT_EQ(prompts.Texts(), QStringList({kSuccess}));
    EXPECT_FALSE(Exists(inst / "first.txt"));
    EXPECT_FALSE(Exists(inst / "last.txt"));
    EXPECT_FALSE(Exists(inst / latin1Name));
    EXPECT_FALSE(Exists(inst / "link"));
    EXPECT_FALSE(Exists(inst / "a"));
    EXPECT_EQ(ReadFile(inst / "locked/kept.txt"), "installed");
    EXPECT_EQ(ReadFile(root / "user.txt"), "user data");
    EXPECT_EQ(ReadFile(root / "linked.txt"), "user data");
    // The path label ends on the last file line; the bar on the last line.
    EXPECT_EQ(lastPath, QString::fromStdString(i + "/last.txt"));
    // Twelve log lines less the title. The blank line and the skipped ones count as well, so the
    // bar reaches its maximum whatever became of the entries.
    EXPECT_EQ(lastProgressMaximum, 11);
    EXPECT_EQ(lastProgress, 11);
}

// A log of 300,000 lines is worked through in steps with the window answering
// between them, its progress shown as it goes, and no pause for any line.
TEST_F(ZapwellTest, ALongLogIsWorkedThroughInStepsWithItsProgressShown) {
    const fs::path inst = root / "inst";
    WriteFile(inst / "first.txt", "installed");
    WriteFile(inst / "last.txt", "installed");
    WriteFile(inst / "keep/kept.txt", "installed");
    constexpr int kLines = 300000;
    std::string log = "Clivora Uninstall\n" + (inst / "first.txt").string() + "\n";
    const std::string missing = (inst / "missing-").string();
    const std::string folder = "<SDIR>" + (inst / "keep").string();
    for (int line = 3; line < kLines; ++line) {
        // Every hundredth line names a folder that is not empty and so has to stay; the others
        // name files that do not exist.
        log += line % 100 == 0 ? folder : missing + std::to_string(line);
        log += '\n';
    }
    log += (inst / "last.txt").string() + "\n";
    WriteFile(inst / kLogFileName, log);

    ScriptedPrompts prompts;
    // Built here and not through Run, because the progress bar has to be connected before the
    // window is shown.
    UninstallWindow form(inst / "zapwell-copy", prompts, kNoPauses);
    QSignalSpy finished(&form, &UninstallWindow::finished);
    auto* bar = form.findChild<QProgressBar*>("progressBar");
    std::vector<int> shown;
    int seenBetweenSteps = -1;  // the progress when the window next answered
    QObject::connect(bar, &QProgressBar::valueChanged, &form, [&](int value) {
        if (shown.empty()) {
            // A zero timer fires only once control is back in the event loop. If the whole log
            // were done in one go, it would read the final value; a value in between proves that
            // events are handled between steps.
            QTimer::singleShot(0, &form, [&] { seenBetweenSteps = bar->value(); });
        }
        shown.push_back(value);
    });
    form.show();
    ASSERT_TRUE(finished.wait(300000));
    EXPECT_EQ(prompts.Texts(), QStringList({kSuccess}));
    EXPECT_FALSE(Exists(inst / "first.txt"));
    EXPECT_FALSE(Exists(inst / "last.txt"));
    EXPECT_EQ(ReadFile(inst / "keep/kept.txt"), "installed");
    EXPECT_GT(seenBetweenSteps, 0);
    EXPECT_LT(seenBetweenSteps, kLines - 1);
    EXPECT_GT(shown.size(), 100u);
    // Progress may repeat or grow but must not go back.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(shown.back(), kLines - 1);
    EXPECT_EQ(form.findChild<QLabel*>("countLabel")->text(), "299999 of 299999 entries");
    EXPECT_EQ(form.findChild<QLabel*>("pathLabel")->toolTip(),
              QString::fromStdString((inst / "last.txt").string()));
}

// Closing the window during the work asks whether to stop: Yes stops after
// the entry under way and leaves the rest with the log; No goes on to the end.
TEST_F(ZapwellTest, ClosingDuringTheWorkAsksWhetherToStop) {
    const fs::path inst = root / "inst";
    // Several steps' worth of files, so that a close requested after the first progress change
    // arrives while there is still work to do.
    const int entries = 4 * kStepEntries;
    for (const auto answer : {QMessageBox::Yes, QMessageBox::No}) {
        fs::remove_all(inst);
        std::string log = "Clivora Uninstall\n";
        for (int n = 0; n < entries; ++n) {
            WriteFile(inst / ("f" + std::to_string(n)), "installed");
            log += (inst / ("f" + std::to_string(n))).string() + "\n";
        }
        // The log lists itself and then its folder, in that order, since the folder can go only
        // once it is empty. These two lines are the + 2 in the final count.
        log += (inst / kLogFileName).string() + "\n<SDIR>" + inst.string() + "\n";
        WriteFile(inst / kLogFileName, log);

        ScriptedPrompts prompts;
        prompts.answers = {answer};
        UninstallWindow form(inst / "zapwell-copy", prompts, kNoPauses);
        QSignalSpy finished(&form, &UninstallWindow::finished);
        auto* bar = form.findChild<QProgressBar*>("progressBar");
        bool closing = false;
        QObject::connect(bar, &QProgressBar::valueChanged, &form, [&] {
            // exchange returns the old value, so the close is requested once, at the first change;
            // after a No, a second request would ask again. The timer lets it come from the event
            // loop and not from inside the bar's own signal.
            if (!std::exchange(closing, true)) QTimer::singleShot(0, &form, &QWidget::close);
        });
        form.show();
        ASSERT_TRUE(finished.wait(60000));
        EXPECT_FALSE(form.isVisible());
        ASSERT_FALSE(prompts.shown.empty());
        // The stop question is the first message, because the name zapwell-copy skips the one at
        // the start.
        EXPECT_TRUE(prompts.shown[0].text.startsWith("Stop removing Clivora?"));
        EXPECT_EQ(prompts.shown[0].caption, "Clivora Uninstall");
        EXPECT_EQ(prompts.shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
        const int done = bar->value();  // the entries worked on, in log order
        if (answer == QMessageBox::Yes) {
            EXPECT_TRUE(form.Stopped());
            EXPECT_EQ(prompts.shown.size(), 1u);  // no success message
            EXPECT_GT(done, 0);
            EXPECT_LT(done, entries);
            for (int n = 0; n < entries; ++n) {
                // Entries are worked in log order, so the count splits the files cleanly: with
                // done at 10, f0 to f9 are gone and f10 onwards are still there.
                EXPECT_EQ(Exists(inst / ("f" + std::to_string(n))), n >= done) << n;
            }
            EXPECT_TRUE(Exists(inst / kLogFileName));
        } else {
            EXPECT_FALSE(form.Stopped());
            // mid(1) drops the stop question, leaving what came after the No.
            EXPECT_EQ(prompts.Texts().mid(1), QStringList({kSuccess}));
            EXPECT_EQ(done, entries + 2);
            EXPECT_FALSE(Exists(inst));
        }
    }
}

// The real install step into the temporary home, as `make install` runs it.
class InstalledTest : public ZapwellTest {
  protected:
    // Runs after the fixture's members have set the environment, which the child process then
    // inherits. A failed ASSERT in here keeps the test body from running on half an installation.
    void SetUp() override {
        QProcess install;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // CMake puts DESTDIR in front of every install path, so one left over from a packaging
        // build would send the files outside the temporary home.
        env.remove("DESTDIR");
        install.setProcessEnvironment(env);  // HOME and XDG_* come from the fixture
        install.start(CLIVORA_CMAKE, {"--install", CLIVORA_BUILD_DIR, "--prefix",
                                      QString::fromStdString((home / ".local").string())});
        ASSERT_TRUE(install.waitForFinished(120000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
        // Kept in memory, because the removal tests delete the file and still need its lines
        // afterwards.
        log = ReadInstallLogLines();
    }

    std::vector<std::string> ReadInstallLogLines() const {
        return ReadInstallLog(program / kLogFileName).lines;
    }

    fs::path program = home / ".local/opt/Clivora";
    std::vector<std::string> log;
};

TEST_F(InstalledTest, TheInstallPutsACompleteProgramFolderAndItsLog) {
    // Everything the build's program folder holds but the files the program
    // writes while it runs.
    const fs::path built = CLIVORA_PROGRAM_DIR;
    std::error_code ec;  // other tests may add and remove files there meanwhile
    // With the error code, a file vanishing under the iterator ends the loop instead of throwing;
    // the entries seen up to then have been checked.
    for (fs::recursive_directory_iterator it(built, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path relative = it->path().lexically_relative(built);
        const std::string top = relative.begin()->string();
        // Skips what is inside the two output folders but not the folders themselves:
        // OutputVideo/x.avi is passed over, OutputVideo must be installed.
        if ((top == "OutputVideo" || top == "OutputPicture") && relative != top) continue;
        // rfind with position 0 tests for a prefix, so names that merely begin with Se001.ini are
        // skipped too.
        if (relative.filename().string().rfind("Se001.ini", 0) == 0) continue;
        if (relative == "Update.dat") continue;
        EXPECT_TRUE(Exists(program / relative)) << relative << " is not installed";
    }
    EXPECT_TRUE(Exists(program / "Zapwell"));
    EXPECT_TRUE(fs::is_directory(program / "OutputVideo"));

    // The log: its title, the data and bin folders it used, files before the
    // folders that hold them, the program folder last.
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[0], "Clivora Uninstall");
    EXPECT_EQ(log[1], "<DATA>" + dataHome.string());
    EXPECT_EQ(log[2], "<BIN>" + (home / ".local/bin").string());
    EXPECT_EQ(log.back(), "<SDIR>" + program.string());
    bool foldersBegun = false;
    std::vector<std::string> listed, folders;
    // Starts after the three head lines and stops before the last one, which were checked above.
    for (std::size_t n = 3; n + 1 < log.size(); ++n) {
        const LogEntry entry = ParseLogLine(log[n]);
        if (entry.kind == EntryKind::File) {
            EXPECT_FALSE(foldersBegun) << log[n] << " comes after a folder";
            listed.push_back(entry.path);
            continue;
        }
        EXPECT_EQ(entry.kind, EntryKind::Folder) << log[n];
        foldersBegun = true;
        for (const auto& earlier : folders) {  // deepest first
            // A parent listed before its child would still be full when its turn came, and would
            // stay. The added slash compares whole names: after /p/Data, the entry /p/Data/x fails
            // but /p/Data2 does not.
            EXPECT_NE(entry.path.rfind(earlier + "/", 0), 0u) << log[n] << " after " << earlier;
        }
        folders.push_back(entry.path);
    }
    EXPECT_NE(std::find(folders.begin(), folders.end(), (program / "Data").string()),
              folders.end());
    for (const char* name : {"Clivora", "clivora-cli", "Zapwell", "format.dat", "Uninstall.txt",
                             "Data/libdvddec.so", "Data/oldfilm.dat"}) {
        EXPECT_NE(std::find(listed.begin(), listed.end(), (program / name).string()), listed.end())
            << name;
    }
    EXPECT_NE(std::find(listed.begin(), listed.end(), desktopEntry.string()), listed.end());
    const std::string icon =
        (dataHome / "icons/hicolor/48x48/apps/io.github.clivora.Clivora.png").string();
    EXPECT_NE(std::find(listed.begin(), listed.end(), icon), listed.end());
    EXPECT_TRUE(Exists(icon));
    for (const auto& line : log) {
        // Every line but the title has to lie under the temporary root; a path outside it would
        // mean that the install had reached the real home.
        EXPECT_TRUE(line.find(root.string()) != std::string::npos || line == log.front()) << line;
    }

    // The desktop entry starts the installed program and offers Zapwell.
    const std::string entry = ReadFile(desktopEntry);
    // Most keys end in a newline so that the whole value has to match. MimeType has none, so
    // further types may follow the two named.
    const std::vector<std::string> keys = {
        "Name=Clivora\n",
        "Exec=" + (program / "Clivora").string() + " %F\n",
        "Icon=io.github.clivora.Clivora\n",
        "Categories=AudioVideo;Video;AudioVideoEditing;\n",
        "MimeType=video/x-msvideo;video/mpeg;",
        "Actions=Uninstall;\n",
        "[Desktop Action Uninstall]\n",
        "Exec=" + (program / "Zapwell").string() + "\n",
    };
    for (const auto& key : keys) {
        EXPECT_NE(entry.find(key), std::string::npos) << key << " in\n" << entry;
    }
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    // The validator is an optional tool; without it the key checks above have to do.
    if (!validator.isEmpty()) {
        QProcess validate;
        validate.start(validator, {QString::fromStdString(desktopEntry.string())});
        ASSERT_TRUE(validate.waitForFinished(30000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    }
}

TEST_F(InstalledTest, ZapwellRemovesEverythingTheInstallPut) {
    ASSERT_FALSE(log.empty());
    // Three files the install knows nothing of: one beside the program folder, one in a folder
    // shared with the install, and one elsewhere in the home.
    WriteFile(home / ".local/opt/beside.txt", "user data");
    WriteFile(dataHome / "applications/other.desktop", "[Desktop Entry]");
    WriteFile(home / "Videos/clip.mp4", "user video");

    ScriptedPrompts prompts;
    ASSERT_TRUE(Run(program / "Zapwell", prompts));
    EXPECT_EQ(prompts.Texts(), QStringList({kQuestion, kSuccess}));
    for (const auto& line : log) {
        if (line == log.front()) continue;
        const LogEntry entry = ParseLogLine(line);
        // These two kinds only record which folders the install used, and such folders may be
        // shared, so they are not expected to vanish.
        if (entry.kind == EntryKind::DataFolder || entry.kind == EntryKind::BinFolder) continue;
        // The applications folder still holds the user's other entry.
        if (entry.path == (dataHome / "applications").string()) continue;
        EXPECT_FALSE(Exists(entry.path)) << line;
    }
    EXPECT_FALSE(Exists(program));
    EXPECT_FALSE(Exists(desktopEntry));
    EXPECT_FALSE(Exists(dataHome / "icons"));
    EXPECT_FALSE(Exists(dataHome / "man"));
    EXPECT_FALSE(Exists(dataHome / "bash-completion"));
    // is_symlink looks at the link itself, so a link left dangling after its target was removed
    // would still be found.
    EXPECT_FALSE(fs::is_symlink(home / ".local/bin/clivora-cli"));
    EXPECT_EQ(ReadFile(home / ".local/opt/beside.txt"), "user data");
    EXPECT_EQ(ReadFile(dataHome / "applications/other.desktop"), "[Desktop Entry]");
    EXPECT_EQ(ReadFile(home / "Videos/clip.mp4"), "user video");
    // The bar counts every line after the title, including the data and bin lines at the top.
    EXPECT_EQ(lastProgress, static_cast<int>(log.size()) - 1);
}

// As a script runs it: the installed Zapwell, a process of its own without a
// display, removes itself, its folder and everything else it installed.
TEST_F(InstalledTest, ZapwellYesRemovesTheWholeInstallationUnattended) {
    // Checked beforehand, so that their absence at the end shows a removal and not an install that
    // never put them there.
    ASSERT_TRUE(fs::is_symlink(home / ".local/bin/clivora-cli"));
    ASSERT_TRUE(Exists(dataHome / "man/man1/clivora-cli.1.gz"));
    ASSERT_TRUE(Exists(dataHome / "bash-completion/completions/clivora-cli"));
    QProcess zapwell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    // The tests' own offscreen setting would otherwise be inherited and hide a need for a display.
    env.remove("QT_QPA_PLATFORM");
    zapwell.setProcessEnvironment(env);
    zapwell.start(QString::fromStdString((program / "Zapwell").string()), {"--yes"});
    ASSERT_TRUE(zapwell.waitForFinished(120000));
    EXPECT_EQ(zapwell.exitCode(), 0) << zapwell.readAllStandardError().toStdString();

    // No file or link is left, only folders (such as ~/.local/bin) that the
    // user's other programs share.
    std::vector<std::string> left;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(home, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string relative = it->path().lexically_relative(home).string();
        // The desktop database's cache stays for the user's other entries.
        if (relative == ".local/share/applications/mimeinfo.cache") continue;
        // is_directory follows links, so is_symlink is asked first; a link to a folder would
        // otherwise pass for a shared folder and go unreported.
        if (it->is_symlink() || !it->is_directory()) left.push_back(relative);
    }
    // Comparing with an empty list, not just testing for emptiness, makes a failure print the
    // paths that were left.
    EXPECT_EQ(left, std::vector<std::string>()) << "left in the home folder";
    // Needed on its own, because the loop above does not report folders, and an empty program
    // folder would slip through.
    EXPECT_FALSE(Exists(program));
}

TEST_F(InstalledTest, NoToTheQuestionLeavesTheInstallationAsItWas) {
    // Taken after SetUp, so it holds the complete installation, and over the root, so a change in
    // any of the folders it used would show.
    const auto before = Snapshot(root);
    ScriptedPrompts prompts;
    prompts.answers = {QMessageBox::No};
    EXPECT_FALSE(Run(program / "Zapwell", prompts));
    EXPECT_EQ(prompts.Texts(), QStringList({kQuestion}));
    EXPECT_EQ(Snapshot(root), before);
}

}  // namespace
