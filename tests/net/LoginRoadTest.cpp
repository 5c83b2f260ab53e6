// The login road against the local test server (tools/testserver, run as a
// child process on free ports): the client's own g_Session does the account
// check, takes the server list, chooses the group, takes the character list,
// chooses a character, leaves the login server for the zone server and logs
// in there. The server's record of received messages is checked.
#include "SessionFixture.h"
#include "e2e/ChildProcess.h"

#include "app/ClientApp.h"
#include "app/ClientSystemInfo.h"
#include "app/FrameTime.h"
#include "app/ServerSettings.h"
#include "fixtures/ObservedCalls.h"
#include "net/MessageTypes.h"
#include "net/SessionMessages.h"
#include "platform/Clock.h"
#include "platform/DiskPath.h"
#include "platform/NullDevice.h"
#include "platform/TextEncoding.h"
#include "player/CharacterRecord.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/GuildManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace sessiontest;

// A file that can't be opened gives an empty string and no error. The polling callers rely on
// this: before the server has written anything, its output simply matches nothing yet.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Splits at line feeds and drops them. A last line without a line feed still counts, and empty
// text gives an empty vector.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The test server as a child process.
class TestServerProcess {
public:
    // Starts the server and blocks until it has printed both ports, has ended, or the start
    // timeout is over. Failure is not thrown: the ports then stay 0, which is why each test first
    // asserts that LoginPort() is above 0 and prints the output.
    explicit TestServerProcess(const fs::path& dir) : m_dir(dir) {
        const std::string program = std::string(VERHOLT_BINARY_DIR) + "/testserver";
        // Port 0 asks the system for a free port, so parallel runs don't collide; the real numbers
        // are known only from the ready line parsed below. The config, record and output paths all
        // lie in the test's own folder.
        std::vector<std::string> args = {program,
                                         "--port",
                                         "0",
                                         "--web-port",
                                         "0",
                                         "--accounts",
                                         std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/accounts.txt",
                                         "--config",
                                         (dir / "none.ini").string(),
                                         "--record",
                                         (dir / "record.txt").string()};
        // argv holds pointers into the strings of args, so args must stay alive and unchanged
        // until the spawn call has returned.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        // The argument array must end in a null pointer; posix_spawn takes no count.
        argv.push_back(nullptr);
        const std::string out = (dir / "stdout.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Sends the child's standard output to a file, opened in the child itself. Both the ready
        // line and the later log checks are read from there. Standard error is left as the test
        // program has it.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        // posix_spawn returns an error number and leaves the pid unspecified on failure. The -1
        // makes the loop, Alive() and the destructor skip a process that was not started.
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // "testserver: login 127.0.0.1:<port> zone 127.0.0.1:<port>"
        const std::regex ready("login 127\\.0\\.0\\.1:(\\d+) zone 127\\.0\\.0\\.1:(\\d+)");
        // One deadline covers the whole loop. Each wait gets only the time that is left, so
        // repeated small writes to the folder can't stretch the start beyond the limit.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(e2e::kStartTimeoutMs);
        // The watch is made before the first read, so output written between a read and the wait
        // after it falls into the watched time.
        e2e::FolderWatch watch(dir);
        while (m_pid > 0 && m_nLoginPort == 0) {
            std::smatch match;
            const std::string text = ReadFile(dir / "stdout.txt");
            if (std::regex_search(text, match, ready)) {
                m_nLoginPort = std::stoi(match[1]);
                m_nZonePort = std::stoi(match[2]);
            } else if (!Alive() || e2e::MsLeft(end) == 0) {
                // Leaves with both ports still 0, which callers take as a failed start.
                break;
            } else {
                // Its output closes when it ends.
                watch.Wait(-1, e2e::MsLeft(end));
            }
        }
    }

    // Asks the server to end and then waits for it without a time limit. The object is local to a
    // test body, so this happens before TearDown() deletes the folder, and the server no longer
    // writes there by then.
    ~TestServerProcess() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }

    int LoginPort() const { return m_nLoginPort; }
    int ZonePort() const { return m_nZonePort; }
    // With WNOHANG, waitpid returns 0 while the child is running and its pid or -1 otherwise, so
    // only 0 counts as alive.
    bool Alive() const { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }
    // The received messages of the record, "login <name>" or "zone <name>".
    std::vector<std::string> Received() const {
        // Read afresh from the file on every call, so a caller can poll it while the server is
        // still writing.
        std::vector<std::string> out;
        for (const std::string& line : Lines(ReadFile(m_dir / "record.txt"))) {
            // The marker is six characters long: "login recv CM_132" is cut at 5 and continued at
            // 11, giving "login CM_132". Lines without the marker are left out, and the order of
            // the record is kept.
            const size_t at = line.find(" recv ");
            if (at != std::string::npos)
                out.push_back(line.substr(0, at) + " " + line.substr(at + 6));
        }
        return out;
    }
    std::string Output() const { return ReadFile(m_dir / "stdout.txt"); }

private:
    fs::path m_dir;
    pid_t m_pid = -1;
    int m_nLoginPort = 0;
    int m_nZonePort = 0;
};

// Gives each test a folder of its own and puts back the global settings the tests change. The
// tests drive process-wide objects such as g_Session and g_App, so whatever isn't restored here
// would leak into the next test.
class LoginRoadTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // mkdtemp writes the final name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/verholt-road-XXXXXX";
        m_dir = ::mkdtemp(tmpl);
        // The values are saved before anything below or in a test body changes them.
        m_Saved = g_ServerSettings;
        m_nSavedMode = g_App.m_nGameMode;
        m_nSavedResolution = g_App.m_nResolutionIndex;
        g_App.m_nGameMode = 3; // the login screen
        CClientSession::InitMessageSizes();
        InstallNoticeHandler();
    }
    void TearDown() override {
        // The connection is stopped first, so that no session work is left running on settings
        // that are being put back.
        StopSessionConnection();
        g_ServerSettings = m_Saved;
        g_App.m_nGameMode = m_nSavedMode;
        g_App.m_nResolutionIndex = m_nSavedResolution;
        g_App.m_dwWaitDeadline = 0;
        // With an error code remove_all doesn't throw, so a file that can't be deleted doesn't
        // keep the base class from its own cleanup below.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
        SessionTest::TearDown();
    }

    // ConnectLoginServer() takes no arguments: address, port, id and password are placed in the
    // globals and edit boxes before the call. The ASSERT at the end leaves only this helper and
    // not the calling test, whose next wait then has to report the failure.
    void LogInTo(const TestServerProcess& server, const char* id, const char* password) {
        g_ServerSettings.strLiveLoginAddress = "127.0.0.1";
        g_ServerSettings.nLoginPort = server.LoginPort();
        g_InterfaceManager.m_EditBox[0].SetText(id);
        g_InterfaceManager.m_EditBox[1].SetText(password);
        g_Session.m_nConnectState = CClientSession::kStateLogin;
        ASSERT_TRUE(g_Session.ConnectLoginServer());
    }

    fs::path m_dir;
    CServerSettings m_Saved;
    int m_nSavedMode = 0;
    int m_nSavedResolution = 0;
};

TEST_F(LoginRoadTest, FromTheAccountCheckIntoTheZone) {
    TestServerProcess server(m_dir);
    ASSERT_GT(server.LoginPort(), 0) << server.Output();
    // A recognisable adapter name, set before the login begins. It travels in the system
    // description sent to the zone server and is looked for in the server's output further down.
    std::snprintf(g_HardwareInfo.szAdapter, sizeof(g_HardwareInfo.szAdapter), "%s", "Road Adapter");

    // Account check, then the server list.
    LogInTo(server, "hero", "secret");
    // The condition is tested while the session is being pumped, since the answer comes from
    // another process. Three is the full group count, so the checks below see a filled list.
    ASSERT_TRUE(PumpUntil([] { return g_InterfaceManager.m_ServerList.byGroupCount == 3; }))
        << server.Output();
    const ServerList& list = g_InterfaceManager.m_ServerList;
    // Three groups in a random order: ten servers, one, none.
    const auto wind = std::find_if(std::begin(list.groups), std::end(list.groups),
                                   [](const ServerGroupRecord& g) { return g.nValue == 100; });
    // The group is found by its value because its row changes from run to run. Its row then
    // indexes slotMap, where the tenth slot must lead to server entry 9 whatever row the group
    // landed in.
    ASSERT_NE(wind, std::end(list.groups));
    // The names arrive in code page 949, so the UTF-8 literal is converted before the bytes are
    // compared.
    EXPECT_EQ(std::string(wind->szName), plat::Cp949FromUtf8("바람 서버군"));
    EXPECT_EQ(list.slotMap[wind - std::begin(list.groups)][9], 9);
    EXPECT_EQ(std::string(list.servers[0].szName), plat::Cp949FromUtf8("바람 1"));
    EXPECT_EQ(g_InterfaceManager.m_bWaitingReply, 0);

    // The group choice (the server-select window's camera path sends it), then the characters.
    GroupServSelectMsg choice = {};
    choice.header.wType = LCM_GROUPSERV_SELECT;
    choice.wServer = static_cast<uint16_t>(g_GuildManager.m_nServerGroup);
    ASSERT_EQ(g_Session.m_NetClient.Send(&choice, sizeof(choice)), 1);
    ASSERT_TRUE(PumpUntil([] { return g_Session.m_nCharCount == 2; })) << server.Output();
    // In the raw record the first four bytes are the character id and the name starts at offset 4.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_Session.m_CharInfo[0] + 4)), "Aria");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_Session.m_CharInfo[1] + 4)), "Brom");

    // The character choice: the login server names the zone server.
    g_InterfaceManager.m_nPlaySlot = 1;
    CharacterSelectMsg select = {};
    select.header.wType = LCM_CHARACTER_SELECT;
    // Copied bytewise, because the record is a plain byte array and reading an integer through a
    // cast pointer would break the alignment and aliasing rules.
    std::memcpy(&select.nCharacterId, g_Session.m_CharInfo[1], 4);
    // Must equal the group sent in the choice before. The server compares the two and closes the
    // connection when they differ, as CharacterSelectForAnotherServerIsRefused shows.
    select.byServerGroup = static_cast<uint8_t>(g_GuildManager.m_nServerGroup);
    ASSERT_EQ(g_Session.m_NetClient.Send(&select, sizeof(select)), 1);

    // LSM_LOGIN_OK, the hand-over, CM_LOGINZONE with the description, SM_LOGINZONE.
    ASSERT_TRUE(PumpUntil([] { return g_App.m_nGameMode == 4; })) << server.Output();
    EXPECT_EQ(g_Session.m_nConnectState, CClientSession::kStateZoneLogin);
    // The session's target has moved from the login port to the zone port, which the client can
    // only have learnt from the login server's answer.
    EXPECT_EQ(g_Session.m_nPort, server.ZonePort());
    EXPECT_STREQ(g_Session.m_szHost, "127.0.0.1");
    EXPECT_EQ(g_Session.m_bLoggedInOnce, 1);
    EXPECT_TRUE(g_Session.m_NetClient.IsConnected());
    // The client can reach mode 4 before the server process has written its record, so the test
    // waits for five entries. The exact comparison after it also fails if an extra message came in
    // between.
    ASSERT_TRUE(PumpUntil([&] { return server.Received().size() >= 5; }));
    EXPECT_EQ(server.Received(),
              (std::vector<std::string>{"login LCP_Account_Check", "login LCM_GROUPSERV_SELECT",
                                        "login LCM_CHARACTER_SELECT", "zone CM_LOGINZONE",
                                        "zone ClientSystemInfo"}));
    EXPECT_NE(server.Output().find("adapter \"Road Adapter\""), std::string::npos);

    // The zone server then sends the status of Brom (level 7).
    CInterfaceManager& ui = g_InterfaceManager;
    ASSERT_TRUE(PumpUntil([&] { return ui.m_nProgress == 700; })) << server.Output();
    ASSERT_TRUE(PumpUntil([&] { return server.Output().find("send SM_317") != std::string::npos; }));
    // The expected values are 17, 18, 20, 19, 21, 22, 23: a plain run from 17 with the third and
    // fourth exchanged, so a mix-up of those two fields would show.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(ui.m_StatusValues[i], 17 + (i == 2 ? 1 : i == 3 ? -1 : 0) + i) << i;
    EXPECT_EQ(ui.m_nGauge1Cur, 170);
    EXPECT_EQ(ui.m_nGauge1Max, 170);
    EXPECT_EQ(ui.m_nGauge2Cur, 85);
    EXPECT_EQ(ui.m_nGauge2Max, 85);
    EXPECT_EQ(ui.m_nPoints, 0u);
    // The character record agrees with the status messages: its progress,
    // money and seven values are what world entry shows before they arrive.
    const CharacterRecord brom = ReadCharacterRecord(g_Session.m_CharInfo[1]);
    // The high half is widened to 64 bits before the shift, as shifting a 32-bit value by 32 is
    // undefined. With a high half of 0 and a low half of 700 the result is 700.
    EXPECT_EQ(static_cast<int64_t>(uint64_t{brom.dwCounterHigh} << 32 | brom.dwCounterLow), ui.m_nProgress);
    EXPECT_EQ(brom.nStatus1, 7000);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(brom.wStatus[i], ui.m_StatusValues[i]) << i;
    // Searches everything the server has printed up to here for the password this account logged
    // in with.
    EXPECT_EQ(server.Output().find("secret"), std::string::npos) << "the password is never logged";

    // The world's first guild requests: the zone server answers for guild 7.
    JoinLoaders(); // the loaders write into the game folder
    // The guild answers make the client write files below the game folder, so it is pointed at the
    // test's own folder for the exchange.
    const std::string savedFolder = plat::GameFolder();
    plat::SetGameFolder(m_dir.string());
    g_GuildManager.SetServerLine(1);
    g_GuildManager.RequestGuildMembers(7);
    g_GuildManager.RequestDungeonList(0);
    g_GuildManager.RequestGuildInfo(7, -1);
    g_GuildManager.RequestGuildInfo(8, -1);
    // The result is kept and asserted only after the folder is restored. An ASSERT on this line
    // would leave the test with the game folder still pointing at a directory about to be deleted.
    const bool bAnswered = PumpUntil([] {
        return g_GuildManager.FindGuild(7) != CGuildManager::kNotFound &&
               g_GuildManager.FindGuild(8) != CGuildManager::kNotFound;
    });
    plat::SetGameFolder(savedFolder);
    ASSERT_TRUE(bAnswered) << server.Output();
    const GuildRecord& guild = g_GuildManager.m_Guilds[g_GuildManager.FindGuild(7)];
    EXPECT_EQ(std::string(guild.szName), Cp("은빛칼날"));
    EXPECT_EQ(guild.nMarkVersion, 2);
    // Shows that the mark image was written below the redirected folder, with its full size.
    EXPECT_EQ(fs::file_size(m_dir / "NGuild" / "0" / "7.bmp"), 824u);
    // Another guild of its own colour.
    const GuildRecord& other = g_GuildManager.m_Guilds[g_GuildManager.FindGuild(8)];
    EXPECT_EQ((std::vector<int>{other.byRed, other.byGreen, other.byBlue}), (std::vector<int>{40, 80, 220}));
    // Empties the entry so that later tests don't find guild 8 in the global table. The reference
    // above names this same entry, so its checks have to come first.
    g_GuildManager.m_Guilds[g_GuildManager.FindGuild(8)] = GuildRecord{};
    const std::vector<std::string> received = server.Received();
    // Only the presence of the three requests is checked, not their order or number; the guild
    // info request, for one, was made twice.
    for (const char* name : {"zone CM_442", "zone CM_444", "zone CM_INFO_REQUEST"})
        EXPECT_NE(std::find(received.begin(), received.end(), name), received.end()) << name;
    g_GuildManager.m_Guilds[g_GuildManager.FindGuild(7)] = GuildRecord{};
}

TEST_F(LoginRoadTest, ThreeCharactersOnTheSelectScreen) {
    TestServerProcess server(m_dir);
    ASSERT_GT(server.LoginPort(), 0) << server.Output();
    g_App.m_nResolutionIndex = 2; // no layout corrections
    LogInTo(server, "trio", "trio");
    ASSERT_TRUE(PumpUntil([] { return g_InterfaceManager.m_ServerList.byGroupCount == 3; }))
        << server.Output();

    // The group choice as the server-select window makes it: the select screen first.
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    TakeObservedCalls();
    GroupServSelectMsg choice = {};
    choice.header.wType = LCM_GROUPSERV_SELECT;
    choice.wServer = static_cast<uint16_t>(g_GuildManager.m_nServerGroup);
    ASSERT_EQ(g_Session.m_NetClient.Send(&choice, sizeof(choice)), 1);
    ASSERT_TRUE(PumpUntil([] { return g_Session.m_nCharCount == 3; })) << server.Output();

    // The records as accounts.txt gives them (names in code page 949, one of 12 bytes).
    struct Expected {
        // One row per character. The level is compared with both level fields of the record, and
        // body is the model index expected in g_Pc, not a field of the record.
        int32_t id;
        std::string name;
        int job, gender, level, body;
        uint32_t style;
        int32_t guild;
    };
    const Expected expected[3] = {
        {1101, Cp("용사"), 0, 0, 20, 0, 0x1443, -1},
        {1102, Cp("하늘빛검술사"), 4, 0, 15, 2, 0x0025, -1},
        {1103, "Cobalt", 30, 1, 9, 4, 0x2C06, 7},
    };
    // Guards the test data: six Hangul syllables take two bytes each in code page 949. A wrong
    // conversion of the literal would show here and not as a puzzling name mismatch below.
    ASSERT_EQ(expected[1].name.size(), 12u);
    for (int i = 0; i < 3; ++i) {
        // Decodes the raw bytes of the list into named fields. The loop then compares both this
        // record and what g_Pc made of the same slot.
        const CharacterRecord r = ReadCharacterRecord(g_Session.m_CharInfo[i]);
        const Expected& e = expected[i];
        EXPECT_EQ(g_Pc.m_SelectSlotUsed[i], 1) << i;
        EXPECT_EQ(r.nUnique, e.id) << i;
        // The length is bounded by the size of the field, so a name that fills it without a
        // terminating zero is not read past its end.
        EXPECT_EQ(std::string(r.szName, strnlen(r.szName, sizeof(r.szName))), e.name) << i;
        EXPECT_EQ(r.byJob, e.job) << i;
        EXPECT_EQ(r.byGender, e.gender) << i;
        EXPECT_EQ(r.wLevel, e.level) << i;
        EXPECT_EQ(r.byLevel, e.level) << i;
        EXPECT_EQ(r.dwAppearance, e.style) << i;
        EXPECT_EQ(r.nGuild, e.guild) << i;
        // Integer division keeps only the leading part: any position from 10000000 to 19999999
        // gives 1. The rest of the number is left unchecked.
        EXPECT_EQ(r.nPosition / 10000000, 1) << i;
        EXPECT_EQ(g_Pc.m_SelectBodyModel[i], e.body) << i;
        // The first six parts need only hold some item; the two hand parts after them are compared
        // with exact codes.
        for (int part = 0; part < 6; ++part)
            EXPECT_NE(r.equipment[part].nItemCode, 0) << i << " part " << part;
        // The hands: the codes of the sample's sword and shield item models.
        EXPECT_EQ(r.equipment[6].nItemCode, 0x01010001) << i;
        EXPECT_EQ(r.equipment[7].nItemCode, 0x01011001) << i;
        EXPECT_EQ(r.inventory[144].byPosition, PackedItem::kEmptyPosition) << i;
        for (const auto& quest : r.byQuest)
            EXPECT_EQ(quest[0], 0) << i;
    }

    // The three stand on their spots, left to right, with the styles.
    const float spots[3][4] = {{2075.0f, 91.0f, 1908.0f, -0.26175f},
                               {2093.0f, 91.0f, 1908.0f, 0.0f},
                               {2111.0f, 91.0f, 1908.0f, 0.26175f}};
    for (int i = 0; i < 3; ++i) {
        const plat::Matrix4& m = g_Pc.m_SelectCharacter[i].m_matWorld;
        // The position stands in the fourth row of the matrix.
        EXPECT_FLOAT_EQ(m.m[3][0], spots[i][0]) << i;
        EXPECT_FLOAT_EQ(m.m[3][1], spots[i][1]) << i;
        EXPECT_FLOAT_EQ(m.m[3][2], spots[i][2]) << i;
        // Recovers the turn from the first row, which holds the cosine at [0][0] and the negated
        // sine at [0][2]. For the third character atan2(0.2588, 0.9659) gives back 0.26175. The
        // tolerance covers rounding in the float matrix.
        EXPECT_NEAR(std::atan2(-m.m[0][2], m.m[0][0]), spots[i][3], 1e-5) << i;
        // Cells are 8 units wide and the fraction is cut off: 2075 / 8 = 259.375 gives 259, 2093
        // gives 261 and 2111 gives 263.
        EXPECT_EQ(g_Pc.m_SelectCharacter[i].m_Pos.cell[0].cellX, static_cast<int>(spots[i][0] / 8.0f)) << i;
    }
    // The third's face 6 has no mesh, and its hair stays off under the
    // stored head items.
    const CCharacter& third = g_Pc.m_SelectCharacter[2];
    EXPECT_EQ(third.m_nPartItem[3], -1);
    EXPECT_EQ(third.m_nPartItem[4], -1);
}

TEST_F(LoginRoadTest, CharacterSelectForAnotherServerIsRefused) {
    TestServerProcess server(m_dir);
    ASSERT_GT(server.LoginPort(), 0) << server.Output();
    LogInTo(server, "hero", "secret");
    ASSERT_TRUE(PumpUntil([] { return g_InterfaceManager.m_ServerList.byGroupCount == 3; }))
        << server.Output();
    // The client's own idea of the group is kept equal to the one sent, so the mismatch arises
    // only in the character select below.
    g_GuildManager.m_nServerGroup = 5;
    GroupServSelectMsg choice = {};
    choice.header.wType = LCM_GROUPSERV_SELECT;
    choice.wServer = 5;
    ASSERT_EQ(g_Session.m_NetClient.Send(&choice, sizeof(choice)), 1);
    ASSERT_TRUE(PumpUntil([] { return g_Session.m_nCharCount == 2; })) << server.Output();
    CharacterSelectMsg select = {};
    select.header.wType = LCM_CHARACTER_SELECT;
    std::memcpy(&select.nCharacterId, g_Session.m_CharInfo[0], 4);
    // Differs from the 5 just chosen, while the character id is a valid one from the list. The
    // group is thus the only reason for the refusal.
    select.byServerGroup = 6;
    ASSERT_EQ(g_Session.m_NetClient.Send(&select, sizeof(select)), 1);
    ASSERT_TRUE(PumpUntil([] { return !g_Session.m_NetClient.IsConnected(); })) << server.Output();
    EXPECT_NE(server.Output().find("refused: character select for server 6, chosen 5"), std::string::npos)
        << server.Output();
    // The flag is 1 after the full road into the zone, so 0 here shows that the hand-over did not
    // happen.
    EXPECT_EQ(g_Session.m_bLoggedInOnce, 0);
}

TEST_F(LoginRoadTest, WrongPasswordIsRefused) {
    TestServerProcess server(m_dir);
    ASSERT_GT(server.LoginPort(), 0) << server.Output();
    // Raised by hand before the login, so that the check at the end proves the refusal clears it.
    g_InterfaceManager.m_bLoginPending = 1;
    LogInTo(server, "hero", "wrong");
    // TakeObservedCalls() hands over the calls noted so far and empties the list. The match must
    // therefore be reported in the same turn in which it is seen; a later turn would not find it
    // again.
    ASSERT_TRUE(PumpUntil([] {
        for (const std::string& call : TakeObservedCalls())
            if (call == "CInterfaceManager::ShowSystemMessage(1)")
                return true;
        return false;
    })) << server.Output();
    EXPECT_EQ(g_InterfaceManager.m_bLoginPending, 0);
    EXPECT_EQ(g_InterfaceManager.m_ServerList.byGroupCount, 0);
}

TEST_F(LoginRoadTest, MalformedInputClosesOnlyThatConnection) {
    TestServerProcess server(m_dir);
    ASSERT_GT(server.LoginPort(), 0) << server.Output();
    // A message of a type the login server does not take: refused and closed.
    g_ServerSettings.nLoginPort = server.LoginPort();
    g_Session.m_nConnectState = 0;
    // Connects directly, without the account check that ConnectLoginServer() would bring, so the
    // junk is the first message on this connection.
    ASSERT_TRUE(g_Session.Connect("127.0.0.1", server.LoginPort()));
    // Connecting is not finished when Connect() returns; the send below needs an established
    // connection.
    ASSERT_TRUE(WaitConnected());
    uint8_t junk[20] = {};
    // The type is stored low byte first: 0x2C and 0x01 make 0x012C, which is 300, the number
    // looked for in the server's output.
    junk[0] = 0x2C;
    junk[1] = 0x01; // type 300
    ASSERT_EQ(g_Session.m_NetClient.Send(junk, sizeof(junk)), 1);
    ASSERT_TRUE(PumpUntil([] { return !g_Session.m_NetClient.IsConnected(); })) << server.Output();
    EXPECT_NE(server.Output().find("refused: message type 300"), std::string::npos) << server.Output();
    ASSERT_TRUE(server.Alive());

    // The server goes on serving.
    TakeObservedCalls();
    // A full login on a new connection to the same process. This proves more than Alive() above:
    // the server still accepts and answers.
    LogInTo(server, "newbie", "newbie");
    ASSERT_TRUE(PumpUntil([] { return g_InterfaceManager.m_ServerList.byGroupCount == 3; }))
        << server.Output();
}

// The group choice as the server-select window sends it.
void SendGroupChoice() {
    GroupServSelectMsg choice = {};
    choice.header.wType = LCM_GROUPSERV_SELECT;
    // Takes the group that is current at the time of the call. The ASSERT below it leaves only
    // this helper, so a failed send shows up in the test as a wait that is not fulfilled.
    choice.wServer = static_cast<uint16_t>(g_GuildManager.m_nServerGroup);
    ASSERT_EQ(g_Session.m_NetClient.Send(&choice, sizeof(choice)), 1);
}

// Compares whole lines, not parts of them, so the channel prefix has to be given too, as in "login
// LCP_Account_Check".
size_t CountOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

TEST_F(LoginRoadTest, ScreenModesToCharacterSelectAndBack) {
    TestServerProcess server(m_dir);
    ASSERT_GT(server.LoginPort(), 0) << server.Output();
    CInterfaceManager& ui = g_InterfaceManager;
    // The login window has to be open first: the test follows the screen mode from 0, and the
    // later checks expect window 0 to be closed by the change.
    ui.OpenWindow(0);
    ASSERT_EQ(ui.m_nScreenMode, 0);

    // The server list takes the login screen through mode 5 to the server select.
    LogInTo(server, "hero", "secret");
    // Only the end of the change is waited for; mode 5 on the way is not observed.
    ASSERT_TRUE(PumpUntil([&] { return ui.m_nScreenMode == 1; })) << server.Output();
    EXPECT_TRUE(ui.IsWindowShown(1));
    EXPECT_FALSE(ui.IsWindowShown(0));

    // The complete character list: the select screen; the storage follows it.
    SendGroupChoice();
    // Both conditions are needed. The screen changes with the character list, but the storage
    // arrives after it, and the money and item checks below need all four items.
    ASSERT_TRUE(PumpUntil([&] { return ui.m_nScreenMode == 2 && g_Session.m_nStorageCount == 4; }))
        << server.Output();
    EXPECT_EQ(g_Session.m_nCharCount, 2);
    EXPECT_TRUE(ui.IsWindowShown(2));
    EXPECT_EQ(g_Session.m_nStorageValue, 1234);
    EXPECT_EQ(ui.m_nStorageMoney, 1234) << "the warehouse window's money";
    // The storage's third item (the run's third serial) at cell 232: page 2, row 5, column 0.
    EXPECT_EQ(ui.m_Warehouse[2].slots[40].m_Item.nItemCode, 268448768);
    EXPECT_EQ(ui.m_Warehouse[2].slots[40].m_Item.nSerial, 1000000002);
    EXPECT_EQ(ui.m_Warehouse[2].cells[40].occupied, 1);

    // Back to the server select: the account check goes again on this connection.
    ui.BackScreenMode();
    EXPECT_EQ(ui.m_nScreenMode, 1);
    EXPECT_EQ(g_Session.m_nStorageCount, 0);
    EXPECT_EQ(g_Session.m_nConnectState, CClientSession::kStateReloginServers);
    // The record keeps growing over the whole test, so the first login's check is counted as well
    // and the re-sent one makes two.
    ASSERT_TRUE(PumpUntil([&] { return CountOf(server.Received(), "login LCP_Account_Check") == 2; }))
        << server.Output();
    ASSERT_TRUE(PumpUntil([&] { return ui.m_bWaitingReply == 0; })) << server.Output();
    EXPECT_EQ(ui.m_nScreenMode, 1) << "the answer of the re-sent check does not advance";

    // The next choice builds the list and the storage again from their first parts.
    SendGroupChoice();
    ASSERT_TRUE(PumpUntil([&] { return ui.m_nScreenMode == 2 && g_Session.m_nStorageCount == 4; }))
        << server.Output();
    EXPECT_EQ(g_Session.m_nCharCount, 2);
    EXPECT_EQ(g_Pc.m_SelectSlotUsed[1], 1);
    // One entry for each of the two choices made by this test: going back did not send another by
    // itself.
    EXPECT_EQ(CountOf(server.Received(), "login LCM_GROUPSERV_SELECT"), 2u);
}

TEST_F(LoginRoadTest, SecondFactorWindowTimesOut) {
    TestServerProcess server(m_dir);
    ASSERT_GT(server.LoginPort(), 0) << server.Output();
    CInterfaceManager& ui = g_InterfaceManager;
    ui.OpenWindow(0);
    LogInTo(server, "guard", "guard");
    ASSERT_TRUE(PumpUntil([&] { return ui.m_nScreenMode == 8; })) << server.Output();
    EXPECT_TRUE(ui.IsWindowShown(59));
    EXPECT_FALSE(ui.IsWindowShown(0));
    EXPECT_EQ(ui.m_ServerList.byGroupCount, 0);
    ASSERT_NE(g_App.m_dwWaitDeadline, 0u);

    // Three minutes later the login screen is back.
    plat::ManualClock clock(uint64_t{plat::TickCount()} * 1000);
    plat::SetClock(&clock);
    // With no time passed the window must stay, which shows that the update itself doesn't close
    // it.
    ui.UpdateLoginScreens();
    EXPECT_EQ(ui.m_nScreenMode, 8);
    // Three minutes are 180000 ms; one more puts the time just past the deadline.
    clock.Advance(uint64_t{180001} * 1000);
    ui.UpdateLoginScreens();
    // The clock is a local object, so the global pointer to it is withdrawn before a later ASSERT
    // can leave the test.
    plat::SetClock(nullptr);
    EXPECT_EQ(ui.m_nScreenMode, 0);
    EXPECT_TRUE(ui.IsWindowShown(0));
    EXPECT_FALSE(ui.IsWindowShown(59));
    EXPECT_EQ(g_App.m_dwWaitDeadline, 0u);

    // The next check on that connection is accepted.
    ui.m_EditBox[0].SetText("guard");
    ui.m_EditBox[1].SetText("guard");
    // Called directly, as address and port are still set from LogInTo(). This time the screen goes
    // straight to the server select, without asking for a code.
    ASSERT_TRUE(g_Session.ConnectLoginServer());
    ASSERT_TRUE(PumpUntil([&] { return ui.m_nScreenMode == 1; })) << server.Output();
    EXPECT_NE(server.Output().find("second factor asked"), std::string::npos);
}

// The road as the player clicks it, on windows without pictures: the
// buttons' own handlers send every request.
class LoginClickRoadTest : public LoginRoadTest {
protected:
    void SetUp() override {
        LoginRoadTest::SetUp();
        // The loaders write into the game folder, so they must have finished before the folder is
        // changed. TearDown() joins them again for the same reason.
        JoinLoaders();
        m_savedFolder = plat::GameFolder();
        plat::SetGameFolder(m_dir.string()); // the guild folders of the chosen server
        CInterfaceManager& ui = g_InterfaceManager;
        // Blank windows and an empty message table give each test the same start, whatever earlier
        // tests loaded or left open.
        for (CInterfaceMenu& w : ui.m_pInterfaceMenu)
            w = CInterfaceMenu();
        std::memset(ui.m_SysMsgTable, 0, sizeof(ui.m_SysMsgTable));
        ui.m_SysMsgTable[6].byKind = 3; // the deletion question
        g_Camera.m_byAutoPathId = 255;
        g_Map.m_bSelectionSent = 0;
        // A fixed frame time. The start fade runs on this value, so a test can move it on by an
        // exact amount instead of waiting.
        StoreFrameTime(100000);
    }
    void TearDown() override {
        JoinLoaders();
        CInterfaceManager& ui = g_InterfaceManager;
        for (CInterfaceMenu& w : ui.m_pInterfaceMenu)
            w = CInterfaceMenu();
        std::memset(ui.m_SysMsgTable, 0, sizeof(ui.m_SysMsgTable));
        ui.m_pPreviewTurn.reset();
        g_Camera.m_byAutoPathId = 255;
        g_Map.m_bSelectionSent = 0;
        // The folder goes back to its old value before the base class deletes m_dir.
        plat::SetGameFolder(m_savedFolder);
        LoginRoadTest::TearDown();
    }
    static void Click(int nWindow, int nControl) {
        // Press and click go together as with a real mouse. The press leaves the control down, and
        // the handler or a later answer has to release it, as the login button's m_nPressed shows.
        g_InterfaceManager.PressControl(nWindow, nControl);
        g_InterfaceManager.OnControlClick(nWindow, nControl);
    }
    // The system messages shown since the last call.
    static std::vector<int> Shown() {
        // Reading the messages also empties the list of observed calls, so a second call in a row
        // returns nothing. Calls to other functions are dropped too.
        std::vector<int> out;
        const std::string prefix = "CInterfaceManager::ShowSystemMessage(";
        for (const std::string& call : TakeObservedCalls())
            if (call.rfind(prefix, 0) == 0)
                out.push_back(std::stoi(call.substr(prefix.size())));
        return out;
    }
    // Types in the login boxes and clicks Login.
    void ClickLogin(const TestServerProcess& server, const char* id, const char* password) {
        // Unlike LogInTo() this doesn't set the connect state, so each test sets it once before
        // the first click. The connection itself is made by the button's handler.
        g_ServerSettings.strLiveLoginAddress = "127.0.0.1";
        g_ServerSettings.nLoginPort = server.LoginPort();
        g_InterfaceManager.m_EditBox[0].SetText(id);
        g_InterfaceManager.m_EditBox[1].SetText(password);
        Click(0, 1);
    }

    std::string m_savedFolder;
};

TEST_F(LoginClickRoadTest, CreateDeleteAndStartByClicks) {
    TestServerProcess server(m_dir);
    ASSERT_GT(server.LoginPort(), 0) << server.Output();
    CInterfaceManager& ui = g_InterfaceManager;
    g_Session.m_nConnectState = CClientSession::kStateLogin;
    ui.OpenWindow(0);

    // Login: the button stays down until the server list takes the screen on.
    ClickLogin(server, "hero", "secret");
    EXPECT_EQ(ui.m_pInterfaceMenu[0].m_Controls[1].m_nPressed, 1);
    ASSERT_TRUE(PumpUntil([&] { return ui.m_nScreenMode == 1; })) << server.Output();
    EXPECT_TRUE(ui.IsWindowShown(1));
    EXPECT_EQ(ui.m_pInterfaceMenu[0].m_Controls[1].m_nPressed, 0);
    ASSERT_EQ(ui.m_ServerList.nServerCount, 11);

    // The group of ten servers (its row, as the list's order is random), then
    // the two refusing servers and the open one.
    int nGroupRow = 0;
    while (nGroupRow < 2 && ui.m_ServerList.groups[nGroupRow].nValue != 100)
        ++nGroupRow;
    Click(1, 3 + nGroupRow);
    EXPECT_TRUE(ui.IsWindowShown(47));
    for (int line = 1; line <= 3; ++line)
        EXPECT_EQ(ui.m_pInterfaceMenu[47].m_Controls[line].m_bHidden, 0) << line;
    // Drops the messages noted during the login, so that Shown() below returns just those of the
    // two refusing servers.
    TakeObservedCalls();
    Click(47, 2);
    Click(1, 1);
    Click(47, 3);
    Click(1, 1);
    EXPECT_EQ(Shown(), (std::vector<int>{142, 141}));
    EXPECT_EQ(g_App.m_nGameMode, CClientApp::kModeLogin);
    Click(47, 1);
    Click(1, 1);
    EXPECT_EQ(g_App.m_nGameMode, CClientApp::kModeCharacterSelect);
    EXPECT_TRUE(fs::is_directory(m_dir / "NGuild" / "0"));
    ASSERT_TRUE(PumpUntil([&] { return ui.m_nScreenMode == 2 && g_Session.m_nCharCount == 2; }))
        << server.Output();

    // New character: a name in use is refused (139), then Nova is made (15)
    // and the list comes back with her in the free slot.
    Click(2, 6);
    ASSERT_EQ(ui.m_nScreenMode, 3);
    EXPECT_EQ(ui.m_nSelectedSlot, 2);
    // The effect of these choices is checked on the record that comes back: job 30 and appearance
    // 0x400.
    Click(3, 11);
    Click(3, 22);
    Click(3, 15);
    ui.m_EditBox[2].SetText("Aria");
    Click(3, 20);
    // The refusal doesn't change the screen, so the end of waiting is the sign that the answer has
    // come. The name box is emptied by it, and the next name is typed into the same window.
    ASSERT_TRUE(PumpUntil([&] { return ui.m_bWaitingReply == 0; })) << server.Output();
    EXPECT_EQ(Shown(), std::vector<int>{4});
    EXPECT_STREQ(ui.m_EditBox[2].GetText(), "");
    ui.m_EditBox[2].SetText("Nova");
    Click(3, 20);
    // The creation is followed by a new group choice that the client sends by itself; it appears
    // in the message list at the end of the test.
    ASSERT_TRUE(PumpUntil([&] { return ui.m_nScreenMode == 2 && g_Session.m_nCharCount == 3; }))
        << server.Output();
    const CharacterRecord nova = ReadCharacterRecord(g_Session.m_CharInfo[2]);
    EXPECT_EQ(std::string(nova.szName), "Nova");
    EXPECT_EQ(nova.byJob, 30);
    EXPECT_EQ(nova.dwAppearance, 0x400u);
    EXPECT_EQ(g_Pc.m_SelectSlotUsed[2], 1);
    EXPECT_TRUE(ui.IsWindowShown(2));
    EXPECT_NE(server.Output().find("character creation refused: the name is in use"), std::string::npos);

    // Delete Aria: the password window, the question, CM_132, code 141.
    Click(2, 0);
    Click(2, 7);
    ASSERT_TRUE(ui.IsWindowShown(18));
    // The deletion password uses the same edit box as the login password.
    ui.m_EditBox[1].SetText("secret");
    Click(18, 1);
    EXPECT_FALSE(ui.IsWindowShown(18));
    EXPECT_EQ(ui.m_nMessageBoxAction, 2);
    Click(12, 1);
    ASSERT_TRUE(PumpUntil([&] { return g_Session.m_nCharCount == 2; })) << server.Output();
    // Deleting frees slot 0 without moving the others: Brom stays in slot 1 with a count of 2. The
    // count therefore must not be taken as the highest used slot plus one.
    EXPECT_EQ(g_Pc.m_SelectSlotUsed[0], 0);
    EXPECT_EQ(ui.m_nDeleteSlot, -1);
    EXPECT_NE(server.Output().find("character 1001 deleted"), std::string::npos);

    // Start Brom: the fade ends in LCM_CHARACTER_SELECT, the login server answers LSM_LOGIN_OK.
    Click(2, 1);
    Click(2, 9);
    EXPECT_EQ(ui.m_nPlaySlot, 1);
    EXPECT_EQ(ui.m_bStartPressed, 1);
    EXPECT_FALSE(ui.IsWindowShown(2));
    // The fade needs a sprite to draw with, and this device provides one without a real display.
    // It is declared before the sprite and so is destroyed after it.
    auto device = std::make_unique<plat::NullDevice>(plat::GfxCreateParams{800, 600});
    std::unique_ptr<plat::GfxSprite> sprite = device->CreateSprite();
    // The first call starts the fade at the current frame time. The selection goes out only from a
    // later call that finds the fade finished, here after the frame time has moved on by 900.
    g_Map.RenderStartFade(*sprite);
    EXPECT_EQ(g_Map.m_bSelectionSent, 0) << "the fade runs first";
    StoreFrameTime(g_dwFrameTime + 900);
    g_Map.RenderStartFade(*sprite);
    EXPECT_EQ(g_Map.m_bSelectionSent, 1);
    ASSERT_TRUE(PumpUntil([] { return g_App.m_nGameMode == 4; })) << server.Output();
    ASSERT_TRUE(PumpUntil([&] { return server.Output().find("recv CM_LOGINZONE") != std::string::npos; }))
        << server.Output();
    const std::vector<std::string> received = server.Received();
    // Only the first eight are compared, as the system description and other zone messages may
    // follow. The two creations are Aria and Nova, and the second group choice is the list being
    // fetched again after Nova; the deletion needs no such repeat.
    EXPECT_EQ(std::vector<std::string>(received.begin(), received.begin() + 8),
              (std::vector<std::string>{"login LCP_Account_Check", "login LCM_GROUPSERV_SELECT",
                                        "login LCM_CHARACTER_CREATE", "login LCM_CHARACTER_CREATE",
                                        "login LCM_GROUPSERV_SELECT", "login CM_132",
                                        "login LCM_CHARACTER_SELECT", "zone CM_LOGINZONE"}));
    EXPECT_EQ(server.Output().find("secret"), std::string::npos) << "the password is never logged";
}

TEST_F(LoginClickRoadTest, SecondFactorCodeByClicks) {
    TestServerProcess server(m_dir);
    ASSERT_GT(server.LoginPort(), 0) << server.Output();
    CInterfaceManager& ui = g_InterfaceManager;
    g_Session.m_nConnectState = CClientSession::kStateLogin;
    ui.OpenWindow(0);
    ClickLogin(server, "guard", "guard");
    ASSERT_TRUE(PumpUntil([&] { return ui.m_nScreenMode == 8; })) << server.Output();
    ASSERT_TRUE(ui.IsWindowShown(59));

    // A wrong code: 178, the login window again; the next login asks again.
    TakeObservedCalls();
    ui.m_EditBox[13].SetText("111111");
    Click(59, 1);
    ASSERT_TRUE(PumpUntil([&] { return ui.m_nScreenMode == 0; })) << server.Output();
    EXPECT_EQ(Shown(), std::vector<int>{304});
    EXPECT_TRUE(ui.IsWindowShown(0));
    // A wrong code doesn't count as passed: the same account is asked again. This differs from the
    // time-out in SecondFactorWindowTimesOut, where the next login goes straight to the server
    // select.
    ClickLogin(server, "guard", "guard");
    ASSERT_TRUE(PumpUntil([&] { return ui.m_nScreenMode == 8; })) << server.Output();

    // The right code opens the server list.
    ui.m_EditBox[13].SetText("246810");
    Click(59, 1);
    ASSERT_TRUE(PumpUntil([&] { return ui.m_nScreenMode == 1; })) << server.Output();
    EXPECT_TRUE(ui.IsWindowShown(1));
    EXPECT_FALSE(ui.IsWindowShown(59));
    EXPECT_NE(server.Output().find("second-factor code accepted"), std::string::npos);
}

} // namespace
