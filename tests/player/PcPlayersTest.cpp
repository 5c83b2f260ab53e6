// Other players on a small map (16 cells a row): arrivals with their fields,
// horses and unite links, leaving, state and head-turn changes, moves and
// the player target record.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "effect/Billboard.h"
#include "effect/BillboardData.h"
#include "effect/BillboardManager.h"
#include "fixtures/ObservedCalls.h"
#include "net/ClientSession.h"
#include "net/StreamCipher.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"
#include "world/OccupancyCell.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Calls = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// Builds server messages byte by byte, hands them to the global player manager and checks what
// they leave in its entries, characters, links and grid cells, and which messages the client
// queues in return. Arrivals come first in the tests, because moves, state changes and leaving act
// on entries that an arrival made. A map row has 16 cells, so a cell number is row * 16 + column
// and valid cells are 0 to 255. The manager, map, interface and session are shared globals, so the
// fixture resets them before and after a test, and queued sends are drained before a test counts
// new ones.
constexpr int W = 16;
constexpr int kOwnId = 1000;
// Cell 136, column 8 and row 8, away from the cells most arrivals use.
constexpr int kOwnCell = 8 * W + 8;

// Billboard kinds defined in memory for as long as it lives; the billboards
// made meanwhile are dropped with them.
class BillboardKinds {
public:
    // The swap moves the real kinds into m_Saved and the counts are kept beside them. Both counts
    // are changed together with the array, so that they agree with its size.
    explicit BillboardKinds(int nCount) {
        std::swap(m_Saved, g_BillboardManager.m_BillboardData);
        m_nSavedCount = g_BillboardManager.m_nDataCount;
        m_nSavedDataCount = g_BillboardManager.m_iBillboard_Data_Count;
        g_BillboardManager.m_vecBillboard.clear();
        g_BillboardManager.m_BillboardData = std::make_unique<CBillboardData[]>(static_cast<size_t>(nCount));
        for (int i = 0; i < nCount; ++i) {
            CBillboardData& d = g_BillboardManager.m_BillboardData[static_cast<size_t>(i)];
            d.m_bPresent = 1;
            // The number equals the index, so the listing below shows directly which kind was
            // used.
            d.m_Attr.m_iNumber = i;
            d.m_Attr.m_iType = 1;
        }
        g_BillboardManager.m_nDataCount = nCount;
        g_BillboardManager.m_iBillboard_Data_Count = nCount;
    }
    ~BillboardKinds() {
        // Billboards point to their kind, so they have to go before the test's kinds do. After the
        // swap m_Saved owns those kinds and frees them when this object ends.
        g_BillboardManager.m_vecBillboard.clear();
        std::swap(m_Saved, g_BillboardManager.m_BillboardData);
        g_BillboardManager.m_nDataCount = m_nSavedCount;
        g_BillboardManager.m_iBillboard_Data_Count = m_nSavedDataCount;
    }
    // A copy would put the saved kinds back a second time.
    BillboardKinds(const BillboardKinds&) = delete;
    BillboardKinds& operator=(const BillboardKinds&) = delete;

    // "type,unique,index,delay" of every billboard, in order.
    static Calls Billboards() {
        // The delay is written in tenths as a whole number: kind 16 on player 2002 with delay 1.0
        // and no index reads "16,2002,-1,10".
        Calls out;
        for (const auto& b : g_BillboardManager.m_vecBillboard)
            out.push_back(std::to_string(b->m_pBillboardData->m_Attr.m_iNumber) + "," +
                          std::to_string(b->m_lTargetUnique) + "," + std::to_string(b->m_nTargetIndex) + "," +
                          std::to_string(static_cast<int>(b->m_fDelay * 10.0f)));
        return out;
    }

private:
    std::unique_ptr<CBillboardData[]> m_Saved;
    int32_t m_nSavedCount = 0;
    int32_t m_nSavedDataCount = 0;
};

// Copies the four bytes in the machine's order. The offset is not checked, so at + 4 must lie
// within the message.
void Put(Bytes& m, size_t at, int32_t v) {
    std::memcpy(m.data() + at, &v, 4);
}

// The type goes low byte first: 260 is 0x0104 and becomes 04 01. The remaining bytes are 0, so a
// builder sets just the fields it needs. The size must be at least 2.
Bytes Message(uint16_t type, size_t size) {
    Bytes m(size, 0);
    m[0] = static_cast<uint8_t>(type);
    m[1] = static_cast<uint8_t>(type >> 8);
    return m;
}

// An arrival: the fields a test varies; the rest as a plain player.
struct Arrival {
    int id = 2001;
    // Row 3, column 4, which is cell 52.
    int cell = 3 * W + 4;
    int partner = -1;
    uint8_t unite = 0;
    uint8_t horseState = 0;
    uint8_t tamed = 1;
    uint8_t state = 0;
    uint8_t dir = 2;
    int job = 0;
};

// The offsets must match the ones OnSM_260 reads. Most fields get a value of their own, so that a
// mixed-up offset shows as a wrong number in the entry.
Bytes Msg260(const Arrival& a) {
    Bytes m = Message(260, 164);
    Put(m, 8, a.id);
    Put(m, 12, a.cell);
    m[16] = 9; // appearance byte
    // The name field runs from 20 to 31, and the zeros already there end the shorter name.
    std::memcpy(m.data() + 20, "Rowan", 5);
    Put(m, 32, 3);     // class step
    Put(m, 36, 1);     // gender
    Put(m, 40, a.job); // class
    m[44] = 4;         // hair style
    m[45] = 6;         // hair colour
    m[46] = 2;         // face
    for (int k = 0; k < 6; ++k)
        Put(m, 48 + 4 * k, 3000 + k);
    // Filled with a nonzero value so that reading these bytes by mistake would show up in the
    // horse fields, which a plain arrival must leave at their defaults.
    std::memset(m.data() + 72, 0xEE, 20); // the unread bytes of the block
    m[92] = a.unite;
    // These values name the flag they end up in, as 10 * (flag + 1) + 1: 61 goes to flag 5, 71 to
    // 6, 111 to 10, 31 to 2, 11 to 0 and 51 to 4. The order in the message is not the order of the
    // flags.
    m[93] = 61;
    m[94] = 71;
    m[95] = 111;
    m[96] = 31;
    m[99] = 11;
    m[100] = 1;
    m[101] = 51;
    m[103] = a.horseState;
    Put(m, 108, a.partner);
    // The trailing spaces must be gone from the horse's name, which is expected as "Blaze".
    std::memcpy(m.data() + 112, "Blaze  ", 7);
    m[124] = 4;
    m[125] = a.tamed;
    // The two horse numbers cross over: 77 at 128 becomes nHorseParamB and 88 at 132 becomes
    // nHorseParamA.
    Put(m, 128, 77);
    Put(m, 132, 88);
    m[136] = 0;
    m[137] = a.state;
    m[139] = a.dir;
    Put(m, 140, 7);
    m[152] = 42;
    m[153] = 3;
    for (int k = 0; k < 6; ++k)
        m[154 + k] = static_cast<uint8_t>(10 + k);
    m[160] = 5;
    m[161] = 1;
    return m;
}

// For another player, +12 is the cell it is on and +16 the cell it walks to. For the own id, +16
// works as a switch, where 0 means a full placement.
Bytes Msg257(int id, int cell, int to) {
    Bytes m = Message(257, 20);
    Put(m, 8, id);
    Put(m, 12, cell);
    Put(m, 16, to);
    return m;
}

Bytes Msg262(int id) {
    Bytes m = Message(262, 20);
    Put(m, 8, id);
    return m;
}

// The value is 16 bits wide at +14, after a gap of one byte behind the kind.
Bytes MsgKindValue(uint16_t type, int id, uint8_t kind, uint16_t value) {
    Bytes m = Message(type, 16);
    Put(m, 8, id);
    m[12] = kind;
    std::memcpy(m.data() + 14, &value, 2);
    return m;
}

// The messages the client queued since the last call: type and body.
std::vector<Bytes> TakeSends() {
    std::vector<Bytes> out;
    NetSlot slot;
    // Runs until the queue is empty, so a call whose result is dropped serves to clear it.
    while (g_Session.m_NetClient.TakeQueuedSend(slot)) {
        // Messages lie encoded in the queue, so they are decoded in place before a test reads any
        // field.
        g_StreamCipher.Decode(slot.data, slot.nLength);
        out.emplace_back(slot.data, slot.data + slot.nLength);
    }
    return out;
}

int32_t IntAt(const Bytes& m, size_t at) {
    int32_t v;
    std::memcpy(&v, m.data() + at, 4);
    return v;
}

// The grid is indexed by column first: cell 52 is [4][3].
const OccupancyCell& GridCell(int nCell) {
    return g_Map.m_OccupancyGrid[nCell % W][nCell / W];
}

class PcPlayersTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_nSavedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        // Comes before the own entry is filled in, because the reset clears manager state, the map
        // width and own id among what a test must set again.
        Reset();
        g_Pc.m_nMapWidth = W;
        // The map size is half the number of cells in a row, 8 for 16 cells.
        g_Map.m_nMapSize = W / 2;
        g_Pc.m_MyEntry.nUnique = kOwnId;
        g_Pc.m_MyEntry.nCell = g_Pc.m_MyEntry.nPrevCell = kOwnCell;
        g_Pc.m_MyEntry.nIndex = 0;
        g_Pc.m_nMyGridCell = kOwnCell;
        // Drops what the setup itself queued, so that the counts in a test start at zero.
        TakeSends();
        TakeObservedCalls();
    }
    void TearDown() override {
        Reset();
        g_Map.m_nMapSize = 0;
        g_App.m_nGameMode = m_nSavedMode;
    }
    // Undoes all that the tests change in the shared objects: players, links, horses in the NPC
    // table, occupied cells, ground marks, the trade partner and queued sends.
    static void Reset() {
        g_Pc.ClearAllPcs();
        g_Pc.ResetState(0);
        g_Pc.m_MyCharacter.m_LinkInfo.Clear();
        g_Pc.m_bOperatorMode = 0;
        for (int i = 0; i < CMapBase::kNpcSlots; ++i) {
            g_Map.m_NpcTable[i].Remove();
            g_Map.m_NpcInfo[i] = NpcInfo{};
        }
        g_Map.m_nNpcCount = 0;
        for (auto& column : g_Map.m_OccupancyGrid)
            for (OccupancyCell& cell : column)
                cell.Clear();
        g_Map.ClearGroundMarks();
        g_InterfaceManager.m_nTradePartner = -1;
        TakeSends();
    }
    static void Arrive(const Arrival& a) { g_Pc.OnSM_260(Msg260(a).data()); }
    // The id must be present. For an absent one FindPcIndex gives 256, one past the end of the
    // table.
    static PcTableEntry& Entry(int id) { return g_Pc.m_PcTable[g_Pc.FindPcIndex(id)]; }
    // Needs a present id for the same reason as Entry.
    static CCharacter& Chr(int id) { return g_Pc.m_PcCharacter[g_Pc.FindPcIndex(id)]; }

    int m_nSavedMode = 0;
};

TEST_F(PcPlayersTest, ArrivalFillsTheEntryAndThePlayer) {
    Arrive({});
    const Calls calls = TakeObservedCalls();
    // An arrival takes the first free entry, which is 0 after the reset.
    ASSERT_EQ(g_Pc.FindPcIndex(2001), 0);
    const PcTableEntry& e = g_Pc.m_PcTable[0];
    EXPECT_STREQ(e.szName, "Rowan");
    EXPECT_EQ(e.nClassStep, 3);
    EXPECT_EQ(e.nGender, 1);
    EXPECT_EQ(e.nJob, 0);
    EXPECT_EQ(e.byHairStyle, 4);
    EXPECT_EQ(e.byHairColour, 6);
    EXPECT_EQ(e.byFace, 2);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(e.nPartItem[k], 3000 + k) << k;
    // The 20 unread bytes of the block leave the horse fields alone.
    EXPECT_EQ(e.byHorseState, 0);
    // With horse state 0 the horse fields keep their empty value -1, although the message carries
    // a horse name and numbers.
    EXPECT_EQ(e.nHorseMode, -1);
    EXPECT_EQ(e.nHorseKind, -1);
    EXPECT_EQ(e.nHorseTamed, -1);
    EXPECT_EQ(e.nCell, 3 * W + 4);
    EXPECT_EQ(e.nPrevCell, 3 * W + 4);
    EXPECT_EQ(e.byAppearByte, 9);
    EXPECT_EQ(e.nGuild, 7);
    EXPECT_EQ(e.byLevel, 42);
    EXPECT_EQ(e.byVariant, 3);
    EXPECT_EQ((std::vector<int>(e.byPartLevel, e.byPartLevel + 6)),
              (std::vector<int>{10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(e.byCommonLevel, 5);
    EXPECT_EQ(e.byCombatFlag, 1);
    EXPECT_EQ(e.nIndex, 1) << "class 0, second body";
    EXPECT_EQ(g_Pc.m_nPcCount, 1);

    const CCharacter& c = g_Pc.m_PcCharacter[0];
    EXPECT_EQ(c.m_nDir, 2);
    // Cell 52 on a map of 16 columns: 52 % 16 = 4 and 52 / 16 = 3.
    EXPECT_EQ(c.m_Pos.cell[0].cellX, 4);
    EXPECT_EQ(c.m_Pos.cell[0].cellZ, 3);
    ASSERT_NE(c.m_pPcState, nullptr);
    const uint8_t* f = c.m_pPcState->flags;
    EXPECT_EQ((std::vector<int>{f[0], f[2], f[4], f[5], f[6], f[10]}),
              (std::vector<int>{11, 31, 51, 61, 71, 111}));
    EXPECT_EQ(c.m_LinkInfo.byDisplay, 1);
    EXPECT_EQ(c.m_LinkInfo.link, 0);
    EXPECT_EQ(c.m_LinkInfo.lkIdx, -1);
    // Type 13 goes with a cell taken by a player, and secondId tells which one.
    EXPECT_EQ(GridCell(3 * W + 4).type, 13);
    EXPECT_EQ(GridCell(3 * W + 4).secondId, 2001);
    const std::vector<Bytes> sent = TakeSends();
    ASSERT_EQ(sent.size(), 1u) << "the guild is asked for";
    // The type is read low byte first, as Message writes it. The guild number 7 from the arrival
    // is the id that is asked for.
    EXPECT_EQ(sent[0][0] | sent[0][1] << 8, 391);
    EXPECT_EQ(IntAt(sent[0], 12), 7);
    EXPECT_EQ(g_Pc.m_PcCharacter[0].m_bActive, 1) << "set up";

    // Operator mode stores the combat flag as 0.
    g_Pc.m_bOperatorMode = 1;
    // The message carries a combat flag of 1, so the 0 below comes from the mode.
    Arrive({.id = 2002});
    EXPECT_EQ(Entry(2002).byCombatFlag, 0);
}

TEST_F(PcPlayersTest, KnownIdsRefreshOneFieldAndBadArrivalsAreIgnored) {
    Arrive({});
    // A copy, not a reference, so it keeps the values from before the second message.
    const PcTableEntry before = g_Pc.m_PcTable[0];
    Bytes again = Msg260({});
    again[152] = 60;
    again[153] = 6;
    // Level, variant and cell all differ in the repeated message, yet just the level may change: a
    // known player is not moved by an arrival.
    Put(again, 12, 5 * W);
    g_Pc.OnSM_260(again.data());
    EXPECT_EQ(g_Pc.m_PcTable[0].byLevel, 60);
    EXPECT_EQ(g_Pc.m_PcTable[0].byVariant, before.byVariant) << "a known id: only the level";
    EXPECT_EQ(g_Pc.m_PcTable[0].nCell, before.nCell);

    Bytes own = Msg260({.id = kOwnId});
    own[153] = 4;
    // The own id works the other way round from a known player, taking the variant and leaving the
    // level.
    const uint8_t ownLevel = g_Pc.m_MyEntry.byLevel;
    g_Pc.OnSM_260(own.data());
    EXPECT_EQ(g_Pc.m_MyEntry.byVariant, 4);
    EXPECT_EQ(g_Pc.m_MyEntry.byLevel, ownLevel) << "the own id: only the variant";
    EXPECT_EQ(g_Pc.m_nPcCount, 1);

    struct Bad {
        const char* what;
        Arrival a;
    };
    // Cells run from 0 to 255, so 256 is the first one past the end. The count stays at the 1
    // player from the start of the test.
    const Bad bad[] = {
        {"negative id", {.id = -5}},
        {"cell below the map", {.id = 2100, .cell = -1}},
        {"cell past the map", {.id = 2101, .cell = W * W}},
    };
    for (const Bad& b : bad) {
        Arrive(b.a);
        EXPECT_EQ(g_Pc.m_nPcCount, 1) << b.what;
        EXPECT_EQ(g_Pc.FindPcIndex(b.a.id), CPcManager::kMaxPcs) << b.what;
    }
    // The player is still accepted; just the direction is replaced, by 1.
    Arrive({.id = 2102, .dir = 9});
    EXPECT_EQ(Chr(2102).m_nDir, 1) << "a direction outside 0..7";
}

TEST_F(PcPlayersTest, AFullTableTakesNoMorePlayers) {
    // The cell wraps at 256 so that it stays on the map, and the ids run from 3000 to 3255.
    for (int i = 0; i < CPcManager::kMaxPcs; ++i)
        Arrive({.id = 3000 + i, .cell = i % (W * W)});
    EXPECT_EQ(g_Pc.m_nPcCount, CPcManager::kMaxPcs);
    Arrive({.id = 9999});
    EXPECT_EQ(g_Pc.m_nPcCount, CPcManager::kMaxPcs);
    EXPECT_EQ(g_Pc.FindPcIndex(9999), CPcManager::kMaxPcs);
    // Entries fill up in order, so the last one holds 3000 + 255, and the refused arrival has not
    // replaced it.
    EXPECT_EQ(g_Pc.m_PcTable[CPcManager::kMaxPcs - 1].nUnique, 3255);
}

TEST_F(PcPlayersTest, AUnitedPairLinksInEitherOrder) {
    // The first of a pair finds no partner and waits in a pending slot; the second completes both
    // links. The result must not depend on who comes first, so the reset starts the second round
    // from nothing.
    for (const bool bRiderFirst : {true, false}) {
        Reset();
        // Set again, since Reset does not leave these two as SetUp had them.
        g_Pc.m_nMapWidth = W;
        g_Pc.m_MyEntry.nUnique = kOwnId;
        // Both of a class that unites: a kind that cannot unite loses the byte.
        const Arrival rider{.id = 4001, .cell = 20, .partner = 4002, .unite = 1, .job = 35};
        const Arrival carried{.id = 4002, .cell = 20, .partner = 4001, .unite = 1, .job = 36};
        Arrive(bRiderFirst ? rider : carried);
        EXPECT_EQ(g_Pc.m_PendingLinkId[0], bRiderFirst ? 4001 : 4002) << "the first waits";
        Arrive(bRiderFirst ? carried : rider);
        EXPECT_EQ(Chr(4001).m_LinkInfo.uniteUniq, 4002) << bRiderFirst;
        EXPECT_EQ(Chr(4002).m_LinkInfo.uniteUniq, 4001) << bRiderFirst;
        EXPECT_EQ(Chr(4001).m_LinkInfo.unite, 1);
        EXPECT_EQ(Chr(4002).m_LinkInfo.unite, 1);
        EXPECT_EQ(g_Pc.m_PendingLinkId[0], -1) << "the pending slot is freed";
        EXPECT_EQ(g_Pc.m_nPcCount, 2);
        // Which of the two has the ground mark is left open; one mark for the pair is enough.
        EXPECT_EQ(g_Map.FindGroundMark(-1, 4001) >= 0 || g_Map.FindGroundMark(-1, 4002) >= 0, true);
    }
}

TEST_F(PcPlayersTest, PendingLinksAreBoundedAndAPartnerWithoutOneStillPlaces) {
    // One more than the slots hold: ids 5000 to 5015 fill the sixteen slots and 5016 finds none
    // free. Losing the link must not lose the player.
    for (int k = 0; k < CPcManager::kPendingLinks + 1; ++k)
        Arrive({.id = 5000 + k, .cell = k, .partner = 6000 + k, .unite = 1});
    for (int k = 0; k < CPcManager::kPendingLinks; ++k)
        EXPECT_EQ(g_Pc.m_PendingLinkId[k], 5000 + k);
    EXPECT_EQ(std::count(std::begin(g_Pc.m_PendingLinkId), std::end(g_Pc.m_PendingLinkId), 5016), 0)
        << "the seventeenth early link is dropped";
    EXPECT_EQ(g_Pc.m_nPcCount, 17) << "yet the player is there";

    // A partner present without a pending link: placed, counted, its own record.
    Arrive({.id = 7001, .cell = 40});
    // Player 7001 came without a partner and so left nothing pending. The link is then one-sided:
    // 7002 names 7001, while 7001 still has -1.
    Arrive({.id = 7002, .cell = 41, .partner = 7001, .unite = 1});
    EXPECT_EQ(g_Pc.m_nPcCount, 19);
    EXPECT_EQ(Chr(7002).m_LinkInfo.uniteUniq, 7001);
    EXPECT_EQ(Chr(7002).m_Pos.cell[0].cellX, 41 % W);
    EXPECT_EQ(GridCell(41).secondId, 7002);
    EXPECT_EQ(Chr(7001).m_LinkInfo.uniteUniq, -1);
}

TEST_F(PcPlayersTest, LeavingTakesTheHorseAndTheOwnUniteAlong) {
    Arrive({.id = 2001, .cell = 3 * W + 4, .horseState = 1});
    // Kept as a number, because the link can no longer be asked once the player has left. A horse
    // lives in the NPC table under its rider's id.
    const int horse = Chr(2001).m_LinkInfo.lkIdx;
    ASSERT_GE(horse, 0);
    EXPECT_EQ(Chr(2001).m_LinkInfo.link, 1);
    EXPECT_EQ(g_Map.m_NpcInfo[horse].uniq, 2001);
    EXPECT_STREQ(g_Map.m_NpcInfo[horse].name, "Blaze");
    EXPECT_EQ(Entry(2001).nHorseKind, 4);
    EXPECT_EQ(Entry(2001).nHorseParamA, 88);
    EXPECT_EQ(Entry(2001).nHorseParamB, 77);
    EXPECT_EQ(g_Map.m_nNpcCount, 1);

    // The own character's unite partner (own body model 2 can unite).
    g_Pc.m_MyEntry.nIndex = 2;
    Arrive({.id = 2002, .cell = kOwnCell, .partner = kOwnId, .unite = 1});
    EXPECT_EQ(g_Pc.m_MyCharacter.m_LinkInfo.uniteUniq, 2002);
    EXPECT_EQ(g_Pc.m_MyCharacter.m_LinkInfo.unite, 1);
    EXPECT_EQ(g_Pc.m_MyEntry.byShowBody, 0);
    EXPECT_GE(g_Map.FindGroundMark(-1, 2002), 0);
    // An open trade with the partner, which has to end when the partner leaves.
    g_InterfaceManager.m_nTradePartner = 2002;
    // A size that no longer fits the model, so that restoring it can be seen.
    for (float& s : g_Pc.m_MyCharacter.m_vScale)
        s = 5.0f;
    // Twenty kinds make number 16 available. They last until the end of the test, so the billboard
    // is still there when the partner is removed.
    BillboardKinds kinds(20);
    g_BillboardManager.AddBillboard(1.0f, 16, 2002, -1, -1);
    ASSERT_EQ(BillboardKinds::Billboards(), Calls{"16,2002,-1,10"});
    TakeObservedCalls();

    // One message frees the player's entry, its horse with the NPC count, and the cell it stood
    // on.
    g_Pc.OnSM_262(Msg262(2001).data());
    EXPECT_EQ(g_Pc.FindPcIndex(2001), CPcManager::kMaxPcs);
    EXPECT_EQ(g_Map.m_NpcInfo[horse].uniq, -1);
    EXPECT_EQ(g_Map.m_NpcTable[horse].m_bActive, 0);
    EXPECT_EQ(g_Map.m_nNpcCount, 0);
    EXPECT_EQ(GridCell(3 * W + 4).type, 0);
    EXPECT_EQ(g_Pc.m_nPcCount, 1);

    // Called directly rather than through message 262. The own character was hidden while united,
    // so it must be shown again, with its link, scale and trade cleared.
    g_Pc.RemovePc(2002);
    const Calls calls = TakeObservedCalls();
    EXPECT_EQ(g_Pc.m_MyCharacter.m_LinkInfo.uniteUniq, -1);
    EXPECT_EQ(g_Pc.m_MyCharacter.m_LinkInfo.unite, 0);
    EXPECT_EQ(g_Pc.m_MyEntry.byShowBody, 1);
    const plat::Vec3 scale = g_Player_Manager.GetModelScale(&g_Pc.m_MyCharacter);
    EXPECT_EQ(g_Pc.m_MyCharacter.m_vScale[0], scale.x) << "the own scale restored";
    EXPECT_EQ(g_Pc.m_MyCharacter.m_vScale[2], scale.z);
    EXPECT_EQ(g_InterfaceManager.m_nTradePartner, -1);
    EXPECT_TRUE(BillboardKinds::Billboards().empty()) << "what hung on the partner goes";
    EXPECT_EQ(g_Pc.m_nPcCount, 0);

    // Absent ids change nothing.
    g_Pc.RemovePc(2002);
    // -1 is also the id of the free entries, and it must not be taken for a player, or the count
    // would drop below 0.
    g_Pc.RemovePc(-1);
    EXPECT_EQ(g_Pc.m_nPcCount, 0);
}

TEST_F(PcPlayersTest, LeavingEmptiesAPresentPartnerAndItsCount) {
    Arrive({.id = 4001, .cell = 20, .partner = 4002, .unite = 1});
    Arrive({.id = 4002, .cell = 20, .partner = 4001, .unite = 1});
    ASSERT_EQ(g_Pc.m_nPcCount, 2);
    // The partner goes too, without a message of its own, and the count falls by two.
    g_Pc.RemovePc(4001);
    EXPECT_EQ(g_Pc.FindPcIndex(4002), CPcManager::kMaxPcs);
    EXPECT_EQ(g_Pc.m_nPcCount, 0) << "the count follows the entries in use";
}

TEST_F(PcPlayersTest, StateVariantAndEmoticon) {
    Arrive({});
    struct Case {
        int id;
        uint8_t kind;
        uint16_t value;
        int variant, state;
    };
    // Kind 255 sets the variant from the low byte of the value, so 0x0105 gives 5 and 0x0203 gives
    // 3. Kinds 7, 12 and 9 are themselves the state. The rows build on each other: 2001 still has
    // variant 5 when its state becomes 7.
    const Case cases[] = {
        {2001, 255, 0x0105, 5, 0}, {kOwnId, 255, 0x0203, 3, 0}, {2001, 7, 0, 5, 7},
        {kOwnId, 12, 0, 3, 12},    {4444, 9, 0, -1, -1},
    };
    for (const Case& c : cases) {
        g_Pc.OnSM_398(MsgKindValue(398, c.id, c.kind, c.value).data());
        const PcTableEntry* e = g_Pc.GetPcName(c.id);
        if (c.variant < 0) {
            EXPECT_EQ(e, nullptr);
            continue;
        }
        EXPECT_EQ(e->byVariant, c.variant) << c.id << " " << int(c.kind);
        EXPECT_EQ(e->byState, c.state) << c.id << " " << int(c.kind);
    }
    {
        // The block limits the borrowed kinds to this one check, and kinds 16 to 19 need an array
        // of twenty.
        BillboardKinds kinds(20);
        // Code 294 is a target action, as MakeTargetAction makes it. Kind 254 must drop both the
        // current and the next one.
        Chr(2001).m_Action.code = 294;
        Chr(2001).m_NextAction.code = 294;
        g_Pc.OnSM_398(MsgKindValue(398, 2001, 254, 0).data());
        EXPECT_EQ(Chr(2001).m_Action.code, 0);
        EXPECT_EQ(Chr(2001).m_NextAction.code, 0);
        EXPECT_EQ(BillboardKinds::Billboards(),
                  (Calls{"16,2001,-1,10", "17,2001,-1,10", "18,2001,-1,10", "19,2001,-1,10"}));
    }
    EXPECT_EQ(Entry(2001).byState, 7) << "254 is no state";

    // An emoticon: the character keeps it (and the one before) and its cell
    // of the emoticon sheet shows over the head, one mark per player.
    const auto marksOf = [](int id) {
        // Collects the marks of one player. Marks in use by an NPC or without a kind are passed
        // over.
        std::vector<int> kinds;
        for (const OverheadMark& m : g_Pc.m_OverheadMark)
            if (m.nKind != -1 && m.nNpcIndex == -1 && m.nUnique == id)
                kinds.push_back(m.nKind);
        return kinds;
    };
    // The second emoticon replaces the first mark instead of adding one, and the character moves 4
    // to m_nPrevEmoticon.
    for (const int code : {4, 7}) {
        g_Pc.OnSM_393(MsgKindValue(393, 2001, static_cast<uint8_t>(code), 0).data());
        EXPECT_EQ(Chr(2001).m_nEmoticon, code);
        EXPECT_EQ(marksOf(2001), std::vector<int>{code}) << "kind 7 stays 7";
    }
    EXPECT_EQ(Chr(2001).m_nPrevEmoticon, 4);
    g_Pc.OnSM_393(MsgKindValue(393, 4444, 3, 0).data()); // absent: nothing
    EXPECT_TRUE(marksOf(4444).empty());
    g_Pc.RemoveOverheadMarks(-1, 2001);
}

TEST_F(PcPlayersTest, MovesOfTheOwnCharacterAndOthers) {
    Arrive({.id = 2001, .cell = 3 * W + 4});
    // A target is set so that the moves below can show which of them clears it.
    g_Pc.m_nTargetIndex = 5;
    g_Pc.m_bTargetIsPc = 1;
    TakeObservedCalls();
    TakeSends();

    // Own, +16 not 0: only the grid cell.
    g_Pc.OnSM_257(Msg257(kOwnId, 9 * W + 9, 1).data());
    EXPECT_EQ(g_Pc.m_nMyGridCell, 9 * W + 9);
    EXPECT_EQ(g_Pc.m_MyEntry.nCell, kOwnCell);
    EXPECT_EQ(g_Pc.m_nTargetIndex, 5);
    EXPECT_TRUE(TakeObservedCalls().empty());

    // Own, +16 0 on its own cell: still reset, placed, the target cleared.
    g_Pc.m_MyCharacter.m_Action.code = 294;
    g_Pc.m_MyCharacter.m_NextAction.code = 294;
    // The cell equals the one in the entry, yet the message is not skipped: both actions are
    // dropped, the character is placed and the target is cleared.
    g_Pc.OnSM_257(Msg257(kOwnId, kOwnCell, 0).data());
    EXPECT_EQ(g_Pc.m_nMyGridCell, kOwnCell);
    EXPECT_EQ(g_Pc.m_MyEntry.nPrevCell, kOwnCell);
    EXPECT_EQ(g_Pc.m_MyCharacter.m_Action.code, 0);
    EXPECT_EQ(g_Pc.m_MyCharacter.m_NextAction.code, 0);
    EXPECT_EQ(g_Pc.m_MyCharacter.m_Pos.cell[0].cellX, 8);
    EXPECT_EQ(g_Pc.m_nTargetIndex, -1);
    EXPECT_EQ(g_Pc.m_bTargetIsPc, 0);
    EXPECT_EQ(g_Pc.m_nTargetGauge, 100);

    // Own, a cell off the map: ignored.
    g_Pc.OnSM_257(Msg257(kOwnId, W * W, 0).data());
    EXPECT_EQ(g_Pc.m_nMyGridCell, kOwnCell);

    struct Move {
        int cell, to;
        int prev, walkX, walkZ;
        uint8_t dir;
    };
    // The rows run in order, each starting where the one before ended. The first goes from column
    // 4 to 5 and walks on to 55, which is column 7, row 3; its direction is worked out here,
    // before the move. 0xFF stands for no fixed direction. In the last row the target -3 is off
    // the map, so the walk ends on the cell itself, column 5, row 4.
    const Move moves[] = {
        {3 * W + 5, 3 * W + 7, 3 * W + 4, 7, 3, static_cast<uint8_t>(Chr(2001).GetDirToCell(4, 3, 5, 3))},
        {3 * W + 5, 3 * W + 5, 3 * W + 5, 5, 3, 0xFF}, // the same cell: a zero step
        {4 * W + 5, -3, 3 * W + 5, 5, 4, 0xFF},        // a walk target off the map: the cell
    };
    for (const Move& mv : moves) {
        // Needed for the zero step, which has no direction of its own and must leave this one as
        // it was.
        const uint8_t dirBefore = Chr(2001).m_nDir;
        g_Pc.OnSM_257(Msg257(2001, mv.cell, mv.to).data());
        const PcTableEntry& e = Entry(2001);
        EXPECT_EQ(e.nPrevCell, mv.prev) << mv.cell;
        EXPECT_EQ(e.nCell, mv.cell);
        EXPECT_EQ(Chr(2001).m_EventAction.code, 257);
        EXPECT_EQ(Chr(2001).m_EventAction.cellX, mv.walkX);
        EXPECT_EQ(Chr(2001).m_EventAction.cellZ, mv.walkZ);
        if (mv.dir != 0xFF) {
            EXPECT_EQ(Chr(2001).m_nDir, mv.dir);
        } else if (mv.prev == mv.cell) {
            EXPECT_EQ(Chr(2001).m_nDir, dirBefore) << "a zero step keeps the direction";
        }
        EXPECT_EQ(GridCell(mv.cell).secondId, 2001);
        // The old cell is freed unless it is also the new one; in a zero step it still belongs to
        // the player.
        if (mv.prev != mv.cell) {
            EXPECT_EQ(GridCell(mv.prev).type, 0);
        }
    }
    // A bad cell is ignored.
    g_Pc.OnSM_257(Msg257(2001, -1, 0).data());
    EXPECT_EQ(Entry(2001).nCell, 4 * W + 5);
    EXPECT_TRUE(TakeSends().empty());

    // An unknown mover is asked for once per message.
    g_Pc.OnSM_257(Msg257(8888, 5, 6).data());
    const std::vector<Bytes> sent = TakeSends();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0] | sent[0][1] << 8, 391);
    EXPECT_EQ(sent[0][8], 0);
    EXPECT_EQ(IntAt(sent[0], 12), 8888);
    EXPECT_EQ(IntAt(sent[0], 16), 0);
    EXPECT_EQ(g_Pc.FindPcIndex(8888), CPcManager::kMaxPcs);
}

TEST_F(PcPlayersTest, AUnitedMoverDragsItsPartner) {
    // Another partner: its entry and cell follow.
    Arrive({.id = 4001, .cell = 20, .partner = 4002, .unite = 1});
    Arrive({.id = 4002, .cell = 20, .partner = 4001, .unite = 1});
    // The partner lands on cell 21, where the mover is, and not on 22, where it is walking to.
    g_Pc.OnSM_257(Msg257(4001, 21, 22).data());
    EXPECT_EQ(Entry(4002).nCell, 21);
    EXPECT_EQ(Entry(4002).nPrevCell, 20);
    EXPECT_EQ(Chr(4002).m_Pos.cell[0].cellX, 21 % W);

    // The own character: dragged, the windows closed, an open trade cancelled.
    g_Pc.m_MyEntry.nIndex = 2;
    Arrive({.id = 2002, .cell = kOwnCell, .partner = kOwnId, .unite = 1});
    // The trade is with a third player, so it is the dragging that ends it, not the partner's own
    // part in it.
    g_InterfaceManager.m_nTradePartner = 77;
    TakeSends();
    g_Pc.OnSM_257(Msg257(2002, kOwnCell + 1, kOwnCell + 2).data());
    EXPECT_EQ(g_Pc.m_MyEntry.nCell, kOwnCell + 1);
    EXPECT_EQ(g_Pc.m_MyEntry.nPrevCell, kOwnCell);
    // The grid cell moves along with the entry, so the own position agrees in both places.
    EXPECT_EQ(g_Pc.m_nMyGridCell, kOwnCell + 1);
    EXPECT_EQ(g_Pc.m_MyCharacter.m_Pos.cell[0].cellX, (kOwnCell + 1) % W);
    const std::vector<Bytes> sent = TakeSends();
    ASSERT_EQ(sent.size(), 1u);
    // Message 271 with 5 at +8 and -1 at +12 is what cancels the trade.
    EXPECT_EQ(sent[0][0] | sent[0][1] << 8, 271);
    EXPECT_EQ(sent[0][8], 5);
    EXPECT_EQ(IntAt(sent[0], 12), -1);

    // Set by hand to the value for no trade, so that the second drag has nothing to cancel.
    g_InterfaceManager.m_nTradePartner = -1;
    g_Pc.OnSM_257(Msg257(2002, kOwnCell + 2, 0).data());
    EXPECT_TRUE(TakeSends().empty()) << "no trade: nothing sent";
}

TEST_F(PcPlayersTest, TargetRecords) {
    g_Pc.m_MyEntry.nClassStep = 2;
    g_Pc.m_MyCharacter.m_matWorld.m[3][0] = 68.0f;
    Arrive({.id = 2001, .cell = 3 * W + 4});
    Arrive({.id = 2003, .cell = 5 * W + 6, .state = 1});                      // transparent
    // Arrives with unite 0 although it names a partner, so it stays a target in its own right,
    // while 4001 is united and passes the aim on to it.
    Arrive({.id = 4002, .cell = 20, .partner = 4001, .unite = 0});            // the rider
    Arrive({.id = 4001, .cell = 21, .partner = 4002, .unite = 1, .job = 35}); // united into 4002
    Arrive({.id = 4010, .cell = 30, .partner = 4011, .unite = 1, .job = 35}); // partner absent

    struct Case {
        int id;
        int uniq, index, x, z;
    };
    // An own action is asked for by -1 or by the own id, with 256 as its index. Player 4001
    // resolves to 4002 on cell 20, which is column 4, row 1. A transparent player, one whose
    // partner is absent and an unknown id give no target: uniq -1 and zeros in the rest.
    const Case cases[] = {
        {-1, kOwnId, 256, 8, 8},
        {kOwnId, kOwnId, 256, 8, 8},
        {2001, 2001, g_Pc.FindPcIndex(2001), 4, 3},
        {4001, 4002, g_Pc.FindPcIndex(4002), 4, 1},
        {2003, -1, 0, 0, 0},
        {4010, -1, 0, 0, 0},
        {7777, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CharAction a;
        g_Pc.MakeTargetAction(a, c.id);
        // The code is set even when no target is found, so uniq is the field that tells success
        // from failure.
        EXPECT_EQ(a.code, 294) << c.id;
        EXPECT_EQ(a.uniq, c.uniq) << c.id;
        EXPECT_EQ(a.kind, c.index) << c.id;
        EXPECT_EQ(a.cellX, c.x) << c.id;
        EXPECT_EQ(a.cellZ, c.z) << c.id;
    }
    CharAction own;
    g_Pc.MakeTargetAction(own, -1);
    EXPECT_EQ(own.target, 2);
    // The own point comes from the world matrix set above, not from the cell number.
    EXPECT_EQ(own.step[0], 68.0f);
    CharAction other;
    g_Pc.MakeTargetAction(other, 2001);
    EXPECT_EQ(other.target, 3) << "the class step";
    // For another player it is the middle of its cell: column 4 times 8 units plus half a cell,
    // 36.
    EXPECT_EQ(other.step[0], 4 * 8.0f + 4.0f);
}

} // namespace
