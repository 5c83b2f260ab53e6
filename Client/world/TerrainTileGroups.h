#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace plat {
class GfxDevice;
class GfxIndexBuffer;
class GfxTexture;
} // namespace plat

// Window blocks gathered by tile texture and drawn as one indexed draw per
// texture from an index list of their own: the blocks' triangles as the
// window index buffer has them (four vertices and six indices a block), in
// fewer draws. The lists go into a ring of a few frames' indices, written
// only when they differ from the last frame's.
class CTerrainTileGroups {
public:
    // Starts a frame's gathering.
    void Clear();
    // Adds the block whose four vertices start at nFirstVertex of the window
    // vertex buffer.
    void Add(plat::GfxTexture* pTexture, uint16_t nFirstVertex);
    bool IsEmpty() const { return m_nBlocks == 0; }
    // Draws the groups, each with its texture on stage 0, from the group
    // index buffer (which stays set); false when that buffer cannot be made
    // or written (nothing is drawn).
    bool Draw(plat::GfxDevice& d);
    // Drops the index buffer (a new device, a released map).
    void Release();

private:
    struct Group {
        plat::GfxTexture* texture;
        std::vector<uint16_t> firstVertices;
    };
    struct GroupDraw {
        plat::GfxTexture* texture;
        uint32_t startIndex, blocks;
        uint16_t lowVertex, highVertex;
    };
    bool Write(plat::GfxDevice& d);

    std::vector<Group> m_Groups; // in the order of their first block
    size_t m_nGroups = 0;
    size_t m_nLastGroup = 0; // the group of the last block added
    uint32_t m_nBlocks = 0;
    std::vector<uint16_t> m_Indices, m_WrittenIndices;
    std::vector<GroupDraw> m_Draws;
    std::unique_ptr<plat::GfxIndexBuffer> m_pIB;
    plat::GfxDevice* m_pIBDevice = nullptr;
    uint32_t m_nRingAt = 0;    // bytes: where the next write goes
    uint32_t m_nWrittenAt = 0; // bytes: where the written indices start
    bool m_bWritten = false;
};
