#pragma once

#include "world/TriNodePool.h"

#include <cstdint>

class CTerrainLod;

// One square of the far terrain, P x P blocks: two right triangles that are
// each other's base neighbour, split by the level of detail of a pass.
class CTerrainPatch {
public:
    CTerrainPatch();

    void Init(int nSource, int nX, int nZ);
    // Splits the two base triangles as the pass asks.
    void Tessellate(CTerrainLod& lod);
    // Writes the leaves of both base triangles.
    void Render(CTerrainLod& lod);
    // Clears both trees: no children, no neighbours but each other.
    void Reset();
    void SetVisible(int16_t nVisible) { m_nVisible = nVisible; }
    // Takes a box and only marks the patch visible.
    void SetVisibleForBox(float, float, float, float, float, float) { m_nVisible = 1; }

    int m_nSource = 0;
    int m_nX = 0; // in blocks
    int m_nZ = 0;
    int16_t m_nPending = 0;
    int16_t m_nVisible = 1;
    // Corners (x, z + P), (x + P, z), apex (x, z).
    TriNode m_LeftBase{};
    // Corners (x + P, z), (x, z + P), apex (x + P, z + P).
    TriNode m_RightBase{};
};
