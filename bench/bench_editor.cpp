// The editor window's response times, offscreen:
//  - from releasing a trim marker to the exact picture shown, on a 1080p H.264
//    source with key pictures 10 s apart, against the ffmpeg tool's own
//    accurate seek to the same time (`ffmpeg -ss T -i CLIP -frames:v 1 -f null -`)
//    in the same run (target: at most 1.2 times);
//  - from a slider change to both previews repainted at 720p, for
//    brightness, blur 10 and Old Film 15 (target: one 33 ms tick for the
//    first two).
// The clips are made with the ffmpeg tool into the bench folder.
#include <QApplication>
#include <QElapsedTimer>
#include <QSlider>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "EditorRules.h"
#include "EditorWindow.h"
#include "EffectPage.h"
#include "MadeClip.h"
#include "MessageService.h"
#include "PictureButton.h"
#include "PreviewView.h"

namespace fs = std::filesystem;
using namespace clivora;
using Clock = std::chrono::steady_clock;

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double FfmpegSeekMs(const std::string& clip, std::int64_t us) {
    char t[32];
    std::snprintf(t, sizeof t, "%.6f", us / 1e6);
    const std::string command = std::string("ffmpeg -nostdin -hide_banner -loglevel error -ss ") +
                                t + " -i '" + clip + "' -frames:v 1 -f null -";
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) return -1;
    return Ms(Clock::now() - start);
}

std::unique_ptr<SourceItem> Item(const std::string& path, std::int64_t durationUs) {
    auto item = std::make_unique<SourceItem>();
    item->SourceFile = path;
    item->DurationUs = durationUs;
    item->TrimEndUs = durationUs;
    return item;
}

// Lets events run until the picture the editor asked for last is shown.
bool Settle(EditorWindow& form) {
    QElapsedTimer wait;
    wait.start();
    while ((!form.Activated() || form.AwaitingPicture()) && wait.elapsed() < 30000) {
        QApplication::processEvents();
    }
    return form.Activated() && !form.AwaitingPicture();
}

bool Open(EditorWindow& form) {
    form.PrepareShowing("");
    form.show();
    return Settle(form) && form.PreviewFrame().Width > 0;
}

void SeekBench(ScriptedMessageService& messages) {
    const std::int64_t duration = 30000000;
    const std::string clip = bench::MadeClip(
        "editor_1080p_gop10s.mp4",
        "-f lavfi -i testsrc2=s=1920x1080:r=25:d=30 -c:v libx264 -preset veryfast -g 250 "
        "-keyint_min 250 -sc_threshold 0 -pix_fmt yuv420p");
    SourceItemList list;
    list.Append(Item(clip, duration));
    list.SetSelected(0);
    EditorWindow form(list, messages, CLIVORA_PROGRAM_DIR);
    if (!Open(form)) {
        std::printf("seek: the clip did not open\n");
        return;
    }
    std::printf("marker release -> exact picture shown (1080p H.264, key pictures 10 s apart)\n");
    std::printf("  %-10s %12s %12s %8s\n", "time", "editor ms", "ffmpeg ms", "ratio");
    std::vector<double> ratios;
    // Times just before, between and just after key pictures.
    for (const double seconds : {9.6, 5.0, 19.5, 12.0, 25.0}) {
        const int left = editor::MarkerLeft(static_cast<std::int64_t>(seconds * 1e6), duration);
        std::vector<double> editorMs, ffmpegMs;
        std::int64_t target = 0;
        for (int run = 0; run < 3; ++run) {
            // Away and back again, so that every run really seeks.
            form.onStartMarkerPressed(0);
            form.onStartMarkerMoved(editor::kMarkerOffset - form.startMarkerButton->x());
            form.onMarkerReleased(false);
            Settle(form);
            form.onStartMarkerPressed(0);
            form.onStartMarkerMoved(left - form.startMarkerButton->x());
            target = form.WorkStart();
            const auto start = Clock::now();
            form.onMarkerReleased(false);
            Settle(form);
            form.sourcePreview->repaint();
            form.effectPreview->repaint();
            editorMs.push_back(Ms(Clock::now() - start));
            ffmpegMs.push_back(FfmpegSeekMs(clip, target));
        }
        const double e = Median(editorMs), f = Median(ffmpegMs);
        ratios.push_back(e / f);
        std::printf("  %-10.3f %12.1f %12.1f %8.2f   (picture at %.3f s)\n", target / 1e6, e, f,
                    e / f, form.PreviewTimeUs() / 1e6);
    }
    std::printf("  median ratio %.2f (target <= 1.20)\n", Median(ratios));
}

void SliderBench(ScriptedMessageService& messages) {
    const std::int64_t duration = 5000000;
    const std::string clip =
        bench::MadeClip("editor_720p.mp4",
                        "-f lavfi -i testsrc2=s=1280x720:r=25:d=5 -c:v libx264 -preset veryfast "
                        "-pix_fmt yuv420p");
    SourceItemList list;
    list.Append(Item(clip, duration));
    list.SetSelected(0);
    EditorWindow form(list, messages, CLIVORA_PROGRAM_DIR);
    if (!Open(form)) {
        std::printf("sliders: the clip did not open\n");
        return;
    }
    std::printf("slider change -> both previews repainted (720p)\n");
    struct Case {
        const char* name;
        EffectIndex index;
        int a, b;
    };
    for (const Case& c : {Case{"brightness", kBrightness, 50, 51}, Case{"blur 10", kBlur, 10, 9},
                          Case{"old film 15", kOldFilm, 15, 14}}) {
        QSlider* slider = form.effectPage->sliders[static_cast<std::size_t>(c.index)];
        std::vector<double> ms;
        for (int run = 0; run < 11; ++run) {
            const auto start = Clock::now();
            slider->setValue(run % 2 == 0 ? c.a : c.b);
            form.sourcePreview->repaint();
            form.effectPreview->repaint();
            ms.push_back(Ms(Clock::now() - start));
        }
        slider->setValue(0);
        std::printf("  %-12s median %7.1f ms  worst %7.1f ms  (tick 33 ms)\n", c.name, Median(ms),
                    *std::max_element(ms.begin(), ms.end()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScriptedMessageService messages;
    SeekBench(messages);
    SliderBench(messages);
    for (const auto& m : messages.Messages()) std::printf("message: %s\n", qPrintable(m.text));
    return 0;
}
