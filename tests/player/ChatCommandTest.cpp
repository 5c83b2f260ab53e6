// Typed chat lines: the operator-mode request, the operator commands and
// warp words, the player commands, the chat-tab fallback and the NPC-search
// throttle; received lines with greeting words.
#include "fixtures/ChatLines.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/Placeholder.h"
#include "app/ServerSettings.h"
#include "net/ClientSession.h"
#include "net/StreamCipher.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/TextEncoding.h"
#include "player/ChatLineWords.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace chat_command_test {

using Strings = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

constexpr int kOwnId = 1000;
constexpr int kOtherId = 2001;

std::string Cp(const std::string& utf8) {
    return plat::Cp949FromUtf8(utf8);
}

std::string Utf8(const char* cp949, size_t nMax) {
    return plat::Utf8FromCp949(std::string(cp949, strnlen(cp949, nMax)));
}

int32_t IntAt(const Bytes& m, size_t at) {
    int32_t v;
    std::memcpy(&v, m.data() + at, 4);
    return v;
}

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
    const int type = m[0] | m[1] << 8;
    const auto text = [&](size_t at, size_t n) {
        return Utf8(reinterpret_cast<const char*>(m.data() + at), n);
    };
    const auto sized = [&](size_t n, std::string s) { return m.size() == n ? s : "?size " + s; };
    switch (type) {
    case 266:
    case 269:
    case 270:
        return sized(72, std::to_string(type) + " " + text(8, 64));
    case 267:
        return sized(88, "267 " + text(72, 16) + " " + text(8, 64));
    case 268:
        return sized(76, "268 " + std::to_string(m[72]) + " " + text(8, 64));
    case 420:
        return sized(76, "420 " + std::to_string(IntAt(m, 72)) + " " + text(8, 64));
    case 407:
        return sized(12, "407 " + std::to_string(m[8]));
    case 391:
        return sized(20, "391 " + std::to_string(m[8]) + " " + std::to_string(IntAt(m, 12)) + " " +
                             std::to_string(IntAt(m, 16)));
    case 332:
        return sized(16, "332 " + std::to_string(m[8]) + " " + std::to_string(IntAt(m, 12)));
    case 423:
    case 455:
        return sized(20, std::to_string(type) + " " + std::to_string(IntAt(m, 8)) + " " +
                             std::to_string(IntAt(m, 12)) + " " + std::to_string(IntAt(m, 16)));
    case 418: {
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
    while (g_Session.m_NetClient.TakeQueuedSend(slot)) {
        g_StreamCipher.Decode(slot.data, slot.nLength);
        out.push_back(Describe(Bytes(slot.data, slot.data + slot.nLength)));
    }
    return out;
}

// The system messages shown since the last call, by number.
Strings TakeShown() {
    Strings out;
    const std::string prefix = "CInterfaceManager::ShowSystemMessage(";
    for (const std::string& call : TakePlaceholderCalls())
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

class ChatCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_nSavedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        Reset();
        g_Pc.m_MyEntry.nUnique = kOwnId;
        std::memcpy(g_Pc.m_MyEntry.szName, "Me", 3);
        g_Pc.m_MyEntry.nGuild = -1;
        g_Pc.m_PcTable[0].nUnique = kOtherId;
        std::memcpy(g_Pc.m_PcTable[0].szName, "Rowan", 6);
        g_Map.m_nLoadedMap = 7;
        plat::Matrix4 m = plat::Matrix4::Identity();
        m.m[3][0] = 100.7f;
        m.m[3][2] = -15.5f;
        g_Pc.m_MyCharacter.m_matWorld = m;
        g_InterfaceManager.m_pfnMessageObserver = [](const char* pszCall) { PlaceholderCall("%s", pszCall); };
        std::strcpy(g_InterfaceManager.m_szJobNames[0], "Knight");
        std::strcpy(g_InterfaceManager.m_szJobNames[7], "Archer");
        WarpCommand town = {"Town", 3, 120, 240};
        WarpCommand far = {"Far", 9, 5, 6};
        g_Pc.m_WarpCommand[0] = town;
        g_Pc.m_WarpCommand[1] = far;
        TakeSends();
        TakeLines();
        TakePlaceholderCalls();
    }
    void TearDown() override {
        Reset();
        g_App.m_nGameMode = m_nSavedMode;
    }
    static void Reset() {
        g_Pc.ClearAllPcs();
        g_Pc.ResetState(0);
        g_Pc.m_bOperatorMode = 0;
        g_Pc.m_nChatFilter = 0;
        g_Pc.m_bNpcSearchSent = 0;
        std::memset(g_Pc.m_WarpCommand, 0, sizeof(g_Pc.m_WarpCommand));
        g_Pc.m_RaceRules = RaceRules{};
        g_ServerSettings.nOperatorCode = CServerSettings{}.nOperatorCode;
        CInterfaceManager& ui = g_InterfaceManager;
        ui.m_Status.nLevel = 0;
        ui.m_nPartyCount = 0;
        ui.m_bUniteRequestPending = 0;
        ui.m_pInterfaceMenu[10].m_bShown = 0;
        ui.m_pInterfaceMenu[16].m_bShown = 0;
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
    uint8_t op = 0;
    uint8_t tab = 0;
    int level = 1;
    int party = 0;
    int guild = -1;
    uint8_t trade = 0;  // window 10 shown
    uint8_t invite = 0; // window 16 shown
    Strings sent = {};
    Strings shown = {}; // system messages
};

TEST_F(ChatCommandTest, TypedLinesReachTheServerAsTheirCommandsSay) {
    const std::string own = "x=12 y=-1";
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
    for (const Typed& c : cases) {
        g_Pc.m_bOperatorMode = c.op;
        g_Pc.m_nChatFilter = c.tab;
        g_Pc.m_MyEntry.nGuild = c.guild;
        g_InterfaceManager.m_Status.nLevel = c.level;
        g_InterfaceManager.m_nPartyCount = c.party;
        g_InterfaceManager.m_pInterfaceMenu[10].m_bShown = c.trade;
        g_InterfaceManager.m_pInterfaceMenu[16].m_bShown = c.invite;
        g_Pc.DoChatCommand(Cp(c.line).c_str());
        EXPECT_EQ(TakeSends(), c.sent) << c.line << " (op " << int(c.op) << ", tab " << int(c.tab) << ")";
        EXPECT_EQ(TakeShown(), c.shown) << c.line;
        EXPECT_EQ(g_Pc.m_bOperatorMode, c.op) << "only the server's answer switches it";
    }
}

TEST_F(ChatCommandTest, TheAccessCodeIsASetting) {
    g_ServerSettings.nOperatorCode = 1234;
    for (const char* line : {"/운영자 9827", "/운영자 1234"})
        g_Pc.DoChatCommand(Cp(line).c_str());
    EXPECT_EQ(TakeSends(), Strings{"407 6"});
}

TEST_F(ChatCommandTest, CommunityButtonsFollowTheirCommands) {
    MenuControl& invite = g_InterfaceManager.m_pInterfaceMenu[14].m_Controls[16];
    MenuControl& refusal = g_InterfaceManager.m_pInterfaceMenu[14].m_Controls[18];
    invite.m_nPressed = 1;
    g_Pc.DoChatCommand(Cp("/파티초대 Nobody").c_str());
    EXPECT_EQ(invite.m_nPressed, 1) << "nobody invited";
    g_Pc.DoChatCommand(Cp("/파티초대 Rowan").c_str());
    EXPECT_EQ(invite.m_nPressed, 0);
    std::vector<int> states;
    refusal.m_nPressed = 3;
    for (int i = 0; i < 3; ++i) {
        g_Pc.DoChatCommand(Cp("/파티거부").c_str());
        states.push_back(refusal.m_nPressed);
    }
    EXPECT_EQ(states, (std::vector<int>{0, 1, 0}));
}

} // namespace chat_command_test
