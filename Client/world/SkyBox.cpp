/*
 * Builds the box's corners and triangles in local arrays, copies them into two managed buffers and
 * later draws them in one call with the caller's texture. RestoreDeviceObjects has to succeed
 * before Render can draw, since Render returns kFail unless the device and both buffers are there.
 * The corners stay centred on the origin; only the world matrix, set anew at each draw, carries
 * them to the camera.
 */
#include "world/SkyBox.h"

#include "app/FrameTime.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"

#include <cstring>

plat::HResult CSkyBox::RestoreDeviceObjects() {
    InvalidateDeviceObjects();
    if (m_pDevice == nullptr || plat::Failed(m_pDevice->CreateVertexBuffer(
                                    kVertices * sizeof(Vertex), 0, kFvf, plat::GfxPool::Managed, m_pVB)))
        return ReportError("Create VB");
    if (plat::Failed(m_pDevice->CreateIndexBuffer(kTriangles * 3 * sizeof(uint16_t), plat::kUsageWriteOnly,
                                                  plat::GfxFormat::Index16, plat::GfxPool::Managed, m_pIB))) {
        // Render needs both buffers, so a vertex buffer without its indices is not kept.
        m_pVB.reset();
        return ReportError("Create IB");
    }
    constexpr float h = kHalfSize;
    // Each face: four corners, the first two at the bottom (or the top's
    // near edge), seen from inside.
    static constexpr float kCorners[5][4][3] = {
        {{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}},     // north
        {{h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}},     // east
        {{h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}}, // south
        {{-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}}, // west
        {{-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}},     // top
    };
    static constexpr float kCornerUv[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    Vertex v[kVertices];
    uint16_t idx[kTriangles * 3];
    for (int f = 0; f < 5; ++f) {
        for (int k = 0; k < 4; ++k) {
            const float* c = kCorners[f][k];
            // Face f takes the strip from 0.2 f to 0.2 (f + 1) of the width: the south face, f =
            // 2, runs from u 0.4 to 0.6.
            v[f * 4 + k] = {
                c[0],           c[1], c[2], 0xFFFFFFFFu, 0.2f * (static_cast<float>(f) + kCornerUv[k][0]),
                kCornerUv[k][1]};
        }
        // The two triangles share the diagonal from the first corner to the third: the east face,
        // b = 4, gives 4, 5, 6 and 4, 6, 7.
        const uint16_t b = static_cast<uint16_t>(f * 4);
        const uint16_t tri[6] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                 b, static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)};
        std::memcpy(idx + f * 6, tri, sizeof(tri));
    }
    void* p = nullptr;
    if (plat::Failed(m_pVB->Lock(0, 0, &p))) {
        InvalidateDeviceObjects();
        return ReportError("Lock VB");
    }
    std::memcpy(p, v, sizeof(v));
    m_pVB->Unlock();
    if (plat::Failed(m_pIB->Lock(0, 0, &p))) {
        InvalidateDeviceObjects();
        return ReportError("Lock IB");
    }
    std::memcpy(p, idx, sizeof(idx));
    m_pIB->Unlock();
    return plat::kOk;
}

plat::HResult CSkyBox::Render(const plat::Vec3& vCamera, plat::GfxTexture* pTexture) {
    if (m_pDevice == nullptr || !m_pVB || !m_pIB)
        return plat::kFail;
    m_dwLastDraw = LoadFrameTime();
    // With the raise of 1000 the walls reach from 1000 below the camera to 3000 above it.
    m_matWorld = plat::Translation(vCamera.x, vCamera.y + kRaise, vCamera.z);
    plat::GfxDevice& d = *m_pDevice;
    d.SetTransform(plat::kTransformWorld, m_matWorld);
    d.SetVertexShader(kFvf);
    d.SetTexture(0, pTexture);
    d.SetStreamSource(0, m_pVB.get(), sizeof(Vertex));
    d.SetIndices(m_pIB.get(), 0);
    return d.DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, 0, kVertices, 0, kTriangles);
}
