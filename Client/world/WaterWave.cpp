/*
 * Animates a splash as three rings that open in turn. Start arms all rings, and Step then updates
 * and reports those the current stage has opened before it checks whether the stage may advance.
 * Each ring keeps its own step time, while the group has a separate stage timer.
 */
#include "world/WaterWave.h"

#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"

#include <cstdio>
#include <cstring>

plat::HResult CWaterWave::RestoreDeviceObjects() {
    m_pVB.reset();
    m_pIB.reset();
    if (m_pDevice == nullptr ||
        plat::Failed(m_pDevice->CreateIndexBuffer(6 * sizeof(uint16_t), plat::kUsageDynamic,
                                                  plat::GfxFormat::Index16, plat::GfxPool::SystemMem, m_pIB)))
        return ReportError("Create IB");
    if (plat::Failed(m_pDevice->CreateVertexBuffer(4 * sizeof(Vertex), plat::kUsageDynamic, kFvf,
                                                   plat::GfxPool::SystemMem, m_pVB))) {
        // Dropped so that a failure does not leave an index buffer without its vertex buffer.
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
        // The index buffer is already locked here, so it is unlocked before the device objects are
        // invalidated.
        m_pIB->Unlock();
        InvalidateDeviceObjects();
        return ReportError("Lock VB");
    }
    // The corners lie one unit from the centre, so at scale 3 the ring is 6 units wide.
    const Vertex v[4] = {{-1.0f, 0.0f, -1.0f, 0.0f, 1.0f},
                         {-1.0f, 0.0f, 1.0f, 0.0f, 0.0f},
                         {1.0f, 0.0f, 1.0f, 1.0f, 0.0f},
                         {1.0f, 0.0f, -1.0f, 1.0f, 1.0f}};
    const uint16_t idx[6] = {0, 1, 2, 2, 3, 0};
    std::memcpy(pv, v, sizeof(v));
    std::memcpy(pi, idx, sizeof(idx));
    m_pVB->Unlock();
    m_pIB->Unlock();
    const plat::GfxColourValue white = {1.0f, 1.0f, 1.0f, 1.0f};
    m_Material = plat::GfxMaterial{};
    m_Material.diffuse = m_Material.ambient = m_Material.specular = m_Material.emissive = white;
    m_nVertices = 4;
    m_nIndices = 6;
    return plat::kOk;
}

plat::HResult CWaterWave::Update() {
    if (m_bActive == 0)
        return plat::kFail;
    // Tested before growing: from scale 1 it takes 36 steps of 0.25 to reach 10, and the next call
    // clears the flag. Alpha is then about 1 - 36 * 0.025 = 0.1.
    if (m_fScale >= 10.0f)
        m_bActive = 0;
    const uint32_t dwNow = LoadFrameTime();
    // The unsigned difference stays right when the clock wraps. A long gap still gives only one
    // step.
    if (dwNow - m_dwLastStep > 20u) {
        m_fScale += 0.25f;
        float& alpha = m_Material.diffuse.a;
        alpha = alpha > 0.0f ? alpha - 0.025f : 0.0f;
        m_matWorld = plat::Scaling(m_fScale, 1.0f, m_fScale);
        // The position is written into the last row after scaling, so it is not scaled itself.
        m_matWorld.m[3][0] = m_vPos.x;
        m_matWorld.m[3][1] = m_vPos.y;
        m_matWorld.m[3][2] = m_vPos.z;
        m_dwLastStep = dwNow;
    }
    return plat::kOk;
}

void CWaterWave::Render() {
    if (m_pDevice == nullptr || m_bActive == 0)
        return;
    char szLine[64];
    std::snprintf(szLine, sizeof(szLine), "\nCWaterWave Render - %d, %d", m_nVertices, m_nIndices / 3);
    WriteDebugOutput(szLine);
}

void CWaterWaveTriple::Start() {
    for (CWaterWave& ring : m_Rings) {
        ring.m_bActive = 1;
        ring.m_fScale = 1.0f;
        ring.m_Material.diffuse.a = 1.0f;
    }
    m_byStage = 0;
    m_dwStageTime = LoadFrameTime();
}

// The same reset as Start, but with the rings inactive, which makes IsBusy false at once.
void CWaterWaveTriple::Stop() {
    for (CWaterWave& ring : m_Rings) {
        ring.m_bActive = 0;
        ring.m_fScale = 1.0f;
        ring.m_Material.diffuse.a = 1.0f;
    }
    m_byStage = 0;
    m_dwStageTime = LoadFrameTime();
}

// Stage 0 steps no ring. Ring 0 opens after 10 ms, ring 1 300 ms later and ring 2 350 ms after
// that; the stage then stays at 3 and only its timer restarts.
void CWaterWaveTriple::Step() {
    for (int i = 0; i < m_byStage && i < kRings; ++i) {
        m_Rings[i].Update();
        m_Rings[i].Render();
    }
    const uint32_t dwNow = LoadFrameTime();
    if (dwNow - m_dwStageTime >= kStageDelay[m_byStage & 3]) {
        if (m_byStage < 3)
            ++m_byStage;
        m_dwStageTime = dwNow;
    }
}

void CWaterWaveTriple::SetPosition(float x, float y, float z) {
    // Shows in a ring's matrix only at its next growth step.
    for (CWaterWave& ring : m_Rings)
        ring.m_vPos = {x, y, z};
}
