// A skip fails the test program under CI=true or VERHOLT_NO_SKIP=1 and stays
// a skip elsewhere: this test program is run again on this test alone, which
// then skips.
#include "ChildProcess.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(StrictSkipsTest, ASkipFailsOnlyWhereEveryTestMustRun) {
    if (std::getenv("VERHOLT_SKIP_PROBE") != nullptr)
        GTEST_SKIP() << "the probe skips";
    e2e::TempFolder dir("verholt-strict-skips");
    const auto run = [&](const std::vector<std::string>& env, std::string& out) {
        e2e::Child child;
        std::vector<std::string> all = {"VERHOLT_SKIP_PROBE=1"};
        all.insert(all.end(), env.begin(), env.end());
        if (!child.Start({"/proc/self/exe", "--gtest_filter=StrictSkipsTest.*"}, all, dir.path / "out",
                         dir.path / "err") ||
            !child.WaitForExit(e2e::kStopTimeoutMs))
            return -1;
        out = e2e::ReadText(dir.path / "out");
        return child.ExitCode();
    };
    std::string out;
    EXPECT_EQ(run({"CI=", "VERHOLT_NO_SKIP=1"}, out), 1) << out;
    EXPECT_NE(out.find("[  FAILED  ] StrictSkipsTest.ASkipFailsOnlyWhereEveryTestMustRun"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("[  SKIPPED ]"), std::string::npos) << "ctest would count it as skipped";
    EXPECT_EQ(run({"CI=true"}, out), 1) << out;
    EXPECT_EQ(run({"CI=", "VERHOLT_NO_SKIP=0"}, out), 0) << out;
    EXPECT_NE(out.find("[  SKIPPED ] StrictSkipsTest.ASkipFailsOnlyWhereEveryTestMustRun"), std::string::npos)
        << out;
}

} // namespace
