// Start-up from the launcher: command line, version query, updater file
// replacement, update notice and the running-client limit.
#include "AppFixture.h"
#include "e2e/ChildProcess.h"

#include "app/ServerSettings.h"
#include "app/WinMain.h"
#include "platform/Clock.h"
#include "platform/Profile.h"
#include "platform/TextEncoding.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Tests that need a line to get past the token check start it with this value.
const std::string kToken = "ABCDEFGHJKLMNPQRSTUVWa"; // 21 letters of the set, then a lower-case letter

class CommandLineTest : public AppTest {};

// Blanks and slashes both separate the words: token, version, auto-login flag. Numbers are read
// from the leading digits, so "0108" and "108abc" both match version 108, and the flag is set by
// the value 1 but not by 2. The id ends at the next blank, while the password runs to the end of
// the line, blanks included.
TEST_F(CommandLineTest, ParsesTheLaunchersCommandLine) {
    using Result = CClientApp::CommandLine;
    struct Case {
        std::string line;
        // A refused token does not stop the reading of ID= and PASS=: the line starting with "bad"
        // still fills both. The auto-login flag stays 0 for a wrong version, even when the line
        // asks for it with a 1.
        Result result;
        const char* id;
        const char* password;
        int autoLogin;
    } cases[] = {
        {kToken + " 108", Result::Start, "", "", 0},
        {kToken + "/108/1", Result::Start, "", "", 1},
        {kToken + " 108 01", Result::Start, "", "", 1},
        {kToken + " 108 2", Result::Start, "", "", 0},
        {kToken + " 108abc 1", Result::Start, "", "", 1},
        {kToken + " 0108", Result::Start, "", "", 0},
        {kToken + "xyz 108", Result::Start, "", "", 0},
        {"WVUTSRQPNMLKJHGFEDCBA9 108", Result::Start, "", "", 0},
        {kToken + " 108 1 ID=player one PASS=my secret pass", Result::Start, "player", "my secret pass", 1},
        {kToken + " 108 1 ID=" + std::string(40, 'i'), Result::Start, "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii", "",
         1},
        {kToken + " 108 PASS=" + std::string(40, 'p'), Result::Start, "", "pppppppppppppppppppppppppppppppp",
         0},
        {"ABCDEFGHJKLMNPQRSTUVWA 108", Result::BadToken, "", "", 0}, // 22 letters of the set
        {"ABCDEFGHJKLMNPQRSTUV 108", Result::BadToken, "", "", 0},   // 20 letters
        {"ABCDEFGHJKLMNPQRSTUVa 108", Result::BadToken, "", "", 0},  // 21 characters
        {"abcdefghjklmnpqrstuvwa 108", Result::BadToken, "", "", 0}, // letters outside the set
        {"ABCDEFGHJKLMNPQRSTUVW_ 108", Result::BadToken, "", "", 0}, // 22nd neither digit nor lower case
        {"bad 108 ID=kept PASS=kept too", Result::BadToken, "kept", "kept too", 0},
        {"", Result::NoWords, "", "", 0},
        {"  / ", Result::NoWords, "", "", 0},
        {kToken, Result::NoVersion, "", "", 0},
        {kToken + " 107 1", Result::WrongVersion, "", "", 0},
        {kToken + " abc", Result::WrongVersion, "", "", 0},
    };
    // The settings file and the open updater window are here so that the checks at the end can
    // show that parsing touched neither.
    WriteFile("Verholt.ini", "[Ruvo]\r\nscreen=8\r\n");
    windows.open["RuvoUpdater"] = 1;
    for (const Case& c : cases) {
        // The login data is global, so it is cleared for each case. Otherwise the id of one line
        // could satisfy the check of the next.
        std::memset(&g_LoginInfo, 0, sizeof(g_LoginInfo));
        CClientApp app(dir.string());
        // The parse takes a writable buffer. It gets a copy, so the case's own line stays whole
        // for the failure messages.
        std::string line = c.line;
        EXPECT_EQ(app.ParseCommandLine(line.data()), c.result == Result::Start) << c.line;
        EXPECT_EQ(app.GetCommandLineResult(), c.result) << c.line;
        EXPECT_STREQ(g_LoginInfo.szUserId, c.id) << c.line;
        EXPECT_STREQ(g_LoginInfo.szPassword, c.password) << c.line;
        EXPECT_EQ(app.m_bAutoLogin, c.autoLogin) << c.line;
    }
    CClientApp app(dir.string());
    // A null pointer has a result of its own, apart from the one for a line without words.
    EXPECT_FALSE(app.ParseCommandLine(nullptr));
    EXPECT_EQ(app.GetCommandLineResult(), Result::Null);
    // Reading the line says nothing, writes nothing and leaves the updater alone.
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(windows.sent.empty());
    EXPECT_EQ(ReadFile("Verholt.ini"), "[Ruvo]\r\nscreen=8\r\n");
}

// The password is blanked in the argument memory (the bytes, not only the
// strings): from the first "PASS=" to the end, as the parse reads it.
TEST_F(CommandLineTest, ThePasswordIsBlankedInTheArguments) {
    struct Case {
        std::vector<std::string> args; // without the program name
        // Since the password runs to the end, later arguments belong to it: after "PASS=my" the
        // arguments "secret" and "ID=x" become 6 and 4 zero bytes. A "PASS=" inside a word counts
        // too: behind "xPASS=" the 12 bytes of "one PASS=two" are cleared, the blank included.
        // "ID=PASS" has no equals sign after PASS and stays as it is.
        std::vector<std::string> kept; // each argument's bytes afterwards
    } cases[] = {
        {{kToken + "/108/1", "ID=hero", "PASS=secret"},
         {kToken + "/108/1", "ID=hero", "PASS=" + std::string(6, '\0')}},
        {{kToken, "108", "PASS=my", "secret", "ID=x"},
         {kToken, "108", "PASS=" + std::string(2, '\0'), std::string(6, '\0'), std::string(4, '\0')}},
        {{kToken + " 108 1 xPASS=one PASS=two"}, {kToken + " 108 1 xPASS=" + std::string(12, '\0')}},
        {{kToken + "/108/1", "PASS="}, {kToken + "/108/1", "PASS="}},
        {{kToken + "/108/1", "ID=PASS"}, {kToken + "/108/1", "ID=PASS"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> store = {"verholt"};
        store.insert(store.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        // The pointers are taken once the store is complete, because adding a string later could
        // move the others and leave the pointers dangling.
        for (std::string& a : store)
            argv.push_back(a.data());
        // The array ends with a null pointer as the one given to main does, and the count passed
        // below leaves it out.
        argv.push_back(nullptr);
        BlankPasswordArguments(static_cast<int>(store.size()), argv.data());
        // This check is fatal because the loop below indexes the store by the size of the expected
        // list.
        ASSERT_EQ(store.size(), c.kept.size() + 1);
        EXPECT_EQ(store[0], "verholt");
        // Comparing whole strings covers the zero bytes and the length as well, where a C string
        // comparison would end at the first zero.
        for (size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_EQ(store[i + 1], c.kept[i]) << c.args[0] << " argument " << i + 1;
    }
}

// What the entry point answers to lines that do not start the client: its
// exit code, the message boxes and the lines on standard output and error.
TEST_F(CommandLineTest, TheEntryPointAnswersEveryRefusedLine) {
    const std::string usage = std::string(kUsage) + "\n";
    struct Case {
        std::string line;
        // A refused line ends with 2, and help and the version query end with 0. Usage goes to
        // standard error for a refusal but to standard output when it was asked for. A line
        // without words also brings up a box, while a wrong or lone token does not. The version
        // word must be the whole line, so one blank after it turns it into a wrong token.
        int exitCode;
        std::vector<std::string> boxTexts;
        std::string out;
        std::string err;
    } cases[] = {
        {"", 2, {"Verholt.exe execute please"}, "", usage},
        {" / ", 2, {"Verholt.exe execute please"}, "", usage},
        {"bad 108", 2, {}, "", usage},
        {"vadevirazo ", 2, {}, "", usage}, // not the version query: a wrong token
        {kToken, 2, {}, "", usage},
        {"--help", 0, {}, usage, ""},
        {"-h", 0, {}, usage, ""},
        {"vadevirazo", 0, {"Ver = 108 May 28 2020   13:28:07"}, "", ""},
        {g_ServerSettings.strVersionWord2, 0, {"Ver = 108 May 28 2020   13:28:07"}, "", ""},
    };
    for (const Case& c : cases) {
        // The boxes add up over the whole test, so each case starts with an empty list.
        boxes.clear();
        CClientApp app(dir.string());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunClient(app, c.line.c_str()), c.exitCode) << c.line;
        // Standard output may be buffered, so it is flushed into the capture before the text is
        // taken.
        std::fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(out, c.out) << c.line;
        EXPECT_EQ(err, c.err) << c.line;
        std::vector<std::string> texts;
        for (const Box& box : boxes)
            texts.push_back(box.text);
        EXPECT_EQ(texts, c.boxTexts) << c.line;
        EXPECT_FALSE(app.IsReady()) << c.line;
        EXPECT_FALSE(std::filesystem::exists(dir / "Verholt.ini")) << c.line;
    }
    // The list was cleared for each case, so what is left here is the box of the last one, the
    // answer to the version query.
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].title, "GG");
}

TEST_F(CommandLineTest, AVersionMismatchWritesTheVersionAndClosesTheUpdater) {
    // The file's name differs in case from the one used elsewhere. The version has to be added to
    // this file, behind the existing key.
    WriteFile("verholt.INI", "[Ruvo]\r\nscreen=8\r\n");
    windows.open["RuvoUpdater"] = 1;
    CClientApp app(dir.string());
    // A mismatch ends with exit code 0, unlike the other refused lines, which end with 2.
    EXPECT_EQ(RunClient(app, (kToken + " 107 1").c_str()), 0);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Version Wrong(Update:107 Client:108");
    EXPECT_EQ(boxes[0].title, "Error");
    // The box text is in code page 949, so the UTF-8 literal is converted before the comparison.
    EXPECT_EQ(boxes[1].text, plat::Cp949FromUtf8("종료 후 베르홀트를 다시한번 실행해 주십시오."));
    EXPECT_EQ(boxes[1].title, "Info");
    // The number written is the client's own 108, not the 107 from the command line.
    EXPECT_EQ(ReadFile("verholt.INI"), "[Ruvo]\r\nscreen=8\r\nversion=108\r\n");
    ASSERT_EQ(windows.sent.size(), 1u);
    EXPECT_EQ(windows.sent[0].msg, 0x0010u);
    EXPECT_EQ(app.m_bAutoLogin, 0);
    EXPECT_FALSE(app.IsReady());
}

// A game folder without its data is reported before anything is created or
// connected; the message names "main.cvf" and the folder.
TEST_F(CommandLineTest, AGameFolderWithoutReadableDataEndsTheStart) {
    const std::string folder = dir.string();
    struct Case {
        const char* what;
        // Each function puts the folder into the state under test. The "no root entry" case passes
        // the length 12 so that the zero after the eleven letters reaches the file. That header is
        // accepted, and the start fails one step later, at the root folder.
        std::function<void()> make;
        std::string game;
        const char* says;
    } cases[] = {
        {"missing", [] {}, folder, "has no \"main.cvf\""},
        {"a folder", [&] { std::filesystem::create_directory(dir / "main.cvf"); }, folder,
         "Can not read \"main.cvf\""},
        {"not an archive", [&] { WriteFile("main.cvf", "PK\3\4 not ours"); }, folder,
         "is not a pack archive"},
        {"empty", [&] { WriteFile("main.cvf", ""); }, folder, "is not a pack archive"},
        {"no root entry", [&] { WriteFile("Main.CVF", std::string("SFILESYSTEM\0", 12)); }, folder,
         "The root folder of \"main.cvf\""},
        {"no game folder", [] {}, folder + "/gone", "Can not read the game folder"},
    };
    for (const Case& c : cases) {
        // The two spellings can be separate files, and an earlier case may have left either one or
        // a folder of that name, so both are removed.
        for (const char* name : {"main.cvf", "Main.CVF"})
            std::filesystem::remove_all(dir / name);
        c.make();
        boxes.clear();
        CClientApp app(c.game);
        // Missing or unreadable data has the exit code 1, which sets it apart from a refused
        // command line with 2.
        EXPECT_EQ(RunClient(app, (kToken + " 108 1").c_str()), 1) << c.what;
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_NE(boxes[0].text.find(c.says), std::string::npos) << c.what << ": " << boxes[0].text;
        EXPECT_NE(boxes[0].text.find("\"" + c.game + "\""), std::string::npos)
            << c.what << ": " << boxes[0].text;
        // And what to do about it.
        EXPECT_NE(boxes[0].text.find("VERHOLT_GAME_DIR"), std::string::npos)
            << c.what << ": " << boxes[0].text;
        EXPECT_NE(boxes[0].text.find("start the client again"), std::string::npos)
            << c.what << ": " << boxes[0].text;
        EXPECT_EQ(boxes[0].title, "Error");
        EXPECT_EQ(app.GetCreateFailure(), CClientApp::CreateFailure::None) << c.what; // Create never ran
        EXPECT_EQ(app.Device(), nullptr) << c.what;
    }
}

// The window step closes every other window of the game's name and never
// the own main window; the relaunch passes the id and the password as two
// arguments, taken from the text as the command line takes them.
TEST_F(CommandLineTest, TheWindowStepClosesOtherGameWindowsOnly) {
    ASSERT_TRUE(plat::PublishMainWindow("Verholt"));
    // The title has 121 characters, so the last letter of the name lies past character 120 and the
    // window is left open.
    const std::string longTitle = std::string(114, 'x') + "Verholt"; // the name after character 120
    for (const std::string& title :
         {std::string("Verholt"), std::string("Verholt (2)"), std::string("My Verholt tools"),
          std::string("RuvoUpdater"), std::string("verholt"), longTitle})
        windows.open[title] = 1;
    // The step returns true for each title, whether it closed that window or not, so the result
    // does not tell if a window was closed.
    for (const std::string& title : windows.Titles())
        EXPECT_TRUE(CloseGameWindowStep(title.c_str())) << title;
    std::vector<std::string> closed;
    for (const FakeWindows::Sent& s : windows.sent) {
        EXPECT_EQ(s.msg, plat::kMsgClose) << s.title;
        closed.push_back(s.title);
    }
    // Sorting makes the comparison independent of the order in which the titles are listed.
    std::sort(closed.begin(), closed.end());
    // The name may stand anywhere in the title, but its case must match: "verholt" stays open.
    EXPECT_EQ(closed, (std::vector<std::string>{"My Verholt tools", "Verholt (2)"}));
    // Without a published main window a window of the game's own title is another program's.
    plat::UnpublishMainWindow();
    windows.sent.clear();
    EXPECT_TRUE(CloseGameWindowStep("Verholt"));
    ASSERT_EQ(windows.sent.size(), 1u);
    EXPECT_EQ(windows.sent[0].title, "Verholt");
}

TEST_F(CommandLineTest, TheRelaunchStartsTheProgramWithIdAndPassword) {
    const std::filesystem::path script = dir / "Relaunch.sh";
    // The script writes each argument followed by a bar, so empty arguments and blanks inside an
    // argument show in the result. The variable OUT names the file it writes, next to the script.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/$OUT\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    struct Case {
        // The first case carries shell syntax in its password. It must arrive letter by letter,
        // which it would not if a shell read the line on the way. A missing id or password is
        // still passed, as an empty argument, so the password keeps its place. An id of 40 letters
        // arrives cut to 32.
        std::string args;
        std::string expected;
    } cases[] = {
        {"x ID=player one PASS=my secret; $(id)", "player|my secret; $(id)|"},
        {"PASS=only", "|only|"},
        {"ID=" + std::string(40, 'i'), std::string(32, 'i') + "||"},
        {"nothing", "||"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case has its own output file, so the wait below cannot be met by what an earlier
        // case left.
        const std::string out = "out" + std::to_string(n++);
        ::setenv("OUT", out.c_str(), 1);
        ASSERT_TRUE(RelaunchWithLogin(script.c_str(), c.args.c_str())) << c.args;
        // The relaunch does not wait for the program to finish, so the file is watched until it
        // holds the whole expected text.
        EXPECT_TRUE(e2e::WaitInFolder(
            dir, [&] { return ReadFile(out) == c.expected; }, e2e::kStartTimeoutMs))
            << c.args << ": " << ReadFile(out);
    }
    ::unsetenv("OUT");
    // A program that cannot be started is reported to the caller by the result.
    EXPECT_FALSE(RelaunchWithLogin((dir / "missing").c_str(), "ID=a PASS=b"));
}

// The updater's window and the clock are fakes; the files are real.
class UpdaterTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The tests pass bare file names to ReplaceUpdaterFile, which are looked up in the folder
        // set here.
        plat::SetGameFolder(dir.string());
        plat::SetClock(&clock);
    }
    void TearDown() override {
        // The clock is a member of the fixture, so the global pointer to it must be withdrawn
        // before the fixture is destroyed.
        plat::SetClock(nullptr);
        AppTest::TearDown();
    }
    // The start value is not counted as waiting: the waited time is still 0 when a test has not
    // waited.
    plat::ManualClock clock{1000000};
};

TEST_F(UpdaterTest, NothingPendingLooksForNoWindow) {
    windows.open["RuvoUpdater"] = 1;
    // Without "Verholt.dat" there is nothing to install, so the call returns at once, although the
    // updater's window is open.
    EXPECT_FALSE(ReplaceUpdaterFile("Verholt.exe", "Verholt.dat", true));
    EXPECT_TRUE(windows.sent.empty());
    EXPECT_EQ(clock.WaitedMicroseconds(), 0u);
}

TEST_F(UpdaterTest, ClosesTheUpdaterAndReplacesItsFile) {
    WriteFile("verholt.exe", "old");
    WriteFile("Verholt.dat", "new");
    windows.open["RuvoUpdater"] = 1;
    // The program is found although its name on disk is in lower case. The new content ends up
    // under that existing spelling, and the pending file is gone, so a second start does not
    // replace it again.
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
    // The fake window now ignores the close request, so the wait runs into its limit. The manual
    // clock lets these four seconds pass without real waiting.
    windows.bCloseOnRequest = false;
    EXPECT_FALSE(ReplaceUpdaterFile("Verholt.exe", "Verholt.dat", true));
    EXPECT_GT(clock.WaitedMicroseconds(), 4000000u);
    EXPECT_LT(clock.WaitedMicroseconds(), 4100000u);
    // After giving up, both files are as before, so the replacement is still pending for a later
    // start.
    EXPECT_EQ(ReadFile("Verholt.exe"), "old");
    EXPECT_EQ(ReadFile("Verholt.dat"), "new");
}

TEST_F(UpdaterTest, AMissingProgramFileIsReplacedToo) {
    // No old program is written here: the pending file is enough for a replacement.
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
        // The file of the previous case has to go, or the case without a file would read it.
        std::filesystem::remove(dir / "0000.dat");
        if (c.file)
            WriteFile("0000.dat", c.file);
        CClientApp app(dir.string());
        // The result is 1 with or without a file, so a missing notice does not count as an error.
        EXPECT_EQ(app.LoadUpdateNotice(), 1);
        EXPECT_STREQ(app.m_szUpdateCaption, c.caption) << (c.file ? c.file : "(none)");
        EXPECT_STREQ(app.m_szUpdateText, c.text) << (c.file ? c.file : "(none)");
    }
}

TEST_F(UpdaterTest, AfterAReplacementTheNoticeShowsAndTheUpdaterStartsAgain) {
    WriteFile("0000.dat", "1\tUpdate\tThe updater was renewed.\r\n");
    // The new "program" is a script that creates the file "started", which proves that it was run
    // after being moved into place.
    WriteFile("Verholt.dat", "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
    // The right to execute is set on the pending file, since the replacement takes its place and
    // is started directly.
    std::filesystem::permissions(dir / "Verholt.dat", std::filesystem::perms::owner_all);
    CClientApp app(dir.string());
    // 0 tells the caller to end this start, because the updater takes over. The second call
    // further down finds nothing pending and returns 1.
    EXPECT_EQ(app.ApplyUpdaterUpdate(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Update");
    EXPECT_EQ(boxes[0].text, "The updater was renewed.");
    // The started program runs on its own; a loaded machine may take a while.
    EXPECT_TRUE(e2e::WaitInFolder(
        dir, [&] { return std::filesystem::exists(dir / "started"); }, e2e::kStartTimeoutMs));
    // With nothing pending the start goes on.
    boxes.clear();
    EXPECT_EQ(app.ApplyUpdaterUpdate(), 1);
    EXPECT_TRUE(boxes.empty());
}

class ClientLimitTest : public AppTest {};

// Only the own user's processes of this executable count: another user's
// copies, and other programs of the same or a similar name, do not.
TEST_F(ClientLimitTest, TheTenthOwnClientDoesNotStart) {
    const uint32_t own = plat::OwnUserId();
    // These thirty entries must leave the count at zero. The flag in the last field says whether
    // the process runs this very executable, so an equal name alone is not enough.
    for (int i = 0; i < 10; ++i) {
        processes.entries.push_back({"test_app", own + 1, true});  // another user's copies
        processes.entries.push_back({"test_app", own, false});     // a program of the same name
        processes.entries.push_back({"TEST_APP_old", own, false}); // a similar name
    }
    processes.AddOwnClients(9);
    EXPECT_FALSE(IsTooManyClientsRunning()); // nine
    processes.AddOwnClients(1);
    EXPECT_TRUE(IsTooManyClientsRunning()); // ten
    // The same ten processes are accepted once the limit is raised to 10, so a count equal to the
    // limit is still allowed.
    g_ServerSettings.nClientLimit = 10;     // "[Server] ClientLimit"
    EXPECT_FALSE(IsTooManyClientsRunning());
    // The settings are global, so the default is put back for later tests. The check below needs
    // it as well: with the limit still at 10 it would pass for the wrong reason.
    g_ServerSettings.nClientLimit = CServerSettings{}.nClientLimit;
    processes.bWorks = false;
    EXPECT_FALSE(IsTooManyClientsRunning()); // no snapshot, no limit
}

TEST_F(ClientLimitTest, CreateRefusesTheTenthClientWithoutABoxAndANonZeroExit) {
    processes.AddOwnClients(10);
    // With a readable archive the start gets past the data check and reaches Create, where the
    // limit is tested.
    WriteMainArchive();
    CClientApp app(dir.string());
    // The limit has an exit code of its own, so whoever started the client can tell this case
    // apart without a box.
    EXPECT_EQ(RunClient(app, (kToken + " 108").c_str()), kExitTooManyClients);
    EXPECT_EQ(app.GetCreateFailure(), CClientApp::CreateFailure::TooManyClients);
    EXPECT_TRUE(boxes.empty());
}

} // namespace
