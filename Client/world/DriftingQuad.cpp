/*
 * Animates one drifting, fading square. Create rolls its motion and makes the vertex buffer,
 * Update advances position and alpha once per frame and rewrites the vertices, and Render draws
 * them. The vertices stay centred on the origin and carry the alpha, while the position goes in
 * through the world matrix. Device and texture are borrowed pointers that Release merely forgets.
 */
#include "world/DriftingQuad.h"

#include "platform/GfxBuffer.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "platform/Random.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

struct DriftVertex {
    float x, y, z;
    uint32_t colour; // 0xAARRGGBB
    float u, v;
};
// The vertex format and the stream stride rely on this packed layout: 12 bytes of position, 4 of
// colour, 8 of texture coordinates.
static_assert(sizeof(DriftVertex) == 24);

constexpr uint32_t kDriftFvf = plat::kFvfXyz | plat::kFvfDiffuse | (1u << plat::kFvfTexCountShift);

// The square as a strip round its centre: x, z, u, v.
constexpr float kDriftCorners[CDriftingQuad::kVertexCount][4] = {
    {-0.5f, -0.5f, 0.0f, 1.0f},
    {-0.5f, 0.5f, 0.0f, 0.0f},
    {0.5f, -0.5f, 1.0f, 1.0f},
    {0.5f, 0.5f, 1.0f, 0.0f},
};

} // namespace

CDriftingQuad::~CDriftingQuad() = default;

bool CDriftingQuad::Create(plat::GfxDevice* pDevice, plat::GfxTexture* pTexture, const plat::Vec3& vPoint,
                           uint32_t dwNow) {
    Release();
    if (pDevice == nullptr)
        return false;
    m_pDevice = pDevice;
    m_pTexture = pTexture;
    m_vStart = vPoint;
    m_vStart.y += static_cast<float>(plat::CrtRand() % 10) * 0.1f;
    m_fSpeed = static_cast<float>(plat::CrtRand() % 10 + 11) * 0.01f;
    m_nDirection = plat::CrtRand() % 8;
    // At least 3000, so the half cycle Update divides by is not zero.
    m_dwCycle = 3000u + static_cast<uint32_t>(plat::CrtRand() % 50) * 60u;
    m_dwCycleStart = dwNow;
    m_vPosition = m_vStart;
    m_fAlpha = 0.0f;
    if (plat::Failed(pDevice->CreateVertexBuffer(kVertexCount * sizeof(DriftVertex), plat::kUsageWriteOnly,
                                                 kDriftFvf, plat::GfxPool::Managed, m_pVB)))
        return false;
    return WriteVertices();
}

void CDriftingQuad::Update(uint32_t dwNow) {
    // Unsigned subtraction keeps the elapsed time right when the clock wraps: from 0xFFFFFFF0 to
    // 0x10 gives 32.
    const uint32_t dwElapsed = dwNow - m_dwCycleStart;
    if (dwElapsed >= m_dwCycle) {
        m_vPosition = m_vStart;
        m_dwCycleStart = dwNow;
        m_fAlpha = 0.0f;
    } else {
        const float fAngle = static_cast<float>(m_nDirection) * std::numbers::pi_v<float> / 4.0f;
        // The step is per call, not per millisecond, so the distance covered in a cycle depends on
        // the frame rate.
        m_vPosition.x += std::cos(fAngle) * m_fSpeed;
        m_vPosition.z += std::sin(fAngle) * m_fSpeed;
        const float fHalf = static_cast<float>(m_dwCycle) * 0.5f;
        const float fElapsed = static_cast<float>(dwElapsed);
        // With a cycle of 4000, the alpha is 0.5 at 1000, 1 at 2000 and 0.5 again at 3000.
        m_fAlpha = fElapsed < fHalf ? fElapsed / fHalf : (static_cast<float>(m_dwCycle) - fElapsed) / fHalf;
        m_fAlpha = std::clamp(m_fAlpha, 0.0f, 1.0f);
    }
    WriteVertices();
}

bool CDriftingQuad::WriteVertices() {
    if (!m_pVB)
        return false;
    void* pBytes = nullptr;
    if (plat::Failed(m_pVB->Lock(0, 0, &pBytes)))
        return false;
    // An alpha of 0.5 rounds to 128 and fills the top byte over white, which leaves the texture's
    // colours unchanged where the two are multiplied.
    const uint32_t dwAlpha = static_cast<uint32_t>(std::lround(m_fAlpha * 255.0f));
    DriftVertex vertices[kVertexCount];
    for (int i = 0; i < kVertexCount; ++i)
        vertices[i] = {kDriftCorners[i][0] * kSide, 0.0f,
                       kDriftCorners[i][1] * kSide, dwAlpha << 24 | 0xFFFFFFu,
                       kDriftCorners[i][2],         kDriftCorners[i][3]};
    std::memcpy(pBytes, vertices, sizeof(vertices));
    m_pVB->Unlock();
    return true;
}

void CDriftingQuad::Render() {
    if (m_pDevice == nullptr || !m_pVB)
        return;
    plat::GfxDevice& d = *m_pDevice;
    d.SetTexture(0, m_pTexture);
    d.SetTransform(plat::kTransformWorld, plat::Translation(m_vPosition.x, m_vPosition.y, m_vPosition.z));
    d.SetStreamSource(0, m_pVB.get(), sizeof(DriftVertex));
    d.SetVertexShader(kDriftFvf);
    d.DrawPrimitive(plat::GfxPrimitive::TriangleStrip, 0, 2);
}

void CDriftingQuad::Release() {
    m_pVB.reset();
    m_pDevice = nullptr;
    m_pTexture = nullptr;
    m_fAlpha = 0.0f;
}
