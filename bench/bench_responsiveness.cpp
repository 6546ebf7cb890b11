// How long the main window's event loop goes without running, offscreen,
// while the window adds 50 files, opens the preview, starts and runs a batch
// of 4, while the preview's seek bar is dragged through 20 positions, while
// the editor opens on a clip with key pictures 10 s apart and a trim marker
// is dragged through 20 positions (each released, so each asks for a seek),
// and while a DVD of twelve titles loads (made by make-bench-dvd.sh).
// A zero-interval timer fires on every pass of the event loop; the longest
// gap between two of its ticks is the longest stall. Each action is started
// from the event loop, so its own time on the window's thread counts. How
// much of the longest stall the window's thread spent running (its processor
// time) tells work on that thread from waiting for a busy machine's cores.
//
// The clip is made with the ffmpeg tool into the bench folder; the 50 files
// are links to it (the list refuses a path it holds already).
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "DVDPlugIn.h"
#include "DvdWindows.h"
#include "EditorWindow.h"
#include "MadeClip.h"
#include "MainWindow.h"
#include "MessageService.h"
#include "PictureButton.h"
#include "Player.h"
#include "PreviewPanel.h"
#include "Settings.h"
#include "ShellService.h"

namespace fs = std::filesystem;
using namespace clivora;

namespace {

// The longest time between two passes of the event loop while it runs.
class StallMeter {
  public:
    StallMeter() {
        ticker_.setInterval(0);
        QObject::connect(&ticker_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            const qint64 ran = ThreadRunNs();
            if (now - lastNs_ > longestNs_) {
                longestNs_ = now - lastNs_;
                longestRanNs_ = ran - lastRanNs_;
            }
            lastNs_ = now;
            lastRanNs_ = ran;
        });
        clock_.start();
    }
    // Starts `action` from the event loop and runs the loop until `done`
    // holds or `limitMs` pass; returns the longest stall in milliseconds.
    double Measure(const std::function<void()>& action, const std::function<bool()>& done,
                   int limitMs = 120000) {
        QEventLoop loop;
        QTimer check;
        check.setInterval(5);
        QObject::connect(&check, &QTimer::timeout, [&] {
            if (done()) loop.quit();
        });
        QElapsedTimer total;
        total.start();
        QTimer::singleShot(limitMs, &loop, [&] {
            std::printf("  (gave up after %d ms)\n", limitMs);
            loop.quit();
        });
        longestNs_ = longestRanNs_ = 0;
        lastNs_ = clock_.nsecsElapsed();
        lastRanNs_ = ThreadRunNs();
        ticker_.start();
        check.start();
        QTimer::singleShot(0, &loop, action);
        loop.exec();
        ticker_.stop();
        check.stop();
        // The gap up to the end counts too.
        longestNs_ = std::max(longestNs_, clock_.nsecsElapsed() - lastNs_);
        std::printf(
            "  (whole action %lld ms; the window's thread ran %.0f ms of the longest stall)\n",
            static_cast<long long>(total.elapsed()), longestRanNs_ / 1e6);
        return static_cast<double>(longestNs_) / 1e6;
    }

  private:
    static qint64 ThreadRunNs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    QTimer ticker_;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    qint64 longestNs_ = 0;
    qint64 lastRanNs_ = 0;
    qint64 longestRanNs_ = 0;
};

// Runs events for `ms` milliseconds.
void RunFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);

    const std::string clip =
        bench::MadeClip("responsiveness_360p_10s.mp4",
                        "-f lavfi -i testsrc2=size=640x360:rate=25:duration=10 "
                        "-f lavfi -i sine=frequency=440:duration=10 -c:v libx264 -preset veryfast "
                        "-g 50 -pix_fmt yuv420p -c:a aac -shortest");
    const fs::path links = fs::path(CLIVORA_BENCH_DIR) / "media" / "responsiveness-links";
    fs::create_directories(links);
    QStringList fifty;
    for (int i = 1; i <= 50; ++i) {
        const fs::path link = links / ("clip_" + std::to_string(i) + ".mp4");
        if (!fs::exists(link)) fs::create_symlink(clip, link);
        fifty << QString::fromStdString(link.string());
    }

    QTemporaryDir programDir;
    QTemporaryDir outputDir;
    const fs::path folder = programDir.path().toStdString();
    fs::copy_file(fs::path(CLIVORA_PROGRAM_DIR) / "format.dat", folder / "format.dat");
    fs::create_directories(folder / "Data");
    // The Old Film clip is only read by a run with that effect.
    const fs::path overlay = fs::path(CLIVORA_PROGRAM_DIR) / "Data" / "oldfilm.dat";
    if (fs::exists(overlay)) fs::copy_file(overlay, folder / "Data" / "oldfilm.dat");
    ScriptedMessageService messages;
    RecordingShellService shell;
    MainWindow form(ProgramLocation::ForProgramDir(folder), messages, shell);
    const StartupChecks checks{.mediaLibraries = [] { return true; },
                               .soundLibrary = [] { return true; },
                               .dvdPlugIn = [] { return true; }};
    if (form.Prepare(checks).has_value()) {
        std::fprintf(stderr, "the window could not be prepared\n");
        return 1;
    }
    form.outputFolderEdit->setText(outputDir.path());
    form.show();
    StallMeter meter;
    double worst = 0;
    const auto report = [&worst](const char* what, double ms) {
        std::printf("%-40s longest event-loop stall: %.0f ms\n", what, ms);
        std::fflush(stdout);
        worst = std::max(worst, ms);
    };

    // Adding 50 files.
    form.setOpenFilesService([&fifty](QWidget*) { return fifty; });
    report("adding 50 files",
           meter.Measure([&] { form.onAddVideoClicked(); },
                         [&] { return !form.Adding() && form.Sources().Count() == 50; }));

    // Starting (and running) a batch of 4, two seconds each.
    form.onClearClicked();
    form.setOpenFilesService([&fifty](QWidget*) { return fifty.mid(0, 4); });
    meter.Measure([&] { form.onAddVideoClicked(); }, [&] { return !form.Adding(); });
    form.Sources().ForEach([](SourceItem& item) {
        item.Checked = true;
        item.TrimEndUs = 2000000;
    });
    bool started = false;
    report("starting a batch of 4", meter.Measure(
                                        [&] {
                                            form.onConvertClicked();
                                            started = form.RunActive();
                                        },
                                        [&] { return started && !form.Preparing(); }));
    report(
        "running the batch of 4",
        meter.Measure([] {}, [&] { return !form.RunActive() && form.convertButton->isEnabled(); }));

    // Opening the preview of the first item.
    PreviewPanel& preview = form.Preview();
    report("opening the preview",
           meter.Measure([&] { preview.playButton->clicked(); },
                         [&] { return preview.Player().IsOpen() && !preview.Stopped(); }));
    RunFor(300);

    // Dragging the seek bar through 20 positions, 40 ms apart.
    int step = 0;
    QTimer drag;
    drag.setInterval(40);
    QObject::connect(&drag, &QTimer::timeout, [&] {
        if (step == 0) preview.onSeekBarPressed();
        if (step < 20) {
            preview.seekBar->setValue(preview.seekBar->maximum() * (step + 1) / 21);
        } else {
            preview.onSeekBarReleased();
            drag.stop();
        }
        ++step;
    });
    report("dragging the seek bar (20 positions)",
           meter.Measure([&] { drag.start(); }, [&] { return step > 20; }));

    preview.StopPreview();

    // The editor on its own list: opening it, then a trim marker dragged
    // through 20 positions, 40 ms apart, each released (a seek each).
    {
        const std::string longGop = bench::MadeClip(
            "responsiveness_720p_20s_gop10s.mp4",
            "-f lavfi -i testsrc2=size=1280x720:rate=25:duration=20 -c:v libx264 -preset veryfast "
            "-g 250 -keyint_min 250 -sc_threshold 0 -pix_fmt yuv420p");
        SourceItemList editorList;
        auto item = std::make_unique<SourceItem>();
        item->SourceFile = longGop;
        item->DurationUs = item->TrimEndUs = 20000000;
        editorList.Append(std::move(item));
        editorList.SetSelected(0);
        EditorWindow editor(editorList, messages, folder.string());
        const auto settled = [&editor] {
            return editor.Activated() && !editor.AwaitingPicture() &&
                   editor.PreviewFrame().Width > 0;
        };
        report("opening the editor", meter.Measure(
                                         [&] {
                                             editor.PrepareShowing("");
                                             editor.show();
                                         },
                                         settled));
        int position = 0;
        QTimer marker;
        marker.setInterval(40);
        QObject::connect(&marker, &QTimer::timeout, [&] {
            editor.onStartMarkerPressed(0);
            editor.onStartMarkerMoved(15);
            editor.onMarkerReleased(false);
            if (++position == 20) marker.stop();
        });
        report("dragging a trim marker (20 positions)",
               meter.Measure([&] { marker.start(); }, [&] { return position == 20 && settled(); }));
        std::printf("  (the marker at %.3f s, the picture shown at %.3f s)\n",
                    editor.WorkStart() / 1e6, editor.PreviewTimeUs() / 1e6);
        editor.close();
    }

    // Loading a DVD of twelve titles (all movies, the dialog switched off).
    const std::string dvdDir = std::string(CLIVORA_BENCH_DIR) + "/media/dvd12";
    const std::string makeDvd =
        std::string("bash ") + CLIVORA_BENCH_SOURCE + "/make-bench-dvd.sh " + dvdDir;
    DVDPlugIn plugIn;
    DvdLoadDialog dvdDialog(form.Settings());
    DvdLoadProgressWindow dvdProgress;
    if (std::system(makeDvd.c_str()) == 0 && plugIn.Load(CLIVORA_PROGRAM_DIR)) {
        form.setDvdLoading(&plugIn, &dvdDialog, &dvdProgress);
        form.Settings().Write(keys::kSkipDvdLoadDialog, true);
        form.Settings().Write(keys::kDvdLoadAllMovies, true);
        form.dvdSource = dvdDir + "/disc";
        messages.Script(MessageAnswer::Yes);  // the files in the list may go
        report("loading a 12-title DVD",
               meter.Measure([&] { form.onLoadDvdClicked(); },
                             [&] { return !form.LoadingDvd() && form.Sources().Count() == 12; }));
    } else {
        std::printf("loading a 12-title DVD: the disc or the plug-in is missing\n");
    }
    std::printf("%-40s longest event-loop stall: %.0f ms\n", "largest of all", worst);
    for (const auto& m : messages.Messages()) std::printf("message: %s\n", qPrintable(m.text));
    return 0;
}
