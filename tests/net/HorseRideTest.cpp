// Riding through the dispatcher and the own requests, on a small map (16
// cells a row): the mount pose, taming, mounting (the walk-in and at once),
// the dismount request and its answer, a horse's death under its rider.
#include "SessionFixture.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "fixtures/ObservedCalls.h"
#include "player/PcManager.h"
#include "world/Map.h"
#include "world/OccupancyCell.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace horseridetest {

using namespace sessiontest;
using Calls = std::vector<std::string>;

// Sixteen cells a row keeps the numbers small enough to follow by hand: the map has 16 x 16 = 256
// cells, with indices 0 to 255. The fixture gives this width to g_Pc and half of it to g_Map, so
// the two must change together.
constexpr int kMapW = 16;
constexpr int kMe = 5100;
constexpr int kOther = 7001;
// The fixed slot of the other player in both g_Pc.m_PcTable and g_Pc.m_PcCharacter; the tests
// reach its entry and its character through this one index.
constexpr int kOtherIndex = 5;
constexpr int kRiddenKind = 6; // the ridden code of free kinds 5, 19, 20

// Row-major cell index, so Cell(4, 3) is 3 * 16 + 4 = 52. The way back is cell % kMapW for x and
// cell / kMapW for z. Nothing is range checked here.
int Cell(int x, int z) {
    return z * kMapW + x;
}

// Writes the type low byte first, so 355 (0x163) becomes 0x63, 0x01. The rest stays zero, which
// means a field that a test does not set reads as 0. The size covers the whole message, and the
// payload begins at byte 8.
Bytes Msg(uint16_t type, size_t size) {
    Bytes m(size, 0);
    m[0] = static_cast<uint8_t>(type);
    m[1] = static_cast<uint8_t>(type >> 8);
    return m;
}

// The offset counts from the start of the message, and at + 4 must not pass its end, since the
// copy is not checked.
void PutInt(Bytes& m, size_t at, int32_t v) {
    std::memcpy(m.data() + at, &v, 4);
}

// SM_TAMING_HORSE (372) and SM_HORSE_RIDE (355) share their layout.
Bytes MsgRide(uint16_t type, uint16_t result, int rider, int kind, int horse) {
    // An 8-byte header, the 16-bit result at 8, two bytes left zero, then rider, kind and horse id
    // as ints at 12, 16 and 20, which ends at 24.
    Bytes m = Msg(type, 24);
    m[8] = static_cast<uint8_t>(result);
    m[9] = static_cast<uint8_t>(result >> 8);
    PutInt(m, 12, rider);
    PutInt(m, 16, kind);
    PutInt(m, 20, horse);
    return m;
}

// Like the ride message but with the target cell put in at 16, which moves the kind to 20 and the
// horse id to 24. Result 0 grants the dismount.
Bytes Msg351(uint16_t result, int rider, int cell, int kind, int id) {
    Bytes m = Msg(351, 28);
    m[8] = static_cast<uint8_t>(result);
    PutInt(m, 12, rider);
    PutInt(m, 16, cell);
    PutInt(m, 20, kind);
    PutInt(m, 24, id);
    return m;
}

std::string SystemMessage(int n) {
    return "CInterfaceManager::ShowSystemMessage(" + std::to_string(n) + ")";
}

// The system messages shown since the last look.
Calls Messages() {
    Calls out;
    // Taking the calls empties the record, so calls of other kinds are dropped with this look and
    // a second look shows only what came after it.
    for (const std::string& c : TakeObservedCalls())
        if (c.rfind("CInterfaceManager::ShowSystemMessage", 0) == 0)
            out.push_back(c);
    return out;
}

// Reads the angle back from the first row of a turn about the vertical axis, (cos, 0, -sin), hence
// the minus sign. The result lies between -pi and pi.
float Yaw(const plat::Matrix4& m) {
    return std::atan2(-m.m[0][2], m.m[0][0]);
}

// Puts the global player, map and horse tables into a small known world, from which the tests
// dispatch a server message or call g_Pc directly and then read those tables, the observed calls
// and the sent packets. A ride is kept in two places that must agree: the link between rider and
// horse slot, and the horse state and mode in the player's table entry. Because the state is
// global, tests with several cases call TearDown and SetUp themselves to start each one afresh.
class HorseRideTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // Saved before it is overwritten. A test that calls SetUp again must call TearDown first,
        // or the world mode set below would be saved as the mode to restore.
        m_nSavedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        g_Pc.m_nMapWidth = kMapW;
        g_Map.m_nMapSize = kMapW / 2;
        g_Map.DeleteAllNpcs();
        g_Map.m_nNpcCount = 0;
        g_Map.ClearOccupancy();
        // No current horse: the taming test relies on this to get message 72.
        g_HorseList.m_nCurrent = -1;
        g_HorseList.m_byCount = 0;
        CPcManager::InitPcEntry(g_Pc.m_MyEntry);
        g_Pc.m_MyEntry.nUnique = kMe;
        g_Pc.m_MyEntry.nIndex = 0;
        // Both cells start equal, so there is no last step yet; a ride message or the test itself
        // creates one. The pair matters because the step from nPrevCell to nCell decides how a
        // rider mounts and on which side it gets down.
        g_Pc.m_MyEntry.nPrevCell = g_Pc.m_MyEntry.nCell = Cell(4, 4);
        CMyCharacter& me = g_Pc.m_MyCharacter;
        me.m_LinkInfo.Clear();
        // The same value goes into the link of a horse to say that its rider is the own character
        // and not a slot of the player table.
        me.m_nTableIndex = CCharacter::kOwnIndex;
        me.CreatePcState();
        me.ResetActions();
        me.m_Pos.SetCell(4, 4);
        me.m_nDir = 1;
        g_Pc.ClearAllPcs();
        // Must follow ClearAllPcs, which would wipe the entry again. Cell (10, 10) is well away
        // from the own character at (4, 4), so their marks in the grid do not mix.
        AddOther(Cell(10, 10));
        // Calls and packets caused by the setup itself are thrown away; otherwise the exact counts
        // in the tests would include them.
        TakeObservedCalls();
        TakeSent();
    }
    // Undoes the setup on the shared globals, with the base class last. Several tests also call it
    // in mid-run, so it must leave a state from which SetUp can start again.
    void TearDown() override {
        g_Pc.ClearAllPcs();
        g_Pc.m_MyCharacter.m_LinkInfo.Clear();
        g_Pc.m_MyCharacter.ResetActions();
        g_Pc.m_MyEntry.nUnique = -1;
        g_Pc.m_nMapWidth = 512;
        g_Map.DeleteAllNpcs();
        g_Map.ClearOccupancy();
        g_Map.m_nMapSize = 0;
        g_Map.m_nNpcCount = 0;
        g_HorseList.m_nCurrent = -1;
        g_HorseList.m_byCount = 0;
        g_App.m_nGameMode = m_nSavedMode;
        SessionTest::TearDown();
    }

    // Another player in the table, its character in use.
    static void AddOther(int cell) {
        // Writes the slot directly instead of going through a message, so the index is known
        // beforehand. Entry and character are both filled, and m_nTableIndex ties the character
        // back to its entry.
        PcTableEntry& e = g_Pc.m_PcTable[kOtherIndex];
        CPcManager::InitPcEntry(e);
        e.nUnique = kOther;
        e.nIndex = 0;
        e.nJob = 4;
        e.nPrevCell = e.nCell = cell;
        CCharacter& chr = g_Pc.m_PcCharacter[kOtherIndex];
        chr.m_bPC = 1;
        chr.m_nTableIndex = kOtherIndex;
        chr.m_bActive = 1;
        chr.m_LinkInfo.Clear();
        chr.CreatePcState();
        chr.m_Pos.SetCell(cell % kMapW, cell / kMapW);
    }
    // A horse NPC standing at the cell, facing nDir: its slot.
    static int Horse(int kind, int id, int cell, int nDir) {
        // The checks are EXPECT and not ASSERT because ASSERT returns without a value and so needs
        // a void function. Valid slots run from 0 to kNpcSlots - 1; kNpcSlots itself is what
        // FindHorse gives for a horse it does not find.
        const int slot = g_Map.CreateHorse(kind, id, cell, 0);
        EXPECT_GE(slot, 0);
        EXPECT_LT(slot, CMapBase::kNpcSlots);
        // Set after creation because CreateHorse is not given a direction, and both the mount pose
        // and the dismount side depend on it.
        g_Map.m_NpcTable[slot].m_nDir = static_cast<uint8_t>(nDir);
        return slot;
    }
    // The grid is indexed by x first and then z, the other way round from Cell's rows. In these
    // tests 0 is a free cell, 12 one held by a horse and 13 one held by the other player.
    static int8_t Occupancy(int cell) { return g_Map.m_OccupancyGrid[cell % kMapW][cell / kMapW].type; }
    // The own character on its horse in the slot (mounted at once).
    static void RideOwn(int slot) {
        // Links both ways, rider to slot and slot to rider. State 1 with mode 0 means sitting on
        // the horse; state 1 with mode 1 means the horse stands beside its rider.
        CMyCharacter& me = g_Pc.m_MyCharacter;
        me.m_LinkInfo.link = 1;
        me.m_LinkInfo.lkIdx = slot;
        g_Map.m_NpcTable[slot].m_LinkInfo.lkIdx = CCharacter::kOwnIndex;
        g_Pc.m_MyEntry.byHorseState = 1;
        g_Pc.m_MyEntry.nHorseMode = 0;
    }

    int m_nSavedMode = 0;
};

TEST_F(HorseRideTest, MountPoseRows) {
    // Slightly short of pi/2 and pi. EXPECT_FLOAT_EQ allows only a few units in the last place, so
    // the exact constants would fail here.
    constexpr float Q = 1.5705f, H = 3.1410f;
    const struct {
        // d is the direction of the rider's step and h the horse's facing before the mount. In the
        // rows with an odd d the horse ends across the step: case 1 when its new direction is d +
        // 2, case 0 when it is d - 2, modulo 8. Step 7 with horse 2 gives 7 + 2 = 9, so direction
        // 1 and case 1. The even, diagonal steps give one fixed pose and case 2.
        int d, h;
        float a, b;
        int c, kase;
    } rows[] = {
        {1, 1, -Q, 0, 3, 1}, {1, 5, -Q, 0, 3, 1}, {1, 0, Q, 0, 7, 0},  {1, 6, Q, 0, 7, 0},
        {3, 3, H, -Q, 5, 1}, {3, 7, H, -Q, 5, 1}, {3, 2, 0, -Q, 1, 0}, {3, 0, 0, -Q, 1, 0},
        {5, 1, -Q, H, 3, 0}, {5, 5, -Q, H, 3, 0}, {5, 6, Q, H, 7, 1},  {5, 0, Q, H, 7, 1},
        {7, 3, H, Q, 5, 0},  {7, 7, H, Q, 5, 0},  {7, 2, 0, Q, 1, 1},  {7, 1, 0, Q, 1, 1},
        {0, 3, -Q, 0, 1, 2}, {2, 7, -Q, 0, 1, 2}, {4, 0, -Q, 0, 1, 2}, {6, 5, -Q, 0, 1, 2},
    };
    for (const auto& r : rows) {
        const CPcManager::MountPose p = CPcManager::ComputeMountPose(r.d, r.h);
        const std::string what = "d " + std::to_string(r.d) + " h " + std::to_string(r.h);
        EXPECT_FLOAT_EQ(p.fHorseYaw, r.a) << what;
        EXPECT_EQ(p.nDir, r.c) << what;
        EXPECT_EQ(p.nCase, r.kase) << what;
        // Case 2 puts the rider straight onto the horse, so its own yaw is not checked and the 0
        // in that column is only a filler.
        if (p.nCase != 2) {
            EXPECT_FLOAT_EQ(p.fRiderYaw, r.b) << what;
        }
    }
}

TEST_F(HorseRideTest, OwnRiderWalksIntoTheMountOrSitsAtOnce) {
    CMyCharacter& me = g_Pc.m_MyCharacter;
    // A step in direction 1 (north, z - 1) onto a horse facing 3: case 1.
    const int target = Cell(4, 3);
    const int slot = Horse(kRiddenKind, 800, target, 3);
    g_Map.MarkActorCells(12, slot, target, 0);
    // Guards the check at the end of this part: if the cell were not marked now, finding it free
    // later would prove nothing.
    ASSERT_EQ(Occupancy(target), 12);
    Dispatch(MsgRide(355, 0, kMe, kRiddenKind, 800));
    const CCharacter& horse = g_Map.m_NpcTable[slot];
    // The step is 1 and the horse faces 3, so the pose turns it to -1.5705. The tolerance covers
    // the way through sine, cosine and back.
    EXPECT_NEAR(Yaw(horse.m_matWorld), -1.5705f, 1e-4);
    // Cells are 8 units wide and the horse stands at the centre: 4 * 8 + 4 = 36 in x and 3 * 8 + 4
    // = 28 in z.
    EXPECT_FLOAT_EQ(horse.m_matWorld.m[3][0], 4 * 8.0f + 4.0f);
    EXPECT_FLOAT_EQ(horse.m_matWorld.m[3][2], 3 * 8.0f + 4.0f);
    EXPECT_EQ(horse.m_nDir, 3);
    EXPECT_EQ(me.m_nDir, 3);
    EXPECT_EQ(me.m_Action.code, 355) << "the rider walks into the mount";
    EXPECT_EQ(me.m_LinkInfo.link, 1);
    EXPECT_EQ(me.m_LinkInfo.lkIdx, slot);
    // The cell that was left is kept as the previous one; a later dismount derives the rider's
    // last step from it.
    EXPECT_EQ(g_Pc.m_MyEntry.nPrevCell, Cell(4, 4));
    EXPECT_EQ(g_Pc.m_MyEntry.nCell, target);
    EXPECT_EQ(g_Pc.m_MyEntry.byHorseState, 1);
    EXPECT_EQ(g_Pc.m_MyEntry.nHorseMode, 0);
    EXPECT_EQ(Occupancy(target), 0) << "the own horse's cell is free";

    // A diagonal step: on the horse at once.
    TearDown();
    // A fresh world inside the same test. The reference to the own character stays valid because
    // it names a global object.
    SetUp();
    const int diagonal = Cell(5, 5);
    const int slot2 = Horse(kRiddenKind, 801, diagonal, 0);
    // The kind is -1 here, and the horse is still found by its id 801.
    Dispatch(MsgRide(355, 0, kMe, -1, 801));
    const CCharacter& horse2 = g_Map.m_NpcTable[slot2];
    EXPECT_EQ(me.m_LinkInfo.link, 1);
    EXPECT_EQ(me.m_LinkInfo.lkIdx, slot2);
    EXPECT_EQ(horse2.m_LinkInfo.lkIdx, CCharacter::kOwnIndex);
    EXPECT_EQ(me.m_Action.code, 0);
    EXPECT_EQ(me.m_nDir, 1);
    // Compared byte for byte: the rider takes over the horse's matrix itself, not one computed to
    // be nearly the same.
    EXPECT_EQ(std::memcmp(&me.m_matWorld, &horse2.m_matWorld, sizeof(plat::Matrix4)), 0);
    EXPECT_EQ(me.m_Pos.cell[0].cellX, 5);
    EXPECT_EQ(me.m_Pos.cell[0].cellZ, 5);
}

TEST_F(HorseRideTest, AnotherRiderMountsOnlyAHorse) {
    CCharacter& rider = g_Pc.m_PcCharacter[kOtherIndex];
    PcTableEntry& e = g_Pc.m_PcTable[kOtherIndex];
    g_Map.MarkActorCells(13, kOtherIndex, e.nCell, 1);
    ASSERT_EQ(Occupancy(e.nCell), 13);
    // The own queued ride on this horse is over.
    g_Pc.m_MyCharacter.m_NextAction.Clear();
    g_Pc.m_MyCharacter.m_NextAction.code = 354;
    // The queued ride names horse 802, the same one the other player is about to mount; that match
    // is what ends it.
    g_Pc.m_MyCharacter.m_NextAction.uniq = 802;
    const int slot = Horse(kRiddenKind, 802, Cell(11, 11), 0);
    Dispatch(MsgRide(355, 0, kOther, kRiddenKind, 802));
    EXPECT_EQ(g_Pc.m_MyCharacter.m_NextAction.code, 0);
    EXPECT_EQ(rider.m_LinkInfo.link, 1) << "diagonal: mounted at once";
    EXPECT_EQ(rider.m_LinkInfo.lkIdx, slot);
    EXPECT_EQ(g_Map.m_NpcTable[slot].m_LinkInfo.lkIdx, kOtherIndex);
    // The id changes from 802 to 7001, so from here on the mounted horse is known by its rider and
    // no longer by its own id.
    EXPECT_EQ(g_Map.m_NpcInfo[slot].uniq, kOther) << "the horse carries its rider's id";
    EXPECT_EQ(e.nPrevCell, Cell(10, 10));
    EXPECT_EQ(e.nCell, Cell(11, 11));
    EXPECT_EQ(e.byHorseState, 1);
    EXPECT_EQ(e.nHorseMode, 0);
    EXPECT_EQ(Occupancy(Cell(10, 10)), 0) << "the rider's old cells are cleared";

    // A rider absent from the table leaves the horse as it is.
    const int free = Horse(kRiddenKind, 803, Cell(12, 12), 0);
    Dispatch(MsgRide(355, 0, 9999, kRiddenKind, 803));
    // A link of -1 means no rider. Together with the id still being 803, it shows that the message
    // stopped before it touched the horse.
    EXPECT_EQ(g_Map.m_NpcTable[free].m_LinkInfo.lkIdx, -1);
    EXPECT_EQ(g_Map.m_NpcInfo[free].uniq, 803);
}

TEST_F(HorseRideTest, RefusalsAndAMissingHorseStop) {
    CMyCharacter& me = g_Pc.m_MyCharacter;
    me.m_NextAction.code = 354;
    Dispatch(MsgRide(355, 2, kMe, kRiddenKind, 804));
    EXPECT_EQ(me.m_NextAction.code, 0);
    // The refusal ends the queued ride and shows message 79. Horse 804 was never created, and the
    // answer does not depend on it.
    EXPECT_EQ(Messages(), Calls{SystemMessage(79)});
    EXPECT_EQ(me.m_LinkInfo.link, 0);

    // No such horse: the own rider stays, a table rider goes.
    Dispatch(MsgRide(355, 0, kMe, kRiddenKind, 805));
    EXPECT_EQ(g_Pc.m_MyEntry.nUnique, kMe);
    EXPECT_EQ(g_Pc.m_MyEntry.byHorseState, 0);
    Dispatch(MsgRide(355, 0, kOther, kRiddenKind, 805));
    // FindPcIndex returns kMaxPcs for an id it does not hold, so the other player's entry has been
    // removed, while the own entry above survives the same message.
    EXPECT_EQ(g_Pc.FindPcIndex(kOther), CPcManager::kMaxPcs);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(HorseRideTest, TamingRidesTheFreeHorseOrNamesTheRefusal) {
    CMyCharacter& me = g_Pc.m_MyCharacter;
    const int slot = Horse(5, 806, Cell(4, 3), 3); // a free horse
    Dispatch(MsgRide(372, 0, kMe, 5, 806));
    // The message still names the free kind 5, and the horse ends up as kind 6.
    EXPECT_EQ(g_Map.m_NpcInfo[slot].idx, kRiddenKind) << "the free horse takes its ridden kind";
    EXPECT_EQ(me.m_LinkInfo.lkIdx, slot);
    EXPECT_EQ(g_Pc.m_MyEntry.byHorseState, 1);
    EXPECT_EQ(Messages(), Calls{SystemMessage(72)}) << "the own character had no horse";

    // Taming a horse that is not there.
    Dispatch(MsgRide(372, 0, kMe, 5, 807));
    EXPECT_TRUE(Messages().empty());

    // Results 1 and 2 share a message, while 7 and 900 show none. 900 does not fit into one byte,
    // so it also exercises the high byte of the result.
    const struct {
        uint16_t result;
        Calls shown;
    } refusals[] = {
        {1, {SystemMessage(73)}},
        {2, {SystemMessage(73)}},
        {3, {SystemMessage(74)}},
        {4, {SystemMessage(75)}},
        {5, {SystemMessage(76)}},
        {6, {SystemMessage(149)}},
        {7, {}},
        {900, {}},
    };
    for (const auto& r : refusals) {
        // Queued anew for each row, so that each result, even a silent one, has to clear it by
        // itself.
        me.m_NextAction.code = 371;
        Dispatch(MsgRide(372, r.result, kMe, 5, 806));
        EXPECT_EQ(me.m_NextAction.code, 0) << r.result;
        EXPECT_EQ(Messages(), r.shown) << r.result;
    }
}

TEST_F(HorseRideTest, DismountTargets) {
    CMyCharacter& me = g_Pc.m_MyCharacter;
    // The rider at (x, y) after a step from nPrevCell; h its direction.
    const struct {
        const char* what;
        int x, y, prevX, prevY;
        int h;
        int blocked; // a cell made blocked first, -1 none
        int sent;    // the cell of CM_350, -1 nothing sent
    } cases[] = {
        {"h 3, d 1: back", 4, 4, 4, 5, 3, -1, Cell(4, 5)},
        {"h 7, d 5: back", 4, 4, 4, 3, 7, -1, Cell(4, 3)},
        {"h 3, d 3: above", 4, 4, 3, 4, 3, -1, Cell(4, 3)},
        {"h 3, d 3: above taken", 4, 4, 3, 4, 3, Cell(4, 3), Cell(4, 5)},
        {"h 7 at the top edge: below", 4, 0, 3, 0, 7, -1, Cell(4, 1)},
        {"h 1, d 3: back", 4, 4, 3, 4, 1, -1, Cell(3, 4)},
        {"h 5, d 7: back", 4, 4, 5, 4, 5, -1, Cell(5, 4)},
        {"h 1, d 1: left", 4, 4, 4, 5, 1, -1, Cell(3, 4)},
        {"h 0, d 1: left taken", 4, 4, 4, 5, 0, Cell(3, 4), Cell(5, 4)},
        {"h 6 at the left edge: right", 0, 4, 0, 5, 6, -1, Cell(1, 4)},
        {"h 2 at the right edge, left taken: nothing", 15, 4, 15, 5, 2, Cell(14, 4), -1},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        const int slot = Horse(kRiddenKind, 808, Cell(c.x, c.y), c.h);
        RideOwn(slot);
        // RequestDismount takes no arguments; it works out the last step from these two cells, so
        // they must be set before the call.
        g_Pc.m_MyEntry.nPrevCell = Cell(c.prevX, c.prevY);
        g_Pc.m_MyEntry.nCell = Cell(c.x, c.y);
        me.m_nDir = static_cast<uint8_t>(c.h);
        if (c.blocked >= 0)
            g_Map.m_OccupancyGrid[c.blocked % kMapW][c.blocked / kMapW].type = 1;
        g_Pc.RequestDismount();
        const std::vector<Bytes> sent = TakeSent();
        if (c.sent < 0) {
            EXPECT_TRUE(sent.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.what;
        EXPECT_EQ(sent[0].size(), 12u);
        // IntAt reads four bytes, and the type fills only the lower two.
        EXPECT_EQ(IntAt(sent[0], 0) & 0xFFFF, 350);
        EXPECT_EQ(IntAt(sent[0], 8), c.sent) << c.what;
        EXPECT_EQ(me.m_NextAction.code, 350) << c.what;
    }

    // Nothing while walking, while dismounted or locked; a united rider is told.
    const int slot = Horse(kRiddenKind, 809, Cell(4, 4), 1);
    RideOwn(slot);
    me.m_Action.code = 257;
    g_Pc.RequestDismount();
    me.m_Action.code = 351;
    g_Pc.RequestDismount();
    // The action is cleared first, so that the dismounted mode alone has to stop the next request.
    me.m_Action.Clear();
    g_Pc.m_MyEntry.nHorseMode = 1;
    g_Pc.RequestDismount();
    EXPECT_TRUE(TakeSent().empty());
    g_Pc.m_MyEntry.nIndex = 2; // a uniting body
    me.m_LinkInfo.uniteUniq = 4242;
    // The mode is still 1, which stopped the request before in silence. That the message appears
    // now shows that being united is noticed ahead of the mode.
    g_Pc.RequestDismount();
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(Messages(), Calls{SystemMessage(211)});
}

TEST_F(HorseRideTest, DismountAnswer) {
    CMyCharacter& me = g_Pc.m_MyCharacter;
    const int old = Cell(4, 4), beside = Cell(3, 4);
    const int slot = Horse(kRiddenKind, 810, old, 1);
    RideOwn(slot);
    me.m_nDir = 1;
    me.m_NextAction.code = 350;
    Dispatch(Msg351(0, kMe, beside, 20, 4400));
    EXPECT_EQ(me.m_LinkInfo.link, 0);
    // Only link goes to 0. The slot stays in lkIdx, and that is how the later answers in this test
    // still reach the same horse.
    EXPECT_EQ(me.m_LinkInfo.lkIdx, slot) << "the horse stands beside";
    EXPECT_EQ(g_Pc.m_MyEntry.nHorseMode, 1);
    EXPECT_EQ(g_Pc.m_MyEntry.nPrevCell, old);
    EXPECT_EQ(g_Pc.m_MyEntry.nCell, beside);
    EXPECT_EQ(g_Map.m_NpcInfo[slot].idx, 20);
    EXPECT_EQ(g_Map.m_NpcInfo[slot].uniq, 4400);
    EXPECT_EQ(Occupancy(old), 12) << "the horse holds the old cell";

    // A kind outside the NPC table is not written; the id is.
    Dispatch(Msg351(0, kMe, beside, 700, 4401));
    EXPECT_EQ(g_Map.m_NpcInfo[slot].idx, 20);
    EXPECT_EQ(g_Map.m_NpcInfo[slot].uniq, 4401);
    // A cell off the map is dropped.
    g_Pc.m_MyEntry.nHorseMode = 0;
    // One below the map, the first index past it (16 * 16 = 256) and a very large one. The mode
    // was put back to 0 so that an accepted answer would show, and the id must stay 4401: nothing
    // may be written before the cell is checked.
    for (int cell : {-1, kMapW * kMapW, 1 << 30}) {
        Dispatch(Msg351(0, kMe, cell, 20, 4402));
        EXPECT_EQ(g_Pc.m_MyEntry.nCell, beside) << cell;
        EXPECT_EQ(g_Pc.m_MyEntry.nHorseMode, 0) << cell;
        EXPECT_EQ(g_Map.m_NpcInfo[slot].uniq, 4401) << cell;
    }
    // A refusal.
    me.m_NextAction.code = 350;
    Dispatch(Msg351(1, kMe, beside, 20, 4403));
    EXPECT_EQ(me.m_NextAction.code, 0);
    EXPECT_EQ(Messages(), Calls{SystemMessage(80)});
    // An unknown rider is asked for once.
    Dispatch(Msg351(0, 9999, beside, 20, 4404));
    const std::vector<Bytes> sent = TakeSent();
    // The packets were not taken since the setup, so the single request also shows that the
    // answers before it sent nothing.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(IntAt(sent[0], 0) & 0xFFFF, 391);
    EXPECT_EQ(sent[0][8], 0);
    EXPECT_EQ(IntAt(sent[0], 12), 9999);
    EXPECT_EQ(IntAt(sent[0], 16), 0);
}

TEST_F(HorseRideTest, AnotherRiderGetsDownAndAHorseWithoutGearGoes) {
    CCharacter& rider = g_Pc.m_PcCharacter[kOtherIndex];
    PcTableEntry& e = g_Pc.m_PcTable[kOtherIndex];
    for (const uint8_t gear : {1, 0}) {
        TearDown();
        SetUp();
        // Created with the rider's id because that is the id a ridden horse carries after
        // mounting.
        const int slot = Horse(kRiddenKind, kOther, e.nCell, 1);
        g_Map.m_NpcInfo[slot].equipState = gear;
        rider.m_LinkInfo.link = 1;
        rider.m_LinkInfo.lkIdx = slot;
        g_Map.m_NpcTable[slot].m_LinkInfo.lkIdx = kOtherIndex;
        e.byHorseState = 1;
        e.nHorseMode = 0;
        // Read before the message, which changes e.nCell; the old cell is needed afterwards to see
        // who holds it.
        const int old = e.nCell, beside = Cell(10, 11);
        Dispatch(Msg351(0, kOther, beside, 20, 4500));
        EXPECT_EQ(rider.m_LinkInfo.link, 0);
        EXPECT_EQ(e.nHorseMode, 1);
        EXPECT_EQ(e.nCell, beside);
        EXPECT_EQ(rider.m_Pos.cell[0].cellZ, 11) << "the rider stands on its new cell";
        EXPECT_EQ(Occupancy(beside), 13);
        EXPECT_EQ(Occupancy(old), 12);
        EXPECT_EQ(g_Map.m_NpcInfo[slot].uniq, 4500);
        // With gear the link and the horse state stay, as for the own rider. Without it the link
        // is cut to -1, the state falls to 0 and byDisplay is set, although the horse still
        // received its new id.
        EXPECT_EQ(rider.m_LinkInfo.lkIdx, gear ? slot : -1) << int(gear);
        EXPECT_EQ(e.byHorseState, gear ? 1 : 0) << int(gear);
        EXPECT_EQ(g_Map.m_NpcTable[slot].m_LinkInfo.byDisplay, gear ? 0 : 1) << int(gear);
    }
}

TEST_F(HorseRideTest, HorseKilledUnderItsRider) {
    CMyCharacter& me = g_Pc.m_MyCharacter;
    const int slot = Horse(kRiddenKind, 811, Cell(4, 4), 1);
    RideOwn(slot);
    g_Pc.OnHorseKilled(1, kMe);
    EXPECT_EQ(me.m_LinkInfo.link, 1) << "only result 0 counts";
    // The same call with result 0 takes effect: the rider loses both the link and the slot, but
    // the horse stays in its slot to play its death.
    g_Pc.OnHorseKilled(0, kMe);
    EXPECT_EQ(me.m_LinkInfo.link, 0);
    EXPECT_EQ(me.m_LinkInfo.lkIdx, -1);
    EXPECT_EQ(g_Map.m_NpcTable[slot].m_Action.code, 298) << "the horse dies";
    EXPECT_EQ(Messages(), Calls{SystemMessage(81)});

    CCharacter& rider = g_Pc.m_PcCharacter[kOtherIndex];
    const int slot2 = Horse(kRiddenKind, 812, Cell(10, 10), 1);
    rider.m_LinkInfo.link = 1;
    rider.m_LinkInfo.lkIdx = slot2;
    g_Pc.m_PcTable[kOtherIndex].nHorseMode = 1; // beside: removed at once
    rider.m_Action.code = 257;
    g_Pc.OnHorseKilled(0, kOther);
    EXPECT_EQ(rider.m_LinkInfo.lkIdx, -1);
    EXPECT_EQ(rider.m_Action.code, 0) << "the rider stops";
    // Searched by its own id with kind -1, as nobody had mounted it through a message. kNpcSlots
    // means not found.
    EXPECT_EQ(g_Map.FindHorse(-1, 812), CMapBase::kNpcSlots) << "the horse is gone";

    // A link index that names no horse slot is not used.
    rider.m_LinkInfo.link = 1;
    rider.m_LinkInfo.lkIdx = 4000;
    g_Pc.OnHorseKilled(0, kOther);
    // The index is reset like a valid one, so the rider does not keep a link that leads nowhere.
    EXPECT_EQ(rider.m_LinkInfo.lkIdx, -1);

    g_Pc.OnHorseKilled(0, 9999);
    const std::vector<Bytes> sent = TakeSent();
    // The only packet of the whole test: deaths under known riders send nothing, and an unknown
    // rider is asked for by its id.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(IntAt(sent[0], 0) & 0xFFFF, 391);
    EXPECT_EQ(IntAt(sent[0], 12), 9999);
}

} // namespace horseridetest
