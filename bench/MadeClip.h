// Benchmark clips made once by the ffmpeg tool into the benchmark folder and
// reused by later runs.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace clivora::bench {

// The clip `name` made with the ffmpeg arguments `args` (input and output
// options); the program ends when ffmpeg fails.
inline std::string MadeClip(const std::string& name, const std::string& args) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(CLIVORA_BENCH_DIR) / "media";
    const fs::path target = dir / name;
    if (fs::exists(target)) return target.string();
    fs::create_directories(dir);
    const fs::path part = dir / ("part-" + name);
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y " + args + " '" + part.string() + "'";
    std::printf("making %s ...\n", name.c_str());
    std::fflush(stdout);
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "could not run: %s\n", command.c_str());
        std::exit(1);
    }
    fs::rename(part, target);
    return target.string();
}

}  // namespace clivora::bench
