// The runner of the DVD plug-in's helper program: only a complete answer
// with exit status 0 counts; a crash, a failure, a hang or an answer too
// long gives nothing, and the caller's own signal settings do not reach
// the helper.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "HelperProcess.h"

namespace dvddec {
namespace {

using namespace std::chrono_literals;

HelperResult Shell(const std::string& script, std::chrono::milliseconds limit = 10s,
                   std::size_t maxOutput = 1024) {
    return RunHelper("/bin/sh", {"-c", script}, limit, maxOutput);
}

TEST(HelperProcess, OnlyACompleteAnswerWithStatusZeroCounts) {
    struct Case {
        const char* script;
        bool succeeded;
        std::string output;
    } cases[] = {
        {"printf 'two\\0words'", true, std::string("two\0words", 9)},
        {"true", true, ""},
        {"printf partial; exit 1", false, ""},
        {"printf partial; kill -SEGV $$", false, ""},
        {"printf partial; kill -KILL $$", false, ""},
        // stdin is empty, stderr goes nowhere
        {"cat; echo noise >&2; printf done", true, "done"},
        // more than the caller takes
        {"head -c 5000 /dev/zero", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const HelperResult result = Shell(c.script);
        EXPECT_EQ(result.succeeded, c.succeeded);
        EXPECT_EQ(result.output, c.output);
    }
}

TEST(HelperProcess, AHelperStillRunningAfterTheLimitIsKilled) {
    // Writing and then hanging, and hanging after closing its output.
    for (const char* script : {"printf partial; exec sleep 60", "exec >&-; exec sleep 60"}) {
        SCOPED_TRACE(script);
        const HelperResult result = Shell(script, 200ms);
        EXPECT_FALSE(result.succeeded);
        EXPECT_TRUE(result.output.empty());
    }
}

TEST(HelperProcess, AMissingProgramGivesNoAnswer) {
    EXPECT_FALSE(RunHelper("/nonexistent/dvdtables", {"titles", "/"}, 1s, 16).succeeded);
}

TEST(HelperProcess, TheHelperStartsWithDefaultSignals) {
    // A caller that ignores SIGTERM and blocks SIGINT (as a converter that
    // stops cleanly on them may) must not pass that on.
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGTERM, &ignore, &before);
    sigset_t blocked, oldMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    pthread_sigmask(SIG_BLOCK, &blocked, &oldMask);
    const HelperResult term = Shell("kill -TERM $$; printf alive");
    const HelperResult interrupt = Shell("kill -INT $$; printf alive");
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    sigaction(SIGTERM, &before, nullptr);
    EXPECT_FALSE(term.succeeded);
    EXPECT_FALSE(interrupt.succeeded);
}

}  // namespace
}  // namespace dvddec
