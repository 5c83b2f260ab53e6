// Log files that cannot be written: one line on standard error, and the
// client goes on without them.
#include "app/LogFileOff.h"
#include "app/ErrorLog.h"
#include "app/LoadingLog.h"
#include "platform/DiskPath.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

namespace {

// Checks that logs which cannot be opened cost one line on standard error and nothing else. The
// error log and the loading log share a single report state for the process, so whichever fails
// first uses it up and the other stays silent until ResetLogFileOffReport. The fixture therefore
// clears that state on both sides of a test, and points the game folder at a fresh temporary
// directory in between.
class LogFileOffTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/verholt-logoff-XXXXXX";
        root = ::mkdtemp(tmpl);
        saved = plat::GameFolder();
        plat::SetGameFolder(root.string());
        ResetLogFileOffReport();
    }
    void TearDown() override {
        // The error log is a process-wide object, so it is closed before its folder is deleted and
        // the old game folder returns.
        CloseErrorLogs();
        ResetLogFileOffReport();
        plat::SetGameFolder(saved);
        fs::remove_all(root);
    }
    fs::path root;
    std::string saved;
};

// A folder in the file's place cannot be written, whoever runs the test.
TEST_F(LogFileOffTest, TheFirstLogThatCannotBeWrittenIsReportedOnce) {
    fs::create_directory(root / "error.log");
    fs::create_directory(root / "loading_log.txt");
    testing::internal::CaptureStderr();
    EXPECT_EQ(OpenErrorLogs(), 0);
    EXPECT_FALSE(IsErrorLogOpen());
    ErrorLogPrintf("a line with nowhere to go");
    WriteLoadingLog("Create Obj");
    WriteLoadingLog("Grass Loading");
    const std::string err = testing::internal::GetCapturedStderr();
    // OpenErrorLogs failed first, so the text names error.log; the three later writes add nothing
    // to it.
    EXPECT_EQ(err, "verholt: logs are off: \"" + (root / "error.log").string() +
                       "\" can not be written (Is a directory)\n");

    ResetLogFileOffReport();
    testing::internal::CaptureStderr();
    WriteLoadingLog("Create Obj");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "verholt: logs are off: \"" +
                                                          (root / "loading_log.txt").string() +
                                                          "\" can not be written (Is a directory)\n");
}

TEST_F(LogFileOffTest, WritableLogsSayNothing) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(OpenErrorLogs(), 1);
    WriteLoadingLog("Create Obj");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
