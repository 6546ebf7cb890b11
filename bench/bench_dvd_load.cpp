// Loading a DVD of twelve titles (eleven short ones and one of 60 s): the
// time to load every title, and the bytes read from the disc for each
// title's probe. Target: a few megabytes per title at most, whatever its
// length (the probe must not read a whole title).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "Catalogue.h"
#include "DVDPlugIn.h"
#include "Decoder.h"
#include "DvdLoader.h"

namespace {

// Bytes this process has read through read() and its kin so far.
long long BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return -1;
}

constexpr long long kTargetBytes = 4LL * 1024 * 1024;

}  // namespace

int main() {
    using namespace clivora;
    av_log_set_level(AV_LOG_QUIET);
    const std::string dir = std::string(CLIVORA_BENCH_DIR) + "/dvd";
    const std::string make =
        std::string("bash ") + CLIVORA_BENCH_SOURCE + "/make-bench-dvd.sh " + dir;
    if (std::system(make.c_str()) != 0) return 1;
    DVDPlugIn plugIn;
    if (!plugIn.Load(CLIVORA_PROGRAM_DIR)) {
        std::fprintf(stderr, "%s\n", plugIn.LoadError().c_str());
        return 1;
    }
    OutputProfile profile;
    profile.DisplayName = "bench";
    profile.VideoBitRate = -1;
    profile.AudioBitRate = 128000;
    bool ok = true;
    for (const char* name : {"disc.iso", "disc"}) {
        const std::string source = dir + "/" + name;
        // Time: the whole loading, records and probes, best of three.
        double best = 1e9;
        int added = 0;
        for (int run = 0; run < 3; ++run) {
            SourceItemList list;
            const auto start = std::chrono::steady_clock::now();
            const int count = plugIn.EnumTitle(source);
            added = LoadDvdTitles(plugIn, source, count, DvdLoadMode::AllMovies, profile, 0, list);
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - start;
            best = std::min(best, took.count());
        }
        std::printf("%-8s load all %d titles: %7.1f ms (%.1f ms a title, best of 3)\n", name, added,
                    best, best / std::max(added, 1));

        // Bytes: each title's probe on its own.
        const int count = plugIn.EnumTitle(source);
        long long most = 0;
        for (int index = 0; index < count; ++index) {
            DvdTitle title;
            if (!plugIn.GetTitle(index, title)) continue;
            media::FFDecoder probe;
            const long long before = BytesRead();
            ProbeDvdTitle(probe, source, index, title);
            const auto item = MakeDvdItem(title, index, "", title.Duration, probe, profile, 0);
            probe.Close();
            const long long bytes = BytesRead() - before;
            most = std::max(most, bytes);
            std::printf("  title %2d  %5.1f s  read %8.1f KiB\n", index + 1, title.Duration,
                        bytes / 1024.0);
        }
        const bool pass = most <= kTargetBytes;
        ok = ok && pass;
        std::printf("%-8s most read for one title: %.2f MiB (target <= %.0f MiB) %s\n", name,
                    most / 1048576.0, kTargetBytes / 1048576.0, pass ? "PASS" : "FAIL");
    }
    return ok ? 0 : 1;
}
