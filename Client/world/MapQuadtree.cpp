/*
 * Files a map's placed objects and grass in a fixed quadtree, so that whole regions out of view
 * are skipped with one test. Build creates all nodes first, then drops each object part into the
 * deepest node its box reaches without touching a centre line. FileGrass uses the same descent and
 * has to come after Build, which empties the tree. UpdateVisibility clears the visible flags and
 * walks down from the root, writing visibility, eye distance and see-through state into the map's
 * own part records, since the nodes hold only indexes.
 */
#include "world/MapQuadtree.h"

#include "app/FrameTime.h"
#include "platform/MathOps.h"
#include "world/Camera.h"
#include "world/MapBase.h"

#include <algorithm>
#include <cmath>

// The order is the reverse of CMapBase::OrderBoxCorners, which leaves the minima in its first
// argument.
void OrderBoxCorners(plat::Vec3& a, plat::Vec3& b) {
    if (a.x < b.x)
        std::swap(a.x, b.x);
    if (a.y < b.y)
        std::swap(a.y, b.y);
    if (a.z < b.z)
        std::swap(a.z, b.z);
}

bool SegmentCrossesBox(const plat::Vec3& p, const plat::Vec3& q, const plat::Vec3& lo, const plat::Vec3& hi) {
    const float from[3] = {p.x, p.y, p.z};
    const float dir[3] = {q.x - p.x, q.y - p.y, q.z - p.z};
    const float boxLo[3] = {lo.x, lo.y, lo.z};
    const float boxHi[3] = {hi.x, hi.y, hi.z};
    // The range 0 to 1 is the stretch between p and q, so a box beyond q does not count. For x
    // from 0 to 10 and a box from 4 to 6 it shrinks to 0.4 to 0.6.
    float tNear = 0.0f, tFar = 1.0f;
    for (int k = 0; k < 3; ++k) {
        // This avoids a division by zero: a start one unit outside the box gives 1000 or -1000,
        // well off the segment, and the axis rejects.
        const float d = dir[k] == 0.0f ? 0.001f : dir[k];
        float t1 = (boxLo[k] - from[k]) / d;
        float t2 = (boxHi[k] - from[k]) / d;
        if (t1 > t2)
            std::swap(t1, t2);
        tNear = std::max(tNear, t1);
        tFar = std::min(tFar, t2);
        if (!(tNear <= tFar))
            return false;
    }
    return true;
}

int MapQuadtree::MakeNode(int16_t nCentreX, int16_t nCentreZ, int16_t nHalf, int nLevel) {
    // The index is carried across the recursion because the children's push_back may move the
    // vector's storage; the node reference must not be used once the loop below starts.
    const int nIndex = static_cast<int>(m_Nodes.size());
    m_Nodes.push_back({});
    m_Levels.push_back(static_cast<uint8_t>(nLevel));
    MapQuadNode& node = m_Nodes.back();
    node.nCentreX = nCentreX;
    node.nCentreZ = nCentreZ;
    node.nHalf = nHalf;
    // Level 5 gets no children. For 256 blocks the half sizes run from 2048 at the root down to
    // 64.
    if (nLevel > kDepthLimit)
        return nIndex;
    const int16_t h = static_cast<int16_t>(nHalf / 2);
    const int16_t cx[4] = {static_cast<int16_t>(nCentreX - h), static_cast<int16_t>(nCentreX + h),
                           static_cast<int16_t>(nCentreX - h), static_cast<int16_t>(nCentreX + h)};
    const int16_t cz[4] = {static_cast<int16_t>(nCentreZ - h), static_cast<int16_t>(nCentreZ - h),
                           static_cast<int16_t>(nCentreZ + h), static_cast<int16_t>(nCentreZ + h)};
    for (int c = 0; c < 4; ++c) {
        const int nChild = MakeNode(cx[c], cz[c], h, nLevel + 1);
        m_Nodes[static_cast<size_t>(nIndex)].children[static_cast<size_t>(c)] = nChild;
    }
    return nIndex;
}

int MapQuadtree::FindNode(float fMinX, float fMinZ, float fMaxX, float fMaxZ) const {
    if (m_Nodes.empty())
        return -1;
    int nNode = 0;
    for (int nDescent = 0; nDescent <= kDepthLimit; ++nDescent) {
        const MapQuadNode& node = m_Nodes[static_cast<size_t>(nNode)];
        const float cx = node.nCentreX, cz = node.nCentreZ;
        int nChild = -1;
        // The strict comparisons keep a box that touches or crosses a centre line at the current
        // node. With the root's centre at 2048, x from 2040 to 2050 stays at the root.
        if (fMaxX < cx && fMinZ > cz)
            nChild = 2;
        else if (fMinX > cx && fMinZ > cz)
            nChild = 3;
        else if (fMaxX < cx && fMaxZ < cz)
            nChild = 0;
        else if (fMinX > cx && fMaxZ < cz)
            nChild = 1;
        if (nChild < 0 || node.children[static_cast<size_t>(nChild)] < 0)
            break;
        nNode = node.children[static_cast<size_t>(nChild)];
    }
    return nNode;
}

void MapQuadtree::Build(const CMapBase& map, int nMapSize) {
    Free();
    // 8N must fit the nodes' 16-bit centres.
    const int n = std::clamp(nMapSize, 0, 4095);
    // Six full levels: 1 + 4 + 16 + 64 + 256 + 1024 nodes.
    m_Nodes.reserve(1365);
    m_Levels.reserve(1365);
    MakeNode(static_cast<int16_t>(8 * n), static_cast<int16_t>(8 * n), static_cast<int16_t>(8 * n), 0);
    const int nObjects = std::clamp(map.m_nObjectCount, 0, CMapBase::kObjectDefinitions);
    for (int d = 0; d < nObjects; ++d) {
        const CMapObject& object = map.m_Objects[d];
        const float* box = object.m_fBox;
        const float lo[3] = {std::min(box[0], box[3]), std::min(box[1], box[4]), std::min(box[2], box[5])};
        const float hi[3] = {std::max(box[0], box[3]), std::max(box[1], box[4]), std::max(box[2], box[5])};
        // An entry stores the instance in 16 bits, so parts above that range are not filed.
        for (int i = 0; i < object.m_nPartCount && i <= INT16_MAX; ++i) {
            const CMapObjectPart* pPart = object.GetPart(i);
            if (pPart == nullptr)
                break;
            const float tx = pPart->m_matBase.m[3][0], tz = pPart->m_matBase.m[3][2];
            const int nNode = FindNode(tx + lo[0], tz + lo[2], tx + hi[0], tz + hi[2]);
            m_Nodes[static_cast<size_t>(nNode)].objects.push_back(
                {static_cast<int16_t>(d), static_cast<int16_t>(i)});
        }
    }
}

bool MapQuadtree::FileGrass(int32_t nGrass, float fX, float fZ) {
    // Without nodes FindNode gives -1, which must not be used as an index.
    if (m_Nodes.empty())
        return false;
    m_Nodes[static_cast<size_t>(FindNode(fX, fZ, fX + 8.0f, fZ + 8.0f))].grass.push_back(nGrass);
    return true;
}

void MapQuadtree::Free() {
    m_Nodes.clear();
    m_Levels.clear();
    m_nTested = m_nVisible = 0;
}

void MapQuadtree::UpdateVisibility(CMapBase& map, const CCamera& camera, const plat::Vec3& vOwn) {
    const int nObjects = std::clamp(map.m_nObjectCount, 0, CMapBase::kObjectDefinitions);
    for (int d = 0; d < nObjects; ++d) {
        CMapObject& object = map.m_Objects[d];
        for (int i = 0; i < object.m_nPartCount; ++i) {
            CMapObjectPart* pPart = object.GetPart(i);
            if (pPart == nullptr)
                break;
            // Walk does not reach parts in culled nodes, so without this pass they would keep
            // their old flag. The fade state is left as it was.
            pPart->m_bVisible = 0;
        }
    }
    m_nTested = m_nVisible = 0;
    if (!m_Nodes.empty())
        Walk(0, 0, map, camera, vOwn);
}

void MapQuadtree::Walk(int nNode, int nDepth, CMapBase& map, const CCamera& camera, const plat::Vec3& vOwn) {
    if (nNode < 0 || nDepth >= kLevels)
        return;
    const MapQuadNode& node = m_Nodes[static_cast<size_t>(nNode)];
    const float h = node.nHalf;
    if (!camera.IsBoxInFrustumMinMax(node.nCentreX - h, 0.0f, node.nCentreZ - h, 2.0f * h, kNodeHeight,
                                     2.0f * h))
        return;
    const uint32_t dwNow = g_dwFrameTime;
    for (const QuadtreeEntry& entry : node.objects) {
        if (entry.nDefinition < 0 || entry.nDefinition >= map.m_nObjectCount)
            continue;
        const CMapObject& object = map.m_Objects[entry.nDefinition];
        CMapObjectPart* pPart = object.GetPart(entry.nInstance);
        if (pPart == nullptr)
            continue;
        CMapObjectPart& part = *pPart;
        const float* box = object.m_fBox;
        plat::Vec3 hi = plat::TransformCoord({box[0], box[1], box[2]}, part.m_matBase);
        plat::Vec3 lo = plat::TransformCoord({box[3], box[4], box[5]}, part.m_matBase);
        // A turning matrix can swap which corner is larger, and the half sizes below must not be
        // negative.
        OrderBoxCorners(hi, lo);
        ++m_nTested;
        const bool bVisible =
            camera.IsBoxInFrustum((hi.x + lo.x) * 0.5f, (hi.y + lo.y) * 0.5f, (hi.z + lo.z) * 0.5f,
                                  (hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f);
        part.m_bVisible = bVisible ? 1 : 0;
        if (bVisible) {
            ++m_nVisible;
            const plat::Vec3 at{part.m_matBase.m[3][0], part.m_matBase.m[3][1], part.m_matBase.m[3][2]};
            part.m_fDistance = plat::Length(plat::Subtract(camera.m_vEye, at));
        }
        // The light rule is the definition's see-through kind.
        if (object.m_byLightRule >= 2) {
            part.m_byFadeState = 2;
            continue;
        }
        // State 0 is in the way of the own character, 1 waits out the return time and 2 is
        // settled. A part that leaves the line at 5000 enters state 1 with its end at 6000, and
        // the first walk from then on that reaches it sets 2.
        if (SegmentCrossesBox(camera.m_vEye, vOwn, lo, hi)) {
            if (part.m_byFadeState != 0)
                part.m_nFadeEnd = static_cast<int32_t>(dwNow + kSeeThroughReturnMs);
            part.m_byFadeState = 0;
        } else if (part.m_byFadeState == 0) {
            part.m_byFadeState = 1;
            part.m_nFadeEnd = static_cast<int32_t>(dwNow + kSeeThroughReturnMs);
        } else if (part.m_byFadeState == 1 &&
                   static_cast<int32_t>(dwNow - static_cast<uint32_t>(part.m_nFadeEnd)) >= 0) {
            // The signed difference keeps the comparison right when the 32-bit clock wraps round
            // to 0.
            part.m_byFadeState = 2;
        }
    }
    for (int32_t nChild : node.children)
        Walk(nChild, nDepth + 1, map, camera, vOwn);
}
