// Typed chat lines: the operator-mode request, the operator commands and
// warp words, the player commands, the chat-tab fallback and the NPC-search
// throttle; received lines with greeting words.
#include "fixtures/ChatLines.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/ServerSettings.h"
#include "fixtures/ObservedCalls.h"
#include "fixtures/TempFolder.h"
#include "net/ClientSession.h"
#include "net/StreamCipher.h"
#include "pack/PackFile.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/TextEncoding.h"
#include "player/ChatLineWords.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "world/Map.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace chat_command_test {

using Strings = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// The expected texts below spell these ids out as digits, as in "332 1 2001" and "332 5 1000", so
// a change here must be made there too.
constexpr int kOwnId = 1000;
constexpr int kOtherId = 2001;

// The literals in this source are UTF-8, while DoChatCommand gets code page 949 bytes; typed lines
// with Korean words therefore pass through here first.
std::string Cp(const std::string& utf8) {
    return plat::Cp949FromUtf8(utf8);
}

// The length is bounded by nMax, so a text that fills its whole field without a terminator is not
// read past the field.
std::string Utf8(const char* cp949, size_t nMax) {
    return plat::Utf8FromCp949(std::string(cp949, strnlen(cp949, nMax)));
}

// Copying the four bytes avoids an aligned int read from a byte buffer. Bytes at to at + 3 must
// exist.
int32_t IntAt(const Bytes& m, size_t at) {
    int32_t v;
    std::memcpy(&v, m.data() + at, 4);
    return v;
}

// Checks the rest of a fixed-size text field from the terminator on. A field filled to its last
// byte has no rest and passes.
bool ZeroAfterText(const Bytes& m, size_t at, size_t size) {
    const size_t n = strnlen(reinterpret_cast<const char*>(m.data() + at), size);
    for (size_t i = at + n; i < at + size; ++i)
        if (m[i] != 0)
            return false;
    return true;
}

// A sent message in a readable form (texts in UTF-8); "?" marks a message
// of a wrong size or with stray bytes where nothing is set.
std::string Describe(const Bytes& m) {
    // The type is the first two bytes, low byte first: 0x0A 0x01 gives 10 | 256 = 266. The shift
    // binds tighter than the or.
    const int type = m[0] | m[1] << 8;
    const auto text = [&](size_t at, size_t n) {
        return Utf8(reinterpret_cast<const char*>(m.data() + at), n);
    };
    // A wrong size keeps the readable part behind a "?size " prefix. No expected text starts that
    // way, so the comparison fails and still shows what was sent.
    const auto sized = [&](size_t n, std::string s) { return m.size() == n ? s : "?size " + s; };
    switch (type) {
    // These three share one layout, 8 leading bytes and a 64-byte text, 72 in all. The tests get
    // 266 from a plain line, 269 with a party and 270 with a guild.
    case 266:
    case 269:
    case 270:
        return sized(72, std::to_string(type) + " " + text(8, 64));
    // The 16-byte name lies behind the text (8 + 64 + 16 = 88) but is printed first, in the order
    // in which the whisper was typed.
    case 267:
        return sized(88, "267 " + text(72, 16) + " " + text(8, 64));
    // The byte behind the text tells the two wide channels apart: the tests expect 0 from /ch and
    // tab 3, and 1 from /전 and tab 4.
    case 268:
        return sized(76, "268 " + std::to_string(m[72]) + " " + text(8, 64));
    case 420:
        return sized(76, "420 " + std::to_string(IntAt(m, 72)) + " " + text(8, 64));
    // One message type carries several requests, told apart by the byte at 8: 6 for the
    // operator-mode request, 10 for /파티거부.
    case 407:
        return sized(12, "407 " + std::to_string(m[8]));
    // PlayChatEmote queues this one for a speaker who is unknown or not set up; the integer at 12
    // is then the speaker's id.
    case 391:
        return sized(20, "391 " + std::to_string(m[8]) + " " + std::to_string(IntAt(m, 12)) + " " +
                             std::to_string(IntAt(m, 16)));
    case 332:
        return sized(16, "332 " + std::to_string(m[8]) + " " + std::to_string(IntAt(m, 12)));
    // Both are three integers behind the 8 leading bytes. In 423 the first is the receiver's id
    // and the last the amount; in 455 the last is the index of the NPC found.
    case 423:
    case 455:
        return sized(20, std::to_string(type) + " " + std::to_string(IntAt(m, 8)) + " " +
                             std::to_string(IntAt(m, 12)) + " " + std::to_string(IntAt(m, 16)));
    case 418: {
        // The size comes first, so the byte checks run only on a full 108-byte message. They cover
        // the unused ends of the name (9 to 23) and the text (44 to 107), the three bytes between
        // the map byte and x, and bytes 2 and 3, so leftover memory in a sent message shows up as
        // "? ".
        const bool clean = m.size() == 108 && ZeroAfterText(m, 9, 15) && ZeroAfterText(m, 44, 64) &&
                           m[29] == 0 && m[30] == 0 && m[31] == 0 && m[2] == 0 && m[3] == 0;
        return std::string(clean ? "" : "? ") + "418 sub=" + std::to_string(m[8]) + " name=" + text(9, 15) +
               " first=" + std::to_string(IntAt(m, 24)) + " map=" + std::to_string(m[28]) +
               " x=" + std::to_string(IntAt(m, 32)) + " y=" + std::to_string(IntAt(m, 36)) +
               " second=" + std::to_string(IntAt(m, 40)) + " text=" + text(44, 64);
    }
    default:
        return "type " + std::to_string(type);
    }
}

// The messages the client queued since the last call.
Strings TakeSends() {
    Strings out;
    NetSlot slot;
    // Taking until the queue is empty leaves nothing for the next check. Queued data is still
    // encoded, so it must be decoded in place before Describe can read its fields.
    while (g_Session.m_NetClient.TakeQueuedSend(slot)) {
        g_StreamCipher.Decode(slot.data, slot.nLength);
        out.push_back(Describe(Bytes(slot.data, slot.data + slot.nLength)));
    }
    return out;
}

// The system messages shown since the last call, by number.
Strings TakeShown() {
    Strings out;
    // The recorded call reads like "CInterfaceManager::ShowSystemMessage(155)". Cutting this
    // prefix and the closing parenthesis leaves "155"; calls with another prefix are dropped.
    const std::string prefix = "CInterfaceManager::ShowSystemMessage(";
    for (const std::string& call : TakeObservedCalls())
        if (call.rfind(prefix, 0) == 0)
            out.push_back(call.substr(prefix.size(), call.size() - prefix.size() - 1));
    return out;
}

// The chat lines since the last call, in UTF-8.
Strings TakeLines() {
    Strings out;
    for (const std::string& line : chattest::TakeChatLines())
        out.push_back(plat::Utf8FromCp949(line));
    return out;
}

// The tests work on the program's global objects, so the same Reset runs before and after each of
// them. Global state that Reset does not cover must be saved and restored by the test that changes
// it.
class ChatCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_nSavedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        Reset();
        // The two players are filled in after Reset, so that its clearing calls cannot undo them.
        g_Pc.m_MyEntry.nUnique = kOwnId;
        // Three bytes are "Me" with its terminator; the six for "Rowan" below include one too.
        std::memcpy(g_Pc.m_MyEntry.szName, "Me", 3);
        // -1 stands for no guild: with it, /길 and chat tab 2 send nothing.
        g_Pc.m_MyEntry.nGuild = -1;
        g_Pc.m_PcTable[0].nUnique = kOtherId;
        std::memcpy(g_Pc.m_PcTable[0].szName, "Rowan", 6);
        // This is the map that "here" puts into a command, seen as map=7 in the expected texts.
        g_Map.m_nLoadedMap = 7;
        plat::Matrix4 m = plat::Matrix4::Identity();
        // Row 3 holds the position. The expected x=12 y=-1 agree with a division by 8 that
        // truncates toward zero: 100.7 / 8 = 12.58 gives 12 and -15.5 / 8 = -1.94 gives -1, where
        // rounding down would give -2.
        m.m[3][0] = 100.7f;
        m.m[3][2] = -15.5f;
        g_Pc.m_MyCharacter.m_matWorld = m;
        // TakeShown depends on this hook: system messages reach the record of observed calls
        // through it. Reset removes it again.
        g_InterfaceManager.m_pfnMessageObserver = [](const char* pszCall) { RecordObservedCall(pszCall); };
        // The slot number is what the job command sends: "/전직 archer" finds slot 7 whatever the
        // letter case and gives first=7, while "Mage" is in no slot and goes out as plain chat.
        std::strcpy(g_InterfaceManager.m_szJobNames[0], "Knight");
        std::strcpy(g_InterfaceManager.m_szJobNames[7], "Archer");
        WarpCommand town = {"Town", 3, 120, 240};
        WarpCommand far = {"Far", 9, 5, 6};
        g_Pc.m_WarpCommand[0] = town;
        g_Pc.m_WarpCommand[1] = far;
        // Whatever the setup itself queued or showed is thrown away, so the first check of a test
        // sees just its own output.
        TakeSends();
        TakeLines();
        TakeObservedCalls();
    }
    void TearDown() override {
        Reset();
        g_App.m_nGameMode = m_nSavedMode;
    }
    // Static and without use of the fixture's members, so it can run at both ends of a test.
    static void Reset() {
        g_Pc.ClearAllPcs();
        g_Pc.ResetState(0);
        g_Pc.m_bOperatorMode = 0;
        g_Pc.m_nChatFilter = 0;
        g_Pc.m_bNpcSearchSent = 0;
        std::memset(g_Pc.m_WarpCommand, 0, sizeof(g_Pc.m_WarpCommand));
        g_Pc.m_RaceRules = RaceRules{};
        // The default comes from a freshly built settings object instead of a second copy of the
        // number, and undoes the test that sets its own code.
        g_ServerSettings.nOperatorCode = CServerSettings{}.nOperatorCode;
        CInterfaceManager& ui = g_InterfaceManager;
        ui.m_Status.nLevel = 0;
        ui.m_nPartyCount = 0;
        ui.m_bUniteRequestPending = 0;
        // Windows 10 and 16 hold back the /루보주기 and /파티생성 commands while shown, so both start
        // hidden.
        ui.m_pInterfaceMenu[10].m_bShown = 0;
        ui.m_pInterfaceMenu[16].m_bShown = 0;
        // Controls 16 and 18 of window 14 are the two buttons that the community test presses.
        ui.m_pInterfaceMenu[14].m_Controls[16].m_nPressed = 0;
        ui.m_pInterfaceMenu[14].m_Controls[18].m_nPressed = 0;
        ui.m_pfnMessageObserver = nullptr;
        std::memset(ui.m_szJobNames, 0, sizeof(ui.m_szJobNames));
        g_Map.m_nLoadedMap = -1;
        TakeSends();
        TakeLines();
    }

    int m_nSavedMode = 0;
};

// The state a line is typed in.
struct Typed {
    const char* line; // UTF-8; sent as code page 949
    // Goes into m_bOperatorMode. With 0 an operator command is no command and falls through to the
    // chat tab.
    uint8_t op = 0;
    // Goes into m_nChatFilter and picks the channel of a line that is no command: 1 gives 269, 2
    // gives 270, 3 and 4 give 268, and the tested values 0, 5 and 9 give 266. On tabs 1 and 3 an
    // unknown slash line is swallowed, on tab 5 it is sent.
    uint8_t tab = 0;
    // The cases sit on both sides of two limits: /ch and tab 3 need level 50 and show message 101
    // below it, /전 and tab 4 need 75 and show 155.
    int level = 1;
    // A count above 0 opens party chat and blocks /파티생성, which is for a player without a party.
    int party = 0;
    int guild = -1;
    uint8_t trade = 0;  // window 10 shown
    uint8_t invite = 0; // window 16 shown
    // Left empty, this still asserts something: the line must send nothing at all.
    Strings sent = {};
    Strings shown = {}; // system messages
};

// One table drives the whole command parser: each row sets the player's state, types one line and
// names the exact messages and system messages that must follow.
TEST_F(ChatCommandTest, TypedLinesReachTheServerAsTheirCommandsSay) {
    // "here" or "여기" in place of the numbers stands for the loaded map and the own position. The
    // word is case-sensitive: "HERE 1 2" is read as three numbers, the first of them 0.
    const std::string own = "x=12 y=-1";
    // Some rows pin down edge values. The map is one byte, so 300 arrives as 44 (300 - 256). Names
    // are cut at 14 bytes, which is 14 Latin letters or 7 Korean ones. 99999999999 stops at
    // 2147483647. The last number of /n_npcsumm becomes 30 when it is -5 or 100 but stays 12 when
    // it is 12. /shouta carries just the first word of its text.
    const Typed cases[] = {
        // The operator-mode request: the exact code, never as chat.
        {.line = "/운영자 9827", .sent = {"407 6"}},
        {.line = "/운영자 9827", .op = 1, .tab = 3, .sent = {"407 6"}},
        {.line = "/운영자 9828"},
        {.line = "/운영자 9828", .tab = 3, .level = 80},
        {.line = "/운영자"},
        {.line = "/운영자  9827"},
        // Operator commands and their arguments.
        {.line = "/소환 Rowan 여기",
         .op = 1,
         .sent = {"418 sub=1 name=Rowan first=0 map=7 " + own + " second=0 text="}},
        {.line = "/summ Rowan 4 10 20",
         .op = 1,
         .sent = {"418 sub=1 name=Rowan first=0 map=4 x=10 y=20 second=0 text="}},
        {.line = "/소환 Rowan HERE 1 2",
         .op = 1,
         .sent = {"418 sub=1 name=Rowan first=0 map=0 x=1 y=2 second=0 text="}},
        {.line = "/소환 Rowan HERE", .op = 1, .sent = {"266 /소환 Rowan HERE"}},
        {.line = "/소환 Rowan here", .sent = {"266 /소환 Rowan here"}},
        {.line = "/소환 Rowan here", .tab = 1, .party = 1},
        {.line = "/아이템생성 12345 here",
         .op = 1,
         .sent = {"418 sub=2 name= first=12345 map=7 " + own + " second=0 text="}},
        {.line = "/shouta hello there",
         .op = 1,
         .sent = {"418 sub=3 name= first=0 map=0 x=0 y=0 second=0 text=hello"}},
        {.line = "/기본재갈 Rowan ON",
         .op = 1,
         .sent = {"418 sub=4 name=Rowan first=1 map=0 x=0 y=0 second=0 text="}},
        {.line = "/partyclose Rowan off",
         .op = 1,
         .sent = {"418 sub=8 name=Rowan first=0 map=0 x=0 y=0 second=0 text="}},
        {.line = "/기본재갈 Rowan maybe", .op = 1, .sent = {"266 /기본재갈 Rowan maybe"}},
        {.line = "/루보 Rowan 5000",
         .op = 1,
         .sent = {"418 sub=9 name=Rowan first=0 map=0 x=0 y=0 second=5000 text="}},
        {.line = "/npcsumm 77 3 4 5",
         .op = 1,
         .sent = {"418 sub=10 name= first=77 map=3 x=4 y=5 second=0 text="}},
        {.line = "/정보 ABCDEFGHIJKLMNOPQ",
         .op = 1,
         .sent = {"418 sub=12 name=ABCDEFGHIJKLMN first=0 map=0 x=0 y=0 second=0 text="}},
        {.line = "/정보 가나다라마바사아",
         .op = 1,
         .sent = {"418 sub=12 name=가나다라마바사 first=0 map=0 x=0 y=0 second=0 text="}},
        {.line = "/npc삭제 300 44",
         .op = 1,
         .sent = {"418 sub=15 name= first=44 map=44 x=0 y=0 second=0 text="}},
        {.line = "/투명", .op = 1, .sent = {"418 sub=16 name= first=0 map=0 x=0 y=0 second=0 text="}},
        {.line = "/start", .op = 1, .sent = {"418 sub=15 name= first=351 map=100 x=0 y=0 second=0 text="}},
        {.line = "/n_npc소환 5 100 here",
         .op = 1,
         .sent = {"418 sub=21 name= first=5 map=7 " + own + " second=30 text="}},
        {.line = "/n_npcsumm 5 -5 1 2 3",
         .op = 1,
         .sent = {"418 sub=21 name= first=5 map=1 x=2 y=3 second=30 text="}},
        {.line = "/n_npcsumm 5 12 1 2 3",
         .op = 1,
         .sent = {"418 sub=21 name= first=5 map=1 x=2 y=3 second=12 text="}},
        {.line = "/RETURN", .op = 1, .sent = {"418 sub=1 name=Me first=0 map=0 x=66 y=66 second=0 text="}},
        {.line = "/캐릭터경험치 99999999999",
         .op = 1,
         .sent = {"418 sub=22 name= first=0 map=0 x=0 y=0 second=2147483647 text="}},
        {.line = "/전직 archer", .op = 1, .sent = {"418 sub=24 name= first=7 map=0 x=0 y=0 second=0 text="}},
        {.line = "/전직 Mage", .op = 1, .sent = {"266 /전직 Mage"}},
        {.line = "/www", .op = 1, .sent = {"418 sub=10 name= first=292 map=7 " + own + " second=0 text="}},
        // Warp words: exact bytes, the list as loaded.
        {.line = "/Town", .op = 1, .sent = {"418 sub=1 name=Me first=0 map=3 x=120 y=240 second=0 text="}},
        {.line = "/town", .op = 1, .sent = {"266 /town"}},
        {.line = "/Far", .op = 1, .sent = {"418 sub=1 name=Me first=0 map=9 x=5 y=6 second=0 text="}},
        {.line = "/Town", .sent = {"266 /Town"}},
        // Local operator commands send nothing.
        {.line = "/설명취소", .op = 1},
        {.line = "/딩딩", .op = 1},
        // Player commands and their gates.
        {.line = "/파티생성", .sent = {"332 0 -1"}},
        {.line = "/파티생성", .party = 1},
        {.line = "/파티생성", .invite = 1},
        {.line = "/파티초대 Rowan", .sent = {"332 1 2001"}},
        {.line = "/파티초대 rowan"},
        {.line = "/파티초대 Me"},
        {.line = "/파티탈퇴", .sent = {"332 5 1000"}},
        {.line = "/파티거부", .sent = {"407 10"}},
        {.line = "/베르홀트", .tab = 0},
        {.line = "/거래신청 Rowan"},
        {.line = "/루보주기 Rowan 250", .sent = {"423 2001 100 250"}},
        {.line = "/ruvog Me 3", .sent = {"423 1000 100 3"}},
        {.line = "/ruvog Nobody 3", .sent = {"423 -1 100 3"}},
        {.line = "/루보주기 Rowan 0"},
        {.line = "/루보주기 Rowan"},
        {.line = "/루보주기 Rowan 250", .trade = 1},
        {.line = "/귓 Rowan 안녕 친구", .sent = {"267 Rowan 안녕 친구"}},
        {.line = "/S Rowan hi", .sent = {"267 Rowan hi"}},
        {.line = "/s Rowan", .tab = 0},
        {.line = "/전 모두 안녕", .level = 74, .shown = {"155"}},
        {.line = "/전 모두 안녕", .level = 75, .sent = {"268 1 모두 안녕"}},
        {.line = "/a", .level = 80},
        {.line = "/ch hello", .level = 49, .shown = {"101"}},
        {.line = "/채널 hello", .level = 50, .sent = {"268 0 hello"}},
        {.line = "/길 guild news", .guild = 4, .sent = {"270 guild news"}},
        {.line = "/길 guild news", .tab = 2},
        {.line = "/p party", .sent = {}},
        {.line = "/P party", .party = 2, .sent = {"269 party"}},
        {.line = "/친구찾기 Rowan", .sent = {"418 sub=18 name=Rowan first=0 map=0 x=0 y=0 second=0 text="}},
        {.line = "/공 hear ye"},
        // The chat-tab fallback.
        {.line = "hello", .sent = {"266 hello"}},
        {.line = "/unknown", .tab = 5, .sent = {"266 /unknown"}},
        {.line = "hello", .tab = 1},
        {.line = "hello", .tab = 1, .party = 1, .sent = {"269 hello"}},
        {.line = "/x", .tab = 1, .party = 1},
        {.line = "hello", .tab = 2, .guild = 3, .sent = {"270 hello"}},
        {.line = "hello", .tab = 2},
        {.line = "hello", .tab = 3, .level = 49, .shown = {"101"}},
        {.line = "hello", .tab = 3, .level = 50, .sent = {"268 0 hello"}},
        {.line = "/x", .tab = 3, .level = 50},
        {.line = "hello", .tab = 4, .level = 74, .shown = {"155"}},
        {.line = "hello", .tab = 4, .level = 75, .sent = {"268 1 hello"}},
        {.line = "hello", .tab = 9, .sent = {"266 hello"}},
        {.line = "   "},
    };
    // There is no Reset between rows, so the loop writes every state field of the row first;
    // otherwise a level or an open window would leak into the next line.
    for (const Typed& c : cases) {
        g_Pc.m_bOperatorMode = c.op;
        g_Pc.m_nChatFilter = c.tab;
        g_Pc.m_MyEntry.nGuild = c.guild;
        g_InterfaceManager.m_Status.nLevel = c.level;
        g_InterfaceManager.m_nPartyCount = c.party;
        g_InterfaceManager.m_pInterfaceMenu[10].m_bShown = c.trade;
        g_InterfaceManager.m_pInterfaceMenu[16].m_bShown = c.invite;
        g_Pc.DoChatCommand(Cp(c.line).c_str());
        // Sends and system messages are compared apart, so a command refused in silence differs
        // from one refused with a message.
        EXPECT_EQ(TakeSends(), c.sent) << c.line << " (op " << int(c.op) << ", tab " << int(c.tab) << ")";
        EXPECT_EQ(TakeShown(), c.shown) << c.line;
        // A correct code sends the request but leaves the local flag as it was, in both
        // directions.
        EXPECT_EQ(g_Pc.m_bOperatorMode, c.op) << "only the server's answer switches it";
    }
}

// Where a kind number is expected, the NPC summon commands also take a name. "smith" finds
// "Smith-Town" here, although FindNpcKindByName refuses "Wolf" for "Wolf-king" further down, so
// the two lookups follow different rules.
TEST_F(ChatCommandTest, TheSummonCommandsTakeAnNpcByName) {
    // Reset does not touch the NPC table, so the test keeps a full copy and puts it back at the
    // end.
    const std::vector<NpcAttr> saved(std::begin(g_Player_Manager.m_NpcAttr),
                                     std::end(g_Player_Manager.m_NpcAttr));
    for (NpcAttr& attr : g_Player_Manager.m_NpcAttr)
        attr = NpcAttr{};
    // The entry was just cleared, so copying at most kNameSize - 1 bytes leaves its last byte as
    // the terminator.
    std::strncpy(g_Player_Manager.m_NpcAttr[0].szName, "Smith-Town", NpcAttr::kNameSize - 1);
    // The id differs from the table index 0, so first=21 proves that the id is sent and not the
    // index.
    g_Player_Manager.m_NpcAttr[0].id = 21;
    g_Pc.m_bOperatorMode = 1;
    // An unknown name still sends the command, with kind 0. Item creation takes no names: "smith"
    // is read as the number 0 there.
    const struct {
        const char* line;
        Strings sent;
    } cases[] = {
        {"/npc소환 smith 3 4 5", {"418 sub=10 name= first=21 map=3 x=4 y=5 second=0 text="}},
        {"/npcsumm Nobody 3 4 5", {"418 sub=10 name= first=0 map=3 x=4 y=5 second=0 text="}},
        {"/n_npcsumm SMITH 12 1 2 3", {"418 sub=21 name= first=21 map=1 x=2 y=3 second=12 text="}},
        {"/아이템생성 smith 3 4 5", {"418 sub=2 name= first=0 map=3 x=4 y=5 second=0 text="}},
    };
    for (const auto& c : cases) {
        g_Pc.DoChatCommand(Cp(c.line).c_str());
        EXPECT_EQ(TakeSends(), c.sent) << c.line;
    }
    std::copy(saved.begin(), saved.end(), g_Player_Manager.m_NpcAttr);
}

// Two codes are typed but a single request may leave: once the setting changes, the default code
// is refused like any wrong one.
TEST_F(ChatCommandTest, TheAccessCodeIsASetting) {
    g_ServerSettings.nOperatorCode = 1234;
    for (const char* line : {"/운영자 9827", "/운영자 1234"})
        g_Pc.DoChatCommand(Cp(line).c_str());
    EXPECT_EQ(TakeSends(), Strings{"407 6"});
}

TEST_F(ChatCommandTest, CommunityButtonsFollowTheirCommands) {
    MenuControl& invite = g_InterfaceManager.m_pInterfaceMenu[14].m_Controls[16];
    MenuControl& refusal = g_InterfaceManager.m_pInterfaceMenu[14].m_Controls[18];
    // The button starts pressed, so the test sees which invitation releases it: a name that
    // matches nobody must leave it alone, a sent one must clear it.
    invite.m_nPressed = 1;
    g_Pc.DoChatCommand(Cp("/파티초대 Nobody").c_str());
    EXPECT_EQ(invite.m_nPressed, 1) << "nobody invited";
    g_Pc.DoChatCommand(Cp("/파티초대 Rowan").c_str());
    EXPECT_EQ(invite.m_nPressed, 0);
    std::vector<int> states;
    // Starting from 3 shows that the command does not flip a bit: any non-zero state goes to 0
    // first, and from there it alternates 1, 0.
    refusal.m_nPressed = 3;
    for (int i = 0; i < 3; ++i) {
        g_Pc.DoChatCommand(Cp("/파티거부").c_str());
        states.push_back(refusal.m_nPressed);
    }
    EXPECT_EQ(states, (std::vector<int>{0, 1, 0}));
}

TEST_F(ChatCommandTest, DoubleByteCharactersFoldNoTrailByte) {
    // Code page 949 trail bytes lie in the ASCII letter ranges: 0x81 0x41
    // and 0x81 0x61 are two characters, not one in two cases.
    const std::string a = "\x81\x41", flipped = "\x81\x61";
    // Folding resumes behind a whole double-byte character, so "A" and "a" after it match.
    // Different characters in front make the pair differ even though "B" and "b" would fold. A
    // shorter text does not equal a longer one that starts with it, and two empty texts are equal.
    const struct {
        std::string x, y;
        bool same;
    } cases[] = {
        {"/SUMM", "/summ", true},        {a, flipped, false},  {"/" + a + "A", "/" + a + "a", true},
        {a + "B", flipped + "b", false}, {"ab", "abc", false}, {"", "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EqualsIgnoringAsciiCase(c.x, c.y), c.same) << c.x << " / " << c.y;

    // The same holds for NPC names and for the interface's greeting word.
    NpcAttr saved[3];
    // Just the three entries used here are saved, cleared and restored; sizeof(saved) is the size
    // of these three, not of the table.
    std::memcpy(saved, g_Player_Manager.m_NpcAttr, sizeof(saved));
    std::memset(g_Player_Manager.m_NpcAttr, 0, sizeof(saved));
    std::strcpy(g_Player_Manager.m_NpcAttr[0].szName, "Wolf-king");
    std::strcpy(g_Player_Manager.m_NpcAttr[1].szName, (a + "Guard Captain").c_str());
    std::strcpy(g_Player_Manager.m_NpcAttr[2].szName, "Bear");
    // The result is the table index. "Guard Captain" is found by its first word, which ends at the
    // space; a hyphen does not end a word, which is why "Wolf" fails below.
    EXPECT_EQ(g_Player_Manager.FindNpcKindByName((a + "GUARD").c_str()), 1);
    EXPECT_EQ(g_Player_Manager.FindNpcKindByName((flipped + "guard").c_str()), -1);
    EXPECT_EQ(g_Player_Manager.FindNpcKindByName("bear"), 2);
    EXPECT_EQ(g_Player_Manager.FindNpcKindByName("Wolf"), -1) << "the first word is the whole name";
    // "bear" at index 2 was found a moment ago. Emptying the name at index 1 makes it unreachable,
    // so the table must be filled without gaps.
    std::memset(g_Player_Manager.m_NpcAttr[1].szName, 0, sizeof(NpcAttr::szName));
    EXPECT_EQ(g_Player_Manager.FindNpcKindByName("bear"), -1) << "the search ends at a kind without a name";
    std::memcpy(g_Player_Manager.m_NpcAttr, saved, sizeof(saved));
}

// The wait counts from the last search that was sent. The clock is driven by hand, so the limit is
// tested to the millisecond without real waiting.
TEST_F(ChatCommandTest, NpcSearchWaitsSixHundredMillisecondsAfterEachSend) {
    // The clock counts microseconds, so this start is 5 seconds.
    plat::ManualClock clock(5'000'000);
    plat::SetClock(&clock);
    NpcAttr saved[600];
    std::memcpy(saved, g_Player_Manager.m_NpcAttr, sizeof(saved));
    std::memset(g_Player_Manager.m_NpcAttr, 0, sizeof(saved));
    // Entry i is named "Npc" and i, so the number typed in a step is also the index expected as
    // the last number of message 455.
    for (int i = 0; i < 600; ++i)
        std::snprintf(g_Player_Manager.m_NpcAttr[i].szName, sizeof(NpcAttr::szName), "Npc%d", i);
    // Replaces "Npc20" with a double-byte name whose trail byte looks like "A"; its twin with "a"
    // must not find it.
    std::strcpy(g_Player_Manager.m_NpcAttr[20].szName, "\x81\x41");
    // The steps build on each other. A search 599 ms after a send is dropped without a message, 1
    // ms later it goes out. Unknown names show 99 and do not start a new wait: the next search
    // succeeds with no time passed. Kinds 482 and 582 show 295 to a player, while the operator may
    // search for 582, yet waits like everyone else. The empty search at the end sends nothing and
    // starts no wait either.
    const struct {
        uint64_t advanceMs;
        const char* line;
        uint8_t op;
        Strings sent;
        Strings shown;
    } steps[] = {
        {0, "/npcsearch npc7", 0, {"455 1 0 7"}, {}},
        {599, "/npcsearch npc8", 0, {}, {}},
        {1, "/npcsearch npc8", 0, {"455 1 0 8"}, {}},
        {600, "/npcsearch nobody", 0, {}, {"99"}},
        {0, "/npcsearch \x81\x61", 0, {}, {"99"}},
        {0, "/npcsearch \x81\x41", 0, {"455 1 0 20"}, {}},
        {600, "/npcsearch npc482", 0, {}, {"295"}},
        {0, "/npcsearch npc582", 0, {}, {"295"}},
        {0, "/npcsearch npc582", 1, {"455 1 0 582"}, {}},
        {10, "/npcsearch npc485", 1, {}, {}},
        {590, "/npcsearch", 0, {}, {}},
        {0, "/npcsearch npc485", 0, {"455 1 0 485"}, {}},
    };
    for (const auto& s : steps) {
        // The table is in milliseconds, the clock in microseconds.
        clock.Advance(s.advanceMs * 1000);
        g_Pc.m_bOperatorMode = s.op;
        g_Pc.DoChatCommand(s.line);
        EXPECT_EQ(TakeSends(), s.sent) << s.line << " after " << s.advanceMs;
        EXPECT_EQ(TakeShown(), s.shown) << s.line;
    }
    // The global clock pointer refers to a local object, so it must be taken back before the test
    // returns.
    plat::SetClock(nullptr);
    std::memcpy(g_Player_Manager.m_NpcAttr, saved, sizeof(saved));
}

TEST_F(ChatCommandTest, LocalOperatorCommandsSendNothing) {
    g_Pc.m_bOperatorMode = 1;
    // The rules display notes the frame time as its start, so a fixed value makes the start
    // predictable.
    g_dwFrameTime = 4321;
    g_Pc.DoChatCommand(Cp("/경기방법").c_str());
    EXPECT_EQ(g_Pc.m_RaceRules.nStartTime, 4321);
    EXPECT_EQ(g_Pc.m_RaceRules.nPage, -1);
    // The page is moved off -1 first; otherwise the check after the cancel command could not tell
    // a reset from an untouched field.
    g_Pc.m_RaceRules.nPage = 2;
    g_Pc.DoChatCommand(Cp("/설명취소").c_str());
    EXPECT_EQ(g_Pc.m_RaceRules.nStartTime, -1);
    EXPECT_EQ(g_Pc.m_RaceRules.nPage, -1);

    // The tile display is the debug display of the occupancy overlay.
    const uint8_t tiles = g_Pc.m_bDebugDisplay;
    // The command is a toggle: typed twice, it gives the starting value back, which also leaves
    // the global flag as the test found it.
    g_Pc.DoChatCommand(Cp("/타일").c_str());
    EXPECT_NE(g_Pc.m_bDebugDisplay, tiles);
    g_Pc.DoChatCommand(Cp("/타일").c_str());
    EXPECT_EQ(g_Pc.m_bDebugDisplay, tiles);

    // Lines left by the commands above would be counted as help text.
    TakeLines();
    g_Pc.DoChatCommand("/?");
    const Strings help = TakeLines();
    // An assert, not an expect: the indexing below needs the lines to exist.
    ASSERT_EQ(help.size(), 58u);
    EXPECT_EQ(help.front(), "/투명,2");
    EXPECT_EQ(help[11], "/귀환,2");
    // The help has blank separator lines, which arrive as empty text with just the ",2" behind it.
    EXPECT_EQ(help[12], ",2");
    EXPECT_EQ(help[16], ",2");
    EXPECT_EQ(help.back(), "/그늘숲,2");

    std::vector<std::string> boxes;
    // The hook stands in for a real message box, which would wait for a click. It captures the
    // local list by reference and is therefore removed straight after the command. The text is
    // copied, since a string_view does not own its characters.
    plat::SetMessageBoxHook([&](std::string_view text, std::string_view, plat::MessageBoxButtons) {
        boxes.emplace_back(text);
        return 1;
    });
    g_Pc.DoChatCommand("/CHATVIEW");
    plat::SetMessageBoxHook(nullptr);
    // The second number is read from the chat manager, so the test does not depend on how many
    // lines are visible.
    EXPECT_EQ(boxes, Strings{"1024/ " + std::to_string(g_ChatManager.m_nVisibleLines)});
    EXPECT_TRUE(TakeSends().empty());

    // Without operator mode they are plain lines.
    g_Pc.m_bOperatorMode = 0;
    // The same line is now chat: it is sent as typed and no help appears.
    g_Pc.DoChatCommand("/?");
    EXPECT_EQ(TakeSends(), Strings{"266 /?"});
    EXPECT_TRUE(TakeLines().empty());
}

// The operator command reads racerule.txt from the game folder into fixed lines of at most 63
// bytes. The test points the game folder to a temporary one and writes a new file for each case.
TEST_F(ChatCommandTest, RaceRulesAreReadFromTheGameFolder) {
    const std::filesystem::path dir = fixtures::MakeTempFolder("chatcmd");
    std::filesystem::create_directories(dir);
    char savedDir[sizeof(g_App.m_szGameDir)];
    std::memcpy(savedDir, g_App.m_szGameDir, sizeof(savedDir));
    std::snprintf(g_App.m_szGameDir, sizeof(g_App.m_szGameDir), "%s", dir.string().c_str());
    // 70 bytes do not fit one line: the first 63 fill it and the other 7 become the next line.
    const std::string long70(70, 'x');
    const std::string dbcs = std::string(62, 'y') + Cp("가") + "z"; // the character would straddle 63
    // A line of exactly 63 bytes must swallow the CR LF behind it, or an empty line would follow.
    // A CR is dropped just in front of a LF; alone it stays part of the text.
    const struct {
        const char* name;
        std::string file; // none: the file is missing
        Strings lines;
    } cases[] = {
        {"lines with CR LF and LF", "one\r\ntwo\nthree", {"one", "two", "three"}},
        {"a long line goes on", long70 + "\n" + "end\n", {std::string(63, 'x'), "xxxxxxx", "end"}},
        {"a full line takes its own end",
         std::string(63, 'w') + "\r\nnext\n",
         {std::string(63, 'w'), "next"}},
        {"a character stays whole", dbcs + "\n", {std::string(62, 'y'), Cp("가") + "z"}},
        {"empty lines count", "a\n\nb\n", {"a", "", "b"}},
        {"at most ten lines",
         "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {"a lone CR stays", "a\rb\n", {"a\rb"}},
    };
    for (const auto& c : cases) {
        {
            // Binary mode keeps CR and LF as given on every platform. The inner block closes the
            // stream, so the file is complete before the command reads it.
            std::ofstream out(dir / "racerule.txt", std::ios::binary);
            out << c.file;
        }
        // Marks the last slot to show that a read also clears the lines the new file does not
        // fill.
        std::strcpy(g_Pc.m_RaceRules.szLine[9], "stale");
        g_Pc.m_bOperatorMode = 1;
        g_Pc.DoChatCommand(Cp("/설명준비").c_str());
        Strings got;
        for (int i = 0; i < g_Pc.m_RaceRules.nLines; ++i)
            got.emplace_back(g_Pc.m_RaceRules.szLine[i]);
        EXPECT_EQ(got, c.lines) << c.name;
        // The ten-line case fills slot 9 itself, so the check for a cleared slot applies to
        // shorter files.
        if (c.lines.size() < 10) {
            EXPECT_STREQ(g_Pc.m_RaceRules.szLine[9], "") << c.name;
        }
    }
    // With the file gone, the rules of the last case must survive. The checks below rely on the
    // lone-CR case being last in the table.
    std::filesystem::remove(dir / "racerule.txt");
    g_Pc.DoChatCommand(Cp("/설명준비").c_str());
    EXPECT_EQ(g_Pc.m_RaceRules.nLines, 1) << "a missing file changes nothing";
    EXPECT_STREQ(g_Pc.m_RaceRules.szLine[0], "a\rb");
    // Reset does not cover the game folder, so it is restored here, before the temporary folder is
    // deleted.
    std::memcpy(g_App.m_szGameDir, savedDir, sizeof(savedDir));
    std::filesystem::remove_all(dir);
}

// A member image to read from, as the pack gives it.
struct WarpFile {
    // The extra byte keeps the request above zero for an empty text. It is not counted in m_nSize,
    // so a reader has to stop at the size and cannot count on a terminator.
    explicit WarpFile(const std::string& text) {
        file.m_pData = static_cast<uint8_t*>(std::malloc(text.size() + 1));
        std::memcpy(file.m_pData, text.data(), text.size());
        file.m_nSize = static_cast<int32_t>(text.size());
    }
    CPackFile file;
};

// Each record is map, x, y and word, parted by tabs. ReadWarpCommands fills the table from the
// file image, and FindWarpCommand then looks up a typed word with its slash.
TEST_F(ChatCommandTest, WarpFileRecords) {
    std::string many;
    // Record i holds map i, x i + 1, y 7 and word "W" with i. One more record is built than the
    // table can hold.
    for (int i = 1; i <= 129; ++i)
        many += std::to_string(i) + "\t" + std::to_string(i + 1) + "\t7\tW" + std::to_string(i) + "\r\n";
    const std::string longWord = Cp("아주아주아주아주아주긴이동단어입니다"); // 36 bytes
    // A record with map 0 or x 0 is stored and counted, but the lookup stops at it, so the words
    // behind it are not found. Skipped records take no slot: after three bad ones "Good" has index
    // 0. Korean letters take two bytes, so the 36-byte word is cut to 30 bytes, 15 whole letters.
    const struct {
        const char* name;
        std::string file;
        std::vector<std::pair<std::string, int>> found; // word -> index (-1 none)
        int records;
    } cases[] = {
        {"comments and two records",
         "// map x y word\r\n1\t10\t20\tTown\r\n1\t30\t40\t" + Cp("성") + "\r\n",
         {{"Town", 0}, {Cp("성"), 1}, {"town", -1}},
         2},
        {"a map-0 record hides the rest",
         "1\t10\t20\tA\r\n0\t5\t5\tB\r\n2\t3\t4\tC\r\n",
         {{"A", 0}, {"B", -1}, {"C", -1}},
         3},
        {"x 0 hides it too", "1\t0\t20\tA\r\n2\t3\t4\tC\r\n", {{"A", -1}, {"C", -1}}, 2},
        {"a last line without its line feed is not read",
         "1\t10\t20\tA\r\n1\t10\t20\tLast",
         {{"A", 0}, {"Last", -1}},
         1},
        {"an empty line ends the file", "1\t10\t20\tA\r\n\r\n2\t3\t4\tC\r\n", {{"A", 0}, {"C", -1}}, 1},
        {"fields at tabs, not spaces", "1\t10\t20\tTwo words\r\n", {{"Two words", 0}, {"Two", -1}}, 1},
        {"out of range or short records are skipped",
         "70000\t1\t1\tBig\r\n1\t-1\t1\tNeg\r\n1\t2\tShort\r\n3\t4\t5\tGood\r\n",
         {{"Big", -1}, {"Neg", -1}, {"Short", -1}, {"Good", 0}},
         1},
        {"long words cut at a character boundary",
         "1\t2\t3\t" + longWord + "\r\n",
         {{longWord.substr(0, 30), 0}},
         1},
        {"128 records at most", many, {{"W1", 0}, {"W128", 127}, {"W129", -1}}, 128},
    };
    for (const auto& c : cases) {
        // Each read has to empty the whole table first. If this word survived, a short file would
        // count one record too many.
        std::strcpy(g_Pc.m_WarpCommand[127].szWord, "stale");
        WarpFile image(c.file);
        g_Pc.ReadWarpCommands(image.file);
        int records = 0;
        // A slot counts as used when its word is not empty, whatever its map and coordinates say.
        for (const WarpCommand& w : g_Pc.m_WarpCommand)
            records += w.szWord[0] != '\0' ? 1 : 0;
        EXPECT_EQ(records, c.records) << c.name;
        for (const auto& [word, index] : c.found)
            EXPECT_EQ(g_Pc.FindWarpCommand(("/" + word).c_str()), index) << c.name << ": " << word;
    }
    EXPECT_EQ(g_Pc.FindWarpCommand("W1"), -1) << "the word comes with its slash";
    // These values are left from the last case, so it has to stay last. Index 127 is the record
    // built with i = 128: map 128, x 129, y 7.
    EXPECT_EQ(g_Pc.m_WarpCommand[127].wMap, 128);
    EXPECT_EQ(g_Pc.m_WarpCommand[127].wX, 129);
    EXPECT_EQ(g_Pc.m_WarpCommand[127].wY, 7);
}

// Another player in the table, set up as the arrival code leaves it.
class ChatEmoteTest : public ChatCommandTest {
protected:
    // Both characters use this model, so one row of the motion table serves the own and the other
    // player.
    static constexpr int kModel = 1;
    void SetUp() override {
        ChatCommandTest::SetUp();
        Player_Manager& pm = g_Player_Manager;
        // The model tables are created just when none exist, and the flag remembers it, so
        // TearDown frees what this fixture made and leaves others alone.
        if (pm.m_pPcModelInfo == nullptr) {
            pm.m_pPcModelInfo = std::make_unique<ChrModelInfo[]>(5);
            m_bOwnModels = true;
        }
        if (pm.m_pNpcModelInfo == nullptr) {
            pm.m_pNpcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kNpcModelCount);
            m_bOwnNpcModels = true;
        }
        // Each motion gets its own animation number, 125 for example 165. TearDown walks the same
        // list in the same order to put the rows back, so both lists must change together.
        for (int m : {0, 5, 125, 126, 127, 128, 193}) {
            m_SavedRows.push_back(pm.m_Motions[kModel][m]);
            pm.m_Motions[kModel][m].nAni = 40 + m;
        }
        CMyCharacter& own = g_Pc.m_MyCharacter;
        m_Saved = {own.m_bActive, own.m_bInView, own.m_nTableIndex, own.m_nMotion,
                   own.m_nAniIdx, own.m_nFrame,  own.m_fFrameTime,  own.m_Action};
        // The pointer is moved out before the loop below gives the character a new state;
        // otherwise the old one would be destroyed.
        m_SavedState = std::move(own.m_pPcState);
        // Both characters start active, in view and idle, the state in which a greeting may play.
        // The cast gives the list a single element type.
        for (CCharacter* c : {static_cast<CCharacter*>(&g_Pc.m_MyCharacter), &g_Pc.m_PcCharacter[0]}) {
            c->m_bActive = 1;
            c->m_bInView = 1;
            c->m_pPcState = std::make_unique<CharPcState>();
            c->m_nMotion = 0;
        }
        g_Pc.m_MyCharacter.m_nTableIndex = CPcManager::kOwnIndex;
        g_Pc.m_PcCharacter[0].m_nTableIndex = 0;
        g_Pc.m_MyEntry.nIndex = kModel;
        g_Pc.m_PcTable[0].nIndex = kModel;
        // This interface word serves as a further greeting and plays motion 193. Its trail byte
        // looks like the letter "A", so a careless case fold would confuse it with another
        // character.
        std::strcpy(g_InterfaceManager.m_InterfaceStrTable.szShort[53], "\x81\x41!");
    }
    // Undoes SetUp in reverse: the extra fields first, the base class last.
    void TearDown() override {
        Player_Manager& pm = g_Player_Manager;
        size_t k = 0;
        for (int m : {0, 5, 125, 126, 127, 128, 193})
            pm.m_Motions[kModel][m] = m_SavedRows[k++];
        if (m_bOwnModels)
            pm.m_pPcModelInfo.reset();
        if (m_bOwnNpcModels)
            pm.m_pNpcModelInfo.reset();
        g_InterfaceManager.m_InterfaceStrTable.szShort[53][0] = '\0';
        CMyCharacter& own = g_Pc.m_MyCharacter;
        // Moving the saved state back also destroys the one made for the test.
        own.m_pPcState = std::move(m_SavedState);
        own.m_bActive = m_Saved.active;
        own.m_bInView = m_Saved.inView;
        own.m_nTableIndex = m_Saved.tableIndex;
        own.m_nMotion = m_Saved.motion;
        own.m_nAniIdx = m_Saved.ani;
        own.m_nFrame = m_Saved.frame;
        own.m_fFrameTime = m_Saved.frameTime;
        own.m_Action = m_Saved.action;
        ChatCommandTest::TearDown();
    }
    bool m_bOwnModels = false;
    bool m_bOwnNpcModels = false;
    // The own character's fields that the greetings change.
    struct {
        // SetUp fills this struct with a plain brace list, so the order of the fields must match
        // the order of the values there.
        uint8_t active, inView;
        int tableIndex, motion, ani, frame;
        float frameTime;
        CharAction action;
    } m_Saved = {};
    std::unique_ptr<CharPcState> m_SavedState;
    std::vector<MotionRow> m_SavedRows;
};

// PlayChatEmote returns whether the line is to be shown and, when the whole line is a keyword,
// starts the speaker's motion. The cases check result, motion and sent messages together.
TEST_F(ChatEmoteTest, KeywordsPlayTheirMotionWhenTheSpeakerMay) {
    // A line from an unknown or inactive player is not shown; instead message 391 goes out with
    // the speaker's id. Riding or a busy action (257, 294) stops the motion but not the line,
    // while action 5000 counts as idle. Being out of view stops another player's motion, not the
    // own one. A line starting with a slash is dropped without a request.
    const struct {
        const char* name;
        int speaker;
        std::string text;
        bool shown;
        int motion; // of the speaker afterwards; 0 none played
        uint8_t riding = 0;
        uint8_t inView = 1;
        int action = 0;
        uint8_t ready = 1;
        Strings sent = {};
    } cases[] = {
        {"greeting", kOtherId, Cp("안녕"), true, 125, 0, 1, 0, 1, {}},
        {"long greeting", kOtherId, Cp("안녕하세요"), true, 125, 0, 1, 0, 1, {}},
        {"go", kOtherId, Cp("고고고"), true, 126, 0, 1, 0, 1, {}},
        {"challenge", kOtherId, Cp("한판?"), true, 127, 0, 1, 0, 1, {}},
        {"taunt", kOtherId, Cp("꺼져!"), true, 128, 0, 1, 0, 1, {}},
        {"interface word, case folded", kOtherId, "\x81\x41!", true, 193, 0, 1, 0, 1, {}},
        {"its trail-byte twin", kOtherId, "\x81\x61!", true, 0, 0, 1, 0, 1, {}},
        {"a keyword inside a line", kOtherId, Cp("안녕 친구"), true, 0, 0, 1, 0, 1, {}},
        {"a slash line is dropped", kOtherId, "/" + Cp("안녕"), false, 0, 0, 1, 0, 1, {}},
        {"riding", kOtherId, Cp("안녕"), true, 0, 1, 1, 0, 1, {}},
        {"out of view", kOtherId, Cp("안녕"), true, 0, 0, 0, 0, 1, {}},
        {"busy", kOtherId, Cp("안녕"), true, 0, 0, 1, 257, 1, {}},
        {"local idle", kOtherId, Cp("안녕"), true, 125, 0, 1, 5000, 1, {}},
        {"not set up", kOtherId, Cp("안녕"), false, 0, 0, 1, 0, 0, {"391 0 2001 0"}},
        {"unknown speaker", 4242, Cp("안녕"), false, 0, 0, 1, 0, 1, {"391 0 4242 0"}},
        {"unknown speaker, plain line", 4242, "hi", false, 0, 0, 1, 0, 1, {"391 0 4242 0"}},
        {"own greeting", kOwnId, Cp("고"), true, 126, 0, 1, 0, 1, {}},
        {"own, out of view", kOwnId, Cp("고"), true, 126, 0, 0, 0, 1, {}},
        {"own, riding", kOwnId, Cp("고"), true, 0, 1, 1, 0, 1, {}},
        {"own, busy", kOwnId, Cp("고"), true, 0, 0, 1, 294, 1, {}},
    };
    for (const auto& c : cases) {
        const bool own = c.speaker == kOwnId;
        // For the unknown id 4242 this picks the other player, whose motion must then stay 0.
        CCharacter& chr = own ? static_cast<CCharacter&>(g_Pc.m_MyCharacter) : g_Pc.m_PcCharacter[0];
        PcTableEntry& entry = own ? g_Pc.m_MyEntry : g_Pc.m_PcTable[0];
        // Both characters are put back to idle, since a motion from the case before would pass for
        // a new one.
        for (CCharacter* other : {static_cast<CCharacter*>(&g_Pc.m_MyCharacter), &g_Pc.m_PcCharacter[0]}) {
            other->m_nMotion = 0;
            other->m_nAniIdx = -1;
            other->m_Action.code = 0;
        }
        chr.m_bInView = c.inView;
        chr.m_bActive = c.ready;
        chr.m_Action.code = c.action;
        // Riding is described by two fields that are set together: the state byte, and a horse
        // mode of 0 where -1 means none.
        entry.byHorseState = c.riding;
        entry.nHorseMode = c.riding ? 0 : -1;
        EXPECT_EQ(g_Pc.PlayChatEmote(c.speaker, c.text.c_str()), c.shown) << c.name;
        EXPECT_EQ(chr.m_nMotion, c.motion) << c.name;
        EXPECT_EQ(TakeSends(), c.sent) << c.name;
        // The next case may be about the other character and sets up just its own speaker, so this
        // one is left active and off its horse.
        chr.m_bActive = 1;
        entry.byHorseState = 0;
    }
}

} // namespace chat_command_test
