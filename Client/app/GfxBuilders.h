#pragma once

// Small builders of drawing buffers and a texture copy that the drawing code
// can share.
#include "platform/GfxStates.h"
#include "platform/Result.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace plat {
class GfxDevice;
class GfxIndexBuffer;
class GfxRenderTarget;
class GfxTexture;
class GfxVertexBuffer;
} // namespace plat

// A screen rectangle: four transformed vertices (x, y, z 0, rhw 1, u, v;
// format 0x104) from the top-left corner clockwise, texture (0, 0) to (1, 1),
// and the six indices of two triangles.
struct ScreenQuadVertex {
    float x, y, z, rhw;
    float u, v;
};
static_assert(sizeof(ScreenQuadVertex) == 24);
bool CreateScreenQuadBuffers(plat::GfxDevice* pDevice, float fX, float fY, float fWidth, float fHeight,
                             std::unique_ptr<plat::GfxVertexBuffer>& pVB,
                             std::unique_ptr<plat::GfxIndexBuffer>& pIB);

// A flat grid of nColumns x nRows cells of fCellSize on the x-z plane:
// (nColumns + 1) x (nRows + 1) vertices (format 0x102) row by row, texture
// 0..1 across the grid, and six indices a cell. False for an empty grid or
// one past 65,536 vertices.
struct GridVertex {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(GridVertex) == 20);
bool CreateCellGridBuffers(plat::GfxDevice* pDevice, int nColumns, int nRows, float fCellSize,
                           std::unique_ptr<plat::GfxVertexBuffer>& pVB,
                           std::unique_ptr<plat::GfxIndexBuffer>& pIB);

// The outline of a screen rectangle: four transformed coloured vertices
// (format 0x044) and the eight indices of its four edges as a line list.
struct OutlineVertex {
    float x, y, z, rhw;
    uint32_t colour;
};
static_assert(sizeof(OutlineVertex) == 20);
bool CreateFrameOutlineBuffers(plat::GfxDevice* pDevice, float fX, float fY, float fWidth, float fHeight,
                               uint32_t colour, std::unique_ptr<plat::GfxVertexBuffer>& pVB,
                               std::unique_ptr<plat::GfxIndexBuffer>& pIB);

// A small mesh of position, normal and texture vertices (format 0x112) and
// 16-bit indices, both in the managed pool.
bool CreateMeshBuffers(plat::GfxDevice* pDevice, const std::vector<plat::MeshVertex>& vertices,
                       const std::vector<uint16_t>& indices, std::unique_ptr<plat::GfxVertexBuffer>& pVB,
                       std::unique_ptr<plat::GfxIndexBuffer>& pIB);

// Draws the texture over the whole target through an orthographic projection
// of the target's size (near 0, far 100), offset by half a pixel; the
// device's transforms and stage-0 texture are put back afterwards. Outside a
// scene only.
plat::HResult CopyTextureToTarget(plat::GfxDevice& device, plat::GfxTexture* pTexture,
                                  plat::GfxRenderTarget& target);
