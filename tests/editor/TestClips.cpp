/*
 * Makes a test clip by running the ffmpeg tool through the shell, and returns the existing file
 * when a clip of the same length and key picture distance is already there.
 */
#include "TestClips.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace clivora::testing {

std::string PatternClip(double seconds, int gop) {
    const std::string length = std::to_string(static_cast<int>(seconds * 1000));
    const std::string name = "pattern_" + length + "ms_g" + std::to_string(gop) + ".avi";
    const fs::path dir =
        fs::path(CLIVORA_PROGRAM_DIR).parent_path() / "tests" / "fixtures" / "editor";
    const fs::path target = dir / name;
    if (fs::exists(target)) return target.string();
    fs::create_directories(dir);
    // The process id keeps test programs that run at once from writing to the same file.
    const fs::path temporary = dir / (".part-" + std::to_string(getpid()) + "-" + name);
    const std::string secondsText = std::to_string(seconds);
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc=s=160x120:r=25:d=" +
        secondsText + " -f lavfi -i anullsrc=r=44100:cl=stereo -t " + secondsText +
        " -c:v mpeg4 -q:v 3 -g " + std::to_string(gop) + " -c:a mp2 -f avi '" + temporary.string() +
        "'";
    if (std::system(command.c_str()) != 0 || !fs::exists(temporary)) {
        ADD_FAILURE() << "could not run: " << command;
        return target.string();
    }
    // The final name appears only after ffmpeg has succeeded, so a half-written clip is not picked
    // up by the check above.
    fs::rename(temporary, target);
    return target.string();
}

}  // namespace clivora::testing
