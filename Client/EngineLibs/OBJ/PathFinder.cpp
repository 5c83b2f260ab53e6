/*
 * Looks for a way over the occupancy grid with two separate searches that share the passability
 * test and the Manhattan distance. The waypoint search takes m_Start and m_Goal, tries the
 * straight line, then floods cells nearest the goal first, follows the stored depths back and
 * leaves its answer in the public members. The step search runs on a pool of nodes kept in order
 * of f and hands back the first cell of its route. It needs a successful InitStepSearch first.
 * Both work in scratch arrays of the object, so one call must end before the next of its kind
 * begins.
 */
#include "EngineLibs/OBJ/PathFinder.h"

#include "platform/Clock.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Both marks are larger than the deepest depth the flood stores, 0xFFFD, so the back-trace's
// "smaller than" test passes over them without a check of its own.
constexpr uint16_t kPathUnvisited = 0xFFFF;
constexpr uint16_t kPathBlocked = 0xFFFE;
constexpr int kPathCells = CPathFinder::kSide * CPathFinder::kSide;

// The flood's and the back-trace's neighbour order.
constexpr int kFloodDx[8] = {0, 1, 0, -1, -1, 1, 1, -1};
// The four straight neighbours come before the diagonals. BackTrace changes its choice only for a
// strictly smaller depth, so a straight step wins a tie against a diagonal one.
constexpr int kFloodDz[8] = {-1, 0, 1, 0, -1, -1, 1, 1};
// The step search's successor order.
constexpr int kStepDx[8] = {1, -1, 0, 0, 1, 1, -1, -1};
constexpr int kStepDz[8] = {0, 0, -1, 1, -1, 1, -1, 1};

int PathSign(int v) {
    return (v > 0) - (v < 0);
}

uint16_t PathManhattan(int x0, int z0, int x1, int z1) {
    return static_cast<uint16_t>(std::abs(x1 - x0) + std::abs(z1 - z0));
}

} // namespace

CPathFinder::CPathFinder() {
    OpenClear();
}

CPathFinder::~CPathFinder() = default;

// The map width bounds x and z alike: with a width of 300, a coordinate of 300 is already outside,
// and a width above 512 counts as 512. The range test has to come before the grid is indexed.
bool CPathFinder::IsPathCellFree(int x, int z) {
    const int side = std::min(g_Pc.m_nMapWidth, kSide);
    if (x < 0 || z < 0 || x >= side || z >= side)
        return false;
    return g_Map.m_OccupancyGrid[x][z].IsPassable();
}

bool CPathFinder::IsLineBlocked(PathCell a, PathCell b) {
    const int ex = std::abs(b.x - a.x), ez = std::abs(b.z - a.z);
    const int sx = PathSign(b.x - a.x), sz = PathSign(b.z - a.z);
    // Each counter starts at the minor distance and gains it with every step; passing the major
    // distance costs one minor step. From (0, 0) to (4, 2), ax starts at 2 and runs 4, 6 (back to
    // 2), 4, 6, so the cells tested are (1, 0), (2, 1), (3, 1), (4, 2).
    int ax = ez, az = ex;
    int x = a.x, z = a.z;
    // Each step moves the major axis, so the walk ends after max(ex, ez) steps.
    for (int n = std::max(ex, ez); n > 0 && (x != b.x || z != b.z); --n) {
        if (ez < ex) {
            x += sx;
            ax += ez;
            if (ax > ex) {
                z += sz;
                ax -= ex;
            }
        } else {
            z += sz;
            az += ex;
            if (az > ez) {
                x += sx;
                az -= ez;
            }
        }
        // A diagonal move tests the cell it lands on, not the two it passes between; the flood and
        // the step search move by the same rule.
        if (!IsPathCellFree(x, z))
            return true;
    }
    return false;
}

// Tests cells on the edge of a window round the goal and widens the window until a round finds a
// free one. Cells off the grid simply fail the test. m_Goal changes only on success.
bool CPathFinder::FindFreeCellNearGoal() {
    const PathCell g = m_Goal, s = m_Start;
    int xlo = g.x - 1, xhi = g.x + 1, zlo = g.z - 1, zhi = g.z + 1;
    for (;;) {
        bool found = false;
        int bestDist = 0;
        PathCell best{0, 0};
        auto test = [&](int x, int z) {
            if (!IsPathCellFree(x, z))
                return;
            const int d = std::abs(x - s.x) + std::abs(z - s.z);
            // Distance is measured to the start, not to the blocked goal; the strict comparison
            // keeps the first cell tested among equals.
            if (!found || d < bestDist) {
                found = true;
                bestDist = d;
                best = {x, z};
            }
        };
        for (int x = xlo; x <= xhi - 1; ++x) {
            test(x, zlo);
            test(x, zhi);
        }
        for (int z = zlo + 1; z <= zhi - 2; ++z) {
            test(xlo, z);
            test(xhi, z);
        }
        if (found) {
            m_Goal = best;
            return true;
        }
        // A window that already holds the start ends the search, since any wider round would look
        // beyond the walker.
        if (s.x >= xlo && s.x <= xhi && s.z >= zlo && s.z <= zhi)
            return false;
        if (xlo > 0)
            --xlo;
        if (zlo > 0)
            --zlo;
        if (xhi < kSide - 1)
            ++xhi;
        if (zhi < kSide - 1)
            ++zhi;
        if (xlo == 0 && zlo == 0 && xhi + zhi == 2 * (kSide - 1))
            return false;
    }
}

// m_Goal is input and output: it can come back as another cell, so the caller has to set it again
// before each search.
void CPathFinder::SearchGridPath() {
    // 1. A blocked goal moves to a free cell near it.
    m_bGoalMoved = 0;
    m_nTraceCount = 0;
    if (!IsPathCellFree(m_Goal.x, m_Goal.z)) {
        if (!FindFreeCellNearGoal()) {
            m_FirstWaypoint = m_Goal = m_Start;
            m_bReached = 0;
            m_bGoalMoved = 1;
            m_bStraight = 0;
            return;
        }
        m_bGoalMoved = 1;
        // The free cell nearest to the start can be the start itself; then there is nothing to
        // walk.
        if (m_Goal == m_Start) {
            m_bReached = 0;
            m_bStraight = 0;
            m_FirstWaypoint = m_Start;
            return;
        }
    }
    // 2. A free straight line.
    if (!IsLineBlocked(m_Start, m_Goal)) {
        m_bReached = 1;
        m_bStraight = 1;
        m_FirstWaypoint = m_Best = m_Goal;
        return;
    }
    // 3. and 4.
    m_bReached = 0;
    m_bStraight = 0;
    Flood();
    // The flood ran dry, so the route leads to the cell it reached with the smallest distance to
    // the goal. That cell has a depth, which the back-trace needs to begin.
    if (!m_bReached) {
        m_Goal = m_Best;
        m_bGoalMoved = 1;
    }
    // 5. and 6.
    if (!BackTrace()) {
        m_Goal = m_FirstWaypoint = m_Start;
        m_bStraight = 1;
        return;
    }
    ChooseWaypoint();
}

// Cells are taken by their distance to the goal alone; the depth plays no part in the order, so
// the route found need not be the shortest. A cell gets its depth when it is pushed and therefore
// enters the open list at most once. m_Start must lie in the grid, as it indexes m_Depth directly.
void CPathFinder::Flood() {
    std::fill(&m_Depth[0][0], &m_Depth[0][0] + kPathCells, kPathUnvisited);
    OpenClear();
    OpenPush(m_Start.x, m_Start.z, PathManhattan(m_Start.x, m_Start.z, m_Goal.x, m_Goal.z));
    m_Depth[m_Start.x][m_Start.z] = 1;
    m_nBestEstimate = kPathUnvisited;
    m_Best = m_Start;
    while (m_nOpenCount > 0) {
        const OpenEntry e = OpenTakeBest();
        // The start is taken first and sets the mark to beat, so m_Best is valid even when no
        // neighbour is free.
        if (e.estimate < m_nBestEstimate) {
            m_nBestEstimate = e.estimate;
            m_Best = {e.x, e.z};
        }
        const uint16_t depth = m_Depth[e.x][e.z];
        for (int i = 0; i < 8; ++i) {
            const int nx = e.x + kFloodDx[i], nz = e.z + kFloodDz[i];
            if (nx < 0 || nz < 0 || nx >= kSide || nz >= kSide || m_Depth[nx][nz] != kPathUnvisited)
                continue;
            if (!IsPathCellFree(nx, nz)) {
                // Tested once; deeper than any depth, so the back-trace never takes it.
                m_Depth[nx][nz] = kPathBlocked;
                continue;
            }
            // The start has depth 1 and each ring adds one; the cap keeps long routes from running
            // into the two marks.
            m_Depth[nx][nz] = static_cast<uint16_t>(std::min<int>(depth + 1, kPathBlocked - 1));
            OpenPush(nx, nz, PathManhattan(nx, nz, m_Goal.x, m_Goal.z));
            if (nx == m_Goal.x && nz == m_Goal.z) {
                m_bReached = 1;
                return;
            }
            // Stops at a full list of 512, because OpenPush would drop the next cell after it had
            // been marked. The neighbours not yet looked at stay unvisited, and another cell can
            // still reach them.
            if (m_nOpenCount > kOpenCap - 1)
                break;
        }
    }
}

// Goes from the goal to the neighbour with the smallest depth until it stands on the start. A
// neighbour may be shallower by more than one, for example 4 beside 9, and the trace then cuts off
// the detour between them.
bool CPathFinder::BackTrace() {
    PathCell cur = m_Goal;
    uint16_t limit = m_Depth[cur.x][cur.z];
    m_nTraceCount = 0;
    m_Trace[m_nTraceCount++] = cur;
    while (!(cur == m_Start)) {
        int bestDepth = limit;
        PathCell next = cur;
        for (int i = 0; i < 8; ++i) {
            const int nx = cur.x + kFloodDx[i], nz = cur.z + kFloodDz[i];
            if (nx < 0 || nz < 0 || nx >= kSide || nz >= kSide)
                continue;
            if (m_Depth[nx][nz] < bestDepth) {
                bestDepth = m_Depth[nx][nz];
                next = {nx, nz};
            }
        }
        // The trace holds 512 cells with goal and start included; a longer route counts as
        // failure.
        if (next == cur || m_nTraceCount >= kTraceCap)
            return false; // no way back, or a path longer than the trace
        limit = static_cast<uint16_t>(bestDepth);
        cur = next;
        m_Trace[m_nTraceCount++] = cur;
    }
    return true;
}

void CPathFinder::ChooseWaypoint() {
    // The trace runs goal .. start; the last cell seen clear from the start
    // before the first blocked line.
    m_FirstWaypoint = m_Start;
    // The last entry is the start, so the walk begins one before it. That cell adjoins the start
    // and is free, which makes the waypoint at least one step away. A trace of one cell skips the
    // loop and leaves the start.
    for (int i = m_nTraceCount - 2; i >= 0; --i) {
        if (IsLineBlocked(m_Start, m_Trace[i]))
            break;
        m_FirstWaypoint = m_Trace[i];
    }
}

// The entries in m_Open may stay as they are, since the count and the bits decide which of them
// are live.
void CPathFinder::OpenClear() {
    m_nOpenCount = 0;
    std::memset(m_OpenBucket, 0, sizeof(m_OpenBucket));
    std::memset(m_BucketUsed, 0, sizeof(m_BucketUsed));
}

// Position 70 sets bit 6 of word 1 in its bucket; estimate 70 likewise sets bit 6 of word 1 in
// m_BucketUsed.
void CPathFinder::BucketSet(uint16_t estimate, int pos) {
    m_OpenBucket[estimate][pos / 64] |= uint64_t{1} << (pos % 64);
    m_BucketUsed[estimate / 64] |= uint64_t{1} << (estimate % 64);
}

void CPathFinder::BucketClear(uint16_t estimate, int pos) {
    uint64_t* words = m_OpenBucket[estimate];
    words[pos / 64] &= ~(uint64_t{1} << (pos % 64));
    // The bucket's used bit may fall only when no position is left in any word. Left set on an
    // empty bucket, it would make OpenTakeBest find no position and take entry 0 whatever its
    // estimate.
    for (int w = 0; w < kOpenWords; ++w)
        if (words[w] != 0)
            return;
    m_BucketUsed[estimate / 64] &= ~(uint64_t{1} << (estimate % 64));
}

void CPathFinder::OpenPush(int x, int z, uint16_t estimate) {
    if (m_nOpenCount >= kOpenCap)
        return;
    // The capped value is also the one stored in the entry, so the later BucketClear finds the
    // same bucket. Two cells of the grid are at most 511 + 511 = 1022 apart, which fits.
    estimate = std::min<uint16_t>(estimate, kEstimateBuckets - 1);
    const int pos = m_nOpenCount++;
    m_Open[pos] = {static_cast<int16_t>(x), static_cast<int16_t>(z), estimate};
    BucketSet(estimate, pos);
}

// The list must not be empty; Flood checks the count before each call.
CPathFinder::OpenEntry CPathFinder::OpenTakeBest() {
    // The smallest estimate, the first position among equal ones; the last
    // entry moves into the hole.
    int estimate = 0;
    for (int w = 0; w < kEstimateBuckets / 64; ++w)
        if (m_BucketUsed[w] != 0) {
            estimate = w * 64 + std::countr_zero(m_BucketUsed[w]);
            break;
        }
    int pos = 0;
    for (int w = 0; w < kOpenWords; ++w)
        if (m_OpenBucket[estimate][w] != 0) {
            pos = w * 64 + std::countr_zero(m_OpenBucket[estimate][w]);
            break;
        }
    const OpenEntry taken = m_Open[pos];
    BucketClear(taken.estimate, pos);
    const int last = --m_nOpenCount;
    if (pos != last) {
        const OpenEntry moved = m_Open[last];
        // The moved entry's old bit goes before its new one is set, so each entry has exactly one
        // bit. With three entries and position 0 taken, entry 2 moves to 0. Ties therefore do not
        // follow the order of insertion.
        BucketClear(moved.estimate, last);
        m_Open[pos] = moved;
        BucketSet(moved.estimate, pos);
    }
    return taken;
}

// The step search.

bool CPathFinder::InitStepSearch() {
    if (m_pNodes != nullptr)
        return true;
    m_pNodes.reset(new (std::nothrow) PathNode[kPathCells]);
    m_pCellNode.reset(new (std::nothrow) int32_t[kPathCells]);
    // The stamps start at zero and the first search uses stamp 1, so no cell matches by accident.
    // The cell index needs no clearing, because it is read only behind a matching stamp.
    m_pCellStamp.reset(new (std::nothrow) uint32_t[kPathCells]());
    // If one allocation fails, all three go, so a non-null m_pNodes means that the other two exist
    // as well.
    if (m_pNodes == nullptr || m_pCellNode == nullptr || m_pCellStamp == nullptr) {
        FreeStepSearch();
        return false;
    }
    m_nStamp = 0;
    m_Stack.reserve(1024);
    m_OpenBlocks.reserve(256);
    return true;
}

void CPathFinder::FreeStepSearch() {
    m_pNodes.reset();
    m_pCellNode.reset();
    m_pCellStamp.reset();
    m_nNodesUsed = 0;
    m_nOpenHead = m_nClosedHead = -1;
    m_Stack.clear();
    m_Stack.shrink_to_fit();
}

// Hands out pool entries in sequence; single nodes are never given back, the whole pool is reset
// by each search.
int CPathFinder::NewNode() {
    if (m_nNodesUsed >= kPathCells)
        return -1;
    const int n = m_nNodesUsed++;
    PathNode& node = m_pNodes[n];
    std::memset(&node, 0, sizeof(node));
    // Links need -1 because 0 is a valid pool index; g and onOpen rely on the zero fill.
    node.parent = node.next = -1;
    std::fill(std::begin(node.child), std::end(node.child), -1);
    return n;
}

// Cell (3, 5) has index 3 * 512 + 5 = 1541. A stamp from an earlier search means the cell has no
// node yet.
int CPathFinder::FindNode(int x, int z) const {
    const int cell = x * kSide + z;
    return m_pCellStamp[cell] == m_nStamp ? m_pCellNode[cell] : -1;
}

void CPathFinder::InsertOpenNode(int node) {
    // OPEN is one chain of nodes cut into blocks; a block whose largest f is
    // below the new f holds no node the new one goes before, so it is
    // skipped whole. (A block's largest f may be too high after a node's f
    // dropped; such a block is scanned and passed.)
    PathNode* nodes = m_pNodes.get();
    const int16_t f = nodes[node].f;
    nodes[node].onOpen = 1;
    int prevLast = -1; // the last node of the blocks passed
    for (size_t b = 0; b < m_OpenBlocks.size(); ++b) {
        OpenBlock& block = m_OpenBlocks[b];
        if (block.maxF >= f) {
            int prev = prevLast, cur = block.first;
            for (int k = 0; k < block.count; ++k) {
                // The new node goes before equals, so among nodes with the same f the latest is
                // expanded first. The block's maxF stays right, as it is not below f.
                if (nodes[cur].f >= f) {
                    nodes[node].next = cur;
                    if (prev == -1)
                        m_nOpenHead = node;
                    else
                        nodes[prev].next = node;
                    if (cur == block.first)
                        block.first = node;
                    ++block.count;
                    if (block.count > kOpenBlockMax)
                        SplitOpenBlock(b);
                    return;
                }
                prev = cur;
                cur = nodes[cur].next;
            }
        }
        prevLast = block.last;
    }
    // After every node: at the end of the last block.
    nodes[node].next = -1;
    if (m_OpenBlocks.empty()) {
        m_OpenBlocks.push_back({node, node, 1, f});
        m_nOpenHead = node;
        return;
    }
    // This reference must not be used after SplitOpenBlock, whose insert can move the vector's
    // storage.
    OpenBlock& last = m_OpenBlocks.back();
    nodes[last.last].next = node;
    last.last = node;
    last.maxF = std::max(last.maxF, f);
    if (++last.count > kOpenBlockMax)
        SplitOpenBlock(m_OpenBlocks.size() - 1);
}

// Cuts the block in two without touching the chain: 65 nodes become 32 and 33. Both largest f are
// computed afresh, which also drops a value that had become too high.
void CPathFinder::SplitOpenBlock(size_t b) {
    PathNode* nodes = m_pNodes.get();
    OpenBlock& block = m_OpenBlocks[b];
    const int half = block.count / 2;
    int cur = block.first;
    int16_t maxLow = nodes[cur].f;
    for (int k = 1; k < half; ++k) {
        cur = nodes[cur].next;
        maxLow = std::max(maxLow, nodes[cur].f);
    }
    OpenBlock high{nodes[cur].next, block.last, block.count - half, 0};
    for (int n = high.first, k = 0; k < high.count; ++k, n = nodes[n].next)
        high.maxF = std::max(high.maxF, nodes[n].f);
    // The lower half is written before the insert, since that can invalidate the reference.
    block.last = cur;
    block.count = half;
    block.maxF = maxLow;
    m_OpenBlocks.insert(m_OpenBlocks.begin() + static_cast<std::ptrdiff_t>(b) + 1, high);
}

// Takes the head of the chain, which is also the first node of the first block. onOpen is left for
// the caller to clear.
int CPathFinder::PopOpenNode() {
    if (m_OpenBlocks.empty())
        return -1;
    OpenBlock& block = m_OpenBlocks.front();
    const int node = block.first;
    m_nOpenHead = m_pNodes[node].next;
    // Empty blocks are erased, so each block in the vector has a valid first and last node.
    if (--block.count == 0)
        m_OpenBlocks.erase(m_OpenBlocks.begin());
    else
        block.first = m_nOpenHead;
    return node;
}

// Slots fill from the left, which lets PropagateDown stop at the first -1. A node is expanded once
// and has at most eight successors, so the slots suffice.
void CPathFinder::AddChild(int node, int child) {
    for (int32_t& slot : m_pNodes[node].child)
        if (slot == -1) {
            slot = child;
            return;
        }
}

// Carries a lower g to the children and onward with an explicit stack. If a node's g falls from 9
// to 6, a child at 10 becomes 7 and is visited in turn. It ends because a node is pushed only when
// its g has dropped.
void CPathFinder::PropagateDown(int node) {
    PathNode* nodes = m_pNodes.get();
    m_Stack.clear();
    auto relax = [&](int parent) {
        for (int c : nodes[parent].child) {
            if (c == -1)
                break;
            const int g = nodes[parent].g + 1;
            if (g < nodes[c].g) {
                nodes[c].g = static_cast<int16_t>(g);
                nodes[c].f = static_cast<int16_t>(nodes[c].h + g);
                nodes[c].parent = parent;
                m_Stack.push_back(c);
            }
        }
    };
    relax(node);
    while (!m_Stack.empty()) {
        const int n = m_Stack.back();
        m_Stack.pop_back();
        relax(n);
    }
}

// Reaches a cell from node at a cost of one step, diagonals included. A cell with a node is linked
// and perhaps improved; one without gets a new node on OPEN.
void CPathFinder::LinkSuccessor(int node, int x, int z, int nGoalX, int nGoalZ) {
    PathNode* nodes = m_pNodes.get();
    const int g = nodes[node].g + 1;
    const int existing = FindNode(x, z);
    if (existing != -1) {
        // Linked even when this way is no better, so that a later drop in node's g can still reach
        // it.
        AddChild(node, existing);
        if (g < nodes[existing].g) {
            nodes[existing].parent = node;
            nodes[existing].g = static_cast<int16_t>(g);
            nodes[existing].f = static_cast<int16_t>(nodes[existing].h + g);
            // A node on OPEN has no children yet, so its own values are enough; it keeps its place
            // in the chain. A closed one must pass the gain on.
            if (!nodes[existing].onOpen)
                PropagateDown(existing);
        }
        return;
    }
    const int n = NewNode();
    if (n == -1)
        return;
    PathNode& fresh = nodes[n];
    fresh.x = static_cast<int16_t>(x);
    fresh.z = static_cast<int16_t>(z);
    fresh.h = static_cast<int16_t>(PathManhattan(x, z, nGoalX, nGoalZ));
    fresh.g = static_cast<int16_t>(g);
    fresh.f = static_cast<int16_t>(fresh.h + g);
    fresh.parent = node;
    m_pCellNode[x * kSide + z] = n;
    m_pCellStamp[x * kSide + z] = m_nStamp;
    InsertOpenNode(n);
    AddChild(node, n);
}

void CPathFinder::ExpandNode(int node, int nGoalX, int nGoalZ) {
    const int x = m_pNodes[node].x, z = m_pNodes[node].z;
    for (int i = 0; i < 8; ++i) {
        const int nx = x + kStepDx[i], nz = z + kStepDz[i];
        if (IsPathCellFree(nx, nz))
            LinkSuccessor(node, nx, nz, nGoalX, nGoalZ);
    }
}

int CPathFinder::SearchStep(int nStartX, int nStartZ, int nGoalX, int nGoalZ) {
    // The signed difference in the loop keeps the deadline right when the tick counter wraps.
    const uint32_t deadline = plat::TickCount() + kStepDeadlineMs;
    const int start = NewNode();
    PathNode* nodes = m_pNodes.get();
    nodes[start].x = static_cast<int16_t>(nStartX);
    nodes[start].z = static_cast<int16_t>(nStartZ);
    nodes[start].h = nodes[start].f = static_cast<int16_t>(PathManhattan(nStartX, nStartZ, nGoalX, nGoalZ));
    m_pCellNode[nStartX * kSide + nStartZ] = start;
    m_pCellStamp[nStartX * kSide + nStartZ] = m_nStamp;
    m_OpenBlocks.clear();
    InsertOpenNode(start);
    // Bounds the length of the detour: from (10, 10) to (13, 14) h is 7, so a node with 15 steps
    // is accepted as the answer even though it is not the goal.
    const int limit = 2 * nodes[start].h + 1;
    while (static_cast<int32_t>(plat::TickCount() - deadline) < 0) {
        const int best = m_nOpenHead;
        if (best == -1)
            return -1;
        if (nodes[best].g >= limit || (nodes[best].x == nGoalX && nodes[best].z == nGoalZ))
            return best;
        PopOpenNode();
        nodes[best].onOpen = 0;
        // The next link now serves the closed chain, so PopOpenNode must have read it before.
        nodes[best].next = m_nClosedHead;
        m_nClosedHead = best;
        ExpandNode(best, nGoalX, nGoalZ);
    }
    return -1;
}

// The outputs are written only on success. If start and goal are the same cell, the answer is that
// cell.
bool CPathFinder::FindNextStep(int nStartX, int nStartZ, int nGoalX, int nGoalZ, int& nOutX, int& nOutZ) {
    if (m_pNodes == nullptr || nStartX < 0 || nStartZ < 0 || nStartX >= kSide || nStartZ >= kSide)
        return false;
    // 1. Empty lists: the pool starts over and the cell index forgets the
    // last search.
    m_nNodesUsed = 0;
    m_nOpenHead = m_nClosedHead = -1;
    m_Stack.clear();
    // A new stamp makes the old cell entries invalid without clearing 262144 of them. When the
    // counter wraps to 0, old stamps could match again, so they are wiped and counting resumes at
    // 1.
    if (++m_nStamp == 0) {
        std::fill(m_pCellStamp.get(), m_pCellStamp.get() + kPathCells, 0u);
        m_nStamp = 1;
    }
    int node = SearchStep(nStartX, nStartZ, nGoalX, nGoalZ);
    bool found = node != -1;
    // 2. Back along the parents to the first step.
    if (found) {
        // Stops at the node one step from the start: from g 3 it goes to 2, then 1. The start
        // itself has g 0 and skips the loop.
        while (m_pNodes[node].g > 1 && m_pNodes[node].parent != -1)
            node = m_pNodes[node].parent;
        nOutX = m_pNodes[node].x;
        nOutZ = m_pNodes[node].z;
    }
    // 3. The nodes go back to the pool.
    m_nNodesUsed = 0;
    m_nOpenHead = m_nClosedHead = -1;
    m_OpenBlocks.clear();
    return found;
}
