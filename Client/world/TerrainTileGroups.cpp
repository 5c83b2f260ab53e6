/*
 * Gathers terrain blocks by texture and turns each texture's blocks into one contiguous run of
 * indices, drawn with a single call. A frame runs Clear, then Add for its blocks, then Draw, which
 * builds the whole index list and has Write place it in a dynamic index buffer before any draw is
 * issued. Group slots outlive the frame so that their vectors keep their memory; m_nGroups, not
 * the size of m_Groups, says how many are in use.
 */
#include "world/TerrainTileGroups.h"

#include "platform/GfxBuffer.h"
#include "platform/GfxDevice.h"
#include "platform/GfxStates.h"
#include "world/Terrain.h"

#include <algorithm>
#include <cstring>

namespace {

// The window's most blocks; each frame writes past the last one's indices in
// a ring of four frames.
constexpr uint32_t kMostBlocks = 37 * 37;
// 1369 blocks of 12 bytes make 16428 bytes a frame, 65712 for the ring.
constexpr uint32_t kRingBytes = 4 * kMostBlocks * 6 * sizeof(uint16_t);

} // namespace

void CTerrainTileGroups::Clear() {
    // Emptying the lists here lets Add reuse a slot without clearing it.
    for (size_t g = 0; g < m_nGroups; ++g)
        m_Groups[g].firstVertices.clear();
    m_nGroups = 0;
    m_nLastGroup = 0;
    m_nBlocks = 0;
}

void CTerrainTileGroups::Add(plat::GfxTexture* pTexture, uint16_t nFirstVertex) {
    // Blocks past the limit are dropped, so one frame's list always fits the ring.
    if (m_nBlocks >= kMostBlocks)
        return;
    size_t g = m_nLastGroup;
    // A run of blocks with the same texture skips the search.
    if (g >= m_nGroups || m_Groups[g].texture != pTexture) {
        g = 0;
        while (g < m_nGroups && m_Groups[g].texture != pTexture)
            ++g;
        if (g == m_nGroups) {
            if (m_Groups.size() == m_nGroups)
                m_Groups.push_back({});
            m_Groups[g].texture = pTexture;
            ++m_nGroups;
        }
        m_nLastGroup = g;
    }
    m_Groups[g].firstVertices.push_back(nFirstVertex);
    ++m_nBlocks;
}

bool CTerrainTileGroups::Draw(plat::GfxDevice& d) {
    if (m_nBlocks == 0)
        return true;
    m_Indices.clear();
    m_Draws.clear();
    for (size_t g = 0; g < m_nGroups; ++g) {
        const Group& group = m_Groups[g];
        // The low and high marks start reversed, so the group's first block sets both.
        GroupDraw draw{group.texture, static_cast<uint32_t>(m_Indices.size()),
                       static_cast<uint32_t>(group.firstVertices.size()), UINT16_MAX, 0};
        for (const uint16_t v : group.firstVertices) {
            uint16_t pattern[6];
            BlockQuadIndices(v, pattern);
            m_Indices.insert(m_Indices.end(), std::begin(pattern), std::end(pattern));
            draw.lowVertex = std::min(draw.lowVertex, v);
            // A block covers v to v + 3: blocks at 8 and 20 give the range 8 to 23, 16 vertices.
            draw.highVertex = std::max(draw.highVertex, static_cast<uint16_t>(v + 3));
        }
        m_Draws.push_back(draw);
    }
    if (!Write(d))
        return false;
    d.SetIndices(m_pIB.get(), 0);
    // The draws count in indices from the start of the buffer, while the ring counts in bytes.
    const uint32_t ringIndex = m_nWrittenAt / sizeof(uint16_t);
    for (const GroupDraw& draw : m_Draws) {
        d.SetTexture(0, draw.texture);
        d.DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, draw.lowVertex,
                               static_cast<uint32_t>(draw.highVertex - draw.lowVertex) + 1,
                               ringIndex + draw.startIndex, 2 * draw.blocks);
    }
    return true;
}

bool CTerrainTileGroups::Write(plat::GfxDevice& d) {
    if (!m_pIB || m_pIBDevice != &d) {
        m_pIB.reset();
        m_bWritten = false;
        m_nRingAt = 0;
        if (plat::Failed(d.CreateIndexBuffer(kRingBytes, plat::kUsageDynamic | plat::kUsageWriteOnly,
                                             plat::GfxFormat::Index16, plat::GfxPool::Default, m_pIB))) {
            m_pIB.reset();
            return false;
        }
        m_pIBDevice = &d;
    }
    // An unchanged list is drawn from where it already lies, as m_nWrittenAt still points to it.
    if (m_bWritten && m_Indices == m_WrittenIndices)
        return true;
    const auto bytes = static_cast<uint32_t>(m_Indices.size() * sizeof(uint16_t));
    // A list is never split across the end; it starts again at 0 when the rest is too short.
    if (m_nRingAt + bytes > m_pIB->Length())
        m_nRingAt = 0;
    void* p = nullptr;
    if (plat::Failed(m_pIB->Lock(m_nRingAt, bytes, &p))) {
        // Makes the next call write again, even for the same list.
        m_bWritten = false;
        return false;
    }
    std::memcpy(p, m_Indices.data(), bytes);
    m_pIB->Unlock();
    m_nWrittenAt = m_nRingAt;
    m_nRingAt += bytes;
    m_WrittenIndices = m_Indices;
    m_bWritten = true;
    return true;
}

void CTerrainTileGroups::Release() {
    m_pIB.reset();
    m_pIBDevice = nullptr;
    m_bWritten = false;
    m_nRingAt = m_nWrittenAt = 0;
    Clear();
}
