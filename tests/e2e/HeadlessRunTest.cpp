// Starts the client program headless with a launcher-style command line,
// waits until it has loaded and tried its login, and stops it with a signal.
#include "ChildProcess.h"
#include "fixtures/SampleFolder.h"
#include "pack/PackArchive.h"

#include <gtest/gtest.h>
#include <regex>

namespace {

using e2e::Child;
using e2e::ReadText;

// Runs the built client as a child process against a temporary game folder and judges it by its
// exit code and its captured stderr. The fixture makes the folder and its pack before each test; a
// test may then write settings, which has to come before the start, and reads the log through the
// same path the child writes to. One test ends the client by signal, the other expects it to end
// by itself.
class HeadlessRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        CPackArchive archive;
        ASSERT_EQ(archive.Create((dir.path / "main.cvf").c_str()), 1);
        ASSERT_GT(login.port, 0);
    }
    // Opening the stream truncates the file, so the second case, with an empty ruvo, keeps no
    // [Ruvo] section from the first.
    void WriteSettings(const std::string& ruvo) {
        std::ofstream(dir.path / "Verholt.ini", std::ios::binary)
            << ruvo << "[Server]\r\nLoginPort=" << login.port << "\r\n"
            << fixtures::kNoClientLimit;
    }
    bool Start(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {std::string(VERHOLT_BINARY_DIR) + "/verholt"};
        argv.insert(argv.end(), args.begin(), args.end());
        return client.Start(argv,
                            {"SDL_VIDEODRIVER=offscreen", "VERHOLT_GFX=gl", "VERHOLT_CONSOLE=1",
                             "VERHOLT_GAME_DIR=" + dir.path.string()},
                            dir.path / "stdout.txt", err);
    }
    std::string Log() { return ReadText(err); }

    e2e::TempFolder dir{"verholt-e2e"};
    e2e::ClosedPort login;
    Child client;
    // Initialised from dir, so it must stay declared after it.
    e2e::fs::path err = dir.path / "stderr.txt";
};

TEST_F(HeadlessRunTest, RunsItsLoopAndShutsDownCleanlyOnASignal) {
    struct Case {
        const char* ruvo;
        int sig;
    } cases[] = {
        {"[Ruvo]\r\nscreen=0\r\nwindowmode=1\r\n", SIGTERM}, // windowed 800 x 600
        {"", SIGINT},                                        // fake full screen, 1024 x 768
    };
    for (const Case& c : cases) {
        WriteSettings(c.ruvo);
        client = Child();
        // The password's words arrive as separate arguments, as an unquoted command line would
        // split them.
        ASSERT_TRUE(Start({"ABCDEFGHJKLMNPQRSTUVWa/108/1", "ID=tester", "PASS=very", "secret", "words"}));
        // Loaded, in its loop, and the automatic login was tried.
        ASSERT_TRUE(e2e::WaitForText(err, "CONNECT LOGIN SERVER", client, e2e::kStartTimeoutMs)) << Log();
        ASSERT_TRUE(client.Stop(c.sig, e2e::kStopTimeoutMs)) << "the client did not end\n" << Log();
        const std::string log = Log();
        ASSERT_EQ(client.ExitCode(), 0) << "status " << client.status << "\n" << log;
        EXPECT_NE(log.find("video driver: offscreen"), std::string::npos) << log;
        EXPECT_NE(log.find("gl renderer: "), std::string::npos) << log;
        // The loop ended on the signal and said so.
        EXPECT_TRUE(std::regex_search(log, std::regex(" Run : [0-9]+ updates in [0-9]+ ms"))) << log;
        // This word is an argument of its own, so a log line echoing the bare arguments fails here
        // too.
        EXPECT_EQ(log.find("secret"), std::string::npos) << "the password reached the log";
    }
}

TEST_F(HeadlessRunTest, AWrongVersionEndsAtOnce) {
    ASSERT_TRUE(Start({"ABCDEFGHJKLMNPQRSTUVWa", "107"}));
    ASSERT_TRUE(client.WaitForExit(e2e::kStopTimeoutMs)) << Log();
    EXPECT_EQ(client.ExitCode(), 0);
    EXPECT_NE(Log().find("Version Wrong(Update:107 Client:108"), std::string::npos) << Log();
    // No settings were written here: the client made this file, with its own 108 and not the 107
    // passed.
    EXPECT_EQ(ReadText(dir.path / "Verholt.ini"), "[Ruvo]\r\nversion=108\r\n");
}

} // namespace
