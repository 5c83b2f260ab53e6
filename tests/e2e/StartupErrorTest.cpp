// The client program started the wrong way or on a folder without its data:
// it says why on standard error and ends with an exit code that tells.
#include "ChildProcess.h"
#include "fixtures/SampleFolder.h"
#include "pack/PackArchive.h"

#include <gtest/gtest.h>
#include <regex>

namespace {

using e2e::Child;
using e2e::ReadText;
namespace fs = std::filesystem;

// A full first argument. The usage test passes the same text cut before its first slash and
// expects exit code 2 for it.
const std::string kLine = "ABCDEFGHJKLMNPQRSTUVWa/108/1";

// Runs share one temporary folder and one pair of output files. The tests count messages per run,
// so they rely on each start beginning those files afresh.
class StartupErrorTest : public ::testing::Test {
protected:
    // Runs the client on the game folder and waits for its end.
    int Run(const std::vector<std::string>& args, const fs::path& game) {
        std::vector<std::string> argv = {std::string(VERHOLT_BINARY_DIR) + "/verholt"};
        argv.insert(argv.end(), args.begin(), args.end());
        EXPECT_TRUE(client.Start(argv,
                                 {"SDL_VIDEODRIVER=offscreen", "VERHOLT_GFX=null", "VERHOLT_SOUND=none",
                                  "VERHOLT_CONSOLE=1", "VERHOLT_GAME_DIR=" + game.string()},
                                 out, err));
        EXPECT_TRUE(client.WaitForExit(e2e::kStopTimeoutMs)) << ReadText(err);
        return client.ExitCode();
    }
    // Counts occurrences, not lines: two hits on one line give 2. The search resumes one character
    // after each hit, so overlapping hits count too ("aa" in "aaa" gives 2).
    static int CountLines(const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    // Must stay above out and err, which are built from its path; members are initialised in
    // declaration order. Being first, it is also destroyed last, after client.
    e2e::TempFolder dir{"verholt-e2e-start"};
    Child client;
    fs::path out = dir.path / "stdout.txt", err = dir.path / "stderr.txt";
};

TEST_F(StartupErrorTest, AGameFolderWithoutReadableMainCvfIsNamedAndEndsTheStart) {
    struct Case {
        const char* what;
        const char* says;
    } cases[] = {
        {"missing", "has no \"main.cvf\""},
        {"a folder in its place", "Can not read \"main.cvf\""},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder, for example "game missing", so nothing carries over and
        // the quoted path in the message has spaces in it.
        const fs::path game = dir.path / (std::string("game ") + c.what);
        fs::create_directories(game);
        // A directory under the archive's name exists but can't be read as a file, which separates
        // "Can not read" from "has no".
        if (std::string(c.what) != "missing")
            fs::create_directory(game / "main.cvf");
        client = Child();
        EXPECT_EQ(Run({kLine, "ID=hero", "PASS=secret"}, game), 1) << c.what;
        const std::string log = ReadText(err);
        // One message that names the file and the folder.
        EXPECT_NE(log.find(c.says), std::string::npos) << c.what << "\n" << log;
        EXPECT_NE(log.find("\"" + game.string() + "\""), std::string::npos) << c.what << "\n" << log;
        // Nothing was started: no device, no loading, no connection.
        EXPECT_EQ(log.find("gfx backend"), std::string::npos) << log;
        EXPECT_EQ(log.find("CONNECT"), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(game / "error.log"));
    }
}

// Wrong arguments give exit code 2 and the usage on standard error; an explicit --help is a
// success, with 0 and the usage on standard output. Both streams are counted, so a usage text on
// the wrong one or printed twice fails.
TEST_F(StartupErrorTest, ALineThatIsNotTheLaunchersPrintsTheUsage) {
    const fs::path game = dir.path / "game";
    fs::create_directories(game);
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        bool usageOnOut;
        bool usageOnErr;
    } cases[] = {
        {{}, 2, false, true},
        {{"hello"}, 2, false, true},
        {{"--version"}, 2, false, true},
        {{"ABCDEFGHJKLMNPQRSTUVWa"}, 2, false, true}, // a token without the update version
        {{"--help"}, 0, true, false},
    };
    for (const Case& c : cases) {
        client = Child();
        // The first case has no arguments, so args[0] would be out of range there.
        const std::string line = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(Run(c.args, game), c.exitCode) << line;
        const std::string o = ReadText(out), e = ReadText(err);
        EXPECT_EQ(CountLines(o, "usage: verholt "), c.usageOnOut ? 1 : 0) << line << "\n" << o;
        EXPECT_EQ(CountLines(e, "usage: verholt "), c.usageOnErr ? 1 : 0) << line << "\n" << e;
    }
    // None of them touched the game folder.
    EXPECT_TRUE(fs::is_empty(game));
}

TEST_F(StartupErrorTest, LogsThatCannotBeWrittenAreReportedOnceAndTheClientGoesOn) {
    const fs::path game = dir.path / "game";
    // Directories sitting at the log paths make opening them as files fail, whatever the user's
    // permissions.
    fs::create_directories(game / "error.log");
    fs::create_directories(game / "loading_log.txt");
    {
        // The inner scope destroys the archive object before the client starts and reads main.cvf.
        CPackArchive archive;
        ASSERT_EQ(archive.Create((game / "main.cvf").c_str()), 1);
    }
    e2e::ClosedPort login;
    std::ofstream(game / "Verholt.ini", std::ios::binary) << "[Server]\r\nLoginPort=" << login.port << "\r\n"
                                                          << fixtures::kNoClientLimit;
    // Started directly rather than through Run, because this client is expected to keep running
    // until it is stopped.
    ASSERT_TRUE(client.Start(
        {std::string(VERHOLT_BINARY_DIR) + "/verholt", kLine, "ID=hero", "PASS=secret"},
        {"VERHOLT_GFX=null", "VERHOLT_SOUND=none", "VERHOLT_CONSOLE=1", "VERHOLT_GAME_DIR=" + game.string()},
        out, err));
    // Getting as far as the login connection shows that the unwritable logs did not end the start.
    ASSERT_TRUE(e2e::WaitForText(err, "CONNECT LOGIN SERVER", client, e2e::kStartTimeoutMs)) << ReadText(err);
    ASSERT_TRUE(client.Stop(SIGTERM, e2e::kStopTimeoutMs)) << ReadText(err);
    EXPECT_EQ(client.ExitCode(), 0);
    const std::string log = ReadText(err);
    // Two logs are blocked but one message is expected, and it names error.log.
    EXPECT_EQ(CountLines(log, "logs are off"), 1) << log;
    EXPECT_NE(log.find("logs are off: \"" + (game / "error.log").string() + "\" can not be written"),
              std::string::npos)
        << log;
}

} // namespace
