// The cell-occupancy grid as one table of rules: the cell writer, the
// passability test, the actor markers and the height query.
#include "MapFixture.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "player/PcManager.h"

namespace {

using mapfixture::AddMap;
using mapfixture::MapTest;
using mapfixture::NumberedMap;

// Plain copy of one cell, so that a whole cell is compared in a single check. Tables fill it by
// position: type, first id, second id.
struct CellState {
    int type, first, second;
    bool operator==(const CellState&) const = default;
};

CellState Of(const OccupancyCell& c) {
    return {c.type, c.firstId, c.secondId};
}

// The map, player and attribute tables are globals that outlive a test, so the fixture puts back
// what these tests change in them.
class OccupancyTest : public MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        for (NpcInfo& info : g_Map.m_NpcInfo)
            info = NpcInfo{};
    }
    void TearDown() override {
        for (NpcInfo& info : g_Map.m_NpcInfo)
            info = NpcInfo{};
        // PassabilityAndTheConditionalCell creates this record; dropping it lets a later test
        // start with no state record again.
        g_Pc.m_MyCharacter.m_pPcState.reset();
        g_Pc.m_nMapWidth = 512;
        MapTest::TearDown();
    }
    // Map 1 of 4 blocks (8 x 8 cells), loaded.
    void LoadSmallMap() {
        fixtures::PackMembers members;
        // Four blocks give 8 x 8 cells, two cells to a block side. A cell's index is z * 8 + x.
        MapFileData map = NumberedMap(4);
        map.cells[1 * 8 + 2].kind = 1; // cell (2, 1) blocked
        map.cells[3 * 8 + 5].kind = 2; // the first gate cell (5, 3)
        // A second gate at (1, 6), index 49. It has the smaller x but the larger index, so a
        // search going column by column would find it before (5, 3), index 29.
        map.cells[6 * 8 + 1].kind = 2;
        AddMap(members, 1, WriteMapFile(map, 0, 0));
        Start(members);
        ASSERT_TRUE(g_Map.LoadMap(1));
        // Must match the loaded map, since the tests write linear cells as z * 8 + x.
        g_Pc.m_nMapWidth = 8;
    }
    // Overwrites only these three fields of the slot; SetUp has already reset the rest.
    static NpcInfo& Npc(int slot, int race, int kind, int uniq) {
        NpcInfo& info = g_Map.m_NpcInfo[slot];
        info.race = race;
        info.idx = kind;
        info.uniq = uniq;
        return info;
    }
};

// Each row writes once into a fresh cell, so the rows do not depend on each other. An NPC's mark
// carries its kind and unique id, a player's carries 0 and its unique id. The horse rows differ
// only in the second id: 1001 equals the id of the player stepping on, 2002 does not.
TEST_F(OccupancyTest, TheCellWriterRules) {
    Npc(0, -1, 50, 7);   // an NPC
    Npc(1, -3, 6, 1001); // the player's own horse
    Npc(2, -3, 6, 2002); // someone else's horse
    const struct {
        const char* what;
        CellState before;
        int type, first, second;
        CellState after;
    } cases[] = {
        {"clear keeps blocked", {1, -1, 0}, 0, 0, 0, {1, -1, 0}},
        {"clear empties an NPC mark", {12, 50, 7}, 0, 50, 7, {0, -1, 0}},
        {"clear empties whoever marked", {13, 0, 9}, 0, 0, 1001, {0, -1, 0}},
        {"player onto an NPC", {12, 50, 7}, 13, 0, 1001, {12, 50, 7}},
        {"player onto a dropped item", {12, 3000, 9}, 13, 0, 1001, {13, 0, 1001}},
        {"player onto its own horse", {12, 6, 1001}, 13, 0, 1001, {13, 0, 1001}},
        {"player onto another's horse", {12, 6, 2002}, 13, 0, 1001, {12, 6, 2002}},
        {"player onto an empty cell", {0, -1, 0}, 13, 0, 1001, {13, 0, 1001}},
        {"player onto a gate", {2, -1, 0}, 13, 0, 1001, {2, -1, 0}},
        {"player onto a player", {13, 0, 9}, 13, 0, 1001, {13, 0, 9}},
        {"an NPC onto anything", {1, -1, 0}, 12, 50, 7, {12, 50, 7}},
        {"kind 87 with id 256 is ignored", {0, -1, 0}, 12, 87, 256, {0, -1, 0}},
        {"kind 212 with id 256 clears nothing", {12, 50, 7}, 0, 212, 256, {12, 50, 7}},
        {"kind 173 with another id", {0, -1, 0}, 12, 173, 255, {12, 173, 255}},
    };
    for (const auto& c : cases) {
        OccupancyCell cell;
        cell.type = static_cast<int8_t>(c.before.type);
        cell.firstId = c.before.first;
        cell.secondId = c.before.second;
        cell.Set(c.type, c.first, c.second);
        EXPECT_EQ(Of(cell), c.after) << c.what;
    }
}

TEST_F(OccupancyTest, PassabilityAndTheConditionalCell) {
    for (int t : {1, 12, 13}) {
        OccupancyCell cell;
        cell.type = static_cast<int8_t>(t);
        EXPECT_FALSE(cell.IsPassable()) << t;
    }
    // Types without a rule of their own leave the cell open, negative ones included.
    for (int t : {0, 2, 4, 11, 14, -3, 100}) {
        OccupancyCell cell;
        cell.type = static_cast<int8_t>(t);
        EXPECT_TRUE(cell.IsPassable()) << t;
    }
    OccupancyCell cell;
    // Type 15 is the conditional cell: the own character's state record decides, and without a
    // record it is open.
    cell.type = 15;
    EXPECT_TRUE(cell.IsPassable()) << "no state record yet";
    CharPcState& state = g_Pc.m_MyCharacter.CreatePcState();
    EXPECT_TRUE(cell.IsPassable());
    state.flags[15] = 1;
    EXPECT_FALSE(cell.IsPassable()) << "the last state flag closes it";
    // Setting the neighbouring flag while clearing the last one shows that flag 14 has no say.
    state.flags[14] = 1;
    state.flags[15] = 0;
    EXPECT_TRUE(cell.IsPassable());
}

TEST_F(OccupancyTest, MarkersBySizeClassAndAtTheEdge) {
    LoadSmallMap();
    g_Pc.m_MyEntry.nUnique = 1001;
    const int kind = 9;
    Npc(3, -1, kind, 77);
    Npc(4, -4, kind, 78); // summons
    Npc(5, -5, kind, 79);
    const uint8_t savedFootprint = g_Player_Manager.m_NpcAttr[kind].footprint;
    const auto count = [](int type) {
        int n = 0;
        for (int x = 0; x < 8; ++x)
            for (int z = 0; z < 8; ++z)
                n += g_Map.m_OccupancyGrid[x][z].type == type;
        return n;
    };

    // A player: one cell, first id 0, its unique id.
    EXPECT_TRUE(g_Map.MarkActorCells(13, CPcManager::kOwnIndex, 4 * 8 + 3, 1));
    // Linear cell 4 * 8 + 3 = 35 splits into x = 3, z = 4; the grid is indexed x first.
    EXPECT_EQ(Of(g_Map.m_OccupancyGrid[3][4]), (CellState{13, 0, 1001}));
    EXPECT_EQ(g_Map.GetCellType(3, 4), 13);
    EXPECT_TRUE(g_Map.MarkActorCells(0, CPcManager::kOwnIndex, 4 * 8 + 3, 1));
    EXPECT_EQ(count(13), 0);

    // Classes 0, 1, 2 and 4 mark a square of class + 1 cells a side. At (6, 6) class 4 is cut at
    // the map's edge to x and z 6..7, leaving 4 cells. Class 5 marks none.
    const struct {
        int footprint;
        int x, z;
        int marked;
    } cases[] = {{0, 0, 0, 1}, {1, 0, 0, 4}, {2, 3, 3, 9}, {4, 3, 3, 25}, {4, 6, 6, 4}, {5, 0, 0, 0}};
    for (const auto& c : cases) {
        g_Player_Manager.m_NpcAttr[kind].footprint = static_cast<uint8_t>(c.footprint);
        // The result tells that the position and actor were accepted, not that a cell was written:
        // class 5 also returns true.
        EXPECT_TRUE(g_Map.MarkActorCellsAt(12, 3, c.x, c.z, 0)) << c.footprint;
        EXPECT_EQ(count(12), c.marked) << "class " << c.footprint << " at " << c.x << "," << c.z;
        EXPECT_TRUE(g_Map.MarkActorCellsAt(0, 3, c.x, c.z, 0));
        EXPECT_EQ(count(12), 0);
    }
    EXPECT_EQ(g_Map.GetCellType(2, 1), 1) << "cell (2, 1) stays blocked through every clear";

    // Class 4 on a wider map writes the 25 cells from (x, z) up.
    g_Player_Manager.m_NpcAttr[kind].footprint = 4;
    // Covers x 3..7 and z 2..6, so (7, 6) is the far corner. This mark is not cleared and stands
    // until the end of the test.
    EXPECT_TRUE(g_Map.MarkActorCellsAt(12, 3, 3, 2, 0));
    EXPECT_EQ(count(12), 25);
    EXPECT_EQ(Of(g_Map.m_OccupancyGrid[7][6]), (CellState{12, kind, 77}));
    EXPECT_EQ(g_Map.GetCellType(2, 2), 0) << "nothing left of x";

    for (int slot : {4, 5}) {
        EXPECT_FALSE(g_Map.MarkActorCellsAt(12, slot, 0, 7, 0)) << "summons are never marked";
        EXPECT_EQ(g_Map.GetCellType(0, 7), 0);
    }
    const struct { int x, z; } outside[] = {{-1, 0}, {0, -1}, {8, 0}, {0, 8}, {600, 0}};
    for (const auto& o : outside)
        EXPECT_FALSE(g_Map.MarkActorCellsAt(12, 3, o.x, o.z, 0)) << o.x << "," << o.z;
    EXPECT_FALSE(g_Map.MarkActorCells(12, 3, -1, 0)) << "a negative linear cell";
    // Index 64 is row 8, the first one past the map.
    EXPECT_FALSE(g_Map.MarkActorCells(12, 3, 8 * 8, 0)) << "row 2N";
    EXPECT_FALSE(g_Map.MarkActorCells(13, 300, 0, 1)) << "no such player slot";
    EXPECT_FALSE(g_Map.MarkActorCells(12, 256, 0, 0)) << "no such NPC slot";
    // Outside the map the type reads 0, the same as an empty cell.
    EXPECT_EQ(g_Map.GetCellType(-1, 0), 0);
    EXPECT_EQ(g_Map.GetCellType(8, 0), 0);
    // Reached even after a failed check above, because EXPECT macros do not leave the test.
    g_Player_Manager.m_NpcAttr[kind].footprint = savedFootprint;

    // The gate cell (5, 3) still lies under the class 4 mark, so the result cannot rest on its
    // current occupancy type.
    EXPECT_EQ(g_Map.FindFirstGateCell(), 3 * 8 + 5);
}

TEST_F(OccupancyTest, HeightsOutsideTheMapAreZero) {
    // Stands for the state before a load, so it has to come before LoadSmallMap.
    g_Map.m_nMapSize = 0;
    EXPECT_EQ(g_Map.GetTerrainHeight(0, 0), 0.0f) << "before any load";
    EXPECT_EQ(g_Map.FindFirstGateCell(), 0);
    LoadSmallMap();
    // The numbered heights are z * 100 + x, so swapped coordinates would give 302 here.
    EXPECT_EQ(g_Map.GetTerrainHeight(3, 2), 203.0f);
    EXPECT_EQ(g_Map.GetTerrainHeight(7, 7), 707.0f);
    for (auto [x, z] : {std::pair{-1, 0}, {0, -1}, {8, 0}, {0, 8}, {512, 512}, {-100000, 3}})
        EXPECT_EQ(g_Map.GetTerrainHeight(x, z), 0.0f) << x << "," << z;
}

} // namespace
