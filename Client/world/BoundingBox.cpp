/*
 * Draws an axis-aligned box as unlit red lines. RestoreDeviceObjects makes the vertex buffer,
 * Build locks and fills it, so it has to come second, and Render draws it once m_bBuilt is set.
 */
#include "world/BoundingBox.h"

#include "platform/GfxDevice.h"

#include <cstring>

plat::HResult CBoundingBox::InitDeviceObjects(plat::GfxDevice* pDevice) {
    return CDrawable::InitDeviceObjects(pDevice);
}

plat::HResult CBoundingBox::RestoreDeviceObjects() {
    m_dwFvf = kFvf;
    if (m_pDevice == nullptr ||
        plat::Failed(m_pDevice->CreateVertexBuffer(kVertices * sizeof(Vertex), plat::kUsageDynamic, m_dwFvf,
                                                   plat::GfxPool::SystemMem, m_pVB)))
        return ReportError("Create VB");
    return plat::kOk;
}

plat::HResult CBoundingBox::Build(float x0, float y0, float z0, float x1, float y1, float z1) {
    m_nBuildCounter = 0;
    void* p = nullptr;
    if (m_pVB == nullptr || plat::Failed(m_pVB->Lock(0, 0, &p)))
        return ReportError("Lock VB");
    constexpr uint32_t kRed = 0xFFFF0000u;
    const float xs[2] = {x0, x1}, ys[2] = {y0, y1}, zs[2] = {z0, z1};
    // Corner c: x from bit 0, z from bit 1, y from bit 2.
    auto corner = [&](int c) { return Vertex{xs[c & 1], ys[(c >> 2) & 1], zs[(c >> 1) & 1], kRed}; };
    // The two corners of an edge differ in one bit, so it follows one axis: 1 to 3 flips bit 1, z
    // alone. Four edges close the y0 face, four the y1 face, four join them.
    static constexpr int kEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                          {7, 6}, {6, 4}, {0, 4}, {1, 5}, {3, 7}, {2, 6}};
    Vertex v[kVertices];
    m_nVertices = 0;
    for (const auto& e : kEdges) {
        v[m_nVertices++] = corner(e[0]);
        v[m_nVertices++] = corner(e[1]);
    }
    // Copies the whole array, so kVertices must equal the 24 vertices written above.
    std::memcpy(p, v, sizeof(v));
    m_pVB->Unlock();
    m_bBuilt = 1;
    return plat::kOk;
}

plat::HResult CBoundingBox::Render(const plat::Matrix4& matWorld) {
    if (m_pDevice == nullptr || m_pVB == nullptr || !m_bBuilt)
        return plat::kFail;
    plat::GfxDevice& d = *m_pDevice;
    d.SetRenderState(plat::rs::kLighting, 0);
    d.SetTransform(plat::kTransformWorld, matWorld);
    d.SetTexture(0, nullptr);
    d.SetStreamSource(0, m_pVB.get(), sizeof(Vertex));
    d.SetVertexShader(m_dwFvf);
    d.DrawPrimitive(plat::GfxPrimitive::LineList, 0, 12);
    // Lighting ends up on whatever it was before; the world matrix and empty texture stage stay
    // set.
    d.SetRenderState(plat::rs::kLighting, 1);
    return plat::kOk;
}
