#pragma once

#include "platform/MathTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class CCamera;
class CMapBase;

// An object instance filed at a quadtree node: its definition and instance.
struct QuadtreeEntry {
    int16_t nDefinition;
    int16_t nInstance;
};

// One node of the map-object quadtree. Children 0: (x - h, z - h),
// 1: (x + h, z - h), 2: (x - h, z + h), 3: (x + h, z + h), h the child's
// half size; -1 where there is none (level 5).
struct MapQuadNode {
    int16_t nCentreX = 0;
    int16_t nCentreZ = 0;
    int16_t nHalf = 0;
    std::array<int32_t, 4> children = {-1, -1, -1, -1};
    std::vector<QuadtreeEntry> objects;
    std::vector<int32_t> grass;
};

// The fixed quadtree over a map's placed objects: filed at load, walked
// against the view volume on each visibility refresh. The instance
// records themselves are the map's; a node keeps their indexes.
class MapQuadtree {
public:
    static constexpr int kDepthLimit = 4;
    static constexpr int kLevels = kDepthLimit + 2; // 0..5
    // A node's box is this high for the view test.
    static constexpr float kNodeHeight = 500.0f;
    // A see-through instance returns to solid this long after it stopped
    // standing in the way.
    static constexpr uint32_t kSeeThroughReturnMs = 1000;

    // Creates the tree for a map of nMapSize blocks and files every
    // instance of every loaded object of the map.
    void Build(const CMapBase& map, int nMapSize);
    // Unlinks every instance and frees the nodes.
    void Free();
    bool IsBuilt() const { return !m_Nodes.empty(); }
    // Clears every instance's visible flag, then walks the tree against the
    // camera: visible flag, eye distance and see-through state of each
    // instance in a node in view; vOwn is the own character's position.
    void UpdateVisibility(CMapBase& map, const CCamera& camera, const plat::Vec3& vOwn);
    // Files a grass instance by the 8 x 8 square at (x, z); false when the
    // tree is not built.
    bool FileGrass(int32_t nGrass, float fX, float fZ);

    // The node a box of world x and z range falls to (strict quadrant
    // rule, at most five descents); -1 when not built.
    int FindNode(float fMinX, float fMinZ, float fMaxX, float fMaxZ) const;
    const MapQuadNode& Node(int nIndex) const { return m_Nodes[static_cast<size_t>(nIndex)]; }
    int NodeCount() const { return static_cast<int>(m_Nodes.size()); }
    // The level of a node (0 the root).
    int Level(int nIndex) const { return m_Levels[static_cast<size_t>(nIndex)]; }

    // Statistics of the last walk.
    int m_nTested = 0;
    int m_nVisible = 0;

private:
    int MakeNode(int16_t nCentreX, int16_t nCentreZ, int16_t nHalf, int nLevel);
    void Walk(int nNode, int nDepth, CMapBase& map, const CCamera& camera, const plat::Vec3& vOwn);

    std::vector<MapQuadNode> m_Nodes;
    std::vector<uint8_t> m_Levels;
};

// Puts the maxima into a and the minima into b, component by component.
void OrderBoxCorners(plat::Vec3& a, plat::Vec3& b);

// True when the segment from p to q crosses the box [lo, hi] (slab test; a
// zero direction component counts as 0.001).
bool SegmentCrossesBox(const plat::Vec3& p, const plat::Vec3& q, const plat::Vec3& lo, const plat::Vec3& hi);
