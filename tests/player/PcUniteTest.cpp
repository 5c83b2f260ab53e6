// Uniting two players on a small map (16 cells a row): the request, the
// invitation, the server's unite and parting, and the rider's link mode.
#include "app/ClientApp.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "fixtures/ObservedCalls.h"
#include "net/ClientSession.h"
#include "net/StreamCipher.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"
#include "world/OccupancyCell.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace unitetest {

using Bytes = std::vector<uint8_t>;

// A cell number is row * W + column. The own cell is 8 * 16 + 8 = 136, and 3 * W + 4 is 52, column
// 4 of row 3.
constexpr int W = 16;
constexpr int kOwnId = 1000;
constexpr int kOwnCell = 8 * W + 8;
constexpr uint32_t kNow = 50000;

// Writes four bytes in the host's byte order. The message must already reach to at + 4, because
// nothing here grows it.
void Put(Bytes& m, size_t at, int32_t v) {
    std::memcpy(m.data() + at, &v, 4);
}

// A plain player arriving at a cell (class 0, second body: model 1).
Bytes Msg260(int id, int cell) {
    // The message starts all zero, so only fields that differ from zero are set, and the five name
    // bytes are followed by a terminator. The type goes low byte first: 260 is stored as 4, 1.
    Bytes m(164, 0);
    m[0] = 260 & 0xFF;
    m[1] = 260 >> 8;
    Put(m, 8, id);
    Put(m, 12, cell);
    std::memcpy(m.data() + 20, "Rowan", 5);
    Put(m, 36, 1);
    Put(m, 108, -1);
    m[152] = 20; // level
    return m;
}

// Kind and value are single bytes, so a test can send 0 to 255 in either. The player id follows at
// offset 12, after two unused zero bytes.
Bytes Msg456(int id, uint8_t kind, uint8_t value) {
    Bytes m(16, 0);
    m[0] = 456 & 0xFF;
    m[1] = 456 >> 8;
    m[8] = kind;
    m[9] = value;
    Put(m, 12, id);
    return m;
}

// Empties the send queue and returns the messages in the order they were queued. Each one is
// decoded in its slot before it is copied, so the tests read plain bytes. Calling it and ignoring
// the result discards whatever is still queued.
std::vector<Bytes> TakeSends() {
    std::vector<Bytes> out;
    NetSlot slot;
    while (g_Session.m_NetClient.TakeQueuedSend(slot)) {
        g_StreamCipher.Decode(slot.data, slot.nLength);
        out.emplace_back(slot.data, slot.data + slot.nLength);
    }
    return out;
}

// The low byte comes first: bytes 0x42, 0x01 give 66 + 256 = 322. The shift binds tighter than the
// or.
int TypeOf(const Bytes& m) {
    return m[0] | m[1] << 8;
}

// Copying avoids a misaligned read through a cast pointer. The caller checks the message size
// first, since the offset is not tested here.
int32_t IntAt(const Bytes& m, size_t at) {
    int32_t v;
    std::memcpy(&v, m.data() + at, 4);
    return v;
}

// The observer is a plain function pointer without a context argument, so the recorded notices
// have to be kept in a global. SetUp clears it and the tests clear it between cases.
std::vector<std::string> g_Shown;
void RecordShown(const char* pszCall) {
    g_Shown.emplace_back(pszCall);
}

// The grid is indexed by column first, then row: cell 52 is found at [4][3].
const OccupancyCell& GridCell(int nCell) {
    return g_Map.m_OccupancyGrid[nCell % W][nCell / W];
}

class PcUniteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The game mode and the frame clock are shared by the whole program, so they are kept here
        // for TearDown to put back.
        m_nSavedMode = g_App.m_nGameMode;
        m_dwSavedClock = LoadFrameTime();
        g_App.m_nGameMode = CClientApp::kModeWorld;
        StoreFrameTime(kNow);
        // The reset has to come before the own entry is filled in, because it resets the player
        // manager's state.
        Reset();
        g_Pc.m_nMapWidth = W;
        // The map size is half the number of cells in a row: 8 here for the 16 cells of W. Both
        // must describe the same map, or cell checks and grid positions disagree.
        g_Map.m_nMapSize = W / 2;
        g_Pc.m_MyEntry.nUnique = kOwnId;
        g_Pc.m_MyEntry.nCell = g_Pc.m_MyEntry.nPrevCell = kOwnCell;
        g_Pc.m_MyEntry.nIndex = 2;
        g_Pc.m_MyEntry.byLevel = 29;
        g_Pc.m_MyEntry.byShowBody = 1;
        g_Pc.m_nMyGridCell = kOwnCell;
        CInterfaceManager& ui = g_InterfaceManager;
        // Short known texts stand in these two table entries so the notices can be compared word
        // for word. The refusal text starts with a space because the player's name is put directly
        // before it.
        std::strcpy(ui.m_SysMsgTable[154].szText, "too high");
        std::strcpy(ui.m_InterfaceStrTable.szLong1[43], " refused");
        ui.m_pfnMessageObserver = RecordShown;
        // Anything queued or observed during the setup is thrown away, so a test sees only what
        // its own calls cause.
        TakeSends();
        TakeObservedCalls();
        g_Shown.clear();
    }
    void TearDown() override {
        // The reset runs on the way out too, since the players, map and windows are globals that
        // later tests would otherwise inherit.
        Reset();
        g_InterfaceManager.m_pfnMessageObserver = nullptr;
        g_InterfaceManager.m_SysMsgTable[154] = {};
        g_InterfaceManager.m_InterfaceStrTable.szLong1[43][0] = '\0';
        g_Map.m_nMapSize = 0;
        g_App.m_nGameMode = m_nSavedMode;
        StoreFrameTime(m_dwSavedClock);
    }
    // Brings the globals back to "nobody here, nobody united". Ids and partners use -1 for none,
    // so they are written explicitly instead of being zeroed.
    static void Reset() {
        g_Pc.ClearAllPcs();
        g_Pc.ResetState(0);
        g_Pc.m_MyCharacter.m_LinkInfo.Clear();
        g_Pc.m_nUnitePartner = -1;
        g_Pc.m_wSkillTargetPc = -1;
        for (int i = 0; i < CMapBase::kNpcSlots; ++i) {
            g_Map.m_NpcTable[i].Remove();
            g_Map.m_NpcInfo[i] = NpcInfo{};
        }
        g_Map.m_nNpcCount = 0;
        // The cells are emptied directly, so no occupant of an earlier test remains even if its
        // player entry has already gone.
        for (auto& column : g_Map.m_OccupancyGrid)
            for (OccupancyCell& cell : column)
                cell.Clear();
        g_Map.ClearGroundMarks();
        CInterfaceManager& ui = g_InterfaceManager;
        // The window is closed before the invite values are set, so whatever closing does to them
        // is overwritten with -1.
        ui.CloseWindow(16);
        for (int& v : ui.m_nInviteValues)
            v = -1;
        ui.m_bUniteRequestPending = 0;
        // 1 is the value outside a unite. The tests expect 0 while the own character is united and
        // 1 again after parting.
        ui.m_nUniteDisplay = 1;
        ui.m_nLinkMode = 0;
        // With 0 here the first link request at kNow is not held back by one from an earlier test.
        ui.m_dwNextLinkRequest = 0;
        // Comes last so that messages queued by the steps above are dropped as well.
        TakeSends();
    }
    // Players come in through the arrival handler instead of being written into the table, so the
    // entry, the character and the grid cell are set up together.
    static void Arrive(int id, int cell) { g_Pc.OnSM_260(Msg260(id, cell).data()); }
    static int Index(int id) { return g_Pc.FindPcIndex(id); }
    // Entry and Chr look the index up on each call, so the id must belong to a player who has
    // arrived.
    static PcTableEntry& Entry(int id) { return g_Pc.m_PcTable[Index(id)]; }
    static CCharacter& Chr(int id) { return g_Pc.m_PcCharacter[Index(id)]; }

    int m_nSavedMode = 0;
    uint32_t m_dwSavedClock = 0;
};

// Walks the conditions for asking another player to unite. A model that does not fit ends the
// request silently, while a level that is too high also posts a notice. The last part covers the
// same call made while already united.
TEST_F(PcUniteTest, RequestUniteChecksModelsLevelsAndTheTarget) {
    struct Case {
        const char* what;
        int ownModel;
        int targetModel;
        int targetLevel;
        int16_t target; // table index; 0 is the arrived player
        bool sends;
        bool notice;
    };
    // SetUp gives the own character level 29. A target of level 29 passes and one of level 30 is
    // refused, so 30 is the first level that is too high. The last two cases have no player behind
    // the index.
    const Case cases[] = {
        {"model 2 asks a model-1 player", 2, 1, 29, 0, true, false},
        {"model 2 asks a model-0 player", 2, 0, 10, 0, true, false},
        {"level-30 target", 2, 1, 30, 0, false, true},
        {"a model-2 target", 2, 2, 10, 0, false, false},
        {"own model 3 sends nothing", 3, 1, 10, 0, false, false},
        {"own model 0 sends nothing", 0, 1, 10, 0, false, false},
        {"no target", 2, 1, 10, -1, false, false},
        {"an empty table entry", 2, 1, 10, 5, false, false},
    };
    Arrive(2001, 3 * W + 4);
    // The cases use 0 as the target index, so the arrived player must really have taken that
    // entry.
    ASSERT_EQ(Index(2001), 0);
    TakeSends();
    for (const Case& c : cases) {
        // A request that goes out leaves 2001 in this value, so it is set back before each case.
        // Otherwise a silent case after a sending one would fail its check for -1.
        g_InterfaceManager.m_nInviteValues[1] = -1;
        g_Shown.clear();
        g_Pc.m_MyEntry.nIndex = c.ownModel;
        // The existing entry is edited in place, so the same player serves as a target of each
        // model and level.
        Entry(2001).nIndex = c.targetModel;
        Entry(2001).byLevel = static_cast<uint8_t>(c.targetLevel);
        g_Pc.m_wSkillTargetPc = c.target;
        g_Pc.RequestUnite();
        const std::vector<Bytes> sent = TakeSends();
        if (c.sends) {
            ASSERT_EQ(sent.size(), 1u) << c.what;
            EXPECT_EQ(TypeOf(sent[0]), 322) << c.what;
            // Eight bytes of header and the four-byte id of the target.
            EXPECT_EQ(sent[0].size(), 12u) << c.what;
            EXPECT_EQ(IntAt(sent[0], 8), 2001) << c.what;
            EXPECT_EQ(g_InterfaceManager.m_nInviteValues[1], 2001) << c.what;
        } else {
            EXPECT_TRUE(sent.empty()) << c.what;
            EXPECT_EQ(g_InterfaceManager.m_nInviteValues[1], -1) << c.what;
        }
        EXPECT_EQ(g_Shown, (c.notice ? std::vector<std::string>{"CInterfaceManager::PostNotice(too high,0)"}
                                     : std::vector<std::string>{}))
            << c.what;
    }

    // The own level counts as well.
    g_Pc.m_MyEntry.nIndex = 2;
    // The target's level 10 would be accepted, so the silence here comes from the own level of 30.
    g_Pc.m_MyEntry.byLevel = 30;
    Entry(2001).nIndex = 1;
    Entry(2001).byLevel = 10;
    g_Pc.m_wSkillTargetPc = 0;
    g_Pc.RequestUnite();
    EXPECT_TRUE(TakeSends().empty());

    // While united the request leaves the unite, whatever the target.
    g_Pc.m_MyCharacter.m_LinkInfo.uniteUniq = 4444;
    g_Pc.m_wSkillTargetPc = -1;
    g_Pc.RequestUnite();
    const std::vector<Bytes> sent = TakeSends();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TypeOf(sent[0]), 326);
    EXPECT_EQ(sent[0].size(), 8u);
}

TEST_F(PcUniteTest, AnInvitationOpensTheWindowOnlyForAPresentPlayer) {
    CInterfaceManager& ui = g_InterfaceManager;
    // The sevens are markers. After the invitation from an absent player they must still be there,
    // which shows that the handler left before touching the other values.
    ui.m_nInviteValues[0] = ui.m_nInviteValues[2] = ui.m_nInviteValues[3] = 7;
    g_Pc.OnSM_323(2001);
    EXPECT_FALSE(ui.IsWindowShown(16));
    EXPECT_EQ(ui.m_nInviteValues[1], -1);
    EXPECT_EQ(ui.m_nInviteValues[3], 7);

    Arrive(2001, 3 * W + 4);
    // The controls start in the opposite state to the one expected, so the checks below prove that
    // the handler sets them and does not just find them right.
    ui.Menu(16)->m_Controls[1].m_bHidden = 1;
    ui.Menu(16)->m_Controls[8].m_bHidden = 0; // as a guild invitation left it
    g_Pc.OnSM_323(2001);
    ASSERT_TRUE(ui.IsWindowShown(16));
    const CInterfaceMenu& popup = *ui.Menu(16);
    EXPECT_EQ(popup.m_Controls[1].m_bHidden, 0);
    for (int c : {0, 2, 7, 8})
        EXPECT_EQ(popup.m_Controls[c].m_bHidden, 1) << c;
    // The clock counts milliseconds, so the invitation stays open for seven seconds: 50000 + 7000
    // = 57000.
    EXPECT_EQ(ui.m_dwInviteDeadline, kNow + 7000);
    // The markers are gone now: an accepted invitation clears the other three values and keeps the
    // requester's id in the second.
    EXPECT_EQ((std::vector<int>(ui.m_nInviteValues, ui.m_nInviteValues + 4)),
              (std::vector<int>{-1, 2001, -1, -1}));

    // The requester leaves: the window closes and the request is forgotten.
    g_Pc.RemovePc(2001);
    EXPECT_FALSE(ui.IsWindowShown(16));
    EXPECT_EQ(ui.m_nInviteValues[1], -1);
}

TEST_F(PcUniteTest, ARefusalNamesTheAskedPlayer) {
    CInterfaceManager& ui = g_InterfaceManager;
    // The asked player is gone: nothing changes.
    ui.m_nInviteValues[1] = 2001;
    // This is the state after a request was sent: the asked id is remembered and an answer is
    // awaited.
    ui.m_bUniteRequestPending = 1;
    // Two ids of -1 mean a refusal. The message does not say who refused, so the name is found
    // through the remembered id, and without that player in the table the handler changes nothing.
    g_Pc.OnSM_325(-1, -1);
    EXPECT_TRUE(g_Shown.empty());
    EXPECT_EQ(ui.m_nInviteValues[1], 2001);
    EXPECT_EQ(ui.m_bUniteRequestPending, 1);

    Arrive(2001, 3 * W + 4);
    g_Pc.OnSM_325(-1, -1);
    // The name from the arrival message and the prepared table text are joined to "Rowan refused".
    EXPECT_EQ(g_Shown, std::vector<std::string>{"CInterfaceManager::PostNotice(Rowan refused,0)"});
    EXPECT_EQ(ui.m_nInviteValues[1], -1);
    EXPECT_EQ(ui.m_bUniteRequestPending, 0);
}

// Follows the own character through a whole unite as the one who joins: it moves onto the host's
// cell, hides its body, and gets both back when the two part.
TEST_F(PcUniteTest, TheOwnCharacterJoinsAHostAndParts) {
    constexpr int kHostCell = 3 * W + 4;
    Arrive(2001, kHostCell);
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_nInviteValues[1] = 2001;
    ui.m_bUniteRequestPending = 1;
    // The host's id comes first, then the id of the player joining it.
    g_Pc.OnSM_325(2001, kOwnId);

    const PcTableEntry& me = g_Pc.m_MyEntry;
    EXPECT_EQ(me.nCell, kHostCell);
    // Only the current cell jumps to 52. The previous one stays at 136, where the character stood.
    EXPECT_EQ(me.nPrevCell, kOwnCell);
    EXPECT_EQ(g_Pc.m_nMyGridCell, kHostCell);
    EXPECT_EQ(me.byShowBody, 0);
    EXPECT_EQ(me.dwUniteTime, kNow);
    // Each side stores the other's id, but only the one who joined has unite set to 1. That flag
    // tells rider from host.
    EXPECT_EQ(g_Pc.m_MyCharacter.m_LinkInfo.unite, 1);
    EXPECT_EQ(g_Pc.m_MyCharacter.m_LinkInfo.uniteUniq, 2001);
    EXPECT_EQ(Chr(2001).m_LinkInfo.unite, 0);
    EXPECT_EQ(Chr(2001).m_LinkInfo.uniteUniq, kOwnId);
    // The search gives an index into the marks, so 0 is a hit and a negative number means no mark.
    EXPECT_GE(g_Map.FindGroundMark(-1, 2001), 0) << "the host is marked";
    EXPECT_EQ(ui.m_nInviteValues[1], -1);
    EXPECT_EQ(ui.m_bUniteRequestPending, 0);
    EXPECT_EQ(ui.m_nUniteDisplay, 0);
    EXPECT_EQ(g_Pc.m_nUnitePartner, 2001);

    constexpr int kPartCell = 5 * W + 6;
    // Parting names the same pair in the same order and adds the cell where the one who joined is
    // put down.
    g_Pc.OnSM_327(2001, kOwnId, kPartCell);
    EXPECT_EQ(me.nCell, kPartCell);
    EXPECT_EQ(g_Pc.m_nMyGridCell, kPartCell);
    // The body is shown again and both partner ids go back to -1, so neither side is left pointing
    // at the other.
    EXPECT_EQ(me.byShowBody, 1);
    EXPECT_EQ(g_Pc.m_MyCharacter.m_LinkInfo.uniteUniq, -1);
    EXPECT_EQ(Chr(2001).m_LinkInfo.uniteUniq, -1);
    EXPECT_LT(g_Map.FindGroundMark(-1, 2001), 0);
    EXPECT_EQ(ui.m_nUniteDisplay, 1);
    EXPECT_EQ(g_Pc.m_nUnitePartner, -1);
}

TEST_F(PcUniteTest, APlayerJoinsTheOwnCharacterAndPartsAtACell) {
    constexpr int kCell = 3 * W + 4;
    Arrive(2002, kCell);
    // Type 13 is what an arrived player leaves in its grid cell. It is checked first, because its
    // disappearance on the unite would otherwise prove nothing.
    ASSERT_EQ(GridCell(kCell).type, 13);
    g_Pc.OnSM_325(kOwnId, 2002);
    EXPECT_NE(GridCell(kCell).type, 13) << "the joining player leaves the grid";
    // The joining player's body is hidden and its time stamped here because the own character is
    // part of the unite.
    EXPECT_EQ(Entry(2002).byShowBody, 0);
    EXPECT_EQ(Entry(2002).dwUniteTime, kNow);
    EXPECT_EQ(Chr(2002).m_LinkInfo.unite, 1);
    EXPECT_EQ(Chr(2002).m_LinkInfo.uniteUniq, kOwnId);
    EXPECT_EQ(g_Pc.m_MyCharacter.m_LinkInfo.uniteUniq, 2002);
    EXPECT_EQ(g_Pc.m_MyEntry.nCell, kOwnCell) << "the host stays";
    EXPECT_GE(g_Map.FindGroundMark(-1, kOwnId), 0);
    EXPECT_EQ(g_InterfaceManager.m_nUniteDisplay, 0);

    constexpr int kPartCell = 6 * W + 2;
    g_Pc.OnSM_327(kOwnId, 2002, kPartCell);
    EXPECT_EQ(Entry(2002).nCell, kPartCell);
    EXPECT_EQ(Entry(2002).byShowBody, 1);
    EXPECT_EQ(GridCell(kPartCell).type, 13);
    // Coming back to the grid takes both the type and the id, so the cell can be traced to its
    // player again.
    EXPECT_EQ(GridCell(kPartCell).secondId, 2002);
    EXPECT_EQ(Chr(2002).m_LinkInfo.unite, 0);
    EXPECT_LT(g_Map.FindGroundMark(-1, kOwnId), 0);
    EXPECT_EQ(g_InterfaceManager.m_nUniteDisplay, 1);
}

// Unites that do not involve the own character still link both players and clear the joiner's
// cell, but the body stays shown, no time is stamped and the own display value stays 1.
TEST_F(PcUniteTest, TwoOtherPlayersUniteWithoutTheFade) {
    constexpr int kJoinCell = 4 * W + 4;
    Arrive(2001, 3 * W + 4);
    Arrive(2002, kJoinCell);
    g_Pc.OnSM_325(2001, 2002);
    EXPECT_EQ(Entry(2002).byShowBody, 1);
    EXPECT_EQ(Entry(2002).dwUniteTime, 0u);
    EXPECT_NE(GridCell(kJoinCell).type, 13);
    EXPECT_EQ(Chr(2002).m_LinkInfo.uniteUniq, 2001);
    EXPECT_EQ(Chr(2001).m_LinkInfo.uniteUniq, 2002);
    EXPECT_EQ(g_Pc.m_MyEntry.nCell, kOwnCell);
    EXPECT_EQ(g_InterfaceManager.m_nUniteDisplay, 1);

    // A host that is absent: the joining player still unites; a joining
    // player that is absent: the host still takes its partner.
    Arrive(2003, 7 * W + 1);
    // No player 2999 has arrived. The link is stored by id, not by table index, so the joiner can
    // hold a partner who is not in the table.
    g_Pc.OnSM_325(2999, 2003);
    EXPECT_EQ(Chr(2003).m_LinkInfo.uniteUniq, 2999);
    EXPECT_LT(g_Map.FindGroundMark(-1, 2999), 0) << "no mark for a host that is not here";
    Arrive(2004, 9 * W + 1);
    g_Pc.OnSM_325(2004, 2998);
    EXPECT_EQ(Chr(2004).m_LinkInfo.uniteUniq, 2998);

    // The own character joining an absent host keeps its cells.
    g_Pc.OnSM_325(2997, kOwnId);
    EXPECT_EQ(g_Pc.m_MyEntry.nCell, kOwnCell);
    EXPECT_EQ(g_Pc.m_nMyGridCell, kOwnCell);
    EXPECT_EQ(g_Pc.m_MyCharacter.m_LinkInfo.uniteUniq, 2997);

    constexpr int kPartCell = 2 * W + 9;
    // Players 2001 and 2002 are still united from the start of the test. The joiner is put down at
    // 2 * 16 + 9 = 41 and the host is released.
    g_Pc.OnSM_327(2001, 2002, kPartCell);
    EXPECT_EQ(Entry(2002).nCell, kPartCell);
    EXPECT_EQ(GridCell(kPartCell).secondId, 2002);
    EXPECT_EQ(Chr(2001).m_LinkInfo.uniteUniq, -1);
}

// A parting with a cell outside the map is dropped as a whole, so link, cell and host mark stay
// together as they were.
TEST_F(PcUniteTest, APartingOffTheMapIsDropped) {
    constexpr int kJoinCell = 4 * W + 4;
    Arrive(2002, kJoinCell);
    g_Pc.OnSM_325(kOwnId, 2002);
    // Valid cells run from 0 to 255. These are one below, the first one above at 256, and 272,
    // which is column 0 of row 17.
    for (int cell : {-1, W * W, W * W + 16}) {
        g_Pc.OnSM_327(kOwnId, 2002, cell);
        EXPECT_EQ(Chr(2002).m_LinkInfo.uniteUniq, kOwnId) << cell;
        EXPECT_EQ(Entry(2002).nCell, kJoinCell) << cell;
        EXPECT_GE(g_Map.FindGroundMark(-1, kOwnId), 0) << cell;
    }
    // -1, -1 parts nobody.
    g_Pc.OnSM_327(-1, -1, kJoinCell);
    EXPECT_EQ(Chr(2002).m_LinkInfo.uniteUniq, kOwnId);
}

// A request that comes too early is not queued for later; it is simply not sent, and the next one
// is judged by the clock again.
TEST_F(PcUniteTest, LinkRequestsGoOutAtMostOnceASecond) {
    struct Step {
        uint32_t at;
        bool sends;
    };
    // The second is counted from the last request that went out. 999 ms after the first is too
    // early and 1000 is enough, which moves the next allowed time to kNow + 2000, so kNow + 1500
    // is refused.
    const Step steps[] = {{kNow, true}, {kNow + 999, false}, {kNow + 1000, true}, {kNow + 1500, false}};
    for (const Step& s : steps) {
        StoreFrameTime(s.at);
        g_Pc.SendCM_456(0, 0);
        const std::vector<Bytes> sent = TakeSends();
        // This must stop the test on a mismatch, since sent[0] is read right after it.
        ASSERT_EQ(sent.size(), s.sends ? 1u : 0u) << s.at;
        if (s.sends) {
            EXPECT_EQ(TypeOf(sent[0]), 456);
            EXPECT_EQ(sent[0].size(), 12u);
        }
    }
    // Exactly one second after the last request that was sent, so it passes.
    StoreFrameTime(kNow + 2000);
    g_Pc.SendCM_456(1, 255);
    const std::vector<Bytes> sent = TakeSends();
    ASSERT_EQ(sent.size(), 1u);
    // The two arguments follow the 8-byte header as single bytes, and two zero bytes fill the
    // message up to 12.
    EXPECT_EQ((std::vector<int>{sent[0][8], sent[0][9], sent[0][10], sent[0][11]}),
              (std::vector<int>{1, 255, 0, 0}));
}

// Kind 0 sets the link to the value plus 2 and kind 1 sets it back to 1. The horse state follows
// the link, and the interface mode changes only for the own character.
TEST_F(PcUniteTest, TheLinkModeChangesForTheOwnCharacterAndPlayers) {
    CCharacter& me = g_Pc.m_MyCharacter;
    me.m_LinkInfo.link = 1;
    g_Pc.m_MyEntry.byHorseState = 1;
    g_Pc.OnSM_456(Msg456(kOwnId, 0, 0).data());
    EXPECT_EQ(me.m_LinkInfo.link, 2);
    EXPECT_EQ(g_Pc.m_MyEntry.byHorseState, 2);
    EXPECT_EQ(g_InterfaceManager.m_nLinkMode, 1);
    g_Pc.OnSM_456(Msg456(kOwnId, 1, 255).data());
    EXPECT_EQ(me.m_LinkInfo.link, 1);
    EXPECT_EQ(g_Pc.m_MyEntry.byHorseState, 1);
    EXPECT_EQ(g_InterfaceManager.m_nLinkMode, 0);

    Arrive(2001, 3 * W + 4);
    Chr(2001).m_LinkInfo.link = 1;
    Chr(2001).m_LinkInfo.lkIdx = 256; // not a horse slot
    g_Pc.OnSM_456(Msg456(2001, 0, 3).data());
    // Value 3 gives 3 + 2 = 5, in both the link and the horse state.
    EXPECT_EQ(Chr(2001).m_LinkInfo.link, 5);
    EXPECT_EQ(Entry(2001).byHorseState, 5);
    EXPECT_EQ(g_InterfaceManager.m_nLinkMode, 0) << "another player's change";

    // Values that would wrap, other kinds and absent players change nothing.
    const int cases[][3] = {{2001, 0, 254}, {2001, 0, 255}, {2001, 2, 0}, {2999, 1, 0}};
    for (const auto& c : cases) {
        g_Pc.OnSM_456(Msg456(c[0], static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2])).data());
        EXPECT_EQ(Chr(2001).m_LinkInfo.link, 5) << c[0] << "," << c[1] << "," << c[2];
        EXPECT_EQ(Entry(2001).byHorseState, 5) << c[0] << "," << c[1] << "," << c[2];
    }
}

} // namespace unitetest
