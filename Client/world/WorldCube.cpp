/*
 * Builds and draws two textured background shapes: a box that travels with the eye and a round
 * upright band placed by a matrix. Each one computes its vertices and indices in local arrays, and
 * a shared helper copies them into the drawable's managed buffers. Size and colour are baked into
 * the vertices, so a change to them shows only after RestoreDeviceObjects runs again. Render
 * returns kFail until both buffers exist.
 */
#include "world/WorldCube.h"

#include "platform/GfxDevice.h"
#include "platform/MathOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Fills a new vertex and index buffer of the drawable with the data.
plat::HResult FillDrawableBuffers(CDrawable& d, uint32_t fvf, const void* vertices, uint32_t vertexBytes,
                                  const uint16_t* indices, uint32_t indexCount) {
    // The vertex size is given in bytes but the index size as a count, converted further down: 36
    // indices make 72 bytes.
    if (d.m_pDevice == nullptr ||
        plat::Failed(d.m_pDevice->CreateVertexBuffer(vertexBytes, plat::kUsageWriteOnly, fvf,
                                                     plat::GfxPool::Managed, d.m_pVB)))
        return d.ReportError("Create VB");
    void* p = nullptr;
    if (plat::Failed(d.m_pVB->Lock(0, 0, &p)))
        return d.ReportError("Lock VB");
    std::memcpy(p, vertices, vertexBytes);
    d.m_pVB->Unlock();
    const uint32_t indexBytes = indexCount * static_cast<uint32_t>(sizeof(uint16_t));
    if (plat::Failed(d.m_pDevice->CreateIndexBuffer(
            indexBytes, plat::kUsageWriteOnly, plat::GfxFormat::Index16, plat::GfxPool::Managed, d.m_pIB)))
        return d.ReportError("Create IB");
    if (plat::Failed(d.m_pIB->Lock(0, 0, &p)))
        return d.ReportError("Lock IB");
    std::memcpy(p, indices, indexBytes);
    d.m_pIB->Unlock();
    return plat::kOk;
}

} // namespace

plat::HResult CWorldCube::RestoreDeviceObjects() {
    // Stopping v 0.001 short of both ends keeps filtering from mixing in the opposite edge of a
    // repeating texture.
    constexpr float kHalf = 1000.0f, kVTop = 0.001f, kVBottom = 0.999f;
    const float lo = m_nBottom, hi = m_nTop;
    // Four corners per face, counter-clockwise seen from inside: the four
    // sides, the top and the bottom.
    const plat::Vec3 faces[6][4] = {
        {{-kHalf, hi, kHalf}, {kHalf, hi, kHalf}, {kHalf, lo, kHalf}, {-kHalf, lo, kHalf}},
        {{kHalf, hi, kHalf}, {kHalf, hi, -kHalf}, {kHalf, lo, -kHalf}, {kHalf, lo, kHalf}},
        {{kHalf, hi, -kHalf}, {-kHalf, hi, -kHalf}, {-kHalf, lo, -kHalf}, {kHalf, lo, -kHalf}},
        {{-kHalf, hi, -kHalf}, {-kHalf, hi, kHalf}, {-kHalf, lo, kHalf}, {-kHalf, lo, -kHalf}},
        {{-kHalf, hi, -kHalf}, {kHalf, hi, -kHalf}, {kHalf, hi, kHalf}, {-kHalf, hi, kHalf}},
        {{-kHalf, lo, kHalf}, {kHalf, lo, kHalf}, {kHalf, lo, -kHalf}, {-kHalf, lo, -kHalf}},
    };
    Vertex v[kVertices];
    uint16_t idx[kIndices];
    for (int f = 0; f < 6; ++f) {
        // The faces lie side by side in one image, each an eighth wide: face 2 covers u 0.25 to
        // 0.375, and the six together end at 0.75.
        const float u0 = 0.125f * static_cast<float>(f), u1 = u0 + 0.125f;
        const float us[4] = {u0, u1, u1, u0}, vs[4] = {kVTop, kVTop, kVBottom, kVBottom};
        for (int c = 0; c < 4; ++c)
            v[f * 4 + c] = {faces[f][c].x, faces[f][c].y, faces[f][c].z, m_dwColour, us[c], vs[c]};
        // Each face has its own four vertices because a corner shared by several faces needs a
        // different u in each. Face 2 starts at vertex 8 and gives 8, 9, 10 and 8, 10, 11.
        const uint16_t b = static_cast<uint16_t>(f * 4);
        const uint16_t tri[6] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                 b, static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)};
        std::memcpy(idx + f * 6, tri, sizeof(tri));
    }
    return FillDrawableBuffers(*this, kFvf, v, sizeof(v), idx, kIndices);
}

plat::HResult CWorldCube::Render(const plat::Vec3& eye, plat::GfxTexture* pTexture) {
    if (m_pDevice == nullptr || m_pVB == nullptr || m_pIB == nullptr)
        return plat::kFail;
    plat::GfxDevice& d = *m_pDevice;
    // Rebuilt from the eye for every draw, so the side walls stay 1000 units away however far the
    // viewer moves. The box sits 100 lower than the eye: at eye height 250 its origin is at 150.
    m_matWorld = plat::Translation(eye.x, eye.y - 100.0f, eye.z);
    d.SetTransform(plat::kTransformWorld, m_matWorld);
    d.SetTexture(0, pTexture);
    d.SetStreamSource(0, m_pVB.get(), sizeof(Vertex));
    d.SetVertexShader(kFvf);
    d.SetIndices(m_pIB.get(), 0);
    return d.DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, 0, kVertices, 0, kIndices / 3);
}

void CHorizonBand::SetShape(float fSize, int nSegments) {
    // Size 256 gives a radius of 4096.
    m_fRadius = 16.0f * fSize;
    // At least one segment keeps the angle division in RestoreDeviceObjects from dividing by zero.
    // Render takes its draw counts from this value, so after a change the buffers must be rebuilt
    // before the next draw.
    m_nSegments = std::clamp(nSegments, 1, kMaxSegments);
}

plat::HResult CHorizonBand::RestoreDeviceObjects() {
    const int n = m_nSegments;
    // The height follows the radius: at 4096 the band runs from -30 to 994.
    const float bottom = -30.0f, top = bottom + m_fRadius / 4.0f;
    // The texture repeats every 16 / (radius / 256) segments.
    const float uStep = m_fRadius / 4096.0f;
    // One column more than there are segments: the last stands where the first does but carries
    // its own u. Sharing the first column would squeeze the texture backwards across the closing
    // segment. Eight segments give 18 vertices and 48 indices.
    std::vector<Vertex> v(static_cast<size_t>(2 * (n + 1)));
    std::vector<uint16_t> idx(static_cast<size_t>(6 * n));
    for (int i = 0; i <= n; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        const float x = m_fRadius * std::cos(a), z = m_fRadius * std::sin(a);
        const float u = uStep * static_cast<float>(i);
        // Even vertices are the bottom edge and odd ones the top; the index loop below relies on
        // this order.
        v[static_cast<size_t>(2 * i)] = {x, bottom, z, m_dwColour, u, 1.0f};
        v[static_cast<size_t>(2 * i + 1)] = {x, top, z, m_dwColour, u, 0.0f};
    }
    for (int i = 0; i < n; ++i) {
        const uint16_t b = static_cast<uint16_t>(2 * i);
        // Segment 1 gives 2, 3, 4 and 4, 3, 5: both triangles share the edge from this column's
        // top to the next column's bottom.
        const uint16_t tri[6] = {b,
                                 static_cast<uint16_t>(b + 1),
                                 static_cast<uint16_t>(b + 2),
                                 static_cast<uint16_t>(b + 2),
                                 static_cast<uint16_t>(b + 1),
                                 static_cast<uint16_t>(b + 3)};
        std::memcpy(idx.data() + 6 * i, tri, sizeof(tri));
    }
    return FillDrawableBuffers(*this, kFvf, v.data(), static_cast<uint32_t>(v.size() * sizeof(Vertex)),
                               idx.data(), static_cast<uint32_t>(idx.size()));
}

plat::HResult CHorizonBand::Render(const plat::Matrix4& matWorld, plat::GfxTexture* pTexture) {
    if (m_pDevice == nullptr || m_pVB == nullptr || m_pIB == nullptr)
        return plat::kFail;
    plat::GfxDevice& d = *m_pDevice;
    // Unlike the box, the band does not follow the eye by itself; the caller's matrix decides
    // where it stands.
    m_matWorld = matWorld;
    d.SetTransform(plat::kTransformWorld, m_matWorld);
    d.SetTexture(0, pTexture);
    d.SetStreamSource(0, m_pVB.get(), sizeof(Vertex));
    d.SetVertexShader(kFvf);
    d.SetIndices(m_pIB.get(), 0);
    // Two triangles per segment: eight segments draw 16 triangles from 18 vertices.
    return d.DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, 0,
                                  static_cast<uint32_t>(2 * (m_nSegments + 1)), 0,
                                  static_cast<uint32_t>(2 * m_nSegments));
}
