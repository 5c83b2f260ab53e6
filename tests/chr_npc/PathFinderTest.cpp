// The own character's two searches on grids drawn as text, and both against
// plain reference searches (linear scan of the open list, a linked OPEN list
// searched from its head) on random grids.
#include "EngineLibs/OBJ/PathFinder.h"

#include "platform/Clock.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// Rows are z, columns x; '#' blocked, anything else free. The map is as wide
// as the longest row.
void DrawGrid(const std::vector<std::string>& rows) {
    // The map has one width for both axes, so the larger of the row count and the longest row is
    // taken. Cells that the text does not reach stay free and on the map.
    size_t side = rows.size();
    for (const std::string& r : rows)
        side = std::max(side, r.size());
    g_Pc.m_nMapWidth = static_cast<int>(side);
    // The whole grid is cleared and not just the drawn square, so no wall of a larger earlier grid
    // stays behind.
    for (int x = 0; x < CPathFinder::kSide; ++x)
        for (int z = 0; z < CPathFinder::kSide; ++z)
            g_Map.m_OccupancyGrid[x][z].Clear();
    for (size_t z = 0; z < rows.size(); ++z)
        for (size_t x = 0; x < rows[z].size(); ++x)
            if (rows[z][x] == '#')
                g_Map.m_OccupancyGrid[x][z].type = 1;
}

class PathFinderTest : public ::testing::Test {
protected:
    // The step search has to be set up before FindNextStep can be used, so a failure here ends the
    // test before its body runs.
    void SetUp() override { ASSERT_TRUE(g_PathFinder.InitStepSearch()); }
    void TearDown() override {
        // A failed ASSERT leaves a test before its own call that takes the clock away. The clock
        // is a local object there, so the pointer must not outlive the test.
        plat::SetClock(nullptr);
        // Drawing no rows frees every cell but also sets the width to 0, so the width has to be
        // written after it.
        DrawGrid({});
        g_Pc.m_nMapWidth = 512;
    }
    // The waypoint search takes its input from members and leaves its results in members. It may
    // change m_Goal, so both ends are set anew for each search.
    static void Search(PathCell s, PathCell g) {
        g_PathFinder.m_Start = s;
        g_PathFinder.m_Goal = g;
        g_PathFinder.SearchGridPath();
    }
};

struct WaypointCase {
    const char* name;
    std::vector<std::string> grid;
    PathCell start, goal;
    PathCell waypoint;  // next target: the goal when straight
    PathCell finalGoal; // the goal after the search
    // The three values are flags: straight means that the goal is the next target, reached that a
    // way was found, and moved that the goal is no longer the one asked for.
    int straight, reached, moved;
};

TEST_F(PathFinderTest, WaypointSearchTable) {
    const std::vector<WaypointCase> cases = {
        {"straight line",
         {"..........", "..........", ".........."},
         {1, 1},
         {8, 2},
         {8, 2},
         {8, 2},
         1,
         1,
         0},
        // Ring cells of a blocked goal (6,5): (5,4) and (5,6) are both 5
        // from the start; the first in ring order wins.
        {"blocked goal, tie keeps ring order",
         {"..........", "..........", "..........", "..........", "..........", "......#...", ".........."},
         {1, 5},
         {6, 5},
         {5, 4},
         {5, 4},
         1,
         1,
         1},
        {"start is the goal", {"....", "....", "...."}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, 1, 1, 0},
        // The start is the nearest free cell of the goal's first ring.
        {"blocked goal beside the start",
         {"....", ".#..", "..##", "..##"},
         {0, 0},
         {1, 1},
         {0, 0},
         {0, 0},
         0,
         0,
         1},
        // Nothing free among the ring's cells, and the start is within the ring.
        {"enclosed blocked goal",
         {".....", ".##..", "..#..", ".##.."},
         {3, 2},
         {2, 2},
         {3, 2},
         {3, 2},
         0,
         0,
         1},
    };
    for (const WaypointCase& c : cases) {
        DrawGrid(c.grid);
        Search(c.start, c.goal);
        const CPathFinder& pf = g_PathFinder;
        // When the way is straight the target is read from m_Goal; the first waypoint counts only
        // when the line is blocked.
        const PathCell next = pf.m_bStraight ? pf.m_Goal : pf.m_FirstWaypoint;
        EXPECT_EQ(next, c.waypoint) << c.name << ": " << next.x << "," << next.z;
        EXPECT_EQ(pf.m_Goal, c.finalGoal) << c.name;
        EXPECT_EQ(pf.m_bStraight, c.straight) << c.name;
        EXPECT_EQ(pf.m_bReached, c.reached) << c.name;
        EXPECT_EQ(pf.m_bGoalMoved, c.moved) << c.name;
    }
}

TEST_F(PathFinderTest, AnUnreachableFreeGoalBecomesTheBestCellReached) {
    // A walled yard: the goal (7,4) is free but has no way in; the best cell
    // is the free cell nearest to it outside the wall.
    DrawGrid(
        {"..........", "......###.", "......#.#.", "......#.#.", "......#.#.", "......###.", ".........."});
    // The cells (5,3) and (9,3), left and right of the yard, are both 2 away from the goal. The
    // one on the start's side is expected.
    Search({1, 3}, {7, 3});
    const CPathFinder& pf = g_PathFinder;
    EXPECT_EQ(pf.m_bReached, 0);
    EXPECT_EQ(pf.m_bGoalMoved, 1);
    EXPECT_EQ(pf.m_Goal, (PathCell{5, 3}));
    EXPECT_FALSE(CPathFinder::IsLineBlocked({1, 3}, pf.m_FirstWaypoint));
}

TEST_F(PathFinderTest, LineOfSightTakesTheLastClearCellBeforeTheFirstBlockedLine) {
    // Row 3 is a wall with a single gap at x = 5, so the way from (1,1) to (1,5) has to bend there
    // and cannot be straight.
    DrawGrid({"..........", "..........", "..........", "#####.####", "..........", ".........."});
    Search({1, 1}, {1, 5});
    const CPathFinder& pf = g_PathFinder;
    ASSERT_EQ(pf.m_bReached, 1);
    ASSERT_EQ(pf.m_bStraight, 0);
    // The trace is stored backwards: the goal is at index 0 and the start at the last index.
    ASSERT_GE(pf.m_nTraceCount, 3);
    EXPECT_EQ(pf.m_Trace[0], (PathCell{1, 5}));
    EXPECT_EQ(pf.m_Trace[pf.m_nTraceCount - 1], (PathCell{1, 1}));
    // The waypoint is on the trace, clear from the start, and the trace cell
    // after it (toward the goal) is not.
    int at = -1;
    for (int i = 0; i < pf.m_nTraceCount; ++i)
        if (pf.m_Trace[i] == pf.m_FirstWaypoint)
            at = i;
    // The waypoint must not be index 0, which is the goal itself, because the straight line to it
    // is blocked. It also keeps the index at - 1 below within the trace.
    ASSERT_GT(at, 0);
    EXPECT_FALSE(CPathFinder::IsLineBlocked({1, 1}, pf.m_FirstWaypoint));
    EXPECT_TRUE(CPathFinder::IsLineBlocked({1, 1}, pf.m_Trace[at - 1]));
    EXPECT_EQ(pf.m_FirstWaypoint.z, 3) << "the gap is the last cell seen from the start";
}

TEST_F(PathFinderTest, ABackTraceLongerThan512CellsLeavesTheCharacterStanding) {
    // A winding corridor of 64-cell rows: the way is far longer than 512 cells.
    std::vector<std::string> rows;
    for (int z = 0; z < 40; ++z) {
        if (z % 2 == 0) {
            rows.push_back(std::string(64, '.'));
        } else {
            std::string wall(64, '#');
            // The gap changes sides from wall to wall: row 1 opens at x = 63, row 3 at x = 0, row
            // 5 at 63 again. Every free row must be crossed from end to end, which makes about
            // 1260 steps to row 38.
            wall[(z / 2) % 2 == 0 ? 63 : 0] = '.';
            rows.push_back(wall);
        }
    }
    DrawGrid(rows);
    Search({0, 0}, {0, 38});
    const CPathFinder& pf = g_PathFinder;
    // Giving up is expressed as a straight way to the own cell: the target is then m_Goal, which
    // equals the start, and the character does not move.
    EXPECT_EQ(pf.m_Goal, (PathCell{0, 0}));
    EXPECT_EQ(pf.m_FirstWaypoint, (PathCell{0, 0}));
    EXPECT_EQ(pf.m_bStraight, 1);
}

TEST_F(PathFinderTest, CellsOffTheLoadedMapAreNeverFree) {
    DrawGrid({"....", "....", "....", "...."});
    EXPECT_TRUE(CPathFinder::IsPathCellFree(3, 3));
    // DrawGrid leaves the cells beyond the drawn square clear, so this one is refused for lying
    // outside the width of 4 and not for being occupied.
    EXPECT_FALSE(CPathFinder::IsPathCellFree(4, 0));
    EXPECT_FALSE(CPathFinder::IsPathCellFree(0, 4));
    EXPECT_FALSE(CPathFinder::IsPathCellFree(-1, 0));
    EXPECT_FALSE(CPathFinder::IsPathCellFree(0, 512));
}

TEST_F(PathFinderTest, NextStepTable) {
    struct Case {
        const char* name;
        std::vector<std::string> grid;
        PathCell start, goal, step;
    };
    const std::vector<Case> cases = {
        {"goal beside the start", {".....", ".....", "....."}, {1, 1}, {2, 1}, {2, 1}},
        {"start is the goal", {".....", ".....", "....."}, {2, 2}, {2, 2}, {2, 2}},
        // Blocked straight ahead: the first step goes round the wall's end.
        {"round a wall", {"......", "..#...", "..#...", "..#...", "......"}, {1, 2}, {3, 2}, {1, 1}},
    };
    for (const Case& c : cases) {
        DrawGrid(c.grid);
        // The outputs start at -1, which is no cell of the map, so a search that answered true
        // without writing them would fail the comparison.
        int x = -1, z = -1;
        ASSERT_TRUE(g_PathFinder.FindNextStep(c.start.x, c.start.z, c.goal.x, c.goal.z, x, z)) << c.name;
        EXPECT_EQ((PathCell{x, z}), c.step) << c.name << ": " << x << "," << z;
    }
}

TEST_F(PathFinderTest, ALongWayRoundAnswersTheFirstStepTowardTheBestNode) {
    // The goal is 2 cells away behind a long wall: g reaches 2h + 1 = 5 long
    // before the way round is found.
    std::vector<std::string> rows(30, std::string(30, '.'));
    // Only rows 0 and 29 are open, so the way round takes some 30 steps, far more than the limit
    // of 5.
    for (int z = 1; z < 29; ++z)
        rows[z][15] = '#';
    DrawGrid(rows);
    int x = -1, z = -1;
    ASSERT_TRUE(g_PathFinder.FindNextStep(14, 15, 16, 15, x, z));
    // The exact cell is left open, since it depends on which node is best when the limit is met.
    // It must be a free neighbour and not the cell the search started from.
    EXPECT_LE(std::abs(x - 14), 1);
    EXPECT_LE(std::abs(z - 15), 1);
    EXPECT_TRUE(CPathFinder::IsPathCellFree(x, z));
    EXPECT_FALSE(x == 14 && z == 15);
}

// Each reading of the time moves it on by 600 ms.
class LeapingClock : public plat::ManualClock {
public:
    uint32_t Milliseconds() override {
        // The clock counts in microseconds, so 600000 are 600 ms. The second reading lies 600 ms
        // after the first and the third 1200 ms, past the one second allowed.
        Advance(600000);
        return plat::ManualClock::Milliseconds();
    }
};

TEST_F(PathFinderTest, TheStepSearchGivesUpAfterOneSecond) {
    // An enclosed goal: without the deadline the search would flood the grid.
    std::vector<std::string> rows(60, std::string(60, '.'));
    // The full row 40 cuts the grid in two, with the start in row 5 and the goal in row 50, so no
    // way exists.
    rows[40] = std::string(60, '#');
    DrawGrid(rows);
    LeapingClock clock;
    plat::SetClock(&clock);
    int x = -1, z = -1;
    EXPECT_FALSE(g_PathFinder.FindNextStep(5, 5, 5, 50, x, z));
    plat::SetClock(nullptr);
    EXPECT_TRUE(g_PathFinder.FindNextStep(5, 5, 6, 5, x, z)) << "the next search starts afresh";
}

// Plain references: the waypoint search with a linear scan of its open list
// and the step search with a linked OPEN list searched from its head.
struct ReferenceResult {
    PathCell goal, waypoint;
    int straight, reached, moved;
};

ReferenceResult ReferenceWaypoint(PathCell s, PathCell g) {
    // The table is kept between calls and filled with 0xFFFF, the mark for a cell not yet visited,
    // before each search. Its 64 cells a side are enough for the random grids, which are at most
    // 63 wide.
    static uint16_t depth[64][64];
    // The straight neighbours come before the diagonal ones. The order decides which of several
    // equal cells is found first, so changing it would give other waypoints than the tested
    // search.
    const int dx[8] = {0, 1, 0, -1, -1, 1, 1, -1};
    const int dz[8] = {-1, 0, 1, 0, -1, -1, 1, 1};
    ReferenceResult r{g, s, 0, 0, 0};
    auto freeCell = [](int x, int z) { return CPathFinder::IsPathCellFree(x, z); };
    if (!freeCell(g.x, g.z)) {
        // The shift of a blocked goal is borrowed from the class itself, so the comparison covers
        // what follows the shift and not the shift. It also overwrites the finder's start and
        // goal.
        g_PathFinder.m_Start = s;
        g_PathFinder.m_Goal = g;
        if (!g_PathFinder.FindFreeCellNearGoal())
            return {s, s, 0, 0, 1};
        g = g_PathFinder.m_Goal;
        r.moved = 1;
        if (g == s)
            return {s, s, 0, 0, 1};
    }
    if (!CPathFinder::IsLineBlocked(s, g))
        return {g, g, 1, 1, r.moved};
    struct E {
        int x, z, e;
    };
    std::vector<E> open;
    for (auto& row : depth)
        for (uint16_t& d : row)
            d = 0xFFFF;
    // Only the distance still to go is rated, not the way already made. The search therefore runs
    // greedily toward the goal, and the depths it writes need not be the shortest.
    auto est = [&](int x, int z) { return std::abs(x - g.x) + std::abs(z - g.z); };
    open.push_back({s.x, s.z, est(s.x, s.z)});
    depth[s.x][s.z] = 1;
    int bestE = 0xFFFF;
    PathCell best = s;
    bool reached = false;
    while (!open.empty() && !reached) {
        size_t bi = 0;
        for (size_t i = 1; i < open.size(); ++i)
            if (open[i].e < open[bi].e)
                bi = i;
        const E e = open[bi];
        open[bi] = open.back();
        open.pop_back();
        if (e.e < bestE) {
            bestE = e.e;
            best = {e.x, e.z};
        }
        for (int i = 0; i < 8 && !reached; ++i) {
            const int nx = e.x + dx[i], nz = e.z + dz[i];
            // A cell gets its depth once, when first seen, and is never rated again even if a
            // shorter way to it turns up.
            if (!freeCell(nx, nz) || depth[nx][nz] != 0xFFFF)
                continue;
            depth[nx][nz] = static_cast<uint16_t>(depth[e.x][e.z] + 1);
            open.push_back({nx, nz, est(nx, nz)});
            if (nx == g.x && nz == g.z)
                reached = true;
            else if (open.size() > 511)
                break;
        }
    }
    r.reached = reached ? 1 : 0;
    // Without a way, the goal becomes the cell with the smallest estimate among those taken from
    // the list. The strict comparison above keeps the first one on a tie.
    if (!reached) {
        g = best;
        r.moved = 1;
    }
    r.goal = g;
    std::vector<PathCell> trace{g};
    PathCell cur = g;
    // The trace goes from the goal to the neighbour of least depth each time. From depth 9 it may
    // jump straight to a neighbour of depth 4, which cuts off detours of the greedy search. The
    // depth must fall with each step, so the trace cannot run in circles, and unvisited cells at
    // 0xFFFF are never chosen.
    int limit = depth[g.x][g.z];
    while (!(cur == s)) {
        int bd = limit;
        PathCell next = cur;
        for (int i = 0; i < 8; ++i) {
            const int nx = cur.x + dx[i], nz = cur.z + dz[i];
            if (nx < 0 || nz < 0 || nx >= 64 || nz >= 64)
                continue;
            if (depth[nx][nz] < bd) {
                bd = depth[nx][nz];
                next = {nx, nz};
            }
        }
        // At 512 cells the trace is given up, and the result is the start as a straight goal,
        // which means standing still.
        if (next == cur || trace.size() >= 512)
            return {s, s, 1, r.reached, r.moved};
        limit = bd;
        cur = next;
        trace.push_back(cur);
    }
    r.waypoint = s;
    // The last trace entry is the start, so the check begins one before it and moves toward the
    // goal. It stops at the first cell not in clear view, even if a later one could be seen again.
    for (int i = static_cast<int>(trace.size()) - 2; i >= 0; --i) {
        if (CPathFinder::IsLineBlocked(s, trace[i]))
            break;
        r.waypoint = trace[i];
    }
    return r;
}

// Nodes refer to each other by index and not by pointer, because the vector may move its contents
// when it grows. The start has parent -1.
struct RefNode {
    int f, h, g, x, z, parent;
    std::vector<int> children;
    bool open;
};

bool ReferenceNextStep(PathCell s, PathCell goal, PathCell& out) {
    std::vector<RefNode> nodes;
    std::vector<int> open, closed; // OPEN in list order
    // This order differs from the one of the waypoint search, and again it decides ties between
    // equal nodes.
    const int dx[8] = {1, -1, 0, 0, 1, 1, -1, -1};
    const int dz[8] = {0, 0, -1, 1, -1, 1, -1, 1};
    auto h = [&](int x, int z) { return std::abs(x - goal.x) + std::abs(z - goal.z); };
    nodes.push_back({h(s.x, s.z), h(s.x, s.z), 0, s.x, s.z, -1, {}, true});
    open.push_back(0);
    const int limit = 2 * nodes[0].h + 1;
    int answer = -1;
    while (!open.empty()) {
        const int best = open.front();
        // The goal is tested when a node is taken and not when it is found. A node whose g has
        // reached the limit ends the search too, so a far goal still gets a first step toward it.
        if (nodes[best].g >= limit || (nodes[best].x == goal.x && nodes[best].z == goal.z)) {
            answer = best;
            break;
        }
        open.erase(open.begin());
        nodes[best].open = false;
        closed.insert(closed.begin(), best);
        for (int i = 0; i < 8; ++i) {
            const int x = nodes[best].x + dx[i], z = nodes[best].z + dz[i];
            if (!CPathFinder::IsPathCellFree(x, z))
                continue;
            const int g = nodes[best].g + 1;
            int found = -1;
            for (int n : open)
                if (nodes[n].x == x && nodes[n].z == z)
                    found = n;
            if (found == -1)
                for (int n : closed)
                    if (nodes[n].x == x && nodes[n].z == z)
                        found = n;
            if (found != -1) {
                // The known node is noted as a child even if this way is no better, so that a
                // later improvement of the current node can be passed on to it.
                nodes[best].children.push_back(found);
                if (g < nodes[found].g) {
                    nodes[found].parent = best;
                    nodes[found].g = g;
                    // An open node whose f drops here keeps its place in the list; only new nodes
                    // are put in by their f.
                    nodes[found].f = nodes[found].h + g;
                    // A closed node has already handed its g to its children, so the gain must be
                    // carried down. Each child goes on the stack only when its g gets smaller, so
                    // the work ends even if nodes are children of each other.
                    if (!nodes[found].open) {
                        std::vector<int> stack;
                        auto relax = [&](int p) {
                            for (int c : nodes[p].children)
                                if (nodes[p].g + 1 < nodes[c].g) {
                                    nodes[c].g = nodes[p].g + 1;
                                    nodes[c].f = nodes[c].h + nodes[c].g;
                                    nodes[c].parent = p;
                                    stack.push_back(c);
                                }
                        };
                        relax(found);
                        while (!stack.empty()) {
                            const int n = stack.back();
                            stack.pop_back();
                            relax(n);
                        }
                    }
                }
                continue;
            }
            const int n = static_cast<int>(nodes.size());
            nodes.push_back({h(x, z) + g, h(x, z), g, x, z, best, {}, true});
            auto it = open.begin();
            // Stopping at the first f that is not smaller puts a new node in front of its equals,
            // so the newest of them is taken first.
            while (it != open.end() && nodes[*it].f < nodes[n].f)
                ++it;
            open.insert(it, n);
            nodes[best].children.push_back(n);
        }
    }
    if (answer == -1)
        return false;
    // Going up the parents until g is 1 gives the cell right after the start. If the start is the
    // goal, g is 0 and the answer is the start itself.
    while (nodes[answer].g > 1 && nodes[answer].parent != -1)
        answer = nodes[answer].parent;
    out = {nodes[answer].x, nodes[answer].z};
    return true;
}

TEST_F(PathFinderTest, BothSearchesMatchPlainReferencesOnRandomGrids) {
    // The fixed seed gives the same grids on every run, so the round number in a failure message
    // is enough to find the grid again.
    std::mt19937 rng(4711);
    for (int round = 0; round < 1000; ++round) {
        // The side runs from 16 to 63, which fits the reference's depth table, and 10 to 49
        // percent of the cells are blocked.
        const int side = 16 + static_cast<int>(rng() % 48);
        const int percent = 10 + static_cast<int>(rng() % 40);
        std::vector<std::string> rows(side, std::string(side, '.'));
        for (std::string& r : rows)
            for (char& c : r)
                if (static_cast<int>(rng() % 100) < percent)
                    c = '#';
        const PathCell s{static_cast<int>(rng() % side), static_cast<int>(rng() % side)};
        const PathCell g{static_cast<int>(rng() % side), static_cast<int>(rng() % side)};
        // Only the start is freed. The goal may stay blocked or cut off, so the moved goals and
        // the failed searches are compared as well.
        rows[s.z][s.x] = '.';
        DrawGrid(rows);
        // The reference comes first because it may write to the finder's start and goal; Search
        // sets both again before the tested run.
        const ReferenceResult ref = ReferenceWaypoint(s, g);
        Search(s, g);
        const CPathFinder& pf = g_PathFinder;
        const PathCell next = pf.m_bStraight ? pf.m_Goal : pf.m_FirstWaypoint;
        const PathCell refNext = ref.straight ? ref.goal : ref.waypoint;
        ASSERT_EQ(next, refNext) << "round " << round;
        ASSERT_EQ(pf.m_Goal, ref.goal) << "round " << round;
        ASSERT_EQ(pf.m_bReached, ref.reached) << "round " << round;
        ASSERT_EQ(pf.m_bGoalMoved, ref.moved) << "round " << round;

        PathCell refStep{-1, -1};
        int x = -1, z = -1;
        const bool refFound = ReferenceNextStep(s, g, refStep);
        ASSERT_EQ(g_PathFinder.FindNextStep(s.x, s.z, g.x, g.z, x, z), refFound) << "round " << round;
        // If both searches find nothing there is no step to compare; that they agree on this has
        // just been checked.
        if (refFound) {
            ASSERT_EQ((PathCell{x, z}), refStep) << "round " << round;
        }
    }
}

} // namespace
