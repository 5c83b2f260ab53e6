#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// A cell of the 512 x 512 movement grid.
struct PathCell {
    int x;
    int z;
    bool operator==(const PathCell&) const = default;
};

// A node of the step search (52 bytes in the pool): the links are pool
// indexes, -1 none.
struct PathNode {
    int16_t f; // g + h
    int16_t h; // Manhattan distance to the goal
    int16_t g; // steps from the start
    int16_t x;
    int16_t z;
    uint8_t onOpen; // 1 on OPEN, 0 on CLOSED
    uint8_t spare;
    int32_t parent;
    int32_t child[8];
    int32_t next; // the next node of its list
};
static_assert(sizeof(PathNode) == 52);

// The own character's two searches over the occupancy grid of the map
// (g_Map, cell (x, z)): the waypoint search, a greedy best-first flood with a
// back-trace and line of sight, and the step search, an A* that gives the
// first step round an obstacle. Only the own character searches, so there is
// one of them. A cell outside 0..511 or outside the loaded map (g_Pc's map
// width) is never passable.
class CPathFinder {
public:
    static constexpr int kSide = 512;
    static constexpr int kOpenCap = 512;  // entries of the flood's open list
    static constexpr int kTraceCap = 512; // cells of the back-trace
    static constexpr uint32_t kStepDeadlineMs = 1000;

    CPathFinder();
    ~CPathFinder();
    CPathFinder(const CPathFinder&) = delete;
    CPathFinder& operator=(const CPathFinder&) = delete;

    // The occupancy cell is passable (false off the grid and off the map).
    static bool IsPathCellFree(int x, int z);
    // A cell of the digital line from a to b (b included, a not) is not free.
    static bool IsLineBlocked(PathCell a, PathCell b);
    // A free cell round the goal, the nearest to the start, becomes the goal.
    bool FindFreeCellNearGoal();
    // The waypoint search from m_Start to m_Goal.
    void SearchGridPath();

    // The step search's pool (one node a cell); false when it cannot be made.
    bool InitStepSearch();
    void FreeStepSearch();
    bool IsStepSearchReady() const { return m_pNodes != nullptr; }
    // The first step from start toward goal round what blocks the way; false
    // when OPEN runs empty or the search takes longer than one second.
    bool FindNextStep(int nStartX, int nStartZ, int nGoalX, int nGoalZ, int& nOutX, int& nOutZ);

    // The waypoint search's state: set m_Start and m_Goal, then read the rest.
    PathCell m_Start{0, 0};
    PathCell m_Goal{0, 0};
    PathCell m_FirstWaypoint{0, 0};
    uint8_t m_bStraight = 0;  // the goal itself is the next target
    uint8_t m_bReached = 0;   // the flood touched the goal
    uint8_t m_bGoalMoved = 0; // the goal was replaced
    PathCell m_Best{0, 0};    // the flooded cell with the lowest estimate
    uint16_t m_nBestEstimate = 0xFFFF;
    int m_nTraceCount = 0;
    PathCell m_Trace[kTraceCap]; // from the goal toward the start

private:
    static constexpr int kEstimateBuckets = 1024; // Manhattan distances 0..1022
    static constexpr int kOpenWords = kOpenCap / 64;

    struct OpenEntry {
        int16_t x;
        int16_t z;
        uint16_t estimate;
    };

    // The flood's open list: positions 0..count-1; for speed a bit per
    // position in the bucket of its estimate and a bit per non-empty bucket,
    // so that the smallest estimate and the first position among equal ones
    // are found without a scan.
    void OpenClear();
    void OpenPush(int x, int z, uint16_t estimate);
    OpenEntry OpenTakeBest();
    void BucketSet(uint16_t estimate, int pos);
    void BucketClear(uint16_t estimate, int pos);

    void Flood();
    bool BackTrace();
    void ChooseWaypoint();

    // Step search internals.
    int SearchStep(int nStartX, int nStartZ, int nGoalX, int nGoalZ);
    void ExpandNode(int node, int nGoalX, int nGoalZ);
    void LinkSuccessor(int node, int x, int z, int nGoalX, int nGoalZ);
    void InsertOpenNode(int node);
    void SplitOpenBlock(size_t b);
    int PopOpenNode();
    void AddChild(int node, int child);
    void PropagateDown(int node);
    int NewNode();
    int FindNode(int x, int z) const;

    uint16_t m_Depth[kSide][kSide];
    OpenEntry m_Open[kOpenCap];
    int m_nOpenCount = 0;
    uint64_t m_OpenBucket[kEstimateBuckets][kOpenWords];
    uint64_t m_BucketUsed[kEstimateBuckets / 64];

    std::unique_ptr<PathNode[]> m_pNodes;
    int m_nNodesUsed = 0;
    int m_nOpenHead = -1;
    int m_nClosedHead = -1;
    // The node of each cell in this search (valid while its stamp is the
    // search's); no scan of the lists to find a cell's node.
    std::unique_ptr<int32_t[]> m_pCellNode;
    std::unique_ptr<uint32_t[]> m_pCellStamp;
    uint32_t m_nStamp = 0;
    std::vector<int> m_Stack;
    // OPEN in blocks of the chain: first and last node, count, the largest f.
    struct OpenBlock {
        int first;
        int last;
        int count;
        int16_t maxF;
    };
    static constexpr int kOpenBlockMax = 64;
    std::vector<OpenBlock> m_OpenBlocks;
};

extern CPathFinder g_PathFinder;
