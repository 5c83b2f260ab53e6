// The own character's walking: clicks, the move throttle, walks round walls
// and NPCs with the messages they send, and the head turn.
#include "OwnCharacterFixture.h"

using namespace npctest;

namespace walktest {

TEST_F(OwnCharacterFixture, ClicksOnTheOwnNextStepAndDestinationCellsDoNothing) {
    // The first click starts a real walk of ten cells and sends one message. Only then do the
    // position cells differ from each other, which the repeated clicks below need.
    Me().SetActionEvent(Event(257, kOwnX + 10, kOwnZ));
    ASSERT_EQ(Me().m_Action.code, 257);
    ASSERT_EQ(TakeOwnSent().size(), 1u);
    const CharPosition before = Me().m_Pos;
    // Cell 0 is where the character stands, cell 1 its next step and cell 2 the destination. A
    // click on any of the three must send nothing and leave the destination as it was, yet the
    // event is still used up.
    for (int i = 0; i < 3; ++i) {
        Me().SetActionEvent(Event(257, before.cell[i].cellX, before.cell[i].cellZ));
        EXPECT_TRUE(TakeOwnSent().empty()) << "cell " << i;
        EXPECT_EQ(Me().m_Pos.cell[2].cellX, before.cell[2].cellX) << "cell " << i;
        EXPECT_EQ(Me().m_EventAction.code, 0) << "the event is taken";
    }
}

TEST_F(OwnCharacterFixture, ADestinationOffTheMapIsRefused) {
    // Cells run from 0 to kW - 1, so kW itself is the first one off the map. Both axes are tried
    // at that edge, and one value lies below zero.
    const struct { int x, z; } cases[] = {{kW, kOwnZ}, {kOwnX, kW}, {-1, kOwnZ}, {kOwnX, kW + 5}};
    for (const auto& c : cases) {
        Me().ResetActions();
        Me().SetActionEvent(Event(257, c.x, c.z));
        EXPECT_EQ(Me().m_Action.code, 0) << c.x << "," << c.z;
        EXPECT_TRUE(TakeOwnSent().empty()) << c.x << "," << c.z;
    }
}

TEST_F(OwnCharacterFixture, TheMoveThrottleLetsThreeFastMovesGoThenWaitsForASlowOne) {
    // With link 0 a move 200 ms after the last send is still too fast and one after 201 ms is slow
    // enough. The other links have the same kind of edge at 101 and 151 ms.
    const struct {
        uint8_t link;
        uint32_t slow; // ms after the last send that count as slow enough
    } cases[] = {{0, 201}, {1, 101}, {2, 151}};
    for (const auto& c : cases) {
        // The throttle's count carries over from one send to the next, so each link value has to
        // start from a fresh local state.
        Me().ResetLocalState();
        Me().m_LinkInfo.link = c.link;
        auto send = [&](int n) {
            // Each call names another target cell, kOwnX + n, so the table cell checked below
            // tells which call wrote it last.
            Me().SendMove(kOwnX, kOwnZ, kOwnX + n, kOwnZ);
            return TakeOwnSent().size();
        };
        EXPECT_EQ(send(1), 1u) << int{c.link};
        Tick(5);
        EXPECT_EQ(send(2), 1u) << int{c.link};
        Tick(5);
        EXPECT_EQ(send(3), 1u) << int{c.link};
        Tick(5);
        EXPECT_EQ(send(4), 0u) << "the fourth waits, link " << int{c.link};
        EXPECT_EQ(g_Pc.m_MyEntry.nCell, kOwnZ * kW + kOwnX + 4) << "a held-back move still moves the cell";
        // Five ms have passed since the third send, so this brings the gap to slow - 1: for link
        // 0, 5 + 195 = 200. The next tick makes it 201. The gap runs from the last move really
        // sent; if the held-back fourth one counted, the sixth would come far too early.
        Tick(c.slow - 6);
        EXPECT_EQ(send(5), 0u) << "not yet slow enough, link " << int{c.link};
        Tick(1);
        EXPECT_EQ(send(6), 1u) << "a slow move pays a credit back, link " << int{c.link};
        // No time passes between the sixth, seventh and eighth calls. The seventh goes out only on
        // the credit the sixth paid back, and the eighth finds none left.
        EXPECT_EQ(send(7), 1u) << "and the credit is used again, link " << int{c.link};
        EXPECT_EQ(send(8), 0u) << int{c.link};
    }
    Me().m_LinkInfo.link = 3;
    // A full second is far beyond every limit in the table, so the refusal can only come from the
    // link value.
    Tick(1000);
    EXPECT_EQ(Me().CanSendMove(plat::TickCount()), false) << "other link values never pass the throttle";
    Me().m_LinkInfo.link = 0;
}

TEST_F(OwnCharacterFixture, TheMoveMessageCarriesTheDestinationAndTheWaypoint) {
    Me().SetActionEvent(Event(257, kOwnX + 5, kOwnZ + 2));
    const std::vector<Bytes> sent = TakeOwnSent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), sizeof(MoveRequestMsg));
    EXPECT_EQ(TypeOf(sent[0]), CM_MOVE);
    // A cell travels as one number, z * kW + x. Offset 8 holds the next cell, one step along x,
    // and offset 12 the clicked destination. The table entry moves to the next cell at once and
    // keeps the cell left behind as the previous one.
    EXPECT_EQ(IntAt(sent[0], 8), kOwnZ * kW + kOwnX + 1);
    EXPECT_EQ(IntAt(sent[0], 12), (kOwnZ + 2) * kW + kOwnX + 5);
    EXPECT_EQ(g_Pc.m_MyEntry.nPrevCell, kOwnZ * kW + kOwnX);
    EXPECT_EQ(g_Pc.m_MyEntry.nCell, kOwnZ * kW + kOwnX + 1);
}

TEST_F(OwnCharacterFixture, AWalkRoundAWallSendsAdjacentFreeCellsAndEndsOnTheDestination) {
    // The wall covers 13 cells, from 6 below to 6 above the own row, so the walk has to go out to
    // 7 cells on one side to get past.
    for (int z = kOwnZ - 6; z <= kOwnZ + 6; ++z)
        g_Map.m_OccupancyGrid[kOwnX + 4][z].type = 1;
    Me().SetActionEvent(Event(257, kOwnX + 9, kOwnZ));
    ASSERT_EQ(Me().m_Action.code, 257);
    std::vector<PathCell> cells;
    // The first step is sent by the click itself, before WalkUntilIdle starts to collect, so its
    // cell must go in front of the others. The cell number is taken apart again: the remainder by
    // kW is x, the quotient z.
    for (const Bytes& m : TakeOwnSent())
        cells.push_back({IntAt(m, 8) % kW, IntAt(m, 8) / kW});
    const std::vector<PathCell> rest = WalkUntilIdle();
    cells.insert(cells.end(), rest.begin(), rest.end());
    ASSERT_FALSE(cells.empty());
    PathCell prev{kOwnX, kOwnZ};
    for (const PathCell& c : cells) {
        // A difference of at most 1 on each axis allows straight and diagonal steps but no jump
        // over a cell.
        EXPECT_LE(std::abs(c.x - prev.x), 1) << c.x << "," << c.z;
        EXPECT_LE(std::abs(c.z - prev.z), 1) << c.x << "," << c.z;
        EXPECT_TRUE(CPathFinder::IsPathCellFree(c.x, c.z)) << c.x << "," << c.z;
        prev = c;
    }
    EXPECT_EQ(cells.back(), (PathCell{kOwnX + 9, kOwnZ}));
    EXPECT_EQ(Me().m_Action.code, 0);
    EXPECT_EQ(Me().m_Pos.cell[0].cellX, kOwnX + 9);
    EXPECT_EQ(Me().m_Pos.cell[0].cellZ, kOwnZ);
    // A cell is 8 units wide and the character stands in its middle, hence the 4 added to the
    // cell's corner.
    EXPECT_NEAR(Me().m_matWorld.m[3][0], (kOwnX + 9) * 8.0f + 4.0f, 0.01f);
}

// Each walking cycle searches the way anew from the next cell: round walls
// of several shapes the walk keeps to one side, never steps on a cell twice
// and arrives.
TEST_F(OwnCharacterFixture, EveryStepSearchesAnewAndTheWalkRoundObstaclesArrives) {
    struct Wall {
        int x0, z0, x1, z1; // a straight or diagonal line of blocked cells, from the own cell
    };
    struct Case {
        const char* what;
        std::vector<Wall> walls;
        int dx, dz; // the destination
    };
    // The offsets are small enough for each wall to lie between the own cell and the destination.
    // The diagonal wall is two lines side by side: a diagonal step would slip between the
    // corner-to-corner cells of a single line.
    const Case cases[] = {
        {"a wall across the way, centred", {{4, -6, 4, 6}}, 9, 0},
        {"a wall longer on one side", {{4, -2, 4, 9}}, 9, 1},
        {"a cup open toward the walker", {{4, -3, 4, 3}, {1, -3, 4, -3}, {1, 3, 4, 3}}, 9, 0},
        {"a corner", {{3, -5, 3, 3}, {-3, 3, 3, 3}}, 7, 6},
        {"a diagonal wall", {{1, 5, 7, -1}, {2, 5, 8, -1}}, 9, 3},
        {"two walls with a gap between them", {{3, -6, 3, -1}, {3, 1, 3, 6}, {6, -3, 6, 3}}, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one fixture, so the grid, the action, the position and the table cell
        // are put back together. If one were left over, the next walk would start from the last
        // case's end or meet its walls.
        ClearGrid();
        Me().ResetActions();
        Me().m_Pos.SetCell(kOwnX, kOwnZ);
        g_Pc.m_MyEntry.nCell = kOwnZ * kW + kOwnX;
        for (const Wall& w : c.walls) {
            // The longer side gives the number of steps, so the line has no holes. For {1, 5, 7,
            // -1} n is 6 and the cells run (1,5), (2,4) and so on to (7,-1). A line of one cell
            // has n = 0 and must not be divided by it.
            const int n = std::max(std::abs(w.x1 - w.x0), std::abs(w.z1 - w.z0));
            for (int i = 0; i <= n; ++i) {
                const int x = w.x0 + (n == 0 ? 0 : (w.x1 - w.x0) * i / n);
                const int z = w.z0 + (n == 0 ? 0 : (w.z1 - w.z0) * i / n);
                g_Map.m_OccupancyGrid[kOwnX + x][kOwnZ + z].type = 1;
            }
        }
        const PathCell dest{kOwnX + c.dx, kOwnZ + c.dz};
        Me().SetActionEvent(Event(257, dest.x, dest.z));
        ASSERT_EQ(Me().m_Action.code, 257);
        std::vector<PathCell> cells;
        for (const Bytes& m : TakeOwnSent())
            cells.push_back({IntAt(m, 8) % kW, IntAt(m, 8) / kW});
        const std::vector<PathCell> rest = WalkUntilIdle();
        cells.insert(cells.end(), rest.begin(), rest.end());
        ASSERT_FALSE(cells.empty());
        PathCell prev{kOwnX, kOwnZ};
        // The start counts as visited too, so coming back to it is a failure like any other
        // repeat.
        std::vector<PathCell> seen{prev};
        for (const PathCell& cell : cells) {
            EXPECT_LE(std::abs(cell.x - prev.x), 1) << cell.x << "," << cell.z;
            EXPECT_LE(std::abs(cell.z - prev.z), 1) << cell.x << "," << cell.z;
            EXPECT_TRUE(CPathFinder::IsPathCellFree(cell.x, cell.z)) << cell.x << "," << cell.z;
            EXPECT_EQ(std::count(seen.begin(), seen.end(), cell), 0) << "back on " << cell.x << "," << cell.z;
            seen.push_back(cell);
            prev = cell;
        }
        EXPECT_EQ(cells.back(), dest);
        EXPECT_EQ(Me().m_Action.code, 0);
    }
}

// The way is searched anew each cycle: once the wall in the way is gone
// (the NPCs that stood there walked off) the walk turns straight to its
// destination instead of going on to the wall's end first.
TEST_F(OwnCharacterFixture, AWallGoneMidWalkIsNoLongerWalkedRound) {
    for (int z = kOwnZ - 6; z <= kOwnZ + 6; ++z)
        g_Map.m_OccupancyGrid[kOwnX + 4][z].type = 1;
    Me().SetActionEvent(Event(257, kOwnX + 9, kOwnZ));
    ASSERT_EQ(Me().m_Action.code, 257);
    // The message of the first step is thrown away here; the cells checked below are those of the
    // later steps.
    TakeOwnSent();
    int cleared = 0; // the distance from the straight line when the wall went
    const std::vector<PathCell> cells = WalkUntilIdle(20000, [&cleared](int) {
        const int off = std::abs(Me().m_Pos.cell[1].cellZ - kOwnZ);
        // A value of 0 in cleared means the wall still stands. As it is set to at least 3, the
        // wall is removed only once, at the first cycle whose next cell is 3 or more off the line.
        if (cleared == 0 && off >= 3) {
            for (int z = kOwnZ - 6; z <= kOwnZ + 6; ++z)
                g_Map.m_OccupancyGrid[kOwnX + 4][z].Clear();
            cleared = off;
        }
    });
    // A step moves at most one cell sideways, so the first distance of 3 or more is exactly 3. A
    // value of 0 would mean that the wall was never removed and the test had shown nothing.
    ASSERT_EQ(cleared, 3);
    ASSERT_FALSE(cells.empty());
    // Going on round the old wall would lead to 7 cells off the line. After the removal no step
    // may go beyond the 3 already reached.
    for (const PathCell& c : cells)
        EXPECT_LE(std::abs(c.z - kOwnZ), cleared) << c.x << "," << c.z << " is farther round than needed";
    EXPECT_EQ(cells.back(), (PathCell{kOwnX + 9, kOwnZ}));
}

TEST_F(OwnCharacterFixture, AnNpcSteppingIntoTheNextCellIsWalkedRound) {
    Me().SetActionEvent(Event(257, kOwnX + 8, kOwnZ));
    std::vector<PathCell> cells;
    for (const Bytes& m : TakeOwnSent())
        cells.push_back({IntAt(m, 8) % kW, IntAt(m, 8) / kW});
    // An NPC (occupancy type 12) stands on the straight way from the second step.
    const std::vector<PathCell> rest = WalkUntilIdle(20000, [](int i) {
        // The NPC appears in the first cycle only, after the click has already chosen its first
        // step, so the walk must notice it on a later search.
        if (i == 0)
            g_Map.m_OccupancyGrid[kOwnX + 3][kOwnZ].Set(12, 5, 901);
    });
    cells.insert(cells.end(), rest.begin(), rest.end());
    PathCell prev{kOwnX, kOwnZ};
    for (const PathCell& c : cells) {
        EXPECT_FALSE(c.x == kOwnX + 3 && c.z == kOwnZ) << "never onto the NPC";
        EXPECT_LE(std::abs(c.x - prev.x), 1);
        EXPECT_LE(std::abs(c.z - prev.z), 1);
        prev = c;
    }
    EXPECT_EQ(cells.back(), (PathCell{kOwnX + 8, kOwnZ}));
}

TEST_F(OwnCharacterFixture, NoPathPutsTheCharacterBackOnItsTableCell) {
    // The own cell is walled in on all sides.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dz = -1; dz <= 1; ++dz)
            if (dx != 0 || dz != 0)
                g_Map.m_OccupancyGrid[kOwnX + dx][kOwnZ + dz].type = 1;
    g_Pc.m_MyEntry.nCell = kOwnZ * kW + kOwnX;
    // The waypoint data is put out of step with the table cell first. Otherwise the check that all
    // four position cells return to the table cell would pass even if nothing were written.
    Me().m_Pos.cell[2] = {kOwnX + 1, kOwnZ + 1, 0.0f};
    Me().SetActionEvent(Event(257, kOwnX + 20, kOwnZ));
    EXPECT_EQ(Me().m_Action.code, 0);
    EXPECT_TRUE(TakeOwnSent().empty());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Me().m_Pos.cell[i].cellX, kOwnX) << i;
        EXPECT_EQ(Me().m_Pos.cell[i].cellZ, kOwnZ) << i;
    }
}

TEST_F(OwnCharacterFixture, AHeadTurnCodeIsSentOnlyWhenItChanges) {
    ASSERT_NE(Me().m_pPcState, nullptr);
    // Code 9 is the one for looking straight ahead at yaw 0, so the first call with nothing
    // hovered finds no change to send.
    Me().m_pPcState->headTurn = 9;
    Me().m_Pos.yaw = 0.0f;
    // No NPC and no player under the cursor.
    g_Map.m_nHoveredNpc = -1;
    g_Pc.m_wSkillTargetPc = -1;
    DroppedItem& item = g_Map.m_DroppedItems[0];
    item.nItemCode = 5;
    const float x = Me().m_matWorld.m[3][0], z = Me().m_matWorld.m[3][2];
    // The helper runs one update and returns the codes it sent. An empty list thus means that the
    // code stayed the same, and other messages are left out by type and size.
    auto turn = [] {
        g_Pc.m_MyCharacter.UpdateHeadTurn();
        std::vector<int> codes;
        for (const Bytes& m : TakeOwnSent())
            if (TypeOf(m) == CM_HEAD_TURN && m.size() == sizeof(HeadTurnMsg))
                codes.push_back(m[8]);
        return codes;
    };
    EXPECT_TRUE(turn().empty()) << "nothing hovered: straight ahead, no change";
    g_Map.m_nHoveredDroppedItem = 0;
    // Straight along -z: atan2(-1, 0) = -90 degrees: code -9 + 18 = 9, no change.
    item.fX = x;
    item.fZ = z - 40.0f;
    EXPECT_TRUE(turn().empty());
    // Along +x: 0 degrees: code 17 (18 limited).
    item.fX = x + 40.0f;
    item.fZ = z;
    EXPECT_EQ(turn(), std::vector<int>{17});
    EXPECT_TRUE(turn().empty()) << "the same code again";
    // Along +z: 90 degrees is not above 90: code 17 still.
    item.fX = x;
    item.fZ = z + 40.0f;
    EXPECT_TRUE(turn().empty());
    // Behind (+z and -x: 135 degrees): code 0.
    item.fX = x - 40.0f;
    EXPECT_EQ(turn(), std::vector<int>{0});
    // Along -x, -z: -135 degrees: -13 + 18 = 5.
    item.fZ = z - 40.0f;
    EXPECT_EQ(turn(), std::vector<int>{5});
    // With nothing hovered the head goes back to straight ahead. That is sent this time, because
    // the last code was 5 and not 9.
    g_Map.m_nHoveredDroppedItem = -1;
    EXPECT_EQ(turn(), std::vector<int>{9});
}

} // namespace walktest
