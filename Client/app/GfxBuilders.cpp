/*
 * Builds small vertex and index buffers and copies a texture onto a render target. The four Create
 * functions only work out vertices and indices; FillBuilderBuffers then creates both buffers,
 * copies the data in and reports success. Each vertex struct has to match the format code passed
 * with it, since the buffer is filled by a raw byte copy. CopyTextureToTarget stands apart: it
 * needs no buffers, draws straight from a local array and restores the device state that it
 * changes.
 */
#include "app/GfxBuilders.h"

#include "platform/GfxDevice.h"
#include "platform/MathOps.h"

#include <cstring>
#include <vector>

namespace {

// One set of texture coordinates; combined with the position flags it gives the formats 0x104 and
// 0x102 named in the header.
constexpr uint32_t kTex1 = 1u << plat::kFvfTexCountShift;

template <typename Vertex>
bool FillBuilderBuffers(plat::GfxDevice* pDevice, uint32_t fvf, const std::vector<Vertex>& vertices,
                        const std::vector<uint16_t>& indices, std::unique_ptr<plat::GfxVertexBuffer>& pVB,
                        std::unique_ptr<plat::GfxIndexBuffer>& pIB) {
    if (pDevice == nullptr)
        return false;
    // Sizes are in bytes: a screen quad takes 4 x 24 = 96 for its vertices and 6 x 2 = 12 for its
    // indices.
    const auto vertexBytes = static_cast<uint32_t>(vertices.size() * sizeof(Vertex));
    const auto indexBytes = static_cast<uint32_t>(indices.size() * sizeof(uint16_t));
    if (plat::Failed(pDevice->CreateVertexBuffer(vertexBytes, plat::kUsageWriteOnly, fvf,
                                                 plat::GfxPool::Managed, pVB)) ||
        plat::Failed(pDevice->CreateIndexBuffer(indexBytes, plat::kUsageWriteOnly, plat::GfxFormat::Index16,
                                                plat::GfxPool::Managed, pIB))) {
        // One buffer may exist when the other fails, so both are released and the caller never
        // gets half a pair from a failed creation.
        pVB.reset();
        pIB.reset();
        return false;
    }
    void* pBytes = nullptr;
    if (plat::Failed(pVB->Lock(0, 0, &pBytes)))
        return false;
    std::memcpy(pBytes, vertices.data(), vertexBytes);
    pVB->Unlock();
    if (plat::Failed(pIB->Lock(0, 0, &pBytes)))
        return false;
    std::memcpy(pBytes, indices.data(), indexBytes);
    pIB->Unlock();
    return true;
}

// Left-handed orthographic projection of a w x h view, depth zn .. zf to 0 .. 1.
plat::Matrix4 OrthoProjectionLH(float w, float h, float zn, float zf) {
    plat::Matrix4 m = plat::Matrix4::Identity();
    m.m[0][0] = 2.0f / w;
    m.m[1][1] = 2.0f / h;
    m.m[2][2] = 1.0f / (zf - zn);
    m.m[3][2] = zn / (zn - zf);
    return m;
}

} // namespace

bool CreateScreenQuadBuffers(plat::GfxDevice* pDevice, float fX, float fY, float fWidth, float fHeight,
                             std::unique_ptr<plat::GfxVertexBuffer>& pVB,
                             std::unique_ptr<plat::GfxIndexBuffer>& pIB) {
    const float r = fX + fWidth;
    const float b = fY + fHeight;
    const std::vector<ScreenQuadVertex> vertices = {
        {fX, fY, 0, 1, 0, 0}, {r, fY, 0, 1, 1, 0}, {r, b, 0, 1, 1, 1}, {fX, b, 0, 1, 0, 1}};
    // Both triangles run clockwise on the screen, where y grows downwards, and share the diagonal
    // from top left to bottom right.
    return FillBuilderBuffers(pDevice, plat::kFvfXyzRhw | kTex1, vertices, {0, 1, 2, 0, 2, 3}, pVB, pIB);
}

bool CreateCellGridBuffers(plat::GfxDevice* pDevice, int nColumns, int nRows, float fCellSize,
                           std::unique_ptr<plat::GfxVertexBuffer>& pVB,
                           std::unique_ptr<plat::GfxIndexBuffer>& pIB) {
    // Indices have 16 bits, so 65,536 vertices is the most they can address: 255 x 255 cells just
    // fit, 256 x 255 would need 65,792 vertices and is refused. The limits on each side come first
    // so that adding 1 cannot overflow an int.
    if (nColumns < 1 || nRows < 1 || nColumns > 65535 || nRows > 65535 ||
        static_cast<int64_t>(nColumns + 1) * (nRows + 1) > 65536)
        return false;
    const int across = nColumns + 1;
    std::vector<GridVertex> vertices;
    vertices.reserve(static_cast<size_t>(across) * static_cast<size_t>(nRows + 1));
    // Runs to nRows and nColumns inclusive because a row of n cells has n + 1 corners.
    // Neighbouring cells share these vertices, and the last column and row get texture coordinate
    // 1.
    for (int r = 0; r <= nRows; ++r)
        for (int c = 0; c <= nColumns; ++c)
            vertices.push_back({fCellSize * static_cast<float>(c), 0.0f, fCellSize * static_cast<float>(r),
                                static_cast<float>(c) / static_cast<float>(nColumns),
                                static_cast<float>(r) / static_cast<float>(nRows)});
    std::vector<uint16_t> indices;
    indices.reserve(static_cast<size_t>(nColumns) * static_cast<size_t>(nRows) * 6);
    for (int r = 0; r < nRows; ++r)
        for (int c = 0; c < nColumns; ++c) {
            // The second digit of each name is the step in z, the first the step in x. With 2
            // columns a row holds 3 vertices, so the cell at row 1, column 0 has corners 3, 4, 6
            // and 7 and gives the triangles 3, 6, 7 and 3, 7, 4.
            const auto v00 = static_cast<uint16_t>(r * across + c);
            const auto v10 = static_cast<uint16_t>(v00 + 1);
            const auto v01 = static_cast<uint16_t>(v00 + across);
            const auto v11 = static_cast<uint16_t>(v01 + 1);
            indices.insert(indices.end(), {v00, v01, v11, v00, v11, v10});
        }
    return FillBuilderBuffers(pDevice, plat::kFvfXyz | kTex1, vertices, indices, pVB, pIB);
}

bool CreateFrameOutlineBuffers(plat::GfxDevice* pDevice, float fX, float fY, float fWidth, float fHeight,
                               uint32_t colour, std::unique_ptr<plat::GfxVertexBuffer>& pVB,
                               std::unique_ptr<plat::GfxIndexBuffer>& pIB) {
    const float r = fX + fWidth;
    const float b = fY + fHeight;
    const std::vector<OutlineVertex> vertices = {
        {fX, fY, 0, 1, colour}, {r, fY, 0, 1, colour}, {r, b, 0, 1, colour}, {fX, b, 0, 1, colour}};
    // Each pair of indices is one edge, and the last pair, 3 and 0, closes the frame. The corners
    // are shared, so four vertices serve all eight indices.
    return FillBuilderBuffers(pDevice, plat::kFvfXyzRhw | plat::kFvfDiffuse, vertices,
                              {0, 1, 1, 2, 2, 3, 3, 0}, pVB, pIB);
}

bool CreateMeshBuffers(plat::GfxDevice* pDevice, const std::vector<plat::MeshVertex>& vertices,
                       const std::vector<uint16_t>& indices, std::unique_ptr<plat::GfxVertexBuffer>& pVB,
                       std::unique_ptr<plat::GfxIndexBuffer>& pIB) {
    // Indices are not compared with the vertex count; the caller has to keep each one below
    // vertices.size().
    return FillBuilderBuffers(pDevice, plat::kFvfMeshVertex, vertices, indices, pVB, pIB);
}

plat::HResult CopyTextureToTarget(plat::GfxDevice& device, plat::GfxTexture* pTexture,
                                  plat::GfxRenderTarget& target) {
    // Everything changed below is saved here, including the vertex format, which the device holds
    // as its vertex shader value.
    plat::Matrix4 world, view, projection;
    device.GetTransform(plat::kTransformWorld, world);
    device.GetTransform(plat::kTransformView, view);
    device.GetTransform(plat::kTransformProjection, projection);
    plat::GfxTexture* pStage0 = device.GetTexture(0);
    const uint32_t fvf = device.GetVertexShader();

    const plat::HResult hr = device.BeginTargetScene(target);
    // Nothing has been changed by this function at this point, so there is nothing to put back.
    if (plat::Failed(hr))
        return hr;
    const auto w = static_cast<float>(target.Width());
    const auto h = static_cast<float>(target.Height());
    device.SetTransform(plat::kTransformProjection, OrthoProjectionLH(w, h, 0.0f, 100.0f));
    device.SetTransform(plat::kTransformView, plat::Matrix4::Identity());
    // Moves the quad half a pixel left and, as y points up here, half a pixel up, which lines
    // texels up with pixel centres under the Direct3D 8 and 9 rasterisation rules.
    device.SetTransform(plat::kTransformWorld, plat::Translation(-0.5f, 0.5f, 0.0f));
    device.SetTexture(0, pTexture);
    device.SetVertexShader(plat::kFvfXyz | kTex1);
    // The strip order is top left, top right, bottom left, bottom right, which makes two
    // triangles. Texture v is 0 at the top edge, where y is largest, so the picture stays upright.
    const GridVertex strip[4] = {{-w / 2, h / 2, 1, 0, 0},
                                 {w / 2, h / 2, 1, 1, 0},
                                 {-w / 2, -h / 2, 1, 0, 1},
                                 {w / 2, -h / 2, 1, 1, 1}};
    // The result is kept rather than returned at once, so that a failed draw still ends the target
    // scene and restores the state.
    const plat::HResult drawn =
        device.DrawPrimitiveUP(plat::GfxPrimitive::TriangleStrip, 2, strip, sizeof(GridVertex));
    device.EndTargetScene();

    device.SetTransform(plat::kTransformWorld, world);
    device.SetTransform(plat::kTransformView, view);
    device.SetTransform(plat::kTransformProjection, projection);
    device.SetTexture(0, pStage0);
    device.SetVertexShader(fvf);
    return drawn;
}
