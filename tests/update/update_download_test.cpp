// The download side against a server on 127.0.0.1: the manifest, the files
// into staging, the list for "Upgrade", and every way a download can fail.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTimer>

#include "HttpService.h"
#include "HttpTransfer.h"
#include "LocalHttpServer.h"
#include "TempFolder.h"
#include "UpdateCompletion.h"
#include "UpdateDownloader.h"
#include "UpdateOffer.h"
#include "UpdatePaths.h"
#include "UpdateSettings.h"

using namespace clivora;
using namespace clivora::testing;
namespace fs = std::filesystem;
using Outcome = UpdateDownloader::Outcome;

namespace {

// Stands in for starting the real upgrade program: it notes the program folder it was given and
// reports whatever succeed says, so a test can play a failed start without running anything.
class RecordingLauncher : public UpgradeLauncher {
  public:
    bool Start(const ProgramLocation& location) override {
        started.push_back(location.programDir);
        return succeed;
    }
    std::vector<fs::path> started;
    bool succeed = true;
};

// Members are built in the order they are declared: the folder must exist before the location is
// derived from it, and the settings need the location. Destruction runs the other way, so the
// folder is removed after everything that may still use it.
class DownloadTest : public ::testing::Test {
  protected:
    DownloadTest()
        : location_(ProgramLocation::SelfContained(folder_.path())), settings_(location_) {}

    // Runs the downloader to its end.
    Outcome Download(const QList<PlannedDownload>& plan, int timeoutMs = 5000,
                     std::function<void(UpdateDownloader&)> onProgress = {}) {
        // A new downloader for each call, with the same service and staging folder, so a test can
        // run several downloads in a row and see what one leaves for the next.
        UpdateDownloader downloader(http_, UpdateStagingDir(location_), timeoutMs);
        QSignalSpy finished(&downloader, &UpdateDownloader::finished);
        // Only the progress maximum starts afresh with each call. The list in started_ keeps
        // growing over all the downloads of a test, so its indexes hold for the first download
        // alone.
        maxProgress_ = 0;
        QObject::connect(&downloader, &UpdateDownloader::progress, &downloader,
                         [&](qint64 received) {
                             maxProgress_ = std::max(maxProgress_, received);
                             if (onProgress) onProgress(downloader);
                         });
        QObject::connect(&downloader, &UpdateDownloader::fileStarted, &downloader,
                         [this](int index, int count, qint64 length) {
                             started_.push_back({index, count, length});
                         });
        // The spy and both handlers are connected before this call because signals may already be
        // emitted inside it.
        downloader.Start(plan);
        // QSignalSpy::wait waits for a new emission. If the end was already signalled during
        // Start, waiting would last the full 20 seconds and then fail, so the spy is looked at
        // first.
        if (finished.isEmpty()) {
            EXPECT_TRUE(finished.wait(20000));
        }
        // Copied while the downloader still exists; it is destroyed when this function returns,
        // and CompleteUpdate needs the paths later.
        staged_ = downloader.StagedFiles();
        // With no signal recorded, both value calls fall back to empty defaults and the result is
        // a value-initialized Outcome, so after a timeout the failed expectation above is the
        // message to go by.
        return finished.value(0).value(0).value<Outcome>();
    }

    TempFolder folder_;
    ProgramLocation location_;
    SettingsStore settings_;
    QtHttpService http_{QtHttpService::Proxy::None};
    LocalHttpServer server_;
    struct Started {
        int index, count;
        qint64 length;
    };
    // One entry for each fileStarted signal, in the order the signals arrive.
    std::vector<Started> started_;
    QStringList staged_;
    qint64 maxProgress_ = 0;
};

QByteArray Bytes(int size, char fill) { return QByteArray(size, fill); }

}  // namespace

// Follows one update from manifest text to the started upgrade. The three files cover the program
// itself, a file in a subfolder and an empty file, which must be created although no byte of it
// ever arrives.
TEST_F(DownloadTest, CompleteUpdateIsStagedAndListedForUpgrade) {
    server_.Set("/u/Clivora", {Bytes(5000, 'c')});
    server_.Set("/u/libdvddec.so", {Bytes(1500, 'd')});
    server_.Set("/u/empty.txt", {""});
    WriteText(folder_.path() / "Clivora", "old program");
    // Each file takes two lines, its address and then its destination. The destination opens with
    // a marker of eight characters, {app} and three spaces; what follows is the subfolder, so the
    // library goes to Data and the others to the top.
    const QString manifest = "6.1\nNew!\n<download>\n" + server_.Url("/u/Clivora").toString() +
                             "\n{app}   \n" + server_.Url("/u/libdvddec.so").toString() +
                             "\n{app}   \\Data\n" + server_.Url("/u/empty.txt").toString() +
                             "\n{app}   \n<end>\n";
    const auto files = ParseManifest(manifest, "6.0").files;
    const auto plan = PlanDownloads(files, server_.Url("/update/Clivora/up.txt"), folder_.path());
    // The plan is dereferenced below, so a refused plan has to end the test here.
    ASSERT_TRUE(plan);

    ASSERT_EQ(Download(*plan), Outcome::Complete);
    const fs::path staging = folder_.path() / "UpdateFiles";
    EXPECT_EQ(ReadText(staging / "Clivora"), std::string(5000, 'c'));
    EXPECT_EQ(ReadText(staging / "Data" / "libdvddec.so"), std::string(1500, 'd'));
    EXPECT_TRUE(fs::exists(staging / "empty.txt"));
    EXPECT_EQ(ReadText(folder_.path() / "Clivora"), "old program");  // only Upgrade replaces it
    ASSERT_EQ(started_.size(), 3u);
    // Indexes count from 1: the second entry in started_ carries index 2 of 3, with the 1500 bytes
    // that the server announced.
    EXPECT_EQ(started_[1].index, 2);
    EXPECT_EQ(started_[1].count, 3);
    EXPECT_EQ(started_[1].length, 1500);
    EXPECT_EQ(started_[2].length, 0);

    RecordingLauncher upgrade;
    const QDate today(2026, 12, 15);
    // A count other than zero, so that the reset to 0 checked at the end can be told from a count
    // that was never touched.
    settings_.Write(keys::kStartDayCount, 5);
    ASSERT_TRUE(CompleteUpdate(settings_, staged_, "Clivora", today, upgrade));
    // The list has the program's name on its first line, then the full path of each staged file in
    // download order, with a line feed after the last one too.
    EXPECT_EQ(ReadText(folder_.path() / "Update.dat"),
              "Clivora\n" + (staging / "Clivora").string() + "\n" +
                  (staging / "Data" / "libdvddec.so").string() + "\n" +
                  (staging / "empty.txt").string() + "\n");
    EXPECT_EQ(upgrade.started, std::vector<fs::path>{folder_.path()});
    EXPECT_EQ(settings_.Read(keys::kStartDayCount), 0);
    EXPECT_EQ(settings_.Read(keys::kLastStartDate), "2026-12-15");
}

// In each case the second file of a plan fails after the first has been downloaded. The outcome
// tells when it went wrong: LengthUnavailable if the reply gave no usable length, Failed if the
// body did not match the length or stopped coming.
TEST_F(DownloadTest, EveryFailureLeavesNothingStaged) {
    struct Case {
        const char* name;
        Reply reply;
        Outcome outcome;
    };
    // The values follow the order of Reply's members: body, status, announced length, stall point,
    // stall before headers, chunked. With {Bytes(4000, 'x'), 200, {}, 1000} the length is left to
    // the body's size, so 4000 bytes are announced, 1000 are sent and the connection stays open.
    // An announced length of -2 leaves the header out.
    const Case cases[] = {
        {"shorter than announced", {Bytes(3000, 'x'), 200, 4000}, Outcome::Failed},
        {"longer than announced", {Bytes(9000, 'x'), 200, 100}, Outcome::Failed},
        {"longer than announced, chunked",
         {Bytes(9000, 'x'), 200, 100, -1, false, true},
         Outcome::Failed},
        {"stalls in the body", {Bytes(4000, 'x'), 200, {}, 1000}, Outcome::Failed},
        {"stalls before the headers", {{}, 200, {}, -1, true}, Outcome::LengthUnavailable},
        {"announces no length", {Bytes(10, 'x'), 200, -2}, Outcome::LengthUnavailable},
        {"error status", {"gone", 404}, Outcome::LengthUnavailable},
    };
    server_.Set("/ok", {Bytes(2000, 'o')});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.Set("/bad", c.reply);
        // A good file first: it must not stay staged after the failure.
        const QList<PlannedDownload> plan{{server_.Url("/ok"), "ok.bin"},
                                          {server_.Url("/bad"), "Data/bad.bin"}};
        // The two stalling cases end only when the time limit runs out, so 400 ms keeps the test
        // short.
        EXPECT_EQ(Download(plan, 400), c.outcome);
        EXPECT_TRUE(staged_.isEmpty());
        EXPECT_FALSE(fs::exists(folder_.path() / "UpdateFiles"));
    }
    EXPECT_EQ(Download({{UnreachableUrl("/x"), "x.bin"}}), Outcome::LengthUnavailable);
    EXPECT_FALSE(fs::exists(folder_.path() / "UpdateFiles"));
    EXPECT_FALSE(fs::exists(folder_.path() / "Update.dat"));
}

// A body that runs on past its announced length is not taken in, whether it
// ends later or never.
TEST_F(DownloadTest, BodyPastItsLengthIsCutOff) {
    for (const bool chunked : {false, true}) {
        // With -1 the server sends all 100000 bytes and closes; with 60000 it sends that many and
        // leaves the connection open. Both are far beyond the 100 announced, so the download must
        // not depend on the connection closing to notice.
        for (const qint64 stallAfter : {qint64(-1), qint64(60000)}) {
            SCOPED_TRACE(std::to_string(chunked) + " " + std::to_string(stallAfter));
            server_.Set("/long", {Bytes(100000, 'l'), 200, 100, stallAfter, false, chunked});
            EXPECT_EQ(Download({{server_.Url("/long"), "long.bin"}}, 5000), Outcome::Failed);
            // Progress may reach the announced 100 bytes but must not report any of the surplus.
            EXPECT_LE(maxProgress_, 100);
            EXPECT_FALSE(fs::exists(folder_.path() / "UpdateFiles"));
        }
    }
    // One byte more than announced is as wrong as many.
    server_.Set("/long", {Bytes(101, 'l'), 200, 100});
    EXPECT_EQ(Download({{server_.Url("/long"), "long.bin"}}, 5000), Outcome::Failed);
}

// A server that never falls silent for the time limit but sends a byte now
// and then: the file gets a time its length allows, not for ever (here the
// whole body would take 16 s; 1 s plus 40 bytes' worth is allowed).
TEST_F(DownloadTest, TricklingServerRunsOutOfTime) {
    // The gap of 400 ms between bytes is shorter than the 1000 ms limit, so a limit on silence
    // alone would never trip. Only a limit on the whole file ends this download.
    server_.Set("/slow", {Bytes(40, 's'), 200, {}, -1, false, false, 400});
    EXPECT_EQ(Download({{server_.Url("/slow"), "slow.bin"}}, 1000), Outcome::Failed);
    EXPECT_FALSE(fs::exists(folder_.path() / "UpdateFiles"));
    // Manifests come through the same transfer.
    EXPECT_FALSE(FetchText(http_, server_.Url("/slow"), 1000, 1000).has_value());
}

// A redirect goes to the same server only; one to another server is not
// followed (that server hears nothing).
TEST_F(DownloadTest, RedirectsStayOnTheServer) {
    LocalHttpServer other;
    other.Set("/file", {Bytes(100, 'o')});
    server_.Set("/file", {Bytes(100, 'f')});
    server_.Set("/here", {"", 302, {}, -1, false, false, 0, server_.Url("/file").toEncoded()});
    server_.Set("/away", {"", 302, {}, -1, false, false, 0, other.Url("/file").toEncoded()});
    EXPECT_EQ(Download({{server_.Url("/here"), "here.bin"}}), Outcome::Complete);
    // The saved name comes from the plan, not from the redirect's target, while the content is the
    // target's.
    EXPECT_EQ(ReadText(folder_.path() / "UpdateFiles" / "here.bin"), std::string(100, 'f'));
    EXPECT_EQ(Download({{server_.Url("/away"), "away.bin"}}), Outcome::LengthUnavailable);
    EXPECT_TRUE(other.Requests().isEmpty());
    // This also covers here.bin, staged by the successful download before: the failed one leaves
    // no staging folder at all.
    EXPECT_FALSE(fs::exists(folder_.path() / "UpdateFiles"));
}

TEST_F(DownloadTest, CancelStopsAndDiscards) {
    // Half of the announced 200000 bytes are sent before the server falls silent, so the file
    // cannot complete before the cancel takes effect.
    server_.Set("/big", {Bytes(200000, 'b'), 200, {}, 100000});
    const Outcome outcome =
        Download({{server_.Url("/big"), "big.bin"}}, 5000, [](UpdateDownloader& d) { d.Cancel(); });
    EXPECT_EQ(outcome, Outcome::Cancelled);
    EXPECT_FALSE(fs::exists(folder_.path() / "UpdateFiles"));
}

// PlanDownloads decides from the addresses, the manifest's own address and the program folder on
// disk. It is given no HTTP service, so the hosts named here are not contacted.
TEST_F(DownloadTest, RefusedPlansNameNoFile) {
    TempFolder outside;
    fs::create_directory_symlink(outside.path(), folder_.path() / "Linked");
    const QUrl https("https://up.example.org/update/Clivora/up.txt");
    const QUrl http("http://127.0.0.1:1/update/Clivora/up.txt");
    struct Case {
        QString address, destination;
        QUrl manifest;
        bool accepted;
    };
    // Accepted are a plain subfolder and an http file named by an http manifest. Refused are other
    // schemes, climbing out of the program folder, a doubled leading separator, a folder that is a
    // symbolic link and a backslash in the file's name.
    const Case cases[] = {
        {"https://h/a.bin", "{app}   \\Data", https, true},
        {"http://h/a.bin", "{app}   ", http, true},
        {"http://h/a.bin", "{app}   ", https, false},  // no step down from https
        {"file:///etc/passwd", "{app}   ", http, false},
        {"https://h/a.bin", "{app}   \\..\\..", https, false},
        {"https://h/a.bin", "{app}   \\\\tmp", https, false},
        {"https://h/a.bin", "{app}   \\Linked", https, false},
        {"https://h/a\\b.bin", "{app}   ", https, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.address + " " + c.destination).toStdString());
        // One refused file refuses the whole list.
        const QList<ManifestFile> files{{"https://h/fine.bin", "{app}   "},
                                        {c.address, c.destination}};
        EXPECT_EQ(PlanDownloads(files, c.manifest, folder_.path()).has_value(), c.accepted);
    }
}

// The staged file is written by hand, since only the last step matters here. When the launcher
// reports failure, the list and the staging folder must both go, or a later start could find an
// update that was never handed over.
TEST_F(DownloadTest, CompletionThatCannotStartUpgradeLeavesNoList) {
    WriteText(folder_.path() / "UpdateFiles" / "a.bin", "a");
    RecordingLauncher upgrade;
    upgrade.succeed = false;
    EXPECT_FALSE(CompleteUpdate(settings_, {(folder_.path() / "UpdateFiles/a.bin").c_str()},
                                "Clivora", QDate(2026, 1, 1), upgrade));
    EXPECT_FALSE(fs::exists(folder_.path() / "Update.dat"));
    EXPECT_FALSE(fs::exists(folder_.path() / "UpdateFiles"));
}

TEST_F(DownloadTest, ManifestFromTheConfiguredServer) {
    settings_.Write(keys::kUpdateServer, server_.Base().toStdString());
    // A short limit, because the silent server case below has to wait for it to run out.
    settings_.Write(keys::kUpdateTimeout, 1);
    server_.Set("/update/Clivora/up.txt",
                {"6.1\nNews\n<link>https://example.org/new\n<download>\n"});
    UpdateOffer offer = CheckForUpdate(http_, settings_, "6.0");
    EXPECT_EQ(offer.kind, UpdateOffer::Kind::Link);
    EXPECT_EQ(offer.message, "News\n\n");  // the link line's feed stays
    EXPECT_EQ(offer.link, QUrl("https://example.org/new"));
    // One check makes exactly one request; the lines below rely on it being there. The space after
    // up.txt makes sure that the path ends at that point.
    ASSERT_EQ(server_.Requests().size(), 1);
    EXPECT_TRUE(server_.Requests()[0].startsWith("GET /update/Clivora/up.txt "));
    EXPECT_TRUE(server_.Requests()[0].contains("User-Agent: update_download_test"));

    struct Case {
        const char* name;
        Reply reply;
        UpdateOffer::Kind kind;
    };
    const Case cases[] = {
        {"too long to be a manifest",
         {Bytes(kManifestMaxBytes + 1, 'x')},
         UpdateOffer::Kind::Unavailable},
        {"silent server", {{}, 200, {}, -1, true}, UpdateOffer::Kind::Unavailable},
        {"not newer", {"6.0\nm\n<download>\n"}, UpdateOffer::Kind::NotNewer},
        {"no download", {"6.1\nm\n"}, UpdateOffer::Kind::NoDownload},
        {"link that is no web page",
         {"6.1\nm\n<link>file:///etc/passwd\n<download>\n"},
         UpdateOffer::Kind::Unreadable},
        {"files", {"6.1\nm\n<download>\nhttp://h/a\n{app}   \n"}, UpdateOffer::Kind::Files},
    };
    // Each case replaces the reply on the same path and leaves the settings alone, so only the
    // manifest's content or the server's behaviour changes the kind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.Set("/update/Clivora/up.txt", c.reply);
        EXPECT_EQ(CheckForUpdate(http_, settings_, "6.0").kind, c.kind);
    }
    // An empty path gives just scheme, host and port, the same form as Base(), so only the port
    // differs from the working setting.
    settings_.Write(keys::kUpdateServer, UnreachableUrl("").toString().toStdString());
    EXPECT_EQ(CheckForUpdate(http_, settings_, "6.0").kind, UpdateOffer::Kind::Unavailable);
}

// The server has a valid, newer manifest ready, so Unavailable can come only from the offline
// service, and the empty request list shows that the server was not asked.
TEST_F(DownloadTest, OfflineServiceAnswersNothing) {
    OfflineHttpService offline;
    settings_.Write(keys::kUpdateServer, server_.Base().toStdString());
    server_.Set("/update/Clivora/up.txt", {"6.1\nm\n<download>\n"});
    EXPECT_EQ(CheckForUpdate(offline, settings_, "6.0").kind, UpdateOffer::Kind::Unavailable);
    EXPECT_TRUE(server_.Requests().isEmpty());
}

int main(int argc, char* argv[]) {
    // Sockets, timers and the waiting in QSignalSpy need Qt's event loop, so the application
    // object must exist before any test runs and outlive them all.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
