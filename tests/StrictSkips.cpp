// A skipped test fails where every test is expected to run: under CI=true or
// VERHOLT_NO_SKIP=1 (scripts/test sets it). Linked into every test program
// next to GoogleTest's main; the listener is added before main runs.
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace {

bool SkipsAreFailures() {
    const char* ci = std::getenv("CI");
    const char* strict = std::getenv("VERHOLT_NO_SKIP");
    return (ci != nullptr && std::strcmp(ci, "true") == 0) ||
           (strict != nullptr && *strict != '\0' && std::strcmp(strict, "0") != 0);
}

class StrictSkips : public ::testing::EmptyTestEventListener {
    // End events reach the listeners in reverse order, so this failure is
    // recorded before the result printer reports the test.
    void OnTestEnd(const ::testing::TestInfo& info) override {
        if (info.result()->Skipped())
            ADD_FAILURE() << "skipped where every test must run (CI=true or VERHOLT_NO_SKIP=1)";
    }
};

[[maybe_unused]] const bool kInstalled = [] {
    if (SkipsAreFailures())
        ::testing::UnitTest::GetInstance()->listeners().Append(new StrictSkips);
    return true;
}();

} // namespace
