// The client on OpenGL with Mesa's no-op driver (GALLIUM_NOOP: the driver
// takes every call and draws nothing, so frames come fast) walks into the
// world, lets some updates pass and closes, several times: every run ends by
// itself with exit code 0, never by a signal after the script's end.
#include "SampleRoad.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace {

using e2e::ReadText;

TEST(NoopGlExitE2eTest, TheClientEndsCleanlyRunAfterRun) {
    constexpr int kRuns = 4;
    const std::string script = std::string(e2e::kToCharacterSelect) +
                               "frames 5\nclick 2 0\nclick 2 9\nwait mode 2\nframes 200\nmark world\nclose\n";
    for (int run = 1; run <= kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        e2e::SampleRoad road{"verholt-e2e-noop-exit"};
        ASSERT_TRUE(road.StartServer());
        // The no-op driver keeps its buffers to the end of the process: the
        // sanitizer build checks no leaks here (the other runs on Mesa do).
        ASSERT_TRUE(
            road.StartClient(script, "none",
                             {"GALLIUM_NOOP=1", "VERHOLT_DRAW_EVERY=1",
                              "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:intercept_tls_get_addr=0"}));
        ASSERT_TRUE(road.client.WaitForExit(3 * e2e::kStartTimeoutMs)) << "the client did not end\n"
                                                                       << ReadText(road.clientLog);
        const std::string log = ReadText(road.clientLog);
        ASSERT_NE(log.find("script: mark world"), std::string::npos) << log;
        EXPECT_FALSE(WIFSIGNALED(road.client.status))
            << "ended by signal " << WTERMSIG(road.client.status) << "\n"
            << log << "\nexception.log:\n"
            << ReadText(road.game / "exception.log");
        EXPECT_EQ(road.client.ExitCode(), 0) << log;
        road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
    }
}

} // namespace
