// The map's NPC table on a small map (16 cells a row): arrivals, lookups,
// the absent values, moves and places of unknown NPCs, removal, the clears
// with the own horse, visibility and the dump.
#include "SessionFixture.h"
#include "fixtures/AddedEffects.h"
#include "fixtures/OpenFrustum.h"
#include "fixtures/ScopedEffectTypes.h"
#include "fixtures/TempFolder.h"
#include "fixtures/TestPack.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "fixtures/ObservedCalls.h"
#include "pack/FileManager.h"
#include "platform/DiskPath.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"
#include "world/OccupancyCell.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace sessiontest;
using Calls = std::vector<std::string>;

// Cell numbers in these tests are z * W + x, so 3 * W + 4 = 52 means x 4, z 3. The map is square,
// which makes 0 to W * W - 1 = 255 the valid range.
constexpr int W = 16; // cells a row of the test map

// Kinds of the attribute rows the tests set: 5 a monster (class 1), 14 a
// mount (class 2), 7 a plain NPC; 6 is a horse code.
constexpr int kMonster = 5, kMount = 14, kPlain = 7, kHorseCode = 6;

// The defaults describe a valid monster at x 4, z 3, so a test sets just the fields it is about.
// The name's length is held apart from its text because the wire field has no terminator when all
// 12 characters are used, and trailing spaces matter to the trimming test.
struct Arrival {
    int kind = kMonster;
    int unique = 100;
    int cell = 3 * W + 4;
    const char* name = "";
    size_t nameLen = 0;
    uint8_t look = 0, equipState = 0, state = 0;
    int item0 = 0, item1 = 0;
};

// Builds the 52-byte arrival by offset, with the type in the first two bytes, low byte first: 276
// is 0x14, 0x01. Bytes that are not written stay 0. The integers are copied in host byte order, so
// the layout assumes a little-endian machine.
Bytes Msg276(const Arrival& a) {
    Bytes m(52, 0);
    m[0] = 276 & 0xFF;
    m[1] = 276 >> 8;
    auto put = [&](size_t at, int32_t v) { std::memcpy(m.data() + at, &v, 4); };
    put(8, a.kind);
    put(12, 77);
    put(16, a.cell);
    put(20, a.unique);
    // The cap of 12 keeps a long name from running into the look byte at 36. A name that fills the
    // field therefore reaches the handler without a NUL behind it.
    std::memcpy(m.data() + 24, a.name, std::min<size_t>(a.nameLen, 12));
    m[36] = a.look;
    m[37] = a.equipState;
    // The second item comes first on the wire: item1 at 40, item0 at 44. Swapping them would cross
    // equipItem0 and equipItem1 in the arrival test, which sends 1000 and 2000 to tell them apart.
    put(40, a.item1);
    put(44, a.item0);
    m[49] = a.state;
    return m;
}

// Compares whole strings, so a recorded call matches only if its arguments are formatted exactly
// as in the expected text, down to the decimals.
bool HasCall(const Calls& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// rfind with position 0 can match at the start of the string only, which makes it a prefix test.
// The matches keep their recorded order.
Calls CallsStartingWith(const Calls& calls, const std::string& prefix) {
    Calls out;
    for (const std::string& c : calls)
        if (c.rfind(prefix, 0) == 0)
            out.push_back(c);
    return out;
}

// The occupancy cell of a map cell number.
const OccupancyCell& OccupancyAt(int nCell) {
    // The grid is indexed by x first, then z: cell 52 is [52 % 16][52 / 16] = [4][3]. The cell
    // number must already be on the map, as there is no range check here.
    return g_Map.m_OccupancyGrid[nCell % W][nCell / W];
}

// The map cells with anything marked on them, in cell order.
std::vector<int> MarkedCells() {
    // Scans the whole test map and counts a mark of whatever type, so comparing the result with a
    // one-element list proves both that the expected cell is marked and that no stale or extra
    // mark is left elsewhere.
    std::vector<int> cells;
    for (int cell = 0; cell < W * W; ++cell)
        if (OccupancyAt(cell).type != 0)
            cells.push_back(cell);
    return cells;
}

// The cell holds the NPC's mark.
::testing::AssertionResult HoldsNpc(int nCell, int nKind, int nUnique) {
    // An NPC's mark is type 12 with the kind in firstId and the unique id in secondId. Checking
    // the ids matters because two NPCs can differ in just one of them. On failure the message
    // shows what the cell really holds.
    const OccupancyCell& c = OccupancyAt(nCell);
    if (c.type == 12 && c.firstId == nKind && c.secondId == nUnique)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "cell " << nCell << " has type " << int(c.type) << ", ids " << c.firstId << " " << c.secondId;
}

// Clears the full grid and not just the W by W corner, so marks made under another map width
// cannot leak into a later test.
void ClearOccupancy() {
    for (auto& column : g_Map.m_OccupancyGrid)
        for (OccupancyCell& cell : column)
            cell.Clear();
}

// The tests work on the process-wide globals, so SetUp saves what it replaces and TearDown puts it
// back. Each test starts with blank attribute rows except for the monster and the mount, an empty
// occupancy grid, world mode and an own character without link or action.
class MapNpcTableTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        ResetSelectScreen();
        // The rows have to be saved before the loop below blanks them. Blank rows make a kind's
        // class depend on what the test sets and not on loaded data.
        std::copy(std::begin(g_Player_Manager.m_NpcAttr), std::end(g_Player_Manager.m_NpcAttr), m_SavedAttr);
        for (NpcAttr& attr : g_Player_Manager.m_NpcAttr)
            attr = NpcAttr{};
        g_Player_Manager.m_NpcAttr[kMonster].monster = 1;
        std::strcpy(g_Player_Manager.m_NpcAttr[kMonster].szName, "Wolf");
        g_Player_Manager.m_NpcAttr[kMount].monster = 2;
        m_nSavedWidth = g_Pc.m_nMapWidth;
        g_Pc.m_nMapWidth = W;
        m_nSavedSize = g_Map.m_nMapSize;
        // W / 2 = 8 blocks of two cells give the same 16 cells as m_nMapWidth. The two values must
        // agree, or the cell range and the row arithmetic would describe different maps.
        g_Map.m_nMapSize = W / 2; // blocks of two cells
        ClearOccupancy();
        m_nSavedMode = g_App.m_nGameMode;
        // Arrivals mark cells and start effects in world mode; the state test switches to another
        // mode to show that they do neither there.
        g_App.m_nGameMode = CClientApp::kModeWorld;
        g_Pc.m_MyCharacter.m_LinkInfo.Clear();
        g_Pc.m_MyCharacter.m_Action.Clear();
        g_Map.m_nNpcCount = 0;
        g_Map.m_nSelectedNpc = -1;
        // Both recorders are drained last, so calls caused by the setup itself do not show up in a
        // test's expectations.
        TakeObservedCalls();
        effecttest::TakeAddedEffects();
    }
    // Undoes the setup before the base class tears down. The NPC count and the NPC effect rows are
    // reset here as well, since tests such as the first one write to them directly.
    void TearDown() override {
        g_Pc.m_MyCharacter.m_LinkInfo.Clear();
        g_Pc.m_MyCharacter.m_Action.Clear();
        g_Pc.m_MyCharacter.m_matWorld = plat::Matrix4::Identity();
        g_Pc.m_MyEntry.nCell = 0;
        g_Pc.m_nMapWidth = m_nSavedWidth;
        g_Map.m_nMapSize = m_nSavedSize;
        ClearOccupancy();
        g_App.m_nGameMode = m_nSavedMode;
        std::copy(std::begin(m_SavedAttr), std::end(m_SavedAttr), g_Player_Manager.m_NpcAttr);
        ResetSelectScreen();
        g_Map.m_nNpcCount = 0;
        g_EffectManager.ClearNpcEffects();
        SessionTest::TearDown();
    }

    // Returns the slot taken or found, or -1 if the arrival is refused. The message is a temporary
    // that dies at the end of this statement, so the pointer is good only for the duration of the
    // call.
    static int Arrive(const Arrival& a, int nLink = -1) { return g_Map.OnSM_276(Msg276(a).data(), nLink); }

    // Static, so there is one save area for the class and it needs the definition below. That is
    // enough because the tests of one process run one after the other, each restoring the rows
    // before the next saves them.
    static NpcAttr m_SavedAttr[Player_Manager::kNpcModelCount];
    int m_nSavedWidth = 512;
    int m_nSavedSize = 0;
    int m_nSavedMode = 0;
    // As a member it exists from before SetUp until after TearDown, so arrivals made during a
    // derived fixture's SetUp are covered too.
    OpenFrustum m_OpenFrustum; // every NPC is in the view
};

NpcAttr MapNpcTableTest::m_SavedAttr[Player_Manager::kNpcModelCount];

TEST_F(MapNpcTableTest, AnArrivalFillsTheFirstFreeSlot) {
    // Gives the monster's row a follow set, number 9, which the effect check further down expects
    // as the second argument of AddEffect.
    g_EffectManager.m_NpcEffect[kMonster].nSetFollow = 9;
    // A unique id alone makes slot 0 count as taken, so the arrival must land in slot 1. The NPC
    // count still ends at 1, because it follows arrivals and not occupied slots.
    g_Map.m_NpcInfo[0].uniq = 9; // taken
    Arrival a;
    a.name = "Grey";
    a.nameLen = 4;
    a.look = 3;
    a.equipState = 4;
    a.item0 = 1000;
    a.item1 = 2000;
    const int slot = Arrive(a);
    ASSERT_EQ(slot, 1);
    const NpcInfo& info = g_Map.m_NpcInfo[slot];
    EXPECT_EQ(info.race, -1);
    EXPECT_EQ(info.idx, kMonster);
    EXPECT_EQ(info.uniq, 100);
    EXPECT_EQ(info.cell, 3 * W + 4);
    EXPECT_EQ(info.fromCell, 3 * W + 4);
    EXPECT_EQ(info.equipLook, 3);
    EXPECT_EQ(info.equipState, 4);
    EXPECT_EQ(info.equipItem0, 1000);
    EXPECT_EQ(info.equipItem1, 2000);
    EXPECT_STREQ(info.name, "Grey");
    const CCharacter& chr = g_Map.m_NpcTable[slot];
    EXPECT_EQ(chr.m_bPC, 0);
    EXPECT_EQ(chr.m_nTableIndex, slot);
    EXPECT_EQ(chr.m_bActive, 1);
    EXPECT_EQ(chr.m_bInView, 1);
    EXPECT_EQ(g_Map.m_nNpcCount, 1);
    // Drained here so that the check for no calls after the repeated arrival below sees that
    // second arrival alone.
    TakeObservedCalls();
    EXPECT_EQ(chr.m_Pos.cell[0].cellX, 4);
    EXPECT_EQ(chr.m_Pos.cell[0].cellZ, 3);
    // Cells are 8 units wide, so the centre of x 4 is 4 * 8 + 4 = 36. The comparison is a lower
    // bound because the footprint may push the model further.
    EXPECT_GE(chr.m_matWorld.m[3][0], 4 * 8 + 4.0f) << "the cell's centre, moved by the footprint";
    EXPECT_TRUE(HoldsNpc(3 * W + 4, kMonster, 100));
    EXPECT_EQ(MarkedCells(), std::vector<int>{3 * W + 4}) << "one cell for the smallest footprint";
    EXPECT_TRUE(HasCall(effecttest::TakeAddedEffects(), "CEffectManager::AddEffect(0.00,9,0,1000.0,100,5)"))
        << "the kind's follow set from the NPC effect table";

    // The same NPC again: its slot, nothing changes.
    a.name = "Other";
    a.nameLen = 5;
    a.state = 2;
    a.cell = 0;
    // Kind and unique id match a filled slot, so the call returns that slot and drops the rest of
    // the message. State 2 would start an effect and cell 0 would add a mark if the record were
    // applied, which the checks below rule out.
    EXPECT_EQ(Arrive(a), slot);
    EXPECT_STREQ(info.name, "Grey");
    EXPECT_EQ(info.cell, 3 * W + 4);
    EXPECT_EQ(info.state, 0);
    EXPECT_EQ(g_Map.m_nNpcCount, 1);
    EXPECT_TRUE(TakeObservedCalls().empty());
    EXPECT_EQ(MarkedCells(), std::vector<int>{3 * W + 4});
}

// Builds a 24-byte quest answer of type 434, low byte first. The quest number is split over bytes
// 12 and 13, so 62 is sent as 62, 0.
Bytes SpQuest(int nCommand, int nReason, int nClass, int nProgress, int nQuest) {
    Bytes m(24, 0);
    m[0] = 434 & 0xFF;
    m[1] = 434 >> 8;
    m[8] = static_cast<uint8_t>(nCommand);
    m[9] = static_cast<uint8_t>(nReason);
    m[10] = static_cast<uint8_t>(nClass);
    m[11] = static_cast<uint8_t>(nProgress);
    m[12] = static_cast<uint8_t>(nQuest & 0xFF);
    m[13] = static_cast<uint8_t>(nQuest >> 8);
    return m;
}

// Runs one quest through its stages and watches the mark on its giver: 1 offered, 2 accepted, 3
// ready. A monster stands beside it as a control, since a mark must go to the NPC whose kind the
// quest names and to no other.
TEST_F(MapNpcTableTest, NpcQuestMarksFollowTheQuestsTheServerSends) {
    // Quest 62 of the plain NPC: its definition names the NPC kind at +6.
    std::string qst(244, '\0');
    qst[6] = static_cast<char>(kPlain);
    qst[16] = 1;
    const std::filesystem::path dir = fixtures::MakeTempFolder("verholt-npc-marks");
    // The pack holds just this quest's definition, under a path that carries the number 62 used in
    // the list entry and the messages.
    fixtures::OpenPackArchive((dir / "main.cvf").string(), {{"Etc\\Quest\\62.qst", qst}});
    CInterfaceManager& ui = g_InterfaceManager;
    ui.ResetMapEntryState();
    ui.m_Status.nLevel = 10;
    // The list entry makes the quest available from the plain NPC. With no quest record held, this
    // is what gives the giver mark 1 on arrival.
    ui.m_QuestList[0] = QuestListEntry{};
    ui.m_QuestList[0].wGiver = kPlain;
    ui.m_QuestList[0].byAvailability = 1;
    ui.m_QuestList[0].wNumber = 62;
    g_Pc.m_nQuestCount = 0;
    Arrival a;
    a.kind = kPlain;
    const int giver = Arrive(a);
    ASSERT_GE(giver, 0);
    a.kind = kMonster;
    a.unique = 101;
    a.cell += 2;
    const int monster = Arrive(a);
    ASSERT_GE(monster, 0);
    EXPECT_EQ(g_Map.m_NpcInfo[giver].questMark, 1) << "offered";
    EXPECT_EQ(g_Map.m_NpcInfo[monster].questMark, 0);

    // Accepted, ready, handed in: the NPC in view follows each answer.
    const struct {
        const char* what;
        Bytes msg;
        int mark;
    } steps[] = {
        {"accepted", SpQuest(0, 0, 1, 1, 62), 2},
        {"ready", SpQuest(4, 0, 1, 3, 62), 3},
        {"handed in", SpQuest(1, 4, 1, 3, 62), 1},
    };
    // The messages build on one another, so the order of the steps matters. After the hand-in the
    // mark goes back to 1, the same as before the quest was accepted.
    for (const auto& step : steps) {
        Dispatch(step.msg);
        EXPECT_EQ(g_Map.m_NpcInfo[giver].questMark, step.mark) << step.what;
        EXPECT_EQ(g_Map.m_NpcInfo[monster].questMark, 0) << step.what;
    }
    // An NPC arriving while the quest is ready shows it too.
    Dispatch(SpQuest(0, 0, 1, 3, 62));
    a.kind = kPlain;
    a.unique = 102;
    a.cell += 2;
    const int second = Arrive(a);
    ASSERT_GE(second, 0);
    // The message before this arrival carried progress 3, which made the quest ready at once. No
    // quest message follows the arrival, so the mark must be worked out from the stored quest
    // state when the NPC is created.
    EXPECT_EQ(g_Map.m_NpcInfo[second].questMark, 3);
    // The quest record, the interface state and the open pack lie outside what the fixture
    // restores, so they are reset here. The pack is closed before its folder is deleted.
    g_Pc.m_QuestRecord[0].Clear();
    g_Pc.m_nQuestCount = 0;
    ui.ResetMapEntryState();
    ui.m_Status = {};
    g_FileManager.CloseAll();
    std::filesystem::remove_all(dir);
}

// Trailing spaces are cut while inner ones stay, so a field of blanks becomes an empty name.
TEST_F(MapNpcTableTest, NamesAreTrimmedAndBounded) {
    const struct {
        const char* bytes;
        size_t len;
        const char* stored;
    } cases[] = {
        {"ABCDEFGHIJKL", 12, "ABCDEFGHIJKL"}, // 12 characters without NUL
        {"Pony   ", 7, "Pony"},
        {"Two words   ", 12, "Two words"},
        {"     ", 5, ""},
        {"", 0, ""},
    };
    int unique = 1;
    for (const auto& c : cases) {
        Arrival a;
        // A fresh unique id per case is needed: a repeated one would return the earlier slot with
        // the earlier name, and the case would test nothing.
        a.unique = unique++;
        a.name = c.bytes;
        a.nameLen = c.len;
        const int slot = Arrive(a);
        ASSERT_GE(slot, 0) << c.bytes;
        EXPECT_STREQ(g_Map.m_NpcInfo[slot].name, c.stored) << c.bytes;
        // A 12-character name fills indexes 0 to 11, so the stored array needs a thirteenth
        // element for the terminator.
        EXPECT_EQ(g_Map.m_NpcInfo[slot].name[12], '\0');
    }
}

TEST_F(MapNpcTableTest, StatesStartTheirEffectsInTheWorldOnly) {
    // Each row pairs a state with the effect call it must cause; the two %d take the unique id and
    // the kind. States 5 and 11 share set 50. Both an empty string and a null pointer mean that no
    // effect is expected.
    const struct {
        uint8_t state;
        const char* call;
    } cases[] = {
        {2, "CEffectManager::AddEffect(0.00,60,0,101.0,%d,%d)"},
        {4, "CEffectManager::AddEffect(0.00,48,0,101.0,%d,%d)"},
        {5, "CEffectManager::AddEffect(0.00,50,0,101.0,%d,%d)"},
        {11, "CEffectManager::AddEffect(0.00,50,0,101.0,%d,%d)"},
        {6, "CEffectManager::AddEffect(0.00,230,0,101.0,%d,%d)"},
        {21, "CEffectManager::AddEffect(0.00,221,0,101.0,%d,%d)"},
        {22, ""}, // the parts re-read their textures: no effect
        {3, nullptr},
    };
    int unique = 500;
    for (const auto& c : cases) {
        Arrival a;
        a.unique = ++unique;
        a.state = c.state;
        TakeObservedCalls();
        // Emptied before each arrival, so the list read afterwards belongs to this state alone.
        effecttest::TakeAddedEffects();
        const int slot = Arrive(a);
        TakeObservedCalls();
        const Calls effects = effecttest::TakeAddedEffects();
        if (c.call == nullptr || c.call[0] == '\0') {
            EXPECT_TRUE(effects.empty()) << int(c.state);
            EXPECT_EQ(g_Map.m_NpcInfo[slot].state, c.state);
            continue;
        }
        char want[96];
        // For the first case, state 2 with unique id 501, this gives
        // "CEffectManager::AddEffect(0.00,60,0,101.0,501,5)".
        std::snprintf(want, sizeof(want), c.call, unique, kMonster);
        EXPECT_TRUE(HasCall(effects, want)) << int(c.state) << " " << ::testing::PrintToString(effects);
        EXPECT_EQ(g_Map.m_NpcInfo[slot].state, c.state);
    }

    // Outside the world: no cells, no effects.
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    Arrival a;
    a.unique = 900;
    a.state = 2;
    // Cell 9 * 16 + 9 = 153 was not used by the cases above, so a mark found there could come only
    // from this arrival.
    a.cell = 9 * W + 9;
    // The arrival still gets a slot outside the world; what is left out is the marking and the
    // effects.
    ASSERT_GE(Arrive(a), 0);
    EXPECT_EQ(OccupancyAt(9 * W + 9).type, 0);
    EXPECT_TRUE(CallsStartingWith(TakeObservedCalls(), "CEffectManager").empty());
    EXPECT_TRUE(effecttest::TakeAddedEffects().empty());
}

// There are two ways to become a horse, race -3. Kind 14 gets there through class 2 in its
// attribute row; 6, 182 and 295 have blank rows in this fixture and are recognised by their code.
TEST_F(MapNpcTableTest, MountsAndHorseCodesBecomeHorses) {
    const struct {
        int kind;
        int race;
    } cases[] = {{kMount, -3}, {kHorseCode, -3}, {182, -3}, {295, -3}, {kMonster, -1}, {kPlain, -1}};
    int unique = 1;
    for (const auto& c : cases) {
        Arrival a;
        a.kind = c.kind;
        a.unique = unique++;
        const int slot = Arrive(a);
        ASSERT_GE(slot, 0) << c.kind;
        EXPECT_EQ(g_Map.m_NpcInfo[slot].race, c.race) << c.kind;
    }
}

TEST_F(MapNpcTableTest, OutOfRangeKindsCellsAndAFullTableCreateNothing) {
    const struct {
        int kind;
        int cell;
    } bad[] = {{-1, 0}, {650, 0}, {0x7FFFFFFF, 0}, {kMonster, -1}, {kMonster, W * W}, {kMonster, 0x7FFFFFFF}};
    // The rows sit just outside the limits: kinds run from 0 to 649 and cells from 0 to 255, so
    // 650 and 256 are the first bad values. The appear message must refuse the same values as the
    // arrival, hence the second call.
    for (const auto& b : bad) {
        Arrival a;
        a.kind = b.kind;
        a.cell = b.cell;
        EXPECT_EQ(Arrive(a), -1) << b.kind << " " << b.cell;
        g_Map.OnSM_297(b.kind, b.cell, 0, 100);
    }
    EXPECT_EQ(g_Map.FindFreeNpcSlot(), 0);
    EXPECT_EQ(g_Map.m_nNpcCount, 0);

    Arrival edge;
    edge.cell = W * W - 1;
    EXPECT_EQ(Arrive(edge), 0) << "the last cell is on the map";
    // The unique id is still 100, yet a new slot is taken, because an NPC is identified by kind
    // and unique id together.
    edge.kind = 649;
    edge.cell = 0;
    EXPECT_EQ(Arrive(edge), 1);

    // Fills the remaining slots 2 to 255. These NPCs all stand on the default cell, which shows
    // that a shared cell does not stop an arrival.
    for (int i = 2; i < CMapBase::kNpcSlots; ++i) {
        Arrival a;
        a.unique = 1000 + i;
        ASSERT_EQ(Arrive(a), i);
    }
    Arrival extra;
    extra.unique = 5000;
    EXPECT_EQ(Arrive(extra), -1);
    g_Map.OnSM_297(kMonster, 0, 0, 5001);
    // 256 is the lookup's absent value, one past the last slot. The arrival call above reports the
    // same full table as -1, so callers have to know which of the two conventions they are dealing
    // with.
    EXPECT_EQ(g_Map.FindNpc(kMonster, 5001), 256);
    EXPECT_EQ(g_Map.m_nNpcCount, 256);
}

// The absent value depends on the function: the Find lookups return 256, the Get ones -1 and the
// yes or no questions 0. Index 256 is a spare character in m_NpcTable, so an absent lookup can
// still be used as an index there.
TEST_F(MapNpcTableTest, LookupsAndTheirAbsentValues) {
    Arrival a;
    a.cell = 40;
    const int wolf = Arrive(a);
    a.unique = 101;
    a.cell = 41;
    const int wolf2 = Arrive(a);
    // The second wolf alone gets a link index and a master, so a lookup that ignored either would
    // return the first wolf or find a match where none is expected.
    g_Map.m_NpcTable[wolf2].m_LinkInfo.lkIdx = 7;
    g_Map.m_NpcInfo[wolf2].masterUniq = 55;
    a.kind = kMount;
    a.unique = 300;
    a.cell = 42;
    const int horse = Arrive(a);
    ASSERT_EQ((std::vector<int>{wolf, wolf2, horse}), (std::vector<int>{0, 1, 2}));

    // The lookups run while this array is built, before the first comparison. With two wolves
    // present, FindNpcByKind must give the lower slot. FindHorse takes -1 for whichever kind but
    // still insists on a horse, so the wolf with id 100 is not found.
    const struct {
        const char* what;
        int got;
        int want;
    } cases[] = {
        {"FindNpc", g_Map.FindNpc(kMonster, 101), wolf2},
        {"FindNpc link", g_Map.FindNpc(kMonster, 101, 7), wolf2},
        {"FindNpc other link", g_Map.FindNpc(kMonster, 101, 8), 256},
        {"FindNpc absent", g_Map.FindNpc(kMonster, 999), 256},
        {"FindNpcByKindAndMaster", g_Map.FindNpcByKindAndMaster(kMonster, 55), wolf2},
        {"FindNpcByKindAndMaster absent", g_Map.FindNpcByKindAndMaster(kMonster, 56), 256},
        {"FindNpcByKind", g_Map.FindNpcByKind(kMonster), wolf},
        {"FindNpcByKind absent", g_Map.FindNpcByKind(kPlain), 256},
        {"FindFreeNpcSlot", g_Map.FindFreeNpcSlot(), 3},
        {"FindHorse any kind", g_Map.FindHorse(-1, 300), horse},
        {"FindHorse kind", g_Map.FindHorse(kMount, 300), horse},
        {"FindHorse other kind", g_Map.FindHorse(kMonster, 300), 256},
        {"FindHorse not a horse", g_Map.FindHorse(-1, 100), 256},
        {"GetNpcKindAtCell", g_Map.GetNpcKindAtCell(42), kMount},
        {"GetNpcKindAtCell absent", g_Map.GetNpcKindAtCell(43), -1},
        {"GetNpcCell", g_Map.GetNpcCell(kMonster, 101), 41},
        {"GetNpcCell absent", g_Map.GetNpcCell(kPlain, 101), -1},
        {"GetNpcSlot", g_Map.GetNpcSlot(kMount, 300), horse},
        {"GetNpcSlot absent", g_Map.GetNpcSlot(kMount, 301), -1},
        {"NpcExists", g_Map.NpcExists(kMonster, 100), 1},
        {"NpcExists absent", g_Map.NpcExists(kMonster, 102), 0},
        {"GetNpcFacingInt absent", g_Map.GetNpcFacingInt(kPlain, 1), -1},
        {"IsNpcInView absent", g_Map.IsNpcInView(kPlain, 1), 0},
        {"IsNpcInView", g_Map.IsNpcInView(kMonster, 100), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;

    EXPECT_EQ(g_Map.GetNpcFacing(kPlain, 1), -1.0f);
    g_Map.m_NpcTable[wolf].m_fHeading = 2.75f;
    EXPECT_EQ(g_Map.GetNpcFacing(kMonster, 100), 2.75f);
    // The integer version drops the fraction: 2.75 becomes 2, not 3.
    EXPECT_EQ(g_Map.GetNpcFacingInt(kMonster, 100), 2);
    const plat::Matrix4 identity = plat::Matrix4::Identity();
    EXPECT_EQ(std::memcmp(&identity, &g_Map.m_NpcTable[256].m_matWorld, sizeof(identity)), 0);
    const plat::Matrix4 absent = g_Map.GetNpcMatrix(kPlain, 1);
    EXPECT_EQ(std::memcmp(&absent, &identity, sizeof(identity)), 0);
    // Row 3 of the world matrix holds the translation, with x at [0] and z at [2]. The position is
    // read from there and not worked out from the cell number.
    g_Map.m_NpcTable[wolf].m_matWorld.m[3][0] = 12.0f;
    g_Map.m_NpcTable[wolf].m_matWorld.m[3][2] = -3.0f;
    const plat::Vec3 pos = g_Map.GetNpcWorldPosition(kMonster, 100);
    EXPECT_EQ(pos.x, 12.0f);
    EXPECT_EQ(pos.z, -3.0f);
    const plat::Vec3 spare = g_Player_Manager.GetBoundMax(&g_Map.m_NpcTable[256]);
    const plat::Vec3 bounds = g_Map.GetNpcBoundsMax(kPlain, 1);
    EXPECT_EQ(std::memcmp(&spare, &bounds, sizeof(spare)), 0) << "the spare character's bounds";
    EXPECT_EQ(g_Map.m_NpcTable[256].m_bActive, 0) << "the spare stays empty";
}

TEST_F(MapNpcTableTest, SlotAccessorsTreatOutOfRangeSlotsAsAbsent) {
    // 256 is in the list although m_NpcTable has an element there: the spare is a fallback for
    // lookups, not a slot. The setter has to ignore these values as well, since it would otherwise
    // write outside the NPC slots.
    for (const int slot : {-1, -2, 256, 257, 100000}) {
        EXPECT_EQ(g_Map.GetNpcEffectFlag(slot), -1) << slot;
        g_Map.SetNpcEffectFlag(slot, 1);
        EXPECT_FALSE(g_Map.IsNpcMount(slot)) << slot;
        EXPECT_FALSE(g_Map.IsNpcAlive(slot)) << slot;
        EXPECT_FALSE(g_Map.CanTargetNpc(slot)) << slot;
    }
    EXPECT_EQ(g_Map.m_NpcTable[256].m_bActive, 0);

    // Kinds outside the attribute table are neither mounts nor targets.
    g_Map.m_NpcInfo[3].idx = 9999;
    EXPECT_FALSE(g_Map.IsNpcMount(3));
    EXPECT_FALSE(g_Map.CanTargetNpc(3));
}

TEST_F(MapNpcTableTest, TargetingFollowsClassDeathAndTheOwnAttack) {
    Arrival a;
    a.cell = 2 * W + 5;
    const int wolf = Arrive(a);
    a.kind = kPlain;
    a.unique = 200;
    const int plain = Arrive(a);
    a.unique = 201;
    const int item = Arrive(a);
    // Race -2 makes the NPC a target even though its kind's attribute row is not class 1, so the
    // race has to be considered besides the class.
    g_Map.m_NpcInfo[item].race = -2; // a live item of a kind that is not class 1

    EXPECT_TRUE(g_Map.CanTargetNpc(wolf));
    EXPECT_FALSE(g_Map.CanTargetNpc(plain));
    EXPECT_TRUE(g_Map.CanTargetNpc(item));
    g_Map.SetNpcEffectFlag(wolf, 1);
    EXPECT_EQ(g_Map.GetNpcEffectFlag(wolf), 1);

    CharAction& own = g_Pc.m_MyCharacter.m_Action;
    own.code = 294;
    // Here the action's kind field holds the table slot of the attacked NPC, while the target
    // filled in by GetNpcTarget below carries the NPC kind in the same field. Mixing up the two
    // would compare 0 with 5.
    own.kind = wolf;
    own.uniq = 100;
    EXPECT_FALSE(g_Map.CanTargetNpc(wolf)) << "already attacked by the own character";
    // Cleared so that the own attack no longer blocks the wolf and the later refusal can come only
    // from its death.
    own.Clear();

    CharAction target = {};
    g_Map.m_NpcTable[wolf].m_matWorld.m[3][0] = 44.0f;
    g_Map.GetNpcTarget(kMonster, 100, target);
    EXPECT_EQ(target.code, 294);
    EXPECT_EQ(target.target, -1);
    EXPECT_EQ(target.kind, kMonster);
    EXPECT_EQ(target.uniq, 100);
    EXPECT_EQ(target.cellX, 5);
    EXPECT_EQ(target.cellZ, 2);
    EXPECT_EQ(target.step[0], 44.0f);
    // The target still holds the wolf from the previous call, so uniq -1 shows that a refusal
    // overwrites old data and does not merely leave it alone.
    g_Map.GetNpcTarget(kPlain, 200, target);
    EXPECT_EQ(target.uniq, -1) << "not class 1";
    g_Map.GetNpcTarget(kPlain, 999, target);
    EXPECT_EQ(target.uniq, -1) << "absent";

    target.kind = kMonster;
    target.uniq = 100;
    // Moves the NPC in the table only. 7 * 16 + 1 = 113 is x 1, z 7, which the refresh must read
    // back through the target's kind and unique id.
    g_Map.m_NpcInfo[wolf].cell = 7 * W + 1;
    EXPECT_TRUE(g_Map.RefreshNpcTarget(target));
    EXPECT_EQ(target.cellX, 1);
    EXPECT_EQ(target.cellZ, 7);

    // Action code 298 marks a dying NPC. It fails all three checks at once, while the plain NPC
    // shows that being alive and being a target are separate questions.
    g_Map.m_NpcTable[wolf].m_Action.code = 298;
    EXPECT_FALSE(g_Map.IsNpcAlive(wolf));
    EXPECT_FALSE(g_Map.CanTargetNpc(wolf));
    EXPECT_FALSE(g_Map.RefreshNpcTarget(target));
    EXPECT_TRUE(g_Map.IsNpcAlive(plain));
}

TEST_F(MapNpcTableTest, MovesAndPlacesOfUnknownNpcsAskTheServerOnce) {
    const struct {
        int type;
        uint8_t subCode;
    } cases[] = {{277, 1}, {306, 2}};
    for (const auto& c : cases) {
        if (c.type == 277)
            g_Map.OnSM_277(kMonster, 10, 11, 0, 4242, 0);
        else
            g_Map.OnSM_306(kMonster, 4242, 0, 11);
        // Taking the messages also empties the queue, so the size check counts one request for
        // this message and not for both cases together.
        const std::vector<Bytes> sent = TakeSent();
        ASSERT_EQ(sent.size(), 1u) << c.type;
        ASSERT_EQ(sent[0].size(), 20u);
        // Shift binds tighter than the bitwise or, so this joins the low byte and the high byte:
        // 135 | 1 << 8 = 391. The sub code at 8 tells the server which message found the NPC
        // missing: 1 for a move, 2 for a place.
        EXPECT_EQ(sent[0][0] | sent[0][1] << 8, 391);
        EXPECT_EQ(sent[0][8], c.subCode);
        EXPECT_EQ(IntAt(sent[0], 12), 4242);
        EXPECT_EQ(IntAt(sent[0], 16), kMonster);
        EXPECT_EQ(g_Map.FindNpc(kMonster, 4242), 256) << "nothing created";
        EXPECT_EQ(g_Map.FindFreeNpcSlot(), 0);
    }
    // The other handlers ignore absent NPCs.
    g_Map.OnSM_275(kMonster, 4242, 1);
    g_Map.OnSM_383(kMonster, 4242, 12);
    g_Map.OnSM_395(kMonster, 4242, 1);
    g_Map.OnSM_396(kMonster, 4242, 1);
    g_Map.RemoveNpc(kMonster, 4242);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_TRUE(TakeObservedCalls().empty());
    EXPECT_EQ(g_Map.m_nNpcCount, 0);
}

// Through the dispatcher: the request names the kind and id at their offsets.
TEST_F(MapNpcTableTest, TheDispatcherRoutesMovesAndPlacesOfUnknownNpcs) {
    for (const auto& [type, subCode] : {std::pair{277, 1}, std::pair{306, 2}}) {
        Dispatch(PatternMessage(static_cast<uint16_t>(type)));
        const std::vector<Bytes> sent = TakeSent();
        ASSERT_EQ(sent.size(), 1u) << type;
        EXPECT_EQ(sent[0][8], subCode);
        // Both incoming messages have the kind at 8 and the unique id at 12, while the request has
        // the id at 12 and the kind at 16. The pattern differs by offset, so a wrong offset on
        // either side would show.
        EXPECT_EQ(std::to_string(IntAt(sent[0], 12)), PI(12)) << type;
        EXPECT_EQ(std::to_string(IntAt(sent[0], 16)), PI(8)) << type;
    }
}

TEST_F(MapNpcTableTest, MovesPlacesAndJumpsOfAKnownNpc) {
    Arrival a;
    a.cell = 5 * W + 5;
    const int slot = Arrive(a);
    NpcInfo& info = g_Map.m_NpcInfo[slot];
    CCharacter& chr = g_Map.m_NpcTable[slot];
    TakeObservedCalls();

    // A move from (5, 5) to (6, 4): x grows, z shrinks: direction 2.
    g_Map.OnSM_277(kMonster, 5 * W + 5, 4 * W + 6, 9, 100, 0);
    // The table takes the new cell as soon as the message arrives and keeps the old one in
    // fromCell. The walk itself is stored as an event action aimed at x 6, z 4.
    EXPECT_EQ(info.fromCell, 5 * W + 5);
    EXPECT_EQ(info.cell, 4 * W + 6);
    EXPECT_EQ(chr.m_nDir, 2);
    // The display flag is the reverse of the walk mode: mode 0 gives 1 here and mode 1 gives 0 in
    // the next move.
    EXPECT_EQ(chr.m_LinkInfo.byDisplay, 1) << "walk mode 0";
    EXPECT_EQ(chr.m_EventAction.code, 257);
    EXPECT_EQ(chr.m_EventAction.cellX, 6);
    EXPECT_EQ(chr.m_EventAction.cellZ, 4);
    // The mark moves with the message and not at the end of the walk, so occupancy runs ahead of
    // the drawn position.
    EXPECT_EQ(MarkedCells(), std::vector<int>{4 * W + 6}) << "the old cell is cleared";
    EXPECT_TRUE(HoldsNpc(4 * W + 6, kMonster, 100));
    g_Map.OnSM_277(kMonster, 4 * W + 6, 4 * W + 7, 9, 100, 1);
    EXPECT_EQ(chr.m_LinkInfo.byDisplay, 0);
    EXPECT_EQ(chr.m_nDir, 3);
    EXPECT_EQ(MarkedCells(), std::vector<int>{4 * W + 7});

    // Cells outside the map drop the message; the NPC stays.
    TakeObservedCalls();
    // Both the start and the target cell of a move are tried, since either could index outside the
    // grid. The checks below also show that a bad cell does not trigger the request sent for an
    // unknown NPC.
    for (const int bad : {-1, W * W, 0x7FFFFFFF}) {
        g_Map.OnSM_277(kMonster, bad, 4 * W + 8, 0, 100, 0);
        g_Map.OnSM_277(kMonster, 4 * W + 7, bad, 0, 100, 0);
        g_Map.OnSM_306(kMonster, 100, 0, bad);
        g_Map.OnSM_383(kMonster, 100, bad);
    }
    EXPECT_EQ(info.cell, 4 * W + 7);
    EXPECT_EQ(MarkedCells(), std::vector<int>{4 * W + 7});
    EXPECT_TRUE(HoldsNpc(4 * W + 7, kMonster, 100));
    EXPECT_TRUE(TakeObservedCalls().empty());
    EXPECT_TRUE(TakeSent().empty());

    // A place.
    g_Map.OnSM_306(kMonster, 100, 0, 9 * W + 1);
    // A place sets both cells to the target, whereas a move leaves the start in fromCell. It still
    // goes through event action 257.
    EXPECT_EQ(info.cell, 9 * W + 1);
    EXPECT_EQ(info.fromCell, 9 * W + 1);
    EXPECT_EQ(chr.m_EventAction.code, 257);
    EXPECT_EQ(MarkedCells(), std::vector<int>{9 * W + 1});
    EXPECT_TRUE(HoldsNpc(9 * W + 1, kMonster, 100));

    // A jump two cells east and one north.
    g_Map.OnSM_383(kMonster, 100, 8 * W + 3);
    EXPECT_EQ(chr.m_EventAction.code, 383);
    EXPECT_EQ(chr.m_EventAction.cellX, 3);
    EXPECT_EQ(chr.m_EventAction.cellZ, 8);
    // The step is the cell difference times 8 units: from x 1 to 3 is 16, and from z 9 to 8 is -8.
    EXPECT_EQ(chr.m_EventAction.step[0], 16.0f);
    EXPECT_EQ(chr.m_EventAction.step[2], -8.0f);
    EXPECT_EQ(info.cell, 8 * W + 3);
    EXPECT_EQ(info.fromCell, 8 * W + 3);
    // A jump updates the character's own cell at once, while the walk test at the end shows a move
    // leaving it at the start until the motion has run.
    EXPECT_EQ(chr.m_Pos.cell[0].cellX, 3);
    EXPECT_EQ(chr.m_Pos.cell[0].cellZ, 8);
    EXPECT_EQ(MarkedCells(), std::vector<int>{8 * W + 3});
    EXPECT_TRUE(HoldsNpc(8 * W + 3, kMonster, 100));
    TakeObservedCalls();

    // States, highlights, poses.
    g_Map.OnSM_396(kMonster, 100, 21);
    EXPECT_EQ(info.state, 21);
    g_Map.OnSM_395(kMonster, 100, 2);
    // The highlight stores the table slot, which is 0 for the first NPC on an empty table, not its
    // unique id 100.
    EXPECT_EQ(g_Pc.m_nHighlightedNpc, 0);
    EXPECT_EQ(g_Pc.m_byHighlightDuration, 5) << "at least 5";
    g_Map.OnSM_395(kMonster, 100, 9);
    EXPECT_EQ(g_Pc.m_byHighlightDuration, 9);
    // The duration 7 differs from the stored 9, so a handler that wrote it before looking up the
    // NPC would be caught.
    g_Map.OnSM_395(kMonster, 101, 7); // absent: nothing
    EXPECT_EQ(g_Pc.m_byHighlightDuration, 9);
    // The fixture does not restore the highlight, so the test puts it back itself.
    g_Pc.m_nHighlightedNpc = -1;
    g_Pc.m_byHighlightDuration = 0;
    g_Map.OnSM_275(kMonster, 100, 7);
    EXPECT_EQ(chr.m_EventAction.code, 275);
    EXPECT_EQ(chr.m_EventAction.firstPhase, 7);
}

TEST_F(MapNpcTableTest, AnAppearMessageCreatesWithItsMotionAndEffects) {
    g_Map.OnSM_297(kMount, 3 * W + 3, 42, 77);
    const int slot = g_Map.FindNpc(kMount, 77);
    ASSERT_EQ(slot, 0);
    const NpcInfo& info = g_Map.m_NpcInfo[slot];
    EXPECT_EQ(info.race, -3);
    EXPECT_EQ(info.cell, 3 * W + 3);
    EXPECT_EQ(info.fromCell, 3 * W + 3);
    EXPECT_EQ(g_Map.m_NpcTable[slot].m_EventAction.code, 297);
    EXPECT_EQ(g_Map.m_NpcTable[slot].m_EventAction.firstPhase, 0);
    EXPECT_EQ(g_Map.m_nNpcCount, 1);
    TakeObservedCalls();
    EXPECT_TRUE(HoldsNpc(3 * W + 3, kMount, 77));
    EXPECT_EQ(MarkedCells(), std::vector<int>{3 * W + 3});
    // The whole list is compared, so exactly one effect may be added, with the unique id 77 and
    // the kind 14 as its last arguments.
    EXPECT_EQ(effecttest::TakeAddedEffects(), Calls{"CEffectManager::AddEffect(0.00,61,0,3.0,77,14)"})
        << "an empty table row and a kind without the special effect add only the arrival's set";
    g_Map.OnSM_297(kMount, 0, 42, 77);
    // The second message repeated the kind and id with cell 0. An NPC already in the table is
    // neither moved nor counted again.
    EXPECT_EQ(info.cell, 3 * W + 3) << "present: nothing";
    EXPECT_EQ(g_Map.m_nNpcCount, 1);
    EXPECT_EQ(MarkedCells(), std::vector<int>{3 * W + 3});
}

TEST_F(MapNpcTableTest, RemovalEndsEffectsClearsCellsAndFreesTheSlot) {
    Arrival a;
    a.cell = 20;
    const int first = Arrive(a);
    a.unique = 101;
    a.cell = 21;
    const int second = Arrive(a);
    g_Map.SetNpcEffectFlag(first, 1);
    g_Map.m_NpcTable[second].m_Action.code = 298; // dying: its cells are already cleared
    // Setting the action code by hand leaves the second NPC's mark on cell 21. That lets the test
    // see whether removal touches the cells of a dying NPC.
    ASSERT_EQ(MarkedCells(), (std::vector<int>{20, 21}));
    // The first NPC carries the horse marker 84 (owned by nobody) and a
    // system and billboard of type 3; the second, and an NPC of another kind
    // with the first one's id, carry type 3 too.
    effecttest::ScopedEffectTypes types(85);
    g_ParticleManager.AddParticleSys(84, 100, kMonster, -1, 0.0f, 100.0f, 1.0f, -1);
    // The three carriers differ from one another in id, in kind or in both, so a removal that
    // matched on just one of the two would end a neighbour's effects.
    const struct { int unique, kind; } carriers[] = {{100, kMonster}, {101, kMonster}, {100, kPlain}};
    for (const auto& c : carriers) {
        g_ParticleManager.AddParticleSys(3, c.unique, c.kind, 7, 0.0f, 100.0f, 1.0f, -1);
        g_BillboardManager.AddBillboard(0.0f, 3, c.unique, c.kind, 7);
    }
    const auto ending = [](const CParticleSystem* sys) { return sys->m_bEnding == 1; };
    // Returns one flag for each matching system. Comparing with a single true therefore proves
    // that exactly one system exists, that it is still in the list, and that it has been told to
    // end and not been deleted.
    const auto endingOf = [&](int nType, int nUnique, int nKind) {
        std::vector<bool> out;
        for (const CParticleSystem* sys : types.Systems(nType))
            if (sys->m_lTargetUnique == nUnique && sys->m_nTargetIndex == nKind)
                out.push_back(ending(sys));
        return out;
    };
    // Billboards have no ending phase to check here, so they are counted: 0 after the removal
    // means they are gone at once.
    const auto billboardsOf = [&](int nUnique, int nKind) {
        const auto all = types.Billboards(3);
        return std::count_if(all.begin(), all.end(), [&](const CBillboard* b) {
            return b->m_lTargetUnique == nUnique && b->m_nTargetIndex == nKind;
        });
    };
    TakeObservedCalls();

    g_Map.RemoveNpc(kMonster, 100);
    EXPECT_TRUE(TakeObservedCalls().empty());
    EXPECT_EQ(endingOf(84, 100, kMonster), std::vector<bool>{true}) << "the horse marker ends";
    EXPECT_EQ(endingOf(3, 100, kMonster), std::vector<bool>{true}) << "its own systems end";
    EXPECT_EQ(billboardsOf(100, kMonster), 0) << "its billboards go at once";
    EXPECT_EQ(endingOf(3, 101, kMonster), std::vector<bool>{false});
    EXPECT_EQ(endingOf(3, 100, kPlain), std::vector<bool>{false}) << "same id, another kind";
    EXPECT_EQ(billboardsOf(101, kMonster), 1);
    EXPECT_EQ(billboardsOf(100, kPlain), 1);
    EXPECT_EQ(MarkedCells(), std::vector<int>{21}) << "the first NPC's cell is cleared";
    g_Map.RemoveNpc(kMonster, 101);
    EXPECT_EQ(endingOf(3, 101, kMonster), std::vector<bool>{true});
    EXPECT_EQ(billboardsOf(101, kMonster), 0);
    EXPECT_EQ(endingOf(3, 100, kPlain), std::vector<bool>{false});
    EXPECT_TRUE(HoldsNpc(21, kMonster, 101)) << "a dying NPC's cells are left alone";
    // Both slots must be reset to -1, whether or not the NPC was dying, because a leftover unique
    // id would keep a slot from being reused.
    for (const int slot : {first, second}) {
        const NpcInfo& info = g_Map.m_NpcInfo[slot];
        EXPECT_EQ(info.idx, -1);
        EXPECT_EQ(info.uniq, -1);
        EXPECT_EQ(info.cell, -1);
        EXPECT_EQ(info.effectFlag, 0);
        EXPECT_EQ(g_Map.m_NpcTable[slot].m_bActive, 0);
    }
    EXPECT_EQ(g_Map.m_nNpcCount, 0);
    EXPECT_EQ(g_Map.FindFreeNpcSlot(), 0);
}

// The own character rides its horse in slot 4 (kind 6, unique id = own id).
class OwnHorseTest : public MapNpcTableTest {
protected:
    // Four wolves take slots 0 to 3 first, so the horse's slot 4 cannot be confused with a default
    // of 0.
    void SetUp() override {
        MapNpcTableTest::SetUp();
        Arrival a;
        for (int i = 0; i < 4; ++i) {
            a.unique = 10 + i;
            Arrive(a);
        }
        a.kind = kHorseCode;
        a.unique = 1001;
        a.cell = 6 * W + 6;
        horse = Arrive(a);
        ASSERT_EQ(horse, 4);
        // For the own horse fromCell carries a map number and not a cell. It matches m_nLoadedMap
        // below, so the horse counts as being on this map.
        g_Map.m_NpcInfo[horse].fromCell = 1; // the horse code keeps its map here
        g_Map.m_nLoadedMap = 1;
        g_Pc.m_MyEntry.nCell = 6 * W + 6;
        // Link 1 with the horse's slot in lkIdx is what marks the horse as ridden by the own
        // character. Standing on the same cell keeps it within the visible distance.
        g_Pc.m_MyCharacter.m_LinkInfo.link = 1;
        g_Pc.m_MyCharacter.m_LinkInfo.lkIdx = horse;
        g_Map.m_nSelectedNpc = 2;
    }
    void TearDown() override {
        g_Map.m_nLoadedMap = -1;
        MapNpcTableTest::TearDown();
    }
    int horse = -1;
};

// DeleteAllNpcs and ClearNpcTable have to spare the linked horse, as the rider still points at its
// slot. DeleteAllNpcsAndHorse empties that slot too. All but ClearNpcTable are checked to drop the
// selection.
TEST_F(OwnHorseTest, TheOwnHorseSurvivesTheMapClearsButNotTheWorldReset) {
    g_Map.DeleteAllNpcs();
    EXPECT_EQ(g_Map.m_nSelectedNpc, -1);
    EXPECT_EQ(g_Map.m_nNpcCount, 1);
    for (int i = 0; i < CMapBase::kNpcSlots; ++i) {
        EXPECT_EQ(g_Map.m_NpcTable[i].m_bActive, i == horse ? 1 : 0) << i;
        EXPECT_EQ(g_Map.m_NpcInfo[i].idx, i == horse ? kHorseCode : -1) << i;
    }
    g_Map.ClearNpcTable();
    EXPECT_EQ(g_Map.m_NpcInfo[horse].uniq, 1001);
    EXPECT_EQ(g_Map.FindHorse(kHorseCode, 1001), horse);

    g_Map.m_nSelectedNpc = 3;
    g_Map.DeleteAllNpcsAndHorse();
    EXPECT_EQ(g_Map.m_nSelectedNpc, -1);
    EXPECT_EQ(g_Map.m_NpcTable[horse].m_bActive, 0);
    EXPECT_EQ(g_Map.m_NpcInfo[horse].idx, -1);
    EXPECT_EQ(g_Map.FindFreeNpcSlot(), 0);
}

// While ridden (link 1) the horse is shown whatever its map number says. Led (link 0) it needs the
// map number of the loaded map, and with link 2 it is hidden. Being near is required as well,
// which the second half tests.
TEST_F(OwnHorseTest, TheOwnHorseIsHiddenOnAnotherMapFarAwayOrWhenLinkedOtherwise) {
    const struct {
        const char* what;
        uint8_t link;
        int horseMap;
        int ownCell;
        bool shown;
    } cases[] = {
        {"ridden here", 1, 1, 6 * W + 6, true},       {"ridden, map number stale", 1, 7, 6 * W + 6, true},
        {"led on this map", 0, 1, 6 * W + 6, true},   {"left on another map", 0, 2, 6 * W + 6, false},
        {"linked otherwise", 2, 1, 6 * W + 6, false},
    };
    for (const auto& c : cases) {
        g_Pc.m_MyCharacter.m_LinkInfo.link = c.link;
        g_Map.m_NpcInfo[horse].fromCell = c.horseMap;
        g_Pc.m_MyEntry.nCell = c.ownCell;
        // Starting from 0 shows that the update itself turns the flag on. The wolf in slot 0 is
        // the control: the horse's rules must not affect other NPCs.
        g_Map.m_NpcTable[horse].m_bInView = 0;
        g_Map.UpdateNpcVisibility();
        EXPECT_EQ(g_Map.m_NpcTable[horse].m_bInView, c.shown ? 1 : 0) << c.what;
        EXPECT_EQ(g_Map.m_NpcTable[0].m_bInView, 1) << c.what;
    }

    // Distance on a wide map: 31 cells is near, 32 far (in x or in z).
    g_Pc.m_nMapWidth = 128;
    g_Pc.m_MyCharacter.m_LinkInfo.link = 1;
    g_Map.m_NpcInfo[horse].fromCell = 1;
    g_Map.m_NpcInfo[horse].cell = 10 * 128 + 10;
    const struct {
        int ownCell;
        bool shown;
    } far[] = {{10 * 128 + 41, true}, {10 * 128 + 42, false}, {41 * 128 + 10, true}, {42 * 128 + 10, false}};
    for (const auto& f : far) {
        // The flag is not reset between these rows, so the far cells also prove that the update
        // hides a horse shown a moment before.
        g_Pc.m_MyEntry.nCell = f.ownCell;
        g_Map.UpdateNpcVisibility();
        EXPECT_EQ(g_Map.m_NpcTable[horse].m_bInView, f.shown ? 1 : 0) << f.ownCell;
    }
}

TEST_F(MapNpcTableTest, ALocalSpawnGoesThroughAnArrivalRecord) {
    // The block has the same layout as bytes 24 to 47 of an arrival: its name at 0, look at 12,
    // equipment state at 13 and items at 16 and 20 match 24, 36, 37, 40 and 44 there. Here too
    // item1 comes before item0.
    uint8_t block[24] = {};
    std::memcpy(block, "Swift   ", 8);
    block[12] = 9; // look
    block[13] = 3; // equipment state
    const int32_t item1 = 111, item0 = 222;
    std::memcpy(block + 16, &item1, 4);
    std::memcpy(block + 20, &item0, 4);
    const int slot = g_Map.SpawnLocalNpc(kHorseCode, 256, 2 * W + 2, 0, block, -1);
    ASSERT_EQ(slot, 0);
    const NpcInfo& info = g_Map.m_NpcInfo[slot];
    EXPECT_STREQ(info.name, "Swift");
    EXPECT_EQ(info.equipLook, 9);
    EXPECT_EQ(info.equipState, 3);
    EXPECT_EQ(info.equipItem1, 111);
    EXPECT_EQ(info.equipItem0, 222);
    EXPECT_EQ(info.race, -3);
    EXPECT_EQ(info.uniq, 256);
    // The link index is part of the lookup.
    g_Map.m_NpcTable[slot].m_LinkInfo.lkIdx = 256;
    // Kind, id and link match the first NPC, so its slot comes back and the new cell 0 is not
    // used. With link 3 the same kind and id count as a different NPC.
    EXPECT_EQ(g_Map.SpawnLocalNpc(kHorseCode, 256, 0, 0, block, 256), slot);
    EXPECT_EQ(g_Map.SpawnLocalNpc(kHorseCode, 256, 0, 0, block, 3), 1) << "another link: a second NPC";
    EXPECT_EQ(g_Map.SpawnLocalNpc(-5, 256, 0, 0, block, -1), -1);
}

// The dump's golden file lists slot 0 (a named horse) and slot 2 (a monster
// with a Korean name); VERHOLT_UPDATE_GOLDEN=1 writes it anew.
TEST_F(MapNpcTableTest, TheNpcLogMatchesItsGoldenFile) {
    Arrival a;
    a.kind = kHorseCode;
    a.unique = 1001;
    a.name = "Swift";
    a.nameLen = 5;
    ASSERT_EQ(Arrive(a), 0);
    g_Map.m_NpcTable[0].m_LinkInfo.link = 1;
    g_Map.m_NpcTable[0].m_LinkInfo.lkIdx = 256;
    g_Map.m_NpcTable[0].m_LinkInfo.uniteUniq = 4000000;
    g_Map.m_NpcTable[0].m_LinkInfo.uniteReq = 200;
    a = Arrival{};
    a.unique = 2;
    // This NPC exists only to be removed before the dump, which leaves an empty slot 1 between two
    // filled ones.
    ASSERT_EQ(Arrive(a), 1);
    a.unique = 3;
    a.name = "\xB4\xC1\xB4\xEB"; // two code-page-949 characters
    a.nameLen = 4;
    ASSERT_EQ(Arrive(a), 2);
    g_Map.m_NpcInfo[2].masterUniq = 77;
    g_Map.RemoveNpc(kMonster, 2);
    g_Map.WriteNpcLog();

    std::ifstream written(plat::ResolveDiskPath("NPCLOG.txt"), std::ios::binary);
    ASSERT_TRUE(written.good());
    std::stringstream got;
    got << written.rdbuf();
    const std::string goldenPath = std::string(VERHOLT_SOURCE_DIR) + "/tests/net/golden/NPCLOG.txt";
    const char* update = std::getenv("VERHOLT_UPDATE_GOLDEN");
    // With the variable set to 1 the fresh output replaces the golden file before it is read, so
    // such a run compares the log with itself and the changed file has to be looked at by hand.
    if (update != nullptr && std::string(update) == "1")
        std::ofstream(goldenPath, std::ios::binary) << got.str();
    std::ifstream golden(goldenPath, std::ios::binary);
    ASSERT_TRUE(golden.good()) << goldenPath << " is missing; VERHOLT_UPDATE_GOLDEN=1 writes it";
    std::stringstream want;
    want << golden.rdbuf();
    EXPECT_EQ(got.str(), want.str());
    const std::string text = got.str();
    // The sum is 517 line ends, including two runs of 256, the number of NPC slots. Empty slots
    // therefore add lines as well.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 256 + 2 + 2 + 256);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    std::remove(plat::ResolveDiskPath("NPCLOG.txt").c_str());
}

} // namespace

namespace {

// Without model rows a walking NPC crosses the whole way in one step; the
// motion's end after that step sees the arrival.
TEST_F(MapNpcTableTest, AServerMoveWalksTheNpcToItsTargetCell) {
    Arrival a;
    a.cell = 5 * W + 5;
    const int slot = Arrive(a);
    ASSERT_GE(slot, 0);
    CCharacter& chr = g_Map.m_NpcTable[slot];
    g_Pc.m_MyEntry.nCell = 5 * W + 5;
    chr.m_fFrameTime = 50.0f;
    chr.m_nFrameLast = 0;
    g_Map.OnSM_277(kMonster, 5 * W + 5, 5 * W + 7, 9, 100, 0);
    ASSERT_EQ(chr.m_Action.code, 257);
    EXPECT_EQ(chr.m_Pos.cell[0].cellX, 5);
    chr.m_nFrame = 1; // past the middle frame: the next step ends the motion
    // Time continues from the stored frame clock and grows by 50 per pass, so the NPC sees a
    // normal positive step.
    uint32_t now = LoadFrameTime();
    int frames = 0;
    // The limit of 20 passes turns a walk that does not end into a failed check instead of an
    // endless loop.
    while (frames < 20 && chr.m_Action.code == 257) {
        now += 50;
        StoreFrameTime(now);
        // Nothing else is called in the loop, so this call is what advances the walk as well as
        // dealing with finished NPCs.
        g_Map.RemoveFinishedNpcs();
        ++frames;
    }
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(chr.m_Pos.cell[0].cellX, 7);
    EXPECT_EQ(chr.m_Pos.cell[0].cellZ, 5);
    // The centre of cell x 7 is 7 * 8 + 4 = 60, so the model stands on the target and not just its
    // cell number.
    EXPECT_FLOAT_EQ(chr.m_matWorld.m[3][0], 7 * 8.0f + 4.0f);
    EXPECT_EQ(chr.m_Action.code, 0) << "arrived";
}

} // namespace
