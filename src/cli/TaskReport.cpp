/*
 * Prints a warning line for a task whose end reports Shorter, flushed so that a pipe shows it at
 * once.
 */
#include "TaskReport.h"

#include <cstdio>

#include "BatchRunner.h"

namespace clivora::cli {

void SayIfShorter(const std::string& output, const media::TaskEnd& end) {
    if (!end.Shorter()) return;
    std::printf("warning: %s is %s\n", output.c_str(),
                ShorterThanSourceText(end.writtenUs, end.announcedUs).c_str());
    std::fflush(stdout);
}

}  // namespace clivora::cli
