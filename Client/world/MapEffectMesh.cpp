/*
 * Builds the fixed mesh of a map effect and moves its texture over time. Create stores the
 * settings, hands the device to the base class and has RestoreDeviceObjects fill the buffers,
 * which can be repeated because old buffers are dropped first. Animate does nothing before Create
 * or after Release, as both set the flag it tests.
 */
#include "world/MapEffectMesh.h"

#include "app/FrameTime.h"
#include "platform/GfxDevice.h"

#include <cstring>

namespace {

constexpr uint32_t kSheetColour = 0xC8FFFFFFu; // white, alpha 200

} // namespace

CMapEffectMesh::CMapEffectMesh() = default;

plat::HResult CMapEffectMesh::Create(plat::GfxDevice* pDevice, plat::GfxTexture* pFirst,
                                     plat::GfxTexture* pSecond, const int16_t& nKind) {
    m_nKind = nKind;
    m_pFirstTexture = pFirst;
    m_pSecondTexture = pSecond;
    m_matWorld = plat::Matrix4::Identity();
    m_matTexture = plat::Matrix4::Identity();
    m_dwFvf = kFvf;
    // Has to come first, since the build creates its buffers through m_pDevice.
    InitDeviceObjects(pDevice);
    RestoreDeviceObjects();
    m_bAnimating = 1;
    return plat::kOk;
}

// On failure both buffers are dropped, so the mesh has either a full pair or none.
plat::HResult CMapEffectMesh::RestoreDeviceObjects() {
    m_pVB.reset();
    m_pIB.reset();
    if (m_pDevice == nullptr ||
        plat::Failed(m_pDevice->CreateIndexBuffer(kBuiltIndices * sizeof(uint16_t), plat::kUsageDynamic,
                                                  plat::GfxFormat::Index16, plat::GfxPool::SystemMem, m_pIB)))
        return ReportError("Create IB");
    if (plat::Failed(m_pDevice->CreateVertexBuffer(kBuiltVertices * sizeof(Vertex), plat::kUsageDynamic, kFvf,
                                                   plat::GfxPool::SystemMem, m_pVB))) {
        m_pIB.reset();
        return ReportError("Create VB");
    }
    void* pi = nullptr;
    if (plat::Failed(m_pIB->Lock(0, 0, &pi))) {
        InvalidateDeviceObjects();
        return ReportError("Lock IB");
    }
    void* pv = nullptr;
    if (plat::Failed(m_pVB->Lock(0, 0, &pv))) {
        // The index buffer is already locked here and has to be unlocked before it is released.
        m_pIB->Unlock();
        InvalidateDeviceObjects();
        return ReportError("Lock VB");
    }

    // Rows run from the top (y = 100) down to the ground. The two inner columns have a smaller z
    // than the outer ones from row 1 on, which bends the sheet: row 2 has 15 outside and 10
    // inside.
    static constexpr float kX[4] = {-15.0f, -5.0f, 5.0f, 15.0f};
    static constexpr float kY[5] = {100.0f, 90.0f, 70.0f, 40.0f, 0.0f};
    static constexpr float kOuterZ[5] = {25.0f, 20.0f, 15.0f, 10.0f, 10.0f};
    static constexpr float kInnerZ[5] = {25.0f, 15.0f, 10.0f, 5.0f, 5.0f};
    static constexpr float kU[4] = {0.1f, 0.4f, 0.6f, 0.9f};
    Vertex v[kBuiltVertices];
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c) {
            const bool bOuter = c == 0 || c == 3;
            v[r * 4 + c] = {kX[c], kY[r], bOuter ? kOuterZ[r] : kInnerZ[r], kSheetColour, kU[c], 0.25f * r};
        }
    v[20] = {-35.0f, 0.0f, -35.0f, kSheetColour, 0.0f, 0.0f};
    v[21] = {-35.0f, 0.0f, 35.0f, kSheetColour, 0.0f, 1.0f};
    v[22] = {35.0f, 0.0f, 35.0f, kSheetColour, 1.0f, 1.0f};
    v[23] = {35.0f, 0.0f, -35.0f, kSheetColour, 1.0f, 0.0f};

    uint16_t idx[kBuiltIndices];
    int n = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            const uint16_t h = static_cast<uint16_t>(r * 4 + c);
            // Two triangles for each quad: r = 1, c = 2 gives h = 6 and the indices 10, 6, 7 and
            // 7, 11, 10. The 4 x 3 quads fill 72 indices, and the ground square takes the last 6.
            const uint16_t tri[6] = {static_cast<uint16_t>(h + 4), h,
                                     static_cast<uint16_t>(h + 1), static_cast<uint16_t>(h + 1),
                                     static_cast<uint16_t>(h + 5), static_cast<uint16_t>(h + 4)};
            std::memcpy(idx + n, tri, sizeof(tri));
            n += 6;
        }
    const uint16_t ground[6] = {20, 21, 22, 22, 23, 20};
    std::memcpy(idx + n, ground, sizeof(ground));

    std::memcpy(pv, v, sizeof(v));
    std::memcpy(pi, idx, sizeof(idx));
    m_pVB->Unlock();
    m_pIB->Unlock();
    // The ground square lies at the end of both buffers, so these smaller counts leave it out.
    m_nVertices = 20;
    m_nIndices = 72;
    return plat::kOk;
}

// The texture pointers keep their values; the textures are not released here.
void CMapEffectMesh::Release() {
    InvalidateDeviceObjects();
    DeleteDeviceObjects();
    m_bAnimating = 0;
}

void CMapEffectMesh::Animate() {
    if (m_bAnimating == 0)
        return;
    const uint32_t dwNow = LoadFrameTime();
    // Missed steps aren't made up: a gap of 200 ms still advances one frame. The counter runs from
    // 0 to 7 and starts over.
    if (dwNow - m_dwLastFrame > 50u) {
        m_byFrame = static_cast<uint8_t>(m_byFrame >= 7 ? 0 : m_byFrame + 1);
        m_dwLastFrame = dwNow;
    }
    // In double: the float would lose the fraction long before the clock wraps.
    m_matTexture.m[2][1] = static_cast<float>(-(static_cast<double>(dwNow) / 1500.0));
}
