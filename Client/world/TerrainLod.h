#pragma once

#include "world/TerrainPatch.h"

#include <cstdint>
#include <vector>

class CMapBase;

// The far terrain: the map cut into 32 x 32 patches whose bisection trees
// split near the camera and where the ground is not flat enough, with forced
// neighbour splits against cracks. A pass (Reset, Tessellate, Render) writes
// the leaves as a triangle list into g_TriNodePool's vertex array. Units are
// terrain blocks; S is the map size, P = S / 32 the patch side.
class CTerrainLod {
public:
    static constexpr int kPatchesPerSide = 32;
    // The camera window that forces splits, and the near square whose
    // leaves the near terrain covers, in blocks each side of the camera.
    static constexpr int kSplitReach = 16;
    static constexpr int kNearReach = 14;

    explicit CTerrainLod(const CMapBase& map);
    virtual ~CTerrainLod() = default;
    CTerrainLod(const CTerrainLod&) = delete;
    CTerrainLod& operator=(const CTerrainLod&) = delete;

    // Lays out the patches for the map's size; a map of fewer than 32
    // blocks gets no far terrain (P = 0).
    virtual void Init(int nSource);
    // Starts a pass at the camera's cell: the pool and counts cleared, the
    // patches reset and the visible ones linked to their visible neighbours.
    virtual void Reset(int nCameraCellX, int nCameraCellZ);
    // Splits the visible patches.
    virtual void Tessellate();
    // Tests every patch against the camera's frustum into its visible flag,
    // then writes the leaves of the visible ones.
    virtual void Render();

    // The visible flag of the patch holding cell (x, z); true while the map
    // has no far terrain, false outside the map.
    bool IsPatchVisible(int nCellX, int nCellZ) const;

    int GetPatchSize() const { return m_nPatchSize; }
    int GetVertexCount() const { return m_nVertexCount; }
    int GetTriangleCount() const { return m_nTriangleCount; }
    int GetVisitedNodeCount() const { return m_nNodeCount; }

    // Used by the patches.
    void TessellateTriangle(TriNode* pTri, int ax, int az, int cx, int cz, int ex, int ez);
    void RenderTriangle(const TriNode* pTri, int ax, int az, int cx, int cz, int ex, int ez);
    // The ROAM split with the diamond rule; the triangle stays whole when
    // the pool has no nodes for it.
    static void Split(TriNode* pTri);
    // The height of block corner (x, z), 0 <= x, z <= S.
    float Height(int x, int z) const { return m_Heights[static_cast<size_t>(z * (m_nMapSize + 1) + x)]; }
    // Takes the corner heights from the map's blocks again (the first pass
    // after Init does it: the blocks are built after the object).
    void RefreshHeights();

    CTerrainPatch m_Patches[kPatchesPerSide][kPatchesPerSide]; // [row (z)][column (x)]
    int m_nUnused = 2;

private:
    bool InSplitWindow(int x, int z) const;
    bool NeedsSplit(int ax, int az, int cx, int cz, int ex, int ez) const;
    void EmitVertex(int x, int z, uint32_t dwColour);

    const CMapBase& m_Map;
    // (S + 1) x (S + 1) corner heights, rows of z: the passes read them
    // often and the blocks lie far apart.
    std::vector<float> m_Heights;
    bool m_bHeightsStale = true;
    int m_nMapSize = 0;
    int m_nPatchSize = 0;
    int m_nCameraX = 0; // in blocks
    int m_nCameraZ = 0;
    int m_nVertexCount = 0;
    int m_nTriangleCount = 0;
    int m_nNodeCount = 0;
    uint32_t m_dwColour = 0xFFFFFFFFu;
    float m_fInverseSize = 0.0f;
};
