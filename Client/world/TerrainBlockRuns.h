#pragma once

#include "platform/GfxDevice.h"
#include "world/Terrain.h"

#include <cstdint>

// Window blocks drawn one after the other with one texture go to the device
// as one draw where they follow each other in the window buffers (a block's
// four vertices and six indices lie right after the previous block's): the
// same triangles in the same order, fewer draws. The stream, indices and
// other stages stay as set while the runs last; stage 0 ends with the last
// block's texture.
class TerrainBlockRuns {
public:
    explicit TerrainBlockRuns(plat::GfxDevice& d) : m_d(d) {}
    ~TerrainBlockRuns() { Flush(); }
    TerrainBlockRuns(const TerrainBlockRuns&) = delete;
    TerrainBlockRuns& operator=(const TerrainBlockRuns&) = delete;

    void Add(plat::GfxTexture* pTexture, const TerrainBlock& block) {
        const uint32_t v = static_cast<uint32_t>(block.firstVertex);
        if (m_nBlocks > 0 && pTexture == m_pTexture && v % 4 == 0 && v == m_nFirst + 4 * m_nBlocks) {
            ++m_nBlocks;
            return;
        }
        Flush();
        m_pTexture = pTexture;
        m_nFirst = v;
        m_nBlocks = 1;
    }
    void Flush() {
        if (m_nBlocks == 0)
            return;
        m_d.SetTexture(0, m_pTexture);
        m_d.DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, m_nFirst, 4 * m_nBlocks, m_nFirst / 4 * 6,
                                 2 * m_nBlocks);
        m_nBlocks = 0;
    }

private:
    plat::GfxDevice& m_d;
    plat::GfxTexture* m_pTexture = nullptr;
    uint32_t m_nFirst = 0, m_nBlocks = 0;
};
