// The test server's command line and its refusals: each bad start ends with
// one message on standard error and a non-zero exit code.
#include "ChildProcess.h"

#include <gtest/gtest.h>

namespace {

using e2e::Child;
using e2e::ReadText;
namespace fs = std::filesystem;

// Starts the server program with a chosen command line, waits for it to end and judges it by its
// exit code and by what it wrote. Each test first writes its input files, then calls Run, then
// reads the two output files. The runs of one test share those paths, so a result has to be read
// before the next Run. The exact comparisons count on the files holding the output of the latest
// run alone.
class TestServerCliTest : public ::testing::Test {
protected:
    // Takes the arguments by value, since the program's path is put in front of them; callers pass
    // only what follows it.
    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), std::string(VERHOLT_BINARY_DIR) + "/testserver");
        client = Child();
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
        // returning int does not allow.
        EXPECT_TRUE(client.Start(args, {}, out, err));
        // A server that accepts its input goes on serving instead of ending. Killing it after the
        // timeout turns a wrongly accepted line into a failed check instead of a hang.
        if (!client.WaitForExit(e2e::kStopTimeoutMs))
            client.Stop(SIGKILL, e2e::kStopTimeoutMs);
        return client.ExitCode();
    }
    fs::path Write(const std::string& name, const std::string& text) {
        // The unnamed stream is destroyed at the end of this statement, so the text is flushed and
        // closed before the server opens the file. Binary mode keeps odd bytes as given, and a
        // second call with the same name replaces the text.
        std::ofstream(dir.path / name, std::ios::binary) << text;
        return dir.path / name;
    }

    // Has to stay above the two paths below: members are initialised in order of declaration, and
    // both are built from dir.path.
    e2e::TempFolder dir{"verholt-e2e-server"};
    Child client;
    fs::path out = dir.path / "stdout.txt", err = dir.path / "stderr.txt";
};

TEST_F(TestServerCliTest, HelpAndWrongArguments) {
    EXPECT_EQ(Run({"--help"}), 0);
    // rfind with position 0 can match only at the start, so 0 means the text begins with the usage
    // line. Help goes to standard output with code 0, wrong arguments to standard error with code
    // 2.
    EXPECT_EQ(ReadText(out).rfind("usage: testserver ", 0), 0u) << ReadText(out);
    EXPECT_EQ(ReadText(err), "");
    // An unknown option, a port above 65535 and an option without its value. The first element
    // spells out its type because the bare braces after it give nothing to deduce one from.
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--bogus"}, {"--port", "70000"}, {"--port"}}) {
        EXPECT_EQ(Run(args), 2) << args[0];
        EXPECT_EQ(ReadText(err).rfind("usage: testserver ", 0), 0u) << ReadText(err);
    }
}

TEST_F(TestServerCliTest, BadAccountFilesAreRefusedWithTheirBytesEscaped) {
    // The expected text follows the path in the message: a line number where one line is at fault,
    // none where the whole file holds no account. A backslash is itself written as \x5C, so an
    // escape in the message cannot be confused with the same characters in the file.
    struct Case {
        const char* what;
        std::string text;
        std::string says;
    } cases[] = {
        {"empty", "", ": no account"},
        {"comments only", "# nothing here\n\n", ": no account"},
        {"a control byte and a bad byte", "account hero secret\nacc\x01ount\xFF x y\n",
         ":2: unknown line kind acc\\x01ount\\xFF"},
        {"a backslash", "account a\\b x\naccount a\\b y\n", ":2: account a\\x5Cb given twice"},
        {"UTF-8 kept", "\xEA\xB3\x84\xEC\xA0\x95 x y\n", ":1: unknown line kind \xEA\xB3\x84\xEC\xA0\x95"},
        {"four quests", "account q q\ncharacter q 1 Q 0 1 quests=101:1:0,102:1:0,110:1:0,120:1:0\n",
         ":2: expected: character"},
        {"a quest without its count", "account q q\ncharacter q 1 Q 0 1 quests=101:1\n",
         ":2: expected: character"},
        {"quest 0", "account q q\ncharacter q 1 Q 0 1 quests=0:1:0\n", ":2: expected: character"},
    };
    for (const Case& c : cases) {
        const fs::path accounts = Write("accounts.txt", c.text);
        // Port 0 lets the system pick a free port, so a busy one cannot be the cause of the exit
        // code 1.
        EXPECT_EQ(Run({"--port", "0", "--accounts", accounts.string()}), 1) << c.what;
        const std::string e = ReadText(err);
        EXPECT_EQ(e.rfind("testserver: " + accounts.string(), 0), 0u) << c.what << "\n" << e;
        EXPECT_NE(e.find(c.says), std::string::npos) << c.what << "\n" << e;
        // One newline in all: a single message, whatever bytes the file held.
        EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << c.what << "\n" << e;
        EXPECT_EQ(ReadText(out), "") << c.what;
    }
}

TEST_F(TestServerCliTest, BadCommunityLinesAreNamed) {
    const char* cases[] = {
        "community 100 party333 me Abcdefghijkl 0 1\n",     // a name of 12 bytes
        "community 100 party333 me A 256 1\n",              // a job above 255
        "community 100 party332 5\n",                       // no id
        "community 100 guild442 8\n",                       // no such sample guild
        "community 100 guild443 7 me 1 Abcdefghijklmnop\n", // a text of 16 bytes
        "community 100 party999 1 2\n",
        "community x party334 me 1\n",
    };
    const std::string accounts = std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/accounts.txt";
    for (const char* line : cases) {
        const fs::path zone = Write("zone.txt", std::string("map 1 64\n") + line);
        EXPECT_EQ(Run({"--port", "0", "--accounts", accounts, "--zone", zone.string()}), 1) << line;
        const std::string e = ReadText(err);
        EXPECT_NE(e.find(zone.string() + ":2: community <ms"), std::string::npos) << line << "\n" << e;
    }
}

// The character-state steps and the own health take only their words.
TEST_F(TestServerCliTest, BadStateStepsAreNamed) {
    // The expected text differs by keyword, because the message shows the form of the line that
    // was refused.
    const struct {
        const char* line;
        const char* says;
    } cases[] = {
        {"step 100 charstate 256 -1 self 1 1\n", ":2: step <ms>"}, // a category above 255
        {"step 100 charstate 0 -2 self 1 1\n", ":2: step <ms>"},   // a kind below -1
        {"step 100 charstate 0 -1 me 1 1\n", ":2: step <ms>"},     // no id
        {"step 100 charstate 0 -1 self 1\n", ":2: step <ms>"},     // no switch
        {"step 100 aura self 256 1\n", ":2: step <ms>"},
        {"step 100 playerdie -3\n", ":2: step <ms>"},
        {"step 100 npcdie 5\n", ":2: step <ms>"},
        {"step 100 job 300\n", ":2: step <ms>"},
        {"step 100 ammo 1\n", ":2: step <ms>"},
        {"ownhealth 0\n", ":2: ownhealth <1..1000000>"},
    };
    const std::string accounts = std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/accounts.txt";
    for (const auto& c : cases) {
        const fs::path zone = Write("zone.txt", std::string("map 1 64\n") + c.line);
        EXPECT_EQ(Run({"--port", "0", "--accounts", accounts, "--zone", zone.string()}), 1) << c.line;
        const std::string e = ReadText(err);
        EXPECT_NE(e.find(zone.string() + c.says), std::string::npos) << c.line << "\n" << e;
    }
}

// The reward-board step takes a value, a guild id (-1 none) and at most
// ten rewards of a code 1.. and a count 0..9999.
TEST_F(TestServerCliTest, BadRewardStepsAreNamed) {
    // The numeric cases sit one past their limits: -2 under -1, 0 under 1, 10000 over 9999, eleven
    // rewards over ten.
    const char* lines[] = {
        "step 100 reward 77\n",                                                 // no guild id
        "step 100 reward 77 -2\n",                                              // a guild id below -1
        "step 100 reward 77 0 0x10024101\n",                                    // a reward without its count
        "step 100 reward 77 0 0:1\n",                                           // code 0
        "step 100 reward 77 0 5:10000\n",                                       // a count above 9999
        "step 100 reward 77 0 1:1 2:1 3:1 4:1 5:1 6:1 7:1 8:1 9:1 10:1 11:1\n", // eleven rewards
    };
    const std::string accounts = std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/accounts.txt";
    for (const char* line : lines) {
        const fs::path zone = Write("zone.txt", std::string("map 1 64\n") + line);
        EXPECT_EQ(Run({"--port", "0", "--accounts", accounts, "--zone", zone.string()}), 1) << line;
        const std::string e = ReadText(err);
        EXPECT_NE(e.find(zone.string() + ":2: step <ms>"), std::string::npos) << line << "\n" << e;
    }
}

TEST_F(TestServerCliTest, BadHorseLinesAreNamed) {
    std::string twelve;
    for (int k = 0; k < 12; ++k)
        twelve += "horse 1001 H" + std::to_string(k) + " 0 1 50 0 1\n";
    struct Case {
        const char* what;
        std::string text;
        std::string says;
    } cases[] = {
        {"grade 8", "horse 1001 Dun 0 3 60 8 2\n", ":2: horse <owner id>"},
        {"colour 32", "horse 1001 Dun 0 3 60 1 32\n", ":2: horse <owner id>"},
        {"owner 0", "horse 0 Dun 0 3 60 1 2\n", ":2: horse <owner id>"},
        {"a name of 13 bytes", "horse 1001 Abcdefghijklm 0 3 60 1 2\n", ":2: horse <owner id>"},
        {"five gear codes", "horse 1001 Dun 0 3 60 1 2 1,2,3,4,5\n", ":2: horse <owner id>"},
        {"an empty gear code", "horse 1001 Dun 0 3 60 1 2 1,,3\n", ":2: horse <owner id>"},
        {"twelve horses", twelve, ":13: character 1001 owns more than 11 horses"},
        {"an unknown step", "horsestep 100 speed 3\n", ":2: horsestep <ms>"},
        {"a level above 255", "horsestep 100 level 256\n", ":2: horsestep <ms>"},
    };
    const std::string accounts = std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/accounts.txt";
    for (const Case& c : cases) {
        const fs::path zone = Write("zone.txt", "map 1 64\n" + c.text);
        EXPECT_EQ(Run({"--port", "0", "--accounts", accounts, "--zone", zone.string()}), 1) << c.what;
        const std::string e = ReadText(err);
        EXPECT_NE(e.find(zone.string() + c.says), std::string::npos) << c.what << "\n" << e;
    }
}

TEST_F(TestServerCliTest, APortInUseIsNamed) {
    // A listening socket holds the port.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // The zeroed port makes bind choose a free one, which getsockname then reads back. The socket
    // stays open until the server has ended, or the port would be free again.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const std::string port = std::to_string(ntohs(addr.sin_port));
    // A valid account file leaves the busy port as the only reason to refuse.
    const fs::path accounts = Write("accounts.txt", "account hero secret\n");
    EXPECT_EQ(Run({"--port", port, "--accounts", accounts.string()}), 1);
    // The whole text is compared, including the system's own wording for the error.
    EXPECT_EQ(ReadText(err),
              "testserver: cannot listen on login port " + port + ": Address already in use\n");
    ::close(fd);
}

} // namespace
