#include "app/DebugConsole.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

// Sends standard error into a temporary file for the length of a test.
class DebugConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::fflush(stderr);
        char path[] = "/tmp/verholt-console-XXXXXX";
        capture = ::mkstemp(path);
        ASSERT_GE(capture, 0);
        ::unlink(path);
        saved = ::dup(STDERR_FILENO);
        ::dup2(capture, STDERR_FILENO);
    }
    void TearDown() override {
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        ::close(capture);
    }
    std::string Captured() {
        std::string text;
        char buf[4096];
        ssize_t n;
        ::lseek(capture, 0, SEEK_SET);
        while ((n = ::read(capture, buf, sizeof(buf))) > 0)
            text.append(buf, static_cast<size_t>(n));
        return text;
    }
    int capture = -1;
    int saved = -1;
};

TEST_F(DebugConsoleTest, DisabledConsoleNeitherOpensNorFormats) {
    CDebugConsole console;
    console.SetEnabled(false);
    int formatted = -1;
    console.Log("\n SendMsg : %s%n", "CM_MOVE", &formatted);
    EXPECT_EQ(formatted, -1); // the text was not formatted
    EXPECT_EQ(console.Open(), 0);
    EXPECT_EQ(console.Write("x"), 0); // nothing was opened
    EXPECT_EQ(Captured(), "");
}

TEST_F(DebugConsoleTest, EnabledConsoleWritesFormattedLines) {
    CDebugConsole console;
    console.SetEnabled(true);
    EXPECT_EQ(console.Write("early"), 0); // not open yet
    console.Log("\n RecvMsg : %s [%d]", "SM_WARP", 42);
    EXPECT_EQ(console.Write("\n raw"), 1);
    EXPECT_EQ(console.Open(), 1);
    EXPECT_EQ(Captured(), "\n RecvMsg : SM_WARP [42]\n raw");
    console.Close();
    EXPECT_EQ(console.Write("closed"), 0);
}

TEST_F(DebugConsoleTest, ConsoleThatCannotOpenStaysSilent) {
    CDebugConsole console;
    console.SetEnabled(true);
    ::close(STDERR_FILENO);
    EXPECT_EQ(console.Open(), 0);
    console.Log("lost");
    EXPECT_EQ(console.Write("lost"), 0);
    ::dup2(capture, STDERR_FILENO);
    EXPECT_EQ(Captured(), "");
}

TEST_F(DebugConsoleTest, LongLinesAreCutAtTheBuffer) {
    CDebugConsole console;
    console.SetEnabled(true);
    const std::string text(3000, 'x');
    console.Log("%s", text.c_str());
    EXPECT_EQ(Captured(), std::string(1023, 'x'));
}

TEST_F(DebugConsoleTest, EnvironmentSwitch) {
    const char* old = std::getenv("VERHOLT_CONSOLE");
    std::string keep = old ? old : "";
    struct Case {
        const char* value;
        bool enabled;
    } cases[] = {{"1", true}, {"yes", true}, {"0", false}, {"", false}, {nullptr, false}};
    for (const Case& c : cases) {
        if (c.value)
            ::setenv("VERHOLT_CONSOLE", c.value, 1);
        else
            ::unsetenv("VERHOLT_CONSOLE");
        CDebugConsole console;
        EXPECT_EQ(console.IsEnabled(), c.enabled) << (c.value ? c.value : "(unset)");
    }
    if (old)
        ::setenv("VERHOLT_CONSOLE", keep.c_str(), 1);
    else
        ::unsetenv("VERHOLT_CONSOLE");
}

} // namespace
