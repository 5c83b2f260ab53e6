// The far terrain's level of detail: ROAM bisection trees over the map's
// blocks, one pass per move of the terrain window.
#include "world/TerrainLod.h"

#include "world/Camera.h"
#include "world/MapBase.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Points a neighbour's link that named the old triangle at its child.
void RelinkNeighbour(TriNode* pNeighbour, const TriNode* pOld, TriNode* pNew) {
    // Null stands for the far terrain's border or a patch that is not visible.
    if (pNeighbour == nullptr)
        return;
    // The neighbour may hold the old triangle by any of its three links, depending on how finely
    // each side is split. The first match is changed; without a match nothing happens.
    if (pNeighbour->baseNeighbour == pOld)
        pNeighbour->baseNeighbour = pNew;
    else if (pNeighbour->leftNeighbour == pOld)
        pNeighbour->leftNeighbour = pNew;
    else if (pNeighbour->rightNeighbour == pOld)
        pNeighbour->rightNeighbour = pNew;
}

// Twice the signed area of (a, b, p): which side of a -> b the point lies.
long long LodEdgeSide(int ax, int az, int bx, int bz, int px, int pz) {
    // Widened before the products so that they cannot overflow an int. For a (0, 0), b (4, 0) and
    // p (1, 2) the result is 4 * 2 - 0 * 1 = 8.
    return static_cast<long long>(bx - ax) * (pz - az) - static_cast<long long>(bz - az) * (px - ax);
}

// The point lies inside the triangle or on its border.
bool LodPointInTriangle(int px, int pz, int ax, int az, int cx, int cz, int ex, int ez) {
    const long long d1 = LodEdgeSide(ax, az, cx, cz, px, pz);
    const long long d2 = LodEdgeSide(cx, cz, ex, ez, px, pz);
    const long long d3 = LodEdgeSide(ex, ez, ax, az, px, pz);
    const bool bNegative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool bPositive = d1 > 0 || d2 > 0 || d3 > 0;
    // Mixed signs mean outside. Zeros count for neither side, so border points pass, and the test
    // works for both winding orders.
    return !(bNegative && bPositive);
}

} // namespace

CTerrainLod::CTerrainLod(const CMapBase& map) : m_Map(map) {}

// A map of 256 blocks gives patches of 256 >> 5 = 8 blocks. The heights are only marked stale
// here; the next Reset reads them from the blocks.
void CTerrainLod::Init(int nSource) {
    m_nMapSize = std::min<int>(g_wMapSize, kTerrainMaxSize);
    m_nPatchSize = m_nMapSize >> 5;
    m_bHeightsStale = true;
    for (int i = 0; i < kPatchesPerSide; ++i)
        for (int j = 0; j < kPatchesPerSide; ++j)
            m_Patches[i][j].Init(nSource, j * m_nPatchSize, i * m_nPatchSize);
}

void CTerrainLod::Reset(int nCameraCellX, int nCameraCellZ) {
    const int nSize = std::min<int>(g_wMapSize, kTerrainMaxSize);
    if (nSize != m_nMapSize || m_bHeightsStale) {
        m_nMapSize = nSize;
        RefreshHeights();
    }
    m_nVertexCount = m_nTriangleCount = m_nNodeCount = 0;
    // Handing the pool's nodes out again makes the last pass's children invalid, so each patch's
    // roots are cleared below before anything follows them.
    g_TriNodePool.ResetCount();
    // From cells to blocks, two cells a block: cell 301 is in block 150.
    m_nCameraX = nCameraCellX / 2;
    m_nCameraZ = nCameraCellZ / 2;
    if (m_nPatchSize == 0)
        return;
    constexpr int kLast = kPatchesPerSide - 1;
    // Only visible patches are linked, and both ways: a link into a patch
    // that does not link back would send its splits through stale nodes.
    auto visible = [this](int i, int j) { return m_Patches[i][j].m_nVisible != 0; };
    for (int i = 0; i < kPatchesPerSide; ++i)
        for (int j = 0; j < kPatchesPerSide; ++j) {
            // Resetting and linking in one sweep works because a link holds the address of a
            // neighbour's root, which that patch's later Reset clears but does not move.
            CTerrainPatch& patch = m_Patches[i][j];
            patch.Reset();
            if (!visible(i, j))
                continue;
            // The left root's left side is the patch's low x border and its right side the low z
            // border; the right root has the high x and high z borders. The links must follow
            // these sides, or Split would force the wrong neighbour.
            patch.m_LeftBase.leftNeighbour =
                j > 0 && visible(i, j - 1) ? &m_Patches[i][j - 1].m_RightBase : nullptr;
            patch.m_LeftBase.rightNeighbour =
                i > 0 && visible(i - 1, j) ? &m_Patches[i - 1][j].m_RightBase : nullptr;
            patch.m_RightBase.leftNeighbour =
                j < kLast && visible(i, j + 1) ? &m_Patches[i][j + 1].m_LeftBase : nullptr;
            patch.m_RightBase.rightNeighbour =
                i < kLast && visible(i + 1, j) ? &m_Patches[i + 1][j].m_LeftBase : nullptr;
        }
}

void CTerrainLod::Tessellate() {
    if (m_nPatchSize == 0)
        return;
    // Goes by the visible flags as they stand, which Render sets anew after the split. A patch
    // that first becomes visible there is drawn as its two whole root triangles in that pass.
    for (auto& row : m_Patches)
        for (CTerrainPatch& patch : row)
            if (patch.m_nVisible != 0)
                patch.Tessellate(*this);
}

void CTerrainLod::Render() {
    if (m_nPatchSize == 0)
        return;
    m_dwColour = m_Map.m_TerrainTint.on != 0 ? m_Map.m_TerrainTint.packed : 0xFFFFFFFFu;
    m_fInverseSize = 1.0f / static_cast<float>(m_nMapSize);
    const float fSide = 16.0f * static_cast<float>(m_nPatchSize);
    // The flags are settled for the whole grid before any leaf is written. With P = 8 a patch's
    // box is 128 units wide and deep.
    for (auto& row : m_Patches)
        for (CTerrainPatch& patch : row)
            patch.SetVisible(g_Camera.IsBoxInFrustum(16.0f * static_cast<float>(patch.m_nX), 0.0f,
                                                     16.0f * static_cast<float>(patch.m_nZ), fSide, 1000.0f,
                                                     fSide)
                                 ? 1
                                 : 0);
    for (auto& row : m_Patches)
        for (CTerrainPatch& patch : row)
            if (patch.m_nVisible != 0)
                patch.Render(*this);
}

bool CTerrainLod::IsPatchVisible(int nCellX, int nCellZ) const {
    if (m_nPatchSize == 0)
        return true;
    if (nCellX < 0 || nCellZ < 0 || nCellX >= 2 * m_nMapSize || nCellZ >= 2 * m_nMapSize)
        return false;
    // The clamp serves maps whose size is no multiple of 32. With S = 250 and P = 7, cell 480 is
    // block 240, and 240 / 7 = 34 becomes the last patch, 31.
    const int col = std::min(nCellX / 2 / m_nPatchSize, kPatchesPerSide - 1);
    const int row = std::min(nCellZ / 2 / m_nPatchSize, kPatchesPerSide - 1);
    return m_Patches[row][col].m_nVisible != 0;
}

void CTerrainLod::RefreshHeights() {
    // Corner (x, z) is corner 0 of block (x, z); on the map's last row or
    // column it is the far corner of the last block.
    const int n = m_nMapSize;
    m_Heights.assign(static_cast<size_t>((n + 1) * (n + 1)), 0.0f);
    m_bHeightsStale = false;
    if (n == 0)
        return;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) {
            const int bx = std::min(x, n - 1), bz = std::min(z, n - 1);
            const bool bFarX = x > bx, bFarZ = z > bz;
            // For n = 256, corner (256, 0) is corner 3 of block (255, 0), (0, 256) is corner 1 of
            // block (0, 255), and (256, 256) is corner 2 of block (255, 255).
            const int k = bFarX ? (bFarZ ? 2 : 3) : (bFarZ ? 1 : 0);
            m_Heights[static_cast<size_t>(z * (n + 1) + x)] = m_Map.m_TerrainBlocks[bz][bx].corners[k].y;
        }
}

bool CTerrainLod::InSplitWindow(int x, int z) const {
    return std::abs(x - m_nCameraX) <= kSplitReach && std::abs(z - m_nCameraZ) <= kSplitReach;
}

// The longest side runs from a to c, and its midpoint is the vertex that a split would add.
bool CTerrainLod::NeedsSplit(int ax, int az, int cx, int cz, int ex, int ez) const {
    const int mx = (ax + cx) / 2, mz = (az + cz) / 2;
    if (InSplitWindow(ax, az) || InSplitWindow(cx, cz) || InSplitWindow(ex, ez) || InSplitWindow(mx, mz))
        return true;
    // A window corner inside the triangle (its box first).
    const int nMinX = std::min({ax, cx, ex}), nMaxX = std::max({ax, cx, ex});
    const int nMinZ = std::min({az, cz, ez}), nMaxZ = std::max({az, cz, ez});
    // A triangle bigger than the window can cover it while its corners and midpoint all lie
    // outside.
    for (int wx : {m_nCameraX - kSplitReach, m_nCameraX + kSplitReach})
        for (int wz : {m_nCameraZ - kSplitReach, m_nCameraZ + kSplitReach})
            if (wx >= nMinX && wx <= nMaxX && wz >= nMinZ && wz <= nMaxZ &&
                LodPointInTriangle(wx, wz, ax, az, cx, cz, ex, ez))
                return true;
    // Splits when the real midpoint height strays too far from the ends' mean. Ends of 100 and 200
    // allow 150 plus or minus 45, so 105 to 195; ends of equal height allow no difference in whole
    // units.
    const int h1 = static_cast<int>(Height(ax, az)), h2 = static_cast<int>(Height(cx, cz));
    const int nMean = (h1 + h2) / 2;
    const float fAllowed = static_cast<float>(std::abs(h1 - h2)) * 0.45f;
    const int nLow = static_cast<int>(static_cast<float>(nMean) - fAllowed);
    const int nHigh = static_cast<int>(static_cast<float>(nMean) + fAllowed);
    const int hm = static_cast<int>(Height(mx, mz));
    return hm < nLow || hm > nHigh;
}

void CTerrainLod::Split(TriNode* pTri) {
    if (pTri->leftChild != nullptr)
        return;
    // Out of a diamond: the coarser neighbour splits first.
    if (pTri->baseNeighbour != nullptr && pTri->baseNeighbour->baseNeighbour != pTri)
        Split(pTri->baseNeighbour);
    // The children are linked in only when both nodes exist, so a triangle has two children or
    // none. Their own child links are not set here: this relies on Allocate handing out nodes
    // without children.
    TriNode* pLeft = g_TriNodePool.Allocate();
    TriNode* pRight = pLeft != nullptr ? g_TriNodePool.Allocate() : nullptr;
    if (pLeft == nullptr || pRight == nullptr)
        return;
    pTri->leftChild = pLeft;
    pTri->rightChild = pRight;
    // Each child's base is one short side of the parent, so the parent's side neighbour becomes
    // the child's base neighbour. The remaining sides join the two children to each other and to
    // the halves across the parent's base.
    pLeft->baseNeighbour = pTri->leftNeighbour;
    pLeft->leftNeighbour = pRight;
    pLeft->rightNeighbour = nullptr;
    pRight->baseNeighbour = pTri->rightNeighbour;
    pRight->rightNeighbour = pLeft;
    pRight->leftNeighbour = nullptr;
    RelinkNeighbour(pTri->leftNeighbour, pTri, pLeft);
    RelinkNeighbour(pTri->rightNeighbour, pTri, pRight);
    TriNode* pBase = pTri->baseNeighbour;
    if (pBase == nullptr)
        return;
    if (pBase->leftChild != nullptr) {
        pBase->leftChild->rightNeighbour = pRight;
        pBase->rightChild->leftNeighbour = pLeft;
        pLeft->rightNeighbour = pBase->rightChild;
        pRight->leftNeighbour = pBase->leftChild;
    } else {
        // The nested call finds this triangle already split, takes the branch above and links all
        // four children, so the recursion ends there.
        Split(pBase);
    }
}

void CTerrainLod::TessellateTriangle(TriNode* pTri, int ax, int az, int cx, int cz, int ex, int ez) {
    if (!NeedsSplit(ax, az, cx, cz, ex, ez))
        return;
    Split(pTri);
    // A split without nodes ends the branch; so does an edge of 1 block
    // (or less, where the map size is not a power of 2).
    if (pTri->leftChild == nullptr || std::max(std::abs(ax - cx), std::abs(az - cz)) <= 1)
        return;
    const int mx = (ax + cx) / 2, mz = (az + cz) / 2;
    // The midpoint becomes both children's apex, and the order keeps the winding. From (0, 8), (8,
    // 0), (0, 0) the left child is (0, 0), (0, 8), (4, 4). RenderTriangle must derive its corners
    // in the same way, as they are not read from the nodes.
    TessellateTriangle(pTri->leftChild, ex, ez, ax, az, mx, mz);
    TessellateTriangle(pTri->rightChild, cx, cz, ex, ez, mx, mz);
}

void CTerrainLod::RenderTriangle(const TriNode* pTri, int ax, int az, int cx, int cz, int ex, int ez) {
    ++m_nNodeCount;
    if (pTri->leftChild != nullptr) {
        const int mx = (ax + cx) / 2, mz = (az + cz) / 2;
        RenderTriangle(pTri->leftChild, ex, ez, ax, az, mx, mz);
        RenderTriangle(pTri->rightChild, cx, cz, ex, ez, mx, mz);
        return;
    }
    auto near = [this](int x, int z) {
        return std::abs(x - m_nCameraX) <= kNearReach && std::abs(z - m_nCameraZ) <= kNearReach;
    };
    // All three corners must be near; a leaf that reaches past the square is still drawn.
    if (near(ax, az) && near(cx, cz) && near(ex, ez))
        return; // the near terrain covers it
    // Once the array is full, further leaves are dropped whole, so the list stays a multiple of
    // three vertices.
    if (m_nVertexCount + 3 > CTriNodePool::kVertexCapacity)
        return;
    EmitVertex(ax, az, m_dwColour);
    EmitVertex(cx, cz, m_dwColour);
    EmitVertex(ex, ez, m_dwColour);
    ++m_nTriangleCount;
}

// Does not check for room; RenderTriangle does so for three vertices at a time.
void CTerrainLod::EmitVertex(int x, int z, uint32_t dwColour) {
    TerrainVertex& v = g_TriNodePool.m_Vertices[m_nVertexCount++];
    const float fx = static_cast<float>(x), fz = static_cast<float>(z);
    v.x = 16.0f * fx;
    v.y = Height(x, z);
    v.z = 16.0f * fz;
    v.colour = dwColour;
    // One texture spans the whole map, with v running against z: at S = 256, corner (64, 64) gets
    // u = 0.25 and v = 0.75.
    v.u = fx * m_fInverseSize;
    v.v = 1.0f - fz * m_fInverseSize;
}
