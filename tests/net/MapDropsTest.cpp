// Dropped items on a 64-cell map (drop, removal, pick-up, the draw's
// timing and distance rules, the hand-over to live items) and the NPC
// table's own creatures: summons, horses and live items.
#include "SessionFixture.h"
#include "fixtures/OpenFrustum.h"

#include "app/ClientApp.h"
#include "app/DebugConsole.h"
#include "app/FrameTime.h"
#include "fixtures/ObservedCalls.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace sessiontest;

// Drops items on a small map, moves a hand-set clock through chosen draws, and checks what is left
// in the item slots, the occupancy grid and the NPC table. Time only counts when a draw sees it,
// so a test sets a later frame time and renders, then reads the slot back. An item may end as a
// free slot or be handed over to the NPC table, where live items, horses and summons share the
// same slots. The map, player and application objects are global, so the tests lean on the fixture
// to clear and restore them.
constexpr int kDropW = 64;
// The frame time in milliseconds at which a test starts. Later moments are written as offsets, so
// kDropT0 + 999 still lies in the first second of an item dropped at the start.
constexpr uint32_t kDropT0 = 500000;
// Ranges are measured from this cell. A drop 32 cells away lands in column or row 52, which is
// still on the 64-cell map, so it is refused for its distance and not for its cell.
constexpr int kDropOwnX = 20, kDropOwnZ = 20;
constexpr int kDropSword = 0x01010001;   // sub-type 0: the box
constexpr int kDropCrystal = 0x01010D02; // sub-type 13: its own model
constexpr int kDropMoney = 1;

// Cells are numbered row by row: column 22 of row 21 is 21 * 64 + 22 = 1366. The result is right
// only while the player manager's map width is kDropW too.
int DropCell(int x, int z) {
    return z * kDropW + x;
}

// The occupancy grid is indexed by column first, the height grid by row first. Swapping the two
// reads another cell without any error.
const OccupancyCell& DropGrid(int x, int z) {
    return g_Map.m_OccupancyGrid[x][z];
}

// Puts the global map, player and mode into a known state for one test and restores them
// afterwards. The helpers below are static because they work on those globals.
class MapDropsTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        ResetSelectScreen();
        m_nSavedWidth = g_Pc.m_nMapWidth;
        m_nSavedSize = g_Map.m_nMapSize;
        m_nSavedMode = g_App.m_nGameMode;
        g_Pc.m_nMapWidth = kDropW;
        // The map size counts half the cells of a row, 32 for a width of 64. Both values describe
        // the same map and have to change together.
        g_Map.m_nMapSize = kDropW / 2;
        // Drops are ignored outside the world mode, so without this line the tests would find an
        // empty item table.
        g_App.m_nGameMode = CClientApp::kModeWorld;
        g_Pc.m_MyEntry.nCell = DropCell(kDropOwnX, kDropOwnZ);
        g_Pc.m_MyEntry.nUnique = 9000;
        g_Pc.m_MyCharacter.m_Action.Clear();
        ClearGrid();
        g_Map.ResetDroppedItems();
        g_Map.m_nNpcCount = 0;
        Now(kDropT0);
        // The item clock starts at the same moment as the frame time, so a value left by an
        // earlier test cannot enter the first draw.
        g_Map.m_dwDroppedItemClock = kDropT0;
        TakeObservedCalls();
    }
    // Items, NPCs and grid cells are cleared while the 64-cell width is still set; the saved
    // width, size and mode come back after that.
    void TearDown() override {
        g_Map.ResetDroppedItems();
        g_Map.DeleteAllNpcsAndHorse();
        g_Map.m_nNpcCount = 0;
        ClearGrid();
        g_Pc.m_MyEntry.nCell = 0;
        g_Pc.m_MyEntry.nUnique = -1;
        g_Pc.m_nMapWidth = m_nSavedWidth;
        g_Map.m_nMapSize = m_nSavedSize;
        g_App.m_nGameMode = m_nSavedMode;
        // The horse test switches the debug console on and leaves it on, so it is switched off
        // here.
        g_DebugConsole.SetEnabled(false);
        ResetSelectScreen();
        SessionTest::TearDown();
    }
    static void ClearGrid() {
        for (auto& column : g_Map.m_OccupancyGrid)
            for (OccupancyCell& cell : column)
                cell.Clear();
    }
    static void Now(uint32_t t) { StoreFrameTime(t); }
    // Draws a single frame at time t. The frame time is stored first because the draw reads it;
    // the moments between two calls are never drawn.
    static void Draw(uint32_t t) {
        Now(t);
        g_Map.RenderDroppedItems();
    }
    // Adds an item through the map and looks its slot up again by code and id. For money the value
    // is the amount, for other items a cell. A result of CMap::kDroppedItems means that no slot
    // holds the pair, as with a full table; a duplicate gives the slot of the first drop.
    static int Drop(int code, int unique, int x, int z, int value, uint8_t live = 0) {
        g_Map.AddDroppedItem(code, unique, live, DropCell(x, z), value);
        return g_Map.FindDroppedItem(0, code, unique);
    }
    static int UsedSlots() {
        int n = 0;
        // An item code of 0 marks a free slot, so the comparison adds 1 for each slot in use.
        for (const DroppedItem& item : g_Map.m_DroppedItems)
            n += item.nItemCode != 0;
        return n;
    }
    // The height a drawn item stands above its ground.
    static float Raised(int slot) {
        const DroppedItem& item = g_Map.m_DroppedItems[slot];
        // Row 3 of the draw matrix holds the translation, so element [3][1] is the drawn height.
        // It means something only once the item has been drawn.
        return item.matDraw.m[3][1] - item.fY;
    }

    int m_nSavedWidth = 512;
    int m_nSavedSize = 0;
    int m_nSavedMode = 0;
    OpenFrustum m_OpenFrustum;
};

TEST_F(MapDropsTest, CoinMeshByAmount) {
    // The amounts sit on both sides of each limit, and the limits belong to the smaller mesh: 30
    // coins still use mesh 0, 31 use mesh 1.
    const struct {
        int amount, mesh;
    } cases[] = {{1, 0}, {30, 0}, {31, 1}, {60, 1}, {61, 2}, {1000, 2}, {1001, 3}, {10000, 3}, {10001, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(CMap::CoinMeshForAmount(c.amount), c.mesh) << c.amount;
}

TEST_F(MapDropsTest, ADropLiesOnItsCellAndShowsAfterASecond) {
    // Row first here, unlike the occupancy grid. The height is set before the drop, because the
    // item is expected to lie at 37. The test puts the 0 back at its end.
    g_Map.m_HeightGrid[kDropOwnZ + 1][kDropOwnX + 2].height = 37;
    const int slot =
        Drop(kDropSword, 77, kDropOwnX + 2, kDropOwnZ + 1, DropCell(kDropOwnX + 2, kDropOwnZ + 1));
    ASSERT_EQ(slot, 0);
    const DroppedItem& item = g_Map.m_DroppedItems[slot];
    // A cell is 8 units wide and the item lies in its middle: column 22 gives 22 * 8 + 4 = 180.
    EXPECT_FLOAT_EQ(item.fX, (kDropOwnX + 2) * 8.0f + 4.0f);
    EXPECT_FLOAT_EQ(item.fY, 37.0f);
    EXPECT_FLOAT_EQ(item.fZ, (kDropOwnZ + 1) * 8.0f + 4.0f);
    const OccupancyCell& cell = DropGrid(kDropOwnX + 2, kDropOwnZ + 1);
    // Type 12 is the grid's mark for a dropped item, stored together with its code and id.
    EXPECT_EQ(cell.type, 12);
    EXPECT_TRUE(cell.IsOccupiedBy(kDropSword, 77));

    Draw(kDropT0 + 999);
    EXPECT_EQ(item.fArcProgress, 0.0f) << "not drawn in its first second";
    Draw(kDropT0 + 1001);
    EXPECT_GT(item.fArcProgress, 0.0f);
    // The zero arc only delays the bob by half a second of drawing.
    Draw(kDropT0 + 1500);
    EXPECT_FLOAT_EQ(Raised(slot), 0.0f);
    Draw(kDropT0 + 1600);
    // The bob follows the absolute frame time, not the age of the item. At 501600 ms the sine of
    // 501.6 is about -0.87, so the sword floats about 1.13 above its ground; the height stays
    // between 1 and 3.
    EXPECT_NEAR(Raised(slot), std::sin((kDropT0 + 1600) * 0.001f) + 2.0f, 1e-3f);
    g_Map.m_HeightGrid[kDropOwnZ + 1][kDropOwnX + 2].height = 0;
}

TEST_F(MapDropsTest, DropsThatChangeNothing) {
    // Valid cells run from 0 to 4095 on this map, so 64 * 64 = 4096 is the first one past its end.
    // The first case has a valid cell and fails on the mode alone.
    const struct {
        const char* what;
        int mode, cell;
    } ignored[] = {
        {"outside the world", CClientApp::kModeCharacterSelect, DropCell(5, 5)},
        {"a negative cell", CClientApp::kModeWorld, -1},
        {"a cell past the map", CClientApp::kModeWorld, kDropW * kDropW},
    };
    for (const auto& c : ignored) {
        g_App.m_nGameMode = c.mode;
        g_Map.AddDroppedItem(kDropSword, 1, 0, c.cell, c.cell);
        EXPECT_EQ(UsedSlots(), 0) << c.what;
    }
    g_App.m_nGameMode = CClientApp::kModeWorld;
    // Slots fill from 0 upwards. Each coin needs its own id, since code and id together tell one
    // item from another.
    for (int i = 0; i < CMap::kDroppedItems; ++i)
        ASSERT_EQ(Drop(kDropMoney, 1000 + i, kDropOwnX, kDropOwnZ, 5), i);
    // The same pair with another cell and amount is dropped again: the lookup finds slot 0, and
    // its value is still 5, so the first drop wins.
    ASSERT_EQ(Drop(kDropMoney, 1000, kDropOwnX + 1, kDropOwnZ, 999), 0) << "a duplicate";
    EXPECT_EQ(g_Map.m_DroppedItems[0].nValue, 5);
    // With all slots taken the new coin is not stored and nothing older is pushed out.
    EXPECT_EQ(Drop(kDropMoney, 5000, kDropOwnX, kDropOwnZ, 5), CMap::kDroppedItems) << "the 129th";
    EXPECT_EQ(UsedSlots(), CMap::kDroppedItems);
}

TEST_F(MapDropsTest, AnItemValueOutsideTheMapTakesTheMessageCell) {
    // The value 4103 is no cell of this map, so the item takes the cell it was dropped on, 22 * 64
    // + 20 = 1428.
    const int slot = Drop(kDropSword, 3, kDropOwnX, kDropOwnZ + 2, kDropW * kDropW + 7);
    ASSERT_LT(slot, CMap::kDroppedItems);
    EXPECT_EQ(g_Map.m_DroppedItems[slot].nValue, DropCell(kDropOwnX, kDropOwnZ + 2));
}

TEST_F(MapDropsTest, PickUpsSinkVanishOrTurnIntoLiveItems) {
    // Four neighbours with different ids, one for each way a pick-up can end. The last one is an
    // ordinary drop as well; it is the flag of its pick-up that turns it into a live item.
    const int sword = Drop(kDropSword, 1, kDropOwnX + 1, kDropOwnZ, DropCell(kDropOwnX + 1, kDropOwnZ));
    const int money = Drop(kDropMoney, 2, kDropOwnX + 2, kDropOwnZ, 500);
    const int crystal = Drop(kDropCrystal, 3, kDropOwnX + 3, kDropOwnZ, DropCell(kDropOwnX + 3, kDropOwnZ));
    const int live = Drop(kDropSword, 4, kDropOwnX + 4, kDropOwnZ, DropCell(kDropOwnX + 4, kDropOwnZ));
    // Two draws after the first second bring the items into their bob, so the pick-up starts from
    // a raised item.
    Draw(kDropT0 + 1600);
    Draw(kDropT0 + 1700);

    Now(kDropT0 + 2000);
    g_Map.TakeDroppedItem(kDropMoney, 2, 0);
    g_Map.TakeDroppedItem(kDropCrystal, 3, 0);
    // No draw lies between the pick-up and this check, so the slot is freed by the call itself.
    EXPECT_EQ(g_Map.m_DroppedItems[money].nItemCode, 0) << "money goes at once";
    EXPECT_EQ(g_Map.m_DroppedItems[crystal].nItemCode, 0) << "sub-type 13 goes at once";
    EXPECT_EQ(DropGrid(kDropOwnX + 2, kDropOwnZ).type, 0);
    EXPECT_EQ(DropGrid(kDropOwnX + 3, kDropOwnZ).type, 0);

    // The third argument chooses the end: with 0 the sword sinks and vanishes, with 1 it becomes a
    // live item.
    g_Map.TakeDroppedItem(kDropSword, 1, 0);
    g_Map.TakeDroppedItem(kDropSword, 4, 1);
    // The cell is freed at the pick-up, although the slot stays in use for another second while
    // the sword sinks.
    EXPECT_EQ(DropGrid(kDropOwnX + 1, kDropOwnZ).type, 0);
    const struct {
        int after;
        float sword; // its height above the ground, -1 freed
        bool liveSlot;
    } steps[] = {{100, 1.0f, true}, {200, 0.0f, true}, {999, 0.0f, true}, {1001, -1.0f, false}};
    // The times must rise, since each draw builds on the one before. The sword is 1 unit high
    // after 100 ms, on the ground at 200 ms, and its slot is free at 1001 ms.
    for (const auto& s : steps) {
        Draw(kDropT0 + 2000 + static_cast<uint32_t>(s.after));
        if (s.sword < 0.0f) {
            EXPECT_EQ(g_Map.m_DroppedItems[sword].nItemCode, 0) << s.after;
        } else {
            EXPECT_NEAR(Raised(sword), s.sword, 1e-3f) << s.after;
        }
        EXPECT_EQ(g_Map.m_DroppedItems[live].nItemCode != 0, s.liveSlot) << s.after;
        if (s.after == 999) {
            EXPECT_LE(std::abs(Raised(live)), 0.5f) << "wobbling";
        }
    }
    // FindNpc answers 256 when no NPC has the pair. The hand-over happens in the draw at 1001 ms,
    // the same one that frees the item slot.
    const int slot = g_Map.FindNpc(kDropSword, 4);
    ASSERT_NE(slot, 256) << "handed over as a live item";
    // The race tells the table's own creatures apart: -2 is a live item, -3 a horse, -4 and -5 the
    // two types of summon.
    EXPECT_EQ(g_Map.m_NpcInfo[slot].race, -2);
    EXPECT_EQ(g_Map.m_NpcInfo[slot].cell, DropCell(kDropOwnX + 4, kDropOwnZ));
    EXPECT_EQ(g_Map.m_NpcTable[slot].m_EventAction.code, 297) << "with its appear action";
    // The pick-up had emptied this cell; the live item takes it again under the same code and id.
    EXPECT_TRUE(DropGrid(kDropOwnX + 4, kDropOwnZ).IsOccupiedBy(kDropSword, 4));
}

TEST_F(MapDropsTest, FarItemsAreFreedAtTheNextDrawOrRefresh) {
    // The limit lies between 31 and 32 cells: column 51 is kept, column 52 is freed. The money
    // tests the same limit along z.
    const int near = Drop(kDropSword, 1, kDropOwnX + 31, kDropOwnZ, DropCell(kDropOwnX + 31, kDropOwnZ));
    const int far = Drop(kDropSword, 2, kDropOwnX + 32, kDropOwnZ, DropCell(kDropOwnX + 32, kDropOwnZ));
    const int farMoney = Drop(kDropMoney, 3, kDropOwnX, kDropOwnZ + 32, 7);
    // A refresh judges the distance at once, without waiting for the item's first second.
    g_Map.RefreshDroppedItems();
    EXPECT_NE(g_Map.m_DroppedItems[near].nItemCode, 0);
    EXPECT_EQ(g_Map.m_DroppedItems[far].nItemCode, 0);
    EXPECT_EQ(g_Map.m_DroppedItems[farMoney].nItemCode, 0);

    // One step to the west makes the distance of the near sword 51 - 19 = 32, just out of range.
    g_Pc.m_MyEntry.nCell = DropCell(kDropOwnX - 1, kDropOwnZ);
    Draw(kDropT0 + 500);
    EXPECT_NE(g_Map.m_DroppedItems[near].nItemCode, 0) << "not drawn yet, not judged";
    Draw(kDropT0 + 1001);
    EXPECT_EQ(g_Map.m_DroppedItems[near].nItemCode, 0);
}

TEST_F(MapDropsTest, RemovalFreesTheSlotAndItsCell) {
    const int slot = Drop(kDropSword, 1, kDropOwnX + 1, kDropOwnZ, DropCell(kDropOwnX + 1, kDropOwnZ));
    // The hover index is set by hand. Removal has to reset it to -1, or it would go on naming a
    // slot that is free.
    g_Map.m_nHoveredDroppedItem = slot;
    g_Map.RemoveDroppedItem(DropCell(kDropOwnX + 1, kDropOwnZ), kDropSword, 1);
    EXPECT_EQ(g_Map.m_DroppedItems[slot].nItemCode, 0);
    EXPECT_EQ(g_Map.m_nHoveredDroppedItem, -1);
    EXPECT_EQ(DropGrid(kDropOwnX + 1, kDropOwnZ).type, 0);
    // A removal naming a cell outside the map frees the slot and touches no cell.
    for (int cell : {-5, kDropW * kDropW + 3}) {
        Drop(kDropSword, 2, kDropOwnX + 1, kDropOwnZ, DropCell(kDropOwnX + 1, kDropOwnZ));
        g_Map.RemoveDroppedItem(cell, kDropSword, 2);
        EXPECT_EQ(UsedSlots(), 0) << cell;
        // Removal clears the cell named by the message, not the one the item remembers, so the
        // mark of the item stays here.
        EXPECT_EQ(DropGrid(kDropOwnX + 1, kDropOwnZ).type, 12) << cell;
        // The leftover mark is cleared by hand, so the next pass starts from an empty cell.
        g_Map.m_OccupancyGrid[kDropOwnX + 1][kDropOwnZ].Clear();
    }
    // Each removed pair was known, so the server is not asked about it.
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(MapDropsTest, MessagesForUnknownPairsReachTheLiveItems) {
    // A live drop becomes a creature at once, without its appear action.
    g_Map.AddDroppedItem(kDropSword, 50, 1, DropCell(kDropOwnX + 2, kDropOwnZ + 2), 0);
    // A drop flagged as live never takes an item slot; it goes straight into the NPC table.
    EXPECT_EQ(UsedSlots(), 0);
    const int slot = g_Map.FindNpc(kDropSword, 50);
    ASSERT_NE(slot, 256);
    EXPECT_EQ(g_Map.m_NpcInfo[slot].race, -2);
    EXPECT_EQ(g_Map.m_NpcTable[slot].m_LinkInfo.byDisplay, 1);
    EXPECT_NE(g_Map.m_NpcTable[slot].m_EventAction.code, 297);
    EXPECT_TRUE(DropGrid(kDropOwnX + 2, kDropOwnZ + 2).IsOccupiedBy(kDropSword, 50));
    // Creating a present pair again gives back its slot. The NPC count at the end of the test
    // shows that no second one was added.
    EXPECT_EQ(g_Map.CreateLiveItem(kDropSword, 50, DropCell(1, 1), 1), slot) << "the present one";

    // No item slot holds this pair, so the pick-up goes on to the live item and starts its death.
    // The grid cell is freed at once, while the NPC stays in the table.
    g_Map.TakeDroppedItem(kDropSword, 50, 1);
    EXPECT_EQ(g_Map.m_NpcTable[slot].m_Action.code, 298) << "its death";
    EXPECT_EQ(DropGrid(kDropOwnX + 2, kDropOwnZ + 2).type, 0);
    EXPECT_TRUE(TakeSent().empty());

    // Removal, pick-up and live item death all end in the same request when neither table knows
    // the pair.
    for (int i = 0; i < 3; ++i) {
        if (i == 0)
            g_Map.RemoveDroppedItem(DropCell(3, 3), kDropSword, 51);
        else if (i == 1)
            g_Map.TakeDroppedItem(kDropSword, 51, 0);
        else
            g_Map.LiveItemDeath(kDropSword, 51, 0);
        const std::vector<Bytes> sent = TakeSent();
        ASSERT_EQ(sent.size(), 1u) << i;
        // The message number is stored low byte first: 391 is 135 + 1 * 256. Byte 8 holds the
        // sub-code, and the id comes before the item code.
        EXPECT_EQ(sent[0][0] | sent[0][1] << 8, 391);
        EXPECT_EQ(sent[0][8], 2);
        EXPECT_EQ(IntAt(sent[0], 12), 51);
        EXPECT_EQ(IntAt(sent[0], 16), kDropSword);
    }
    EXPECT_EQ(g_Map.m_nNpcCount, 1);
}

TEST_F(MapDropsTest, TheDispatcherRoutesTheDropMessages) {
    // The drop message carries the code at 8, the id at 12, the cell at 16 and the value at 28.
    // The rest stays 0, which also makes it an ordinary drop and not a live one.
    Bytes drop(32, 0);
    auto put = [](Bytes& m, size_t at, int32_t v) { std::memcpy(m.data() + at, &v, 4); };
    drop[0] = 286 & 0xFF;
    drop[1] = 286 >> 8;
    put(drop, 8, kDropSword);
    put(drop, 12, 61);
    put(drop, 16, DropCell(kDropOwnX, kDropOwnZ + 3));
    put(drop, 28, DropCell(kDropOwnX, kDropOwnZ + 3));
    Dispatch(drop);
    const int slot = g_Map.FindDroppedItem(0, kDropSword, 61);
    ASSERT_LT(slot, CMap::kDroppedItems);
    Bytes take(16, 0);
    take[0] = 307 & 0xFF;
    take[1] = 307 >> 8;
    put(take, 8, kDropSword);
    put(take, 12, 61);
    // The pick-up notes the frame time as the start of the vanishing, so the clock has to move
    // before the message is dispatched.
    Now(kDropT0 + 10);
    Dispatch(take);
    EXPECT_EQ(g_Map.m_DroppedItems[slot].dwVanishStart, kDropT0 + 10);
    EXPECT_EQ(g_Map.m_DroppedItems[slot].byVanishState, 0);
    Bytes remove(24, 0);
    remove[0] = 289 & 0xFF;
    remove[1] = 289 >> 8;
    put(remove, 8, kDropSword);
    put(remove, 12, 61);
    put(remove, 16, DropCell(kDropOwnX, kDropOwnZ + 3));
    // The item is already vanishing; removal does not wait for that to finish.
    Dispatch(remove);
    EXPECT_EQ(UsedSlots(), 0);
}

// Adds players to act as masters and control over the animation frame, on the same 64-cell map.
class MapCreaturesTest : public MapDropsTest {
protected:
    // Enters a player directly into the table. A summon needs its master there; the tests set the
    // id back to -1 themselves to make the master leave.
    static int Master(int slot, int unique, int x, int z) {
        PcTableEntry& entry = g_Pc.m_PcTable[slot];
        entry.nUnique = unique;
        entry.nCell = DropCell(x, z);
        return slot;
    }
    // Puts an NPC at frame 5 of 5, its motion ended, or at frame 2, still in the middle. The
    // chosen motion and frame are what RemoveFinishedNpcs judges.
    static void SetFrame(int slot, int motion, bool ended) {
        CCharacter& chr = g_Map.m_NpcTable[slot];
        chr.m_nMotion = motion;
        chr.m_nFrameLast = 5;
        chr.m_nFrame = ended ? 5 : 2;
        chr.m_dwFrameStart = kDropT0;
        chr.m_fFrameTime = 1000000.0f; // the step stays between frames
    }
};

TEST_F(MapCreaturesTest, SummonsStandBesideTheirAnchor) {
    Master(3, 4001, 10, 12);
    // Type 1 stands beside its master, so the target arguments stay 0.
    EXPECT_EQ(g_Map.CreateSummon(87, 0, 0, 4001, 1), 1);
    const int first = g_Map.FindNpcByKindAndMaster(87, 4001);
    ASSERT_NE(first, 256);
    const NpcInfo& info = g_Map.m_NpcInfo[first];
    EXPECT_EQ(info.race, -4);
    // A summon has no id of its own; it is found by its kind and its master.
    EXPECT_EQ(info.uniq, -1);
    // The table keeps the master's own cell, while the model stands two cells further east, at 12
    // * 8 + 4 = 100.
    EXPECT_EQ(info.cell, DropCell(10, 12));
    EXPECT_EQ(std::string(info.name), Cp("소환수"));
    EXPECT_EQ(g_Map.m_NpcTable[first].m_EventAction.code, 297);
    EXPECT_FLOAT_EQ(g_Map.m_NpcTable[first].m_matWorld.m[3][0], 12 * 8.0f + 4.0f) << "two cells east";
    EXPECT_EQ(DropGrid(10, 12).type, 0) << "the grid ignores summons";

    // The refusal also answers 1, so the NPC count is what shows that nothing was added.
    EXPECT_EQ(g_Map.CreateSummon(87, 0, 0, 4001, 1), 1) << "a second one is refused";
    EXPECT_EQ(g_Map.m_nNpcCount, 1);

    // Type 2 beside a target NPC, at the row's end held to its last column.
    const int target = g_Map.CreateHorse(5, 600, DropCell(kDropW - 1, 4), 0);
    ASSERT_NE(target, 256);
    EXPECT_EQ(g_Map.CreateSummon(300, 5, 600, 9000, 2), 1);
    const int second = g_Map.FindNpcByKindAndMaster(300, 9000);
    ASSERT_NE(second, 256);
    EXPECT_EQ(g_Map.m_NpcInfo[second].race, -5);
    // The stored cell is simply the target's plus 2: 319 + 2 = 321, a number that belongs to the
    // next row. The drawn position is held to column 63 of row 4, x = 508 and z = 36.
    EXPECT_EQ(g_Map.m_NpcInfo[second].cell, DropCell(kDropW - 1, 4) + 2);
    EXPECT_FLOAT_EQ(g_Map.m_NpcTable[second].m_matWorld.m[3][0], (kDropW - 1) * 8.0f + 4.0f);
    EXPECT_FLOAT_EQ(g_Map.m_NpcTable[second].m_matWorld.m[3][2], 4 * 8.0f + 4.0f);

    // A missing master or target and a negative kind give -1. An unknown type gives 1 like a
    // success, yet adds nothing: the count stays at two summons and the horse.
    const struct {
        const char* what;
        int kind, targetKind, target, master, type, result;
    } refused[] = {
        {"negative kind", -1, 0, 0, 4001, 1, -1},
        {"absent master", 88, 0, 0, 4999, 1, -1},
        {"absent target player", 88, -1, 4999, 9000, 2, -1},
        {"absent target NPC", 88, 5, 601, 9000, 2, -1},
        {"another type", 88, 0, 0, 4001, 3, 1},
    };
    for (const auto& c : refused)
        EXPECT_EQ(g_Map.CreateSummon(c.kind, c.targetKind, c.target, c.master, c.type), c.result) << c.what;
    EXPECT_EQ(g_Map.m_nNpcCount, 3);

    EXPECT_EQ(g_Map.DeleteSummon(87, 4001), 1);
    // The answer is 11 when there is no such summon left to delete.
    EXPECT_EQ(g_Map.DeleteSummon(87, 4001), 11);
    EXPECT_EQ(g_Map.m_nNpcCount, 2);
    g_Pc.m_PcTable[3].nUnique = -1;
}

TEST_F(MapCreaturesTest, OneSummonLeavesAFrameWhenMastersLeave) {
    for (int i = 0; i < 3; ++i) {
        Master(i, 4100 + i, 10 + i, 10);
        ASSERT_EQ(g_Map.CreateSummon(87, 0, 0, 4100 + i, 1), 1);
    }
    for (int i = 0; i < 3; ++i)
        g_Pc.m_PcTable[i].nUnique = -1;
    // Each call removes a single summon whose master is gone, so three of them need three frames.
    for (int frame = 1; frame <= 3; ++frame) {
        // Running motions are held in the middle, so a summon can leave here only because its
        // master is absent. Removed slots are skipped.
        for (int slot = 0; slot < 3; ++slot)
            if (g_Map.m_NpcTable[slot].m_bActive != 0)
                SetFrame(slot, 0, false);
        g_Map.RemoveFinishedNpcs();
        EXPECT_EQ(g_Map.m_nNpcCount, 3 - frame) << frame;
    }
}

TEST_F(MapCreaturesTest, TargetSummonsEndByTheirKind) {
    // Most kinds go when their motion ends. Kind 206 first plays motion 10 and goes at the end of
    // that one, and 205 stays even when its motion has ended.
    const struct {
        int kind, motion;
        bool ended;
        bool gone;
    } cases[] = {
        {205, 0, true, false}, // no motion test
        {206, 0, true, false}, // its end motion starts
        {206, 10, true, true}, {206, 10, false, false}, {300, 0, true, true}, {300, 0, false, false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(g_Map.CreateSummon(c.kind, -1, 9000, 9000, 2), 1) << c.kind;
        const int slot = g_Map.FindNpcByKindAndMaster(c.kind, 9000);
        SetFrame(slot, c.motion, c.ended);
        g_Map.RemoveFinishedNpcs();
        const bool gone = g_Map.FindNpcByKindAndMaster(c.kind, 9000) == 256;
        EXPECT_EQ(gone, c.gone) << c.kind << " motion " << c.motion;
        // A summon that stayed is deleted by hand, because a second one of the same kind and
        // master would be refused.
        if (!gone)
            g_Map.DeleteSummon(c.kind, 9000);
    }
}

TEST_F(MapCreaturesTest, HorsesAppearTameDieAndAreSold) {
    const int horse = g_Map.CreateHorse(19, 700, DropCell(30, 30), 1234);
    ASSERT_NE(horse, 256);
    EXPECT_EQ(g_Map.CreateHorse(19, 700, DropCell(2, 2), 0), horse) << "the present one";
    EXPECT_EQ(g_Map.m_NpcInfo[horse].race, -3);
    EXPECT_EQ(g_Map.m_NpcInfo[horse].equipItem0, 1234);
    EXPECT_EQ(g_Map.m_nNpcCount, 1);

    // Set by hand, so the 0 expected after the conversion shows that the conversion itself resets
    // it.
    g_Map.m_NpcTable[horse].m_LinkInfo.byDisplay = 1;
    EXPECT_EQ(g_Map.ConvertHorse(19, 700), horse);
    EXPECT_EQ(g_Map.m_NpcInfo[horse].idx, 6);
    EXPECT_EQ(g_Map.m_NpcTable[horse].m_LinkInfo.byDisplay, 0);
    EXPECT_EQ(g_Map.ConvertHorse(19, 701), 256);

    // Not a horse: nothing, not even the debug line.
    g_DebugConsole.SetEnabled(true);
    // The console is on, so a death that was accepted would write its line. A live item, -1 and
    // 256 are all turned away before that.
    const int liveItem = g_Map.CreateLiveItem(kDropSword, 9, DropCell(31, 31), 0);
    ::testing::internal::CaptureStderr();
    g_Map.OnHorseDeath(liveItem, 0);
    g_Map.OnHorseDeath(-1, 1);
    g_Map.OnHorseDeath(256, 1);
    g_Map.DeleteHorseNpc(liveItem, 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(g_Map.m_NpcTable[liveItem].m_Action.code, 298);
    EXPECT_EQ(g_Map.m_nNpcCount, 2);

    // The cell is marked by hand, so that the death has a mark to clear.
    g_Map.MarkActorCells(12, horse, DropCell(30, 30), 0);
    ::testing::internal::CaptureStderr();
    // With 0 the horse plays its death and keeps its slot; the later call with 1 resets the slot
    // to its defaults.
    g_Map.OnHorseDeath(horse, 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(g_Map.m_NpcTable[horse].m_Action.code, 298);
    EXPECT_EQ(DropGrid(30, 30).type, 0);
    g_Map.OnHorseDeath(horse, 1);
    EXPECT_EQ(g_Map.m_NpcInfo[horse].race, NpcInfo{}.race);

    const int sold = g_Map.CreateHorse(19, 702, DropCell(40, 40), 0);
    g_Map.MarkActorCells(12, sold, DropCell(40, 40), 0);
    // The NPC is removed either way; the flag decides only about its grid cells.
    g_Map.DeleteHorseNpc(sold, 0);
    EXPECT_EQ(DropGrid(40, 40).type, 12) << "cells kept without the flag";
    EXPECT_EQ(g_Map.m_NpcTable[sold].m_bActive, 0);
    EXPECT_EQ(g_Map.m_nNpcCount, 1);
}

} // namespace
