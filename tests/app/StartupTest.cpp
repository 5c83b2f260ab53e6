// Start-up from the launcher: command line, version query, updater file
// replacement, update notice and the running-client limit.
#include "AppFixture.h"

#include "app/ServerSettings.h"
#include "app/WinMain.h"
#include "platform/Clock.h"
#include "platform/Profile.h"
#include "platform/TextEncoding.h"

#include <chrono>
#include <thread>

namespace {

const std::string kToken = "ABCDEFGHJKLMNPQRSTUVWa"; // 21 letters of the set, then a lower-case letter

class CommandLineTest : public AppTest {};

TEST_F(CommandLineTest, ParsesTheLaunchersCommandLine) {
    struct Case {
        std::string line;
        bool ok;
        const char* id;
        const char* password;
        int autoLogin;
    } cases[] = {
        {kToken + " 108", true, "", "", 0},
        {kToken + "/108/1", true, "", "", 1},
        {kToken + " 108 01", true, "", "", 1},
        {kToken + " 108 2", true, "", "", 0},
        {kToken + " 108abc 1", true, "", "", 1},
        {kToken + " 0108", true, "", "", 0},
        {kToken + "xyz 108", true, "", "", 0},
        {"WVUTSRQPNMLKJHGFEDCBA9 108", true, "", "", 0},
        {kToken + " 108 1 ID=player one PASS=my secret pass", true, "player", "my secret pass", 1},
        {kToken + " 108 1 ID=" + std::string(40, 'i'), true, "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii", "", 1},
        {kToken + " 108 PASS=" + std::string(40, 'p'), true, "", "pppppppppppppppppppppppppppppppp", 0},
        {"ABCDEFGHJKLMNPQRSTUVWA 108", false, "", "", 0}, // 22 letters of the set
        {"ABCDEFGHJKLMNPQRSTUV 108", false, "", "", 0},   // 20 letters
        {"ABCDEFGHJKLMNPQRSTUVa 108", false, "", "", 0},  // 21 characters
        {"abcdefghjklmnpqrstuvwa 108", false, "", "", 0}, // letters outside the set
        {"ABCDEFGHJKLMNPQRSTUVW_ 108", false, "", "", 0}, // 22nd neither digit nor lower case
        {"bad 108 ID=kept PASS=kept too", false, "kept", "kept too", 0},
    };
    for (const Case& c : cases) {
        std::memset(&g_LoginInfo, 0, sizeof(g_LoginInfo));
        CClientApp app(dir.string());
        std::string line = c.line;
        EXPECT_EQ(app.ParseCommandLine(line.data()), c.ok) << c.line;
        EXPECT_STREQ(g_LoginInfo.szUserId, c.id) << c.line;
        EXPECT_STREQ(g_LoginInfo.szPassword, c.password) << c.line;
        EXPECT_EQ(app.m_bAutoLogin, c.autoLogin) << c.line;
    }
    EXPECT_TRUE(boxes.empty()); // neither a good line nor a wrong token says anything
}

TEST_F(CommandLineTest, NoWordsAskForTheLauncher) {
    CClientApp app(dir.string());
    EXPECT_FALSE(app.ParseCommandLine(nullptr));
    EXPECT_TRUE(boxes.empty());
    for (std::string line : {"", "  / "}) {
        EXPECT_FALSE(app.ParseCommandLine(line.data()));
    }
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Verholt.exe execute please");
    EXPECT_EQ(boxes[0].title, "");
}

TEST_F(CommandLineTest, AVersionMismatchWritesTheVersionAndClosesTheUpdater) {
    WriteFile("verholt.INI", "[Ruvo]\r\nscreen=8\r\n");
    windows.open["RuvoUpdater"] = 1;
    CClientApp app(dir.string());
    std::string line = kToken + " 107 1";
    EXPECT_FALSE(app.ParseCommandLine(line.data()));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Version Wrong(Update:107 Client:108");
    EXPECT_EQ(boxes[0].title, "Error");
    EXPECT_EQ(boxes[1].text, plat::Cp949FromUtf8("종료 후 베르홀트을 다시한번 실행해 주십시오."));
    EXPECT_EQ(boxes[1].title, "Info");
    EXPECT_EQ(ReadFile("verholt.INI"), "[Ruvo]\r\nscreen=8\r\nversion=108\r\n");
    ASSERT_EQ(windows.sent.size(), 1u);
    EXPECT_EQ(windows.sent[0].msg, 0x0010u);
    EXPECT_EQ(app.m_bAutoLogin, 0);

    // A token without a version is refused the same way.
    boxes.clear();
    std::string bare = kToken;
    EXPECT_FALSE(app.ParseCommandLine(bare.data()));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].text, "Version Wrong(Update:0 Client:108");
}

TEST_F(CommandLineTest, TheVersionQueryOnlyShowsTheVersion) {
    CClientApp app(dir.string());
    for (const char* word : {"vadevirazo", g_ServerSettings.strVersionWord2.c_str()}) {
        boxes.clear();
        EXPECT_EQ(RunClient(app, word), 0);
        ASSERT_EQ(boxes.size(), 1u) << word;
        EXPECT_EQ(boxes[0].text, "Ver = 108 May 28 2020   13:28:07");
        EXPECT_EQ(boxes[0].title, "GG");
    }
    boxes.clear();
    EXPECT_EQ(RunClient(app, "vadevirazo "), 0); // a wrong token, refused silently
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(app.IsReady());
}

// The updater's window and the clock are fakes; the files are real.
class UpdaterTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        plat::SetGameFolder(dir.string());
        plat::SetClock(&clock);
    }
    void TearDown() override {
        plat::SetClock(nullptr);
        AppTest::TearDown();
    }
    plat::ManualClock clock{1000000};
};

TEST_F(UpdaterTest, NothingPendingLooksForNoWindow) {
    windows.open["RuvoUpdater"] = 1;
    EXPECT_FALSE(ReplaceUpdaterFile("Verholt.exe", "Verholt.dat", true));
    EXPECT_TRUE(windows.sent.empty());
    EXPECT_EQ(clock.WaitedMicroseconds(), 0u);
}

TEST_F(UpdaterTest, ClosesTheUpdaterAndReplacesItsFile) {
    WriteFile("verholt.exe", "old");
    WriteFile("Verholt.dat", "new");
    windows.open["RuvoUpdater"] = 1;
    EXPECT_TRUE(ReplaceUpdaterFile("Verholt.exe", "Verholt.dat", true));
    ASSERT_EQ(windows.sent.size(), 1u);
    EXPECT_EQ(windows.sent[0].title, "RuvoUpdater");
    EXPECT_EQ(ReadFile("verholt.exe"), "new");
    EXPECT_FALSE(std::filesystem::exists(dir / "Verholt.dat"));
}

TEST_F(UpdaterTest, AnUpdaterThatStaysOpenStopsTheReplacementAfterFourSeconds) {
    WriteFile("Verholt.exe", "old");
    WriteFile("Verholt.dat", "new");
    windows.open["RuvoUpdater"] = 1;
    windows.bCloseOnRequest = false;
    EXPECT_FALSE(ReplaceUpdaterFile("Verholt.exe", "Verholt.dat", true));
    EXPECT_GT(clock.WaitedMicroseconds(), 4000000u);
    EXPECT_LT(clock.WaitedMicroseconds(), 4100000u);
    EXPECT_EQ(ReadFile("Verholt.exe"), "old");
    EXPECT_EQ(ReadFile("Verholt.dat"), "new");
}

TEST_F(UpdaterTest, AMissingProgramFileIsReplacedToo) {
    WriteFile("Verholt.dat", "new");
    EXPECT_TRUE(ReplaceUpdaterFile("Verholt.exe", "Verholt.dat", false));
    EXPECT_EQ(ReadFile("Verholt.exe"), "new");
}

TEST_F(UpdaterTest, TheNoticeComesFromTheLastDataLine) {
    struct Case {
        const char* file; // nullptr: no file
        const char* caption;
        const char* text;
    } cases[] = {
        {nullptr, "", ""},
        {"1\tFirst\tOne\r\n2\tSecond\tTwo\r\n; comment\r\n\r\n", "Second", "Two"},
        {"; only a comment\n", "", ""},
        {"7\tCaptionOnly\n", "CaptionOnly", ""},
        {"1\tAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\tText\n", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "Text"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir / "0000.dat");
        if (c.file)
            WriteFile("0000.dat", c.file);
        CClientApp app(dir.string());
        EXPECT_EQ(app.LoadUpdateNotice(), 1);
        EXPECT_STREQ(app.m_szUpdateCaption, c.caption) << (c.file ? c.file : "(none)");
        EXPECT_STREQ(app.m_szUpdateText, c.text) << (c.file ? c.file : "(none)");
    }
}

TEST_F(UpdaterTest, AfterAReplacementTheNoticeShowsAndTheUpdaterStartsAgain) {
    WriteFile("0000.dat", "1\tUpdate\tThe updater was renewed.\r\n");
    WriteFile("Verholt.dat", "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
    std::filesystem::permissions(dir / "Verholt.dat", std::filesystem::perms::owner_all);
    CClientApp app(dir.string());
    EXPECT_EQ(app.ApplyUpdaterUpdate(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Update");
    EXPECT_EQ(boxes[0].text, "The updater was renewed.");
    for (int i = 0; i < 500 && !std::filesystem::exists(dir / "started"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(dir / "started"));
    // With nothing pending the start goes on.
    boxes.clear();
    EXPECT_EQ(app.ApplyUpdaterUpdate(), 1);
    EXPECT_TRUE(boxes.empty());
}

class ClientLimitTest : public AppTest {};

TEST_F(ClientLimitTest, TheTenthClientDoesNotStart) {
    const std::string saved = g_ServerSettings.strClientExeName;
    g_ServerSettings.strClientExeName = "verholt";
    processes.names = {"bash", "VERHOLT", "verholt", "Verholt-old", "my_verholt_copy", "init"};
    for (int i = 0; i < 5; ++i)
        processes.names.push_back("verHOLT");
    EXPECT_FALSE(IsTooManyClientsRunning()); // nine
    processes.names.push_back("verholt");
    EXPECT_TRUE(IsTooManyClientsRunning()); // ten
    processes.bWorks = false;
    EXPECT_FALSE(IsTooManyClientsRunning()); // no snapshot, no limit
    g_ServerSettings.strClientExeName = saved;
}

TEST_F(ClientLimitTest, ByDefaultTheClientCountsCopiesOfItself) {
    processes.names.assign(10, "TEST_APP");
    EXPECT_TRUE(IsTooManyClientsRunning());
    processes.names.assign(10, "other");
    EXPECT_FALSE(IsTooManyClientsRunning());
}

TEST_F(ClientLimitTest, CreateRefusesTheTenthClientSilently) {
    processes.names.assign(10, "test_app");
    CClientApp app(dir.string());
    EXPECT_EQ(RunClient(app, (kToken + " 108").c_str()), 0);
    EXPECT_EQ(app.GetCreateFailure(), CClientApp::CreateFailure::TooManyClients);
    EXPECT_TRUE(boxes.empty());
}

} // namespace
