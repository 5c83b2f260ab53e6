/*
 * Checks the debug console by the bytes that arrive at descriptor 2. The fixture points standard
 * error at a temporary file, a test drives a console object, and Captured reads the file back. Log
 * opens the console when needed, while Write does nothing until it is open. The descriptor is
 * shared by the whole process, so tests that close or redirect it put the file back, and TearDown
 * restores the original.
 */
#include "app/DebugConsole.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// Sends standard error into a temporary file for the length of a test.
class DebugConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Text still buffered from before must go to the real standard error, not into the
        // capture.
        std::fflush(stderr);
        char path[] = "/tmp/verholt-console-XXXXXX";
        // The name is removed right after this; the open descriptor keeps the file alive, so
        // nothing is left behind even after a crash.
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
    // Gives everything since SetUp, not just what is new. The descriptor shares its file position
    // with standard error, and reading to the end leaves it where later writes belong.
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
    // %n stores the number of characters so far, so formatting would turn the -1 into 19.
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
    // Works now because Log has opened the console.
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
    // 1023 characters and a terminator fill 1024 bytes; the rest is dropped, not carried over to
    // another line.
    EXPECT_EQ(Captured(), std::string(1023, 'x'));
}

// Korean lines (code page 949 inside the client) reach a terminal as UTF-8,
// while a file keeps the bytes as logged.
TEST_F(DebugConsoleTest, KoreanReachesATerminalAsUtf8AndAFileAsLogged) {
    const std::string cp949 = "\n RecvMsg : \xC1\xBE\xB7\xE1 (\xC7\xD1)"; // "종료", "한"
    {
        CDebugConsole console;
        console.SetEnabled(true);
        console.Log("%s", cp949.c_str());
        EXPECT_EQ(Captured(), cp949);
    }

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    // Raw mode, because a terminal normally turns "\n" into "\r\n" on output and the comparison
    // would fail.
    termios raw{};
    ASSERT_EQ(::tcgetattr(terminal, &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(terminal, TCSANOW, &raw), 0);
    ::dup2(terminal, STDERR_FILENO);
    {
        CDebugConsole console;
        console.SetEnabled(true);
        console.Log("%s", cp949.c_str());
    }
    ::dup2(capture, STDERR_FILENO);
    const std::string expected = "\n RecvMsg : 종료 (한)";
    std::string shown;
    // Output may arrive in pieces, so this reads until all 24 bytes are there (21 in code page
    // 949). A wait of ten seconds without data ends the loop, and the comparison then fails
    // instead of the test hanging.
    while (shown.size() < expected.size()) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 10000) != 1)
            break;
        char buf[256];
        const ssize_t n = ::read(master, buf, sizeof(buf));
        if (n <= 0)
            break;
        shown.append(buf, static_cast<size_t>(n));
    }
    ::close(terminal);
    ::close(master);
    EXPECT_EQ(shown, expected);
}

TEST_F(DebugConsoleTest, EnvironmentSwitch) {
    const char* old = std::getenv("VERHOLT_CONSOLE");
    // Copied, because changing the variable may invalidate the text old points to; afterwards old
    // only tells whether it was set.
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
        // Made after the variable is set, so that each case sees its own value. Unset, empty and
        // "0" mean off.
        CDebugConsole console;
        EXPECT_EQ(console.IsEnabled(), c.enabled) << (c.value ? c.value : "(unset)");
    }
    if (old)
        ::setenv("VERHOLT_CONSOLE", keep.c_str(), 1);
    else
        ::unsetenv("VERHOLT_CONSOLE");
}

} // namespace
