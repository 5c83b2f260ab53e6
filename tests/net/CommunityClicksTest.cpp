// The clicks of the windows between players (community 14, party list 7,
// invitation 16, actions 23, friend name 43, name popups 84 and 88) and the
// invitation's time-out and the list's right click, checked by the requests
// they queue, the messages they show and the windows they open.
#include "SessionFixture.h"

#include "app/FrameTime.h"
#include "app/InputManager.h"
#include "app/Mouse.h"
#include "fixtures/ObservedCalls.h"
#include "platform/Clock.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/GuildManager.h"
#include "ui/windows/GuildUI.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace communityclicks {

using namespace sessiontest;

constexpr int kMe = 5200;
constexpr int kNameItem = 0x100D9F25;

std::string Shown(int id) {
    return "CInterfaceManager::ShowSystemMessage(" + std::to_string(id) + ")";
}

uint16_t TypeOf(const Bytes& m) {
    return static_cast<uint16_t>(m[0] | m[1] << 8);
}

std::string Field(const Bytes& m, size_t at, size_t size) {
    return std::string(reinterpret_cast<const char*>(m.data() + at), size);
}

std::string Padded(const std::string& text, size_t size) {
    std::string s = text;
    s.resize(size, '\0');
    return s;
}

// A request as (type, size, the sub-command byte at 8, the int at 12).
struct Request {
    uint16_t type;
    size_t size;
    int sub;
    int32_t value;
    bool operator==(const Request&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Request& r) {
    return os << "{" << r.type << ", " << r.size << ", " << r.sub << ", " << r.value << "}";
}

class CommunityClicksTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        Clear();
        m_pSavedMouse = std::move(g_Input.m_pMouse);
        g_Input.m_pMouse = std::make_unique<CMouse>();
        ui.m_pGuildUI = std::make_unique<CGuildUI>();
        g_Pc.m_MyEntry.nUnique = kMe;
        g_Pc.m_MyEntry.nGuild = -1;
        std::strcpy(g_Pc.m_MyEntry.szName, "HERO");
        const std::pair<int, int> counts[] = {{7, 176}, {14, 114}, {16, 9}, {23, 8}, {43, 3},
                                              {84, 28}, {88, 7},   {67, 4}, {72, 12}};
        for (auto [w, n] : counts)
            ui.m_pInterfaceMenu[w].m_nControlCount = n;
    }
    void TearDown() override {
        Clear();
        g_Input.m_pMouse = std::move(m_pSavedMouse);
        for (CInterfaceMenu& w : ui.m_pInterfaceMenu)
            w.m_nControlCount = 0;
        std::memset(g_Pc.m_MyEntry.szName, 0, sizeof(g_Pc.m_MyEntry.szName));
        SessionTest::TearDown();
    }
    void Clear() {
        ui.ClearParty();
        for (FriendRow& row : ui.m_FriendRows)
            row = FriendRow{};
        ui.m_nFriendCount = 0;
        ui.m_nFriendTop = 0;
        ui.m_nFriendSelected = 255;
        for (FriendEntry& e : g_GuildManager.m_Friends)
            e = FriendEntry{};
        std::memset(ui.m_GuildMembers, 0, sizeof(ui.m_GuildMembers));
        ui.m_nGuildMemberCount = 0;
        ui.m_nGuildTop = 0;
        ui.m_nGuildSelected = 255;
        ui.m_byGradeMember = 255;
        std::fill(std::begin(ui.m_nInviteValues), std::end(ui.m_nInviteValues), -1);
        ui.m_FriendRequester = FriendRequester{};
        ui.m_nTargetValues[0] = ui.m_nTargetValues[1] = -1;
        ui.m_bUniteRequestPending = 0;
        ui.m_dwListRightClickTime = 0;
        std::memset(ui.m_szChatPopupName, 0, sizeof(ui.m_szChatPopupName));
        for (int i = 0; i < 8; ++i) {
            g_Pc.m_PcTable[i].nUnique = -1;
            g_Pc.m_PcTable[i].nGuild = -1;
            g_Pc.m_PcCharacter[i].m_pPcState.reset();
        }
        g_Pc.m_MyCharacter.m_pPcState.reset();
        g_Pc.m_MyCharacter.m_LinkInfo.uniteUniq = -1;
        g_Pc.m_nUnitePartner = -1;
        for (CInterfaceMenu& w : ui.m_pInterfaceMenu) {
            w.m_bShown = 0;
            for (MenuControl& c : w.m_Controls)
                c = MenuControl{};
        }
        ui.ClearInventoryPages();
        g_ChatManager.m_bFriendTarget = 0;
        g_ChatManager.m_nFriendTarget = 0;
        g_ChatManager.m_bTypedTarget = 0;
        std::memset(g_ChatManager.m_szTypedTarget, 0, sizeof(g_ChatManager.m_szTypedTarget));
        TakeSent();
        TakeObservedCalls();
    }
    static void Click(int nWindow, int nControl) {
        g_InterfaceManager.PressControl(nWindow, nControl);
        g_InterfaceManager.OnControlClick(nWindow, nControl);
    }
    // The requests queued since the last call, by type, size, byte 8 and int 12.
    static std::vector<Request> Requests() {
        std::vector<Request> out;
        for (const Bytes& m : TakeSent())
            out.push_back(
                {TypeOf(m), m.size(), m.size() > 8 ? m[8] : -1, m.size() >= 16 ? IntAt(m, 12) : -1});
        return out;
    }
    // The system messages shown since the last call.
    static std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const std::string& c : TakeObservedCalls())
            if (c.rfind("CInterfaceManager::ShowSystemMessage", 0) == 0 ||
                c.rfind("CInterfaceManager::PostNotice", 0) == 0)
                out.push_back(c);
        return out;
    }
    static void AddFriend(int row, const std::string& name, uint32_t id = 100) {
        FriendRow& r = ui.m_FriendRows[row];
        std::memset(r.szName, 0, sizeof(r.szName));
        std::memcpy(r.szName, name.data(), std::min(name.size(), sizeof(r.szName) - 1));
        r.dwId = id;
        r.byState = 1;
        ui.m_nFriendCount = static_cast<uint8_t>(std::max<int>(ui.m_nFriendCount, row + 1));
    }
    static void AddMember(int i, const char* name, int id, int grade, int online = 1) {
        GuildMemberRecord& m = ui.m_GuildMembers[i];
        std::memset(&m, 0, sizeof(m));
        std::strncpy(m.szName, name, sizeof(m.szName) - 1);
        m.nUniqueId = id;
        m.nGrade = grade;
        m.nOnline = online;
        ui.m_nGuildMemberCount = static_cast<uint8_t>(std::max<int>(ui.m_nGuildMemberCount, i + 1));
    }
    static void AddPartyMember(int i, int id) {
        ui.m_PartyList[i].nId = id;
        std::snprintf(ui.m_PartyList[i].szName, sizeof(ui.m_PartyList[i].szName), "P%d", id);
        ui.m_nPartyCount = std::max(ui.m_nPartyCount, i + 1);
        ui.m_bInParty = 1;
    }
    // Player-table entry i with a body model, level and name.
    static void AddPlayer(int i, int id, int model, int level, const char* name = "OTHER") {
        PcTableEntry& e = g_Pc.m_PcTable[i];
        e.nUnique = id;
        e.nIndex = model;
        e.byLevel = static_cast<uint8_t>(level);
        e.nJob = 0;
        std::memset(e.szName, 0, sizeof(e.szName));
        std::strncpy(e.szName, name, sizeof(e.szName) - 1);
    }
    static void TargetPlayer(int i) {
        ui.m_nTargetValues[0] = i;
        ui.m_nTargetValues[1] = g_Pc.m_PcTable[i].nUnique;
    }
    static void Mouse(int x, int y, bool bLeft, bool bRight) {
        g_Input.m_pMouse->m_nCursorX = x;
        g_Input.m_pMouse->m_nCursorY = y;
        g_Input.m_pMouse->m_State.rgbButtons[0] = bLeft ? 0x80 : 0;
        g_Input.m_pMouse->m_State.rgbButtons[1] = bRight ? 0x80 : 0;
    }

    static inline CInterfaceManager& ui = g_InterfaceManager;
    std::unique_ptr<CMouse> m_pSavedMouse;
};

// Window 43's name checks: the list full, an empty name, a name listed in
// another letter case, the own name; a Korean name whose trail bytes differ
// from a listed one only by the letter-case bit is a different name; a name
// is cut to 11 bytes at a character boundary and loses its blanks.
TEST_F(CommunityClicksTest, FriendNamesAreCheckedBeforeTheyAreAsked) {
    const std::string hangul = Cp("\xEA\xB0\x80"); // two bytes in code page 949
    ASSERT_EQ(hangul.size(), 2u);
    // A listed double-byte name and the same lead byte with a trail byte
    // that differs only in bit 0x20 (both in the letter ranges).
    const std::string listedDbcs = "\xB0\x41";
    const std::string otherDbcs = "\xB0\x61";
    struct Case {
        const char* what;
        int friends; // rows filled before the name (row 0 "Alder", row 1 the listed double-byte name)
        std::string typed;
        std::vector<std::string> shown;
        std::string sent; // the name field of CM_458 0, empty when none
    };
    const Case cases[] = {
        {"twenty friends", 20, "Newcomer", {Shown(219)}, ""},
        {"empty", 2, "   ", {Shown(218)}, ""},
        {"listed in another case", 2, "aLDER", {Shown(217)}, ""},
        {"own name in another case", 2, "hero", {Shown(216)}, ""},
        {"Korean name", 2, hangul + hangul, {}, hangul + hangul},
        {"trail bytes in the letter range", 2, otherDbcs, {}, otherDbcs},
        {"same double-byte name", 2, listedDbcs, {Shown(217)}, ""},
        {"blanks removed", 2, "Ne w co", {}, "Newco"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        AddFriend(0, "Alder");
        AddFriend(1, listedDbcs);
        for (int r = 2; r < c.friends; ++r)
            AddFriend(r, "F" + std::to_string(r), 100 + r);
        ui.m_nFriendCount = static_cast<uint8_t>(c.friends);
        ui.OpenWindow(43);
        ui.m_EditBox[9].SetText(c.typed.c_str());
        Messages();
        Click(43, 1);
        EXPECT_EQ(Messages(), c.shown);
        const std::vector<Bytes> sent = TakeSent();
        if (c.sent.empty()) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(TypeOf(sent[0]), 458);
        ASSERT_EQ(sent[0].size(), 24u);
        EXPECT_EQ(IntAt(sent[0], 8), 0);
        EXPECT_EQ(Field(sent[0], 12, 12), Padded(c.sent, 12));
        EXPECT_EQ(ui.m_pInterfaceMenu[14].m_Controls[5].m_nPressed, 1) << "the friend tab is shown first";
    }

    // A longer name (window 88's) goes as 11 bytes cut at a character boundary.
    Clear();
    const std::string longName = "a" + hangul + hangul + hangul + hangul + hangul + hangul;
    std::memcpy(ui.m_szChatPopupName, longName.data(), longName.size());
    Click(88, 4);
    const std::vector<Bytes> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Field(sent[0], 12, 12), Padded("a" + hangul + hangul + hangul + hangul + hangul, 12));
}

// The invitation answers the first pending request in the order party,
// unite, trade, guild, friend; the time-out declines that one only, and a
// guild invitation is not declined by time.
TEST_F(CommunityClicksTest, InvitationAnswersTheFirstPendingRequest) {
    struct Case {
        const char* what;
        int ids[4];
        bool bFriendForm;
        int control; // 5 yes, 6 no, 0 the time-out
        std::vector<Request> sent;
    };
    const Case cases[] = {
        {"party before trade, yes", {11, -1, 33, -1}, false, 5, {{332, 16, 2, 11}}},
        {"party before unite, time-out", {11, 22, -1, -1}, false, 0, {{332, 16, 3, 11}}},
        {"unite, no", {-1, 22, 33, -1}, false, 6, {{324, 16, 0, 22}}},
        {"unite, time-out", {-1, 22, -1, -1}, false, 0, {{324, 16, 0, 22}}},
        {"trade, yes", {-1, -1, 33, -1}, false, 5, {{271, 20, 6, 33}}},
        {"trade, time-out", {-1, -1, 33, -1}, false, 0, {{271, 20, 6, 33}}},
        {"guild, yes", {-1, -1, -1, 44}, false, 5, {{352, 156, 1, 44}}},
        {"guild, no", {-1, -1, -1, 44}, false, 6, {}},
        {"guild, time-out", {-1, -1, -1, 44}, true, 0, {}},
        {"friend, yes", {-1, -1, -1, -1}, true, 5, {{439, 28, 'F', 0}}},
        {"friend, time-out", {-1, -1, -1, -1}, true, 0, {{439, 28, 'F', 0}}},
        {"friend form hidden, time-out", {-1, -1, -1, -1}, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        for (int id : {11, 22, 33, 44})
            AddPlayer(id / 11, id, 0, 1);
        g_dwFrameTime = 50000;
        ui.OpenWindow(16);
        std::copy(std::begin(c.ids), std::end(c.ids), ui.m_nInviteValues);
        ui.m_pInterfaceMenu[16].m_Controls[7].m_bHidden = c.bFriendForm ? 0 : 1;
        std::strcpy(ui.m_FriendRequester.szName, "FRIEND");
        ui.m_FriendRequester.dwId = 77;
        if (c.control == 0) {
            g_dwFrameTime = 50000 + 6999;
            ui.DrawInvitationContents();
            EXPECT_TRUE(ui.IsWindowShown(16)) << "still in time";
            EXPECT_TRUE(TakeSent().empty());
            g_dwFrameTime = 50000 + 7001;
            ui.DrawInvitationContents();
        } else {
            Click(16, c.control);
        }
        const std::vector<Bytes> sent = TakeSent();
        std::vector<Request> got;
        for (const Bytes& m : sent) {
            if (TypeOf(m) == 439) {
                // The friend form: the requester's name, 21 / 22 and id.
                EXPECT_EQ(Field(m, 8, 12), Padded("FRIEND", 12));
                EXPECT_EQ(m[20], c.control == 5 ? 21 : 22);
                EXPECT_EQ(IntAt(m, 24), 77);
                got.push_back({439, m.size(), m[8], 0});
            } else {
                got.push_back({TypeOf(m), m.size(), m[8], IntAt(m, 12)});
                if (TypeOf(m) == 271) {
                    EXPECT_EQ(m[16], c.control == 5 ? 1 : 0) << "the trade answer";
                }
            }
        }
        EXPECT_EQ(got, c.sent);
        EXPECT_FALSE(ui.IsWindowShown(16));
    }
    g_dwFrameTime = 0;
}

// The invitation closes at once when its requester is no longer in the
// player table; a friend request names its requester without the table.
TEST_F(CommunityClicksTest, InvitationClosesWhenTheRequesterLeft) {
    g_dwFrameTime = 1000;
    AddPlayer(3, 33, 0, 1);
    ui.OpenWindow(16);
    ui.m_pInterfaceMenu[16].m_Controls[7].m_bHidden = 1;
    ui.m_nInviteValues[2] = 33;
    ui.DrawInvitationContents();
    EXPECT_TRUE(ui.IsWindowShown(16));
    g_Pc.m_PcTable[3].nUnique = -1;
    ui.DrawInvitationContents();
    EXPECT_FALSE(ui.IsWindowShown(16));
    EXPECT_TRUE(TakeSent().empty()) << "nothing is declined";

    ui.OpenWindow(16);
    ui.m_pInterfaceMenu[16].m_Controls[7].m_bHidden = 0;
    std::strcpy(ui.m_FriendRequester.szName, "FAR");
    ui.m_FriendRequester.dwId = 909;
    ui.DrawInvitationContents();
    EXPECT_TRUE(ui.IsWindowShown(16));
    g_dwFrameTime = 0;
}

// Window 23's unite: who may ask whom by body model and job, then the state
// flag, then the levels; each of those three outcomes closes the window.
TEST_F(CommunityClicksTest, UniteRequestFollowsTheUniteRules) {
    struct Case {
        const char* what;
        int ownModel, ownJob, playerModel, playerJob;
        bool bFlagDiffers;
        int ownLevel, playerLevel;
        const char* outcome; // "none", "210", "154", "sent"
    };
    const Case cases[] = {
        {"model 2 with model 0", 2, 0, 0, 0, false, 10, 10, "sent"},
        {"model 2 with model 1", 2, 0, 1, 0, false, 10, 10, "sent"},
        {"model 2 with model 3", 2, 0, 3, 0, false, 10, 10, "none"},
        {"model 0 never asks", 0, 0, 1, 0, false, 10, 10, "none"},
        {"model 3, uniting job, plain rider", 3, 35, 4, 1, false, 10, 10, "sent"},
        {"model 4, job 51", 4, 51, 3, 1, false, 10, 10, "sent"},
        {"model 3, other job", 3, 1, 4, 1, false, 10, 10, "none"},
        {"model 3, the player has a unite kind", 3, 35, 4, 36, false, 10, 10, "none"},
        {"state flag 3 differs", 2, 0, 0, 0, true, 10, 10, "210"},
        {"own level 30", 2, 0, 0, 0, false, 30, 10, "154"},
        {"player level 30", 2, 0, 1, 0, false, 10, 31, "154"},
    };
    std::strcpy(ui.m_SysMsgTable[210].szText, "FLAG");
    std::strcpy(ui.m_SysMsgTable[154].szText, "LEVEL");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        g_Pc.m_MyEntry.nIndex = c.ownModel;
        g_Pc.m_MyEntry.nJob = c.ownJob;
        g_Pc.m_MyEntry.byLevel = static_cast<uint8_t>(c.ownLevel);
        AddPlayer(4, 444, c.playerModel, c.playerLevel);
        g_Pc.m_PcTable[4].nJob = c.playerJob;
        CCharacter& player = g_Pc.m_PcCharacter[4];
        player.m_bPC = 1;
        player.m_nTableIndex = 4;
        player.CreatePcState();
        g_Pc.m_MyCharacter.CreatePcState();
        if (c.bFlagDiffers)
            player.SetStateFlag(3, 1);
        TargetPlayer(4);
        ui.OpenWindow(23);
        Messages();
        Click(23, 0);
        const std::string outcome = c.outcome;
        const std::vector<Request> sent = Requests();
        const std::vector<std::string> shown = Messages();
        if (outcome == "sent") {
            EXPECT_EQ(sent, (std::vector<Request>{{322, 12, 444 & 0xFF, -1}}));
            EXPECT_EQ(ui.m_nInviteValues[1], 444) << "the asked player, named by a refusal";
            EXPECT_EQ(ui.m_bUniteRequestPending, 1);
        } else {
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(ui.m_nInviteValues[1], -1);
        }
        EXPECT_EQ(g_Pc.m_nUnitePartner, -1) << "no partner before the unite";
        if (outcome == "210" || outcome == "154")
            EXPECT_EQ(shown,
                      (std::vector<std::string>{"CInterfaceManager::PostNotice(" +
                                                std::string(outcome == "210" ? "FLAG" : "LEVEL") + ",0)"}));
        else
            EXPECT_TRUE(shown.empty());
        EXPECT_EQ(ui.IsWindowShown(23), outcome == "none");
    }
    // A running unite ends instead (controls 0 and 3).
    Clear();
    AddPlayer(4, 444, 0, 1);
    TargetPlayer(4);
    g_Pc.m_MyCharacter.m_LinkInfo.uniteUniq = 444;
    Click(23, 0);
    Click(23, 3);
    EXPECT_EQ(Requests(), (std::vector<Request>{{326, 8, -1, -1}, {326, 8, -1, -1}}));
}

// Window 23's other actions on the selected player, and nothing at all once
// the player left the table.
TEST_F(CommunityClicksTest, PlayerActions) {
    AddPlayer(2, 222, 0, 1, "BUDDY");
    AddPartyMember(0, kMe);
    struct Case {
        int control;
        int grade; // the own guild grade
        std::vector<Request> sent;
    };
    const Case cases[] = {
        {1, 0, {{271, 20, 0, 222}}},
        {2, 0, {{332, 16, 1, 222}}},
        {6, 80, {}},
        {6, 90, {{352, 156, 0, 222}}},
        {6, 100, {{352, 156, 0, 222}}},
        {7, 0, {{478, 24, 0, 0x44445542}}}, // +8 int 0, +12 "BUDD..."
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        std::memset(ui.m_GuildMembers, 0, sizeof(ui.m_GuildMembers));
        ui.m_nGuildMemberCount = 0;
        if (c.grade != 0)
            AddMember(0, "HERO", kMe, c.grade);
        TargetPlayer(2);
        ui.OpenWindow(23);
        Click(23, c.control);
        EXPECT_EQ(Requests(), c.sent);
    }
    EXPECT_STREQ(ui.m_szChatPopupName, "BUDDY");

    // The own character as the player: no party invitation, no guild invitation.
    AddPlayer(5, kMe, 0, 1, "HERO");
    TargetPlayer(5);
    Click(23, 2);
    Click(23, 6);
    EXPECT_TRUE(Requests().empty());

    // Whisper: the name becomes the chat line's target.
    TargetPlayer(2);
    Click(23, 5);
    EXPECT_EQ(g_ChatManager.m_bTypedTarget, 1);
    EXPECT_STREQ(g_ChatManager.m_szTypedTarget, "BUDDY");

    // The player left (another took the entry): nothing is sent.
    g_Pc.m_PcTable[2].nUnique = 999;
    Click(23, 1);
    Click(23, 4);
    EXPECT_TRUE(Requests().empty());
}

// The party buttons of window 14 and the rows of window 7.
TEST_F(CommunityClicksTest, PartyButtonsAndRows) {
    // Create: only outside a party, without a pending unite or invitation.
    Click(14, 15);
    EXPECT_EQ(Requests(), (std::vector<Request>{{332, 16, 0, -1}}));
    ui.m_bUniteRequestPending = 1;
    Click(14, 15);
    ui.m_bUniteRequestPending = 0;
    ui.OpenWindow(16);
    Click(14, 15);
    ui.CloseWindow(16);
    EXPECT_TRUE(Requests().empty());

    AddPartyMember(0, kMe);
    AddPartyMember(1, 601);
    AddPartyMember(2, 602);
    // Leave, expel, make leader; as a member every leave is the own.
    struct Case {
        bool bLeader;
        int selected;
        int control;
        std::vector<Request> sent;
    };
    const Case cases[] = {
        {true, -1, 18, {{332, 16, 5, kMe}}},
        {true, 2, 18, {{332, 16, 5, 602}}},
        {false, 2, 18, {{332, 16, 5, kMe}}},
        {true, 1, 6, {{332, 16, 7, 601}}},
        {true, 0, 6, {}},
        {false, 1, 6, {}},
        {true, 5, 6, {}},
        {true, 5, 18, {{332, 16, 5, kMe}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.control) + " selected " + std::to_string(c.selected));
        ui.m_PartyList[0].nId = c.bLeader ? kMe : 600;
        ui.m_PartyList[3 - 0].nId = -1;
        ui.m_nPartySelected = c.selected;
        Click(14, c.control);
        EXPECT_EQ(Requests(), c.sent);
    }
    ui.m_PartyList[0].nId = kMe;
    Messages();
    Click(14, 16);
    ui.m_PartyList[0].nId = 600;
    Click(14, 16);
    EXPECT_EQ(Messages(), (std::vector<std::string>{Shown(38), Shown(39)}));

    // Window 14's rows 19..26 stop at the count; window 7's rows count from
    // the bottom (23 the last member).
    const std::pair<int, int> rows[] = {{14 * 100 + 19, 0}, {14 * 100 + 21, 2}, {14 * 100 + 22, -1},
                                        {7 * 100 + 23, 2},  {7 * 100 + 21, 0},  {7 * 100 + 20, -1}};
    for (auto [pair, expected] : rows) {
        ui.m_nPartySelected = 1;
        Click(pair / 100, pair % 100);
        EXPECT_EQ(ui.m_nPartySelected, expected) << pair;
    }
}

// The friend and guild tabs: every row index is bounded by the list's
// count (with 20 friends, top 15 + control 57 would be row 24).
TEST_F(CommunityClicksTest, ListRowsStopAtTheirCount) {
    for (int r = 0; r < 20; ++r)
        AddFriend(r, "F" + std::to_string(r), 100 + r);
    ui.ShowFriendTab();
    ui.m_nFriendTop = 15;
    Click(14, 57);
    EXPECT_EQ(g_ChatManager.m_bFriendTarget, 0) << "no whisper to row 24";
    Click(14, 52);
    EXPECT_EQ(g_ChatManager.m_bFriendTarget, 1);
    EXPECT_EQ(g_ChatManager.m_nFriendTarget, 19);

    // Choose row 4 (the 20th) and delete it; row 5 (past the count) chooses nothing.
    Click(14, 62);
    EXPECT_EQ(ui.m_nFriendSelected, 4);
    Click(14, 46);
    const std::vector<Bytes> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(IntAt(sent[0], 8), 1);
    EXPECT_EQ(Field(sent[0], 12, 12), Padded("F19", 12));
    Click(14, 63);
    EXPECT_EQ(ui.m_nFriendSelected, 255);
    Click(14, 46);
    EXPECT_TRUE(TakeSent().empty());

    // The guild tab: online -> CM_440, offline -> message 207, past the count nothing.
    g_Pc.m_MyEntry.nGuild = 7;
    AddMember(0, "ON", 701, 0, 1);
    AddMember(1, "OFF", 702, 0, 0);
    ui.ShowGuildTab();
    Messages();
    const std::pair<int, std::vector<Request>> guildRows[] = {
        {58, {{440, 12, 701 & 0xFF, -1}}}, {59, {}}, {60, {}}};
    for (const auto& [control, expected] : guildRows) {
        Click(14, control);
        Click(14, 39);
        EXPECT_EQ(Requests(), expected) << control;
    }
    EXPECT_EQ(Messages(), (std::vector<std::string>{Shown(207)}));
    EXPECT_EQ(ui.m_nGuildSelected, 255);
    g_Pc.m_MyEntry.nGuild = -1;
}

// The guild master's controls of window 14 do nothing for a member.
TEST_F(CommunityClicksTest, GuildMasterControls) {
    g_Pc.m_MyEntry.nGuild = 7;
    AddMember(0, "HERO", kMe, 90);
    AddMember(1, "CHIEF", 7000, 100);
    AddMember(2, "OFFICER", 7001, 70);
    g_GuildManager.SetServerLine(3);
    struct Case {
        int master;
        int control;
        int openedWindow; // -1 none
        int gradeMember;
    };
    const Case cases[] = {
        {7000, 87, -1, 255}, {7000, 97, -1, 255}, {7000, 101, -1, 255}, {kMe, 87, 67, 255},
        {kMe, 97, 72, 2},    {kMe, 99, -1, 255},  {kMe, 101, 72, 1},    {kMe, 103, -1, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // The master is whoever holds grade 100.
        ui.m_GuildMembers[0].nGrade = c.master == kMe ? 100 : 90;
        ui.m_GuildMembers[1].nGrade = c.master == kMe ? 90 : 100;
        ui.m_GuildMembers[1].nUniqueId = c.master == kMe ? 7000 : c.master;
        ui.m_byGradeMember = 255;
        ui.CloseWindow(67);
        ui.CloseWindow(72);
        ASSERT_EQ(g_GuildManager.GetGuildMasterId(), c.master);
        Click(14, c.control);
        EXPECT_EQ(ui.IsWindowShown(67), c.openedWindow == 67);
        EXPECT_EQ(ui.IsWindowShown(72), c.openedWindow == 72);
        EXPECT_EQ(ui.m_byGradeMember, c.gradeMember);
    }
    g_Pc.m_MyEntry.nGuild = -1;
}

// A right click on a name of the list opens window 88; one more than 200 ms
// later on the same name closes it, a sooner one is ignored; the own name
// opens nothing.
TEST_F(CommunityClicksTest, ListRightClickOpensAndClosesTheNamePopup) {
    plat::ManualClock clock(uint64_t{100000} * 1000);
    plat::SetClock(&clock);
    CInterfaceMenu& w = ui.m_pInterfaceMenu[14];
    AddFriend(0, "PAL");
    AddFriend(1, "HERO");
    ui.ShowFriendTab();
    w.m_Controls[0].m_bHidden = 1;
    w.m_Controls[0].m_fX = 100.0f;
    w.m_Controls[0].m_fY = 100.0f;
    ui.m_pInterfaceMenu[88].m_Controls[2].m_fY = 8.0f;
    // Row 0's name: (124, 176) .. (212, 189); row 1's 20 pixels lower.
    Mouse(130, 180, false, true);
    ui.DrawCommunityLists();
    EXPECT_TRUE(ui.IsWindowShown(88));
    EXPECT_STREQ(ui.m_szChatPopupName, "PAL");
    EXPECT_EQ(ui.m_pInterfaceMenu[88].m_nOffsetY, 172);
    EXPECT_EQ(ui.m_bMouseOverListName, 1);

    clock.Advance(150 * 1000);
    ui.DrawCommunityLists();
    EXPECT_TRUE(ui.IsWindowShown(88)) << "150 ms after: ignored";
    clock.Advance(100 * 1000);
    ui.DrawCommunityLists();
    EXPECT_FALSE(ui.IsWindowShown(88)) << "250 ms after the first: closed";

    clock.Advance(300 * 1000);
    Mouse(130, 200, false, true);
    ui.DrawCommunityLists();
    EXPECT_FALSE(ui.IsWindowShown(88)) << "the own name";

    // Outside the names nothing is hovered.
    Mouse(20, 20, false, true);
    ui.DrawCommunityLists();
    EXPECT_EQ(ui.m_bMouseOverListName, 0);
    plat::SetClock(nullptr);
}

// Windows 84 and 88 about the popup name: the name item's request needs
// the item, and the name request.
TEST_F(CommunityClicksTest, NamePopups) {
    std::strcpy(ui.m_szChatPopupName, "STRANGER");
    ui.OpenWindow(88);
    Messages();
    Click(88, 6);
    EXPECT_EQ(Messages(), (std::vector<std::string>{Shown(71)}));
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_FALSE(ui.IsWindowShown(88));

    ui.PutInventoryItem({kNameItem, 4321, 0, 100, 0, 0, 0});
    ASSERT_EQ(ui.FindInventoryItemSerial(kNameItem), 4321);
    ui.OpenWindow(88);
    Click(88, 6);
    EXPECT_EQ(Messages(), (std::vector<std::string>{Shown(85)}));
    std::vector<Bytes> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TypeOf(sent[0]), 439);
    EXPECT_EQ(Field(sent[0], 8, 12), Padded("STRANGER", 12));
    EXPECT_EQ(sent[0][20], 20);
    EXPECT_EQ(IntAt(sent[0], 24), 4321);

    // An empty name only closes.
    std::memset(ui.m_szChatPopupName, 0, sizeof(ui.m_szChatPopupName));
    ui.OpenWindow(88);
    Click(88, 6);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_FALSE(ui.IsWindowShown(88));

    std::strcpy(ui.m_szChatPopupName, "STRANGER");
    ui.OpenWindow(88);
    Click(88, 3);
    sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TypeOf(sent[0]), 478);
    EXPECT_EQ(IntAt(sent[0], 8), 0);
    EXPECT_EQ(Field(sent[0], 12, 12), Padded("STRANGER", 12));
    EXPECT_FALSE(ui.IsWindowShown(88));

    // Window 84: add as a friend, and every control closes it.
    ui.OpenWindow(84);
    Click(84, 26);
    sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TypeOf(sent[0]), 458);
    EXPECT_FALSE(ui.IsWindowShown(84));
}

} // namespace communityclicks
