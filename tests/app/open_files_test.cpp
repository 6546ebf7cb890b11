// Files handed to the program: named on its command line (as a file
// manager's "Open With" and the desktop entry's %F do), and handed by a
// second start to the running copy over the single-instance channel.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

#include "Startup.h"
#include "TestNotes.h"

namespace clivora {
namespace {

TEST(OpenFilesTest, TheCommandLineNamesAbsoluteFiles) {
    struct Case {
        QStringList arguments;
        QStringList files;
    };
    const Case cases[] = {
        {{"clip.mp4", "sub/../other clip.mkv"}, {"/work/dir/clip.mp4", "/work/dir/other clip.mkv"}},
        {{"/abs/a.avi", "file:///abs/with%20space.mp4"}, {"/abs/a.avi", "/abs/with space.mp4"}},
        {{"--some-option", "-x", "", "http://example.invalid/a.mp4", "b.mp4"}, {"/work/dir/b.mp4"}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilesOfArguments(c.arguments, "/work/dir"), c.files)
            << c.arguments.join(' ').toStdString();
}

TEST(OpenFilesTest, FilesOfAStartAndOfLaterStartsLandInTheRunningCopysList) {
    QTemporaryDir dir;
    const QString notes = dir.filePath("notes.txt");
    const QString first = QString(CLIVORA_FIXTURES) + "/h264_aac.mp4";
    // A name with a space, a percent sign and a newline, given relative to
    // the second start's working folder.
    const QString odd = "my clip 100%\nfinal.avi";
    ASSERT_TRUE(QFile::link(QString(CLIVORA_FIXTURES) + "/avi_xvid_divx.avi", dir.filePath(odd)));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("CLIVORA_TEST_INSTANCE",
               QString("clivora-open-%1").arg(QCoreApplication::applicationPid()));
    env.insert("CLIVORA_TEST_RAISED_FILE", notes);
    env.insert("HOME", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    const QString program = QString(CLIVORA_PROGRAM_DIR) + "/Clivora";

    QProcess running;
    running.setProcessEnvironment(env);
    running.start(program, {first});
    ASSERT_TRUE(running.waitForStarted(5000));
    ASSERT_TRUE(WaitForNote(notes, "list 1")) << Notes(notes).join('|').toStdString();
    EXPECT_EQ(Notes(notes), (QStringList{"listening", "open " + first, "list 1"}));

    QProcess second;
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(dir.path());
    second.start(program, {odd});
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(WaitForNote(notes, "raised"));
    ASSERT_TRUE(WaitForNote(notes, "list 2"));
    const QString oddPath = QDir(dir.path()).filePath(odd);
    // The running copy is raised at once and lists the file once it is probed.
    QStringList noted = Notes(notes);
    ASSERT_EQ(noted.size(), 7);
    std::sort(noted.begin() + 5, noted.end());
    EXPECT_EQ(noted, (QStringList{"listening", "open " + first, "list 1",
                                  "open " + oddPath.section('\n', 0, 0), oddPath.section('\n', 1),
                                  "list 2", "raised"}));
    EXPECT_EQ(running.state(), QProcess::Running);
    running.terminate();
    if (!running.waitForFinished(5000)) {
        running.kill();
        running.waitForFinished(5000);
    }
    // Nothing the run made lies in the program folder.
    EXPECT_FALSE(QFile::exists(QString(CLIVORA_PROGRAM_DIR) + "/Se001.ini"));
}

}  // namespace
}  // namespace clivora
