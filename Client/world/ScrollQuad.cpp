/*
 * Draws a four-cornered quad whose texture matrix scrolls with time in one of nine modes.
 * SetDevice has to come before Create, which makes the buffers and fills them from the stored
 * corners; SetCorners refills the same buffers later. Render first advances the scroll offsets
 * through Step, then draws with the world and texture matrices. Release drops the buffers and
 * resets both matrices and the mode, but keeps the device, so Create can follow directly.
 */
#include "world/ScrollQuad.h"

#include "platform/Clock.h"
#include "platform/GfxDevice.h"
#include "world/Map.h"

#include <cstring>

namespace {

struct ScrollVertex {
    float x, y, z;
    float u, v;
};
// The size is also the stream stride in Render, and five floats of 4 bytes match the position and
// one texture coordinate pair of the vertex format.
static_assert(sizeof(ScrollVertex) == 20);

constexpr uint32_t kScrollFvf = plat::kFvfXyz | (1u << plat::kFvfTexCountShift); // 0x102
// Corner by corner, these go round the edge of the texture. The corners passed in must therefore
// go round the quad too, as the two triangles share the diagonal from corner 0 to corner 2.
constexpr float kScrollUv[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
constexpr uint16_t kScrollIndices[6] = {0, 1, 2, 2, 3, 0};

// How one offset moves in a step.
enum class ScrollMove { Hold, UpExact, Up, Down };

struct ScrollRow {
    ScrollMove u;
    float du;
    ScrollMove v;
    float dv;
};

// By mode: 0 wraps only at exactly 1.0; rising offsets wrap to 0 at 1.0 or
// more, falling ones to 1.0 at 0 or less.
constexpr ScrollRow kScrollModes[9] = {
    {ScrollMove::UpExact, 0.005f, ScrollMove::UpExact, 0.005f},
    {ScrollMove::Hold, 0.0f, ScrollMove::Up, 0.05f},
    {ScrollMove::Down, 0.025f, ScrollMove::Up, 0.025f},
    {ScrollMove::Down, 0.05f, ScrollMove::Hold, 0.0f},
    {ScrollMove::Down, 0.025f, ScrollMove::Down, 0.025f},
    {ScrollMove::Hold, 0.0f, ScrollMove::Down, 0.05f},
    {ScrollMove::Up, 0.025f, ScrollMove::Down, 0.025f},
    {ScrollMove::Up, 0.05f, ScrollMove::Hold, 0.0f},
    {ScrollMove::Up, 0.025f, ScrollMove::Up, 0.025f},
};

// A wrap sets the offset to the end value and drops any excess. A falling offset that starts at 0
// goes to -0.025, becomes 1.0 at once, and is 0.975 after the next step.
void MoveScrollOffset(float& f, ScrollMove move, float fStep) {
    switch (move) {
    case ScrollMove::Hold:
        break;
    case ScrollMove::UpExact:
        f += fStep;
        if (f == 1.0f)
            f = 0.0f;
        break;
    case ScrollMove::Up:
        f += fStep;
        if (f >= 1.0f)
            f = 0.0f;
        break;
    case ScrollMove::Down:
        f -= fStep;
        if (f <= 0.0f)
            f = 1.0f;
        break;
    }
}

} // namespace

ScrollQuad::~ScrollQuad() = default;

// If the second buffer cannot be made, the first one stays; WriteQuad and Render test for both, so
// nothing is drawn from half a quad.
bool ScrollQuad::Create(const plat::Vec3& c1, const plat::Vec3& c2, const plat::Vec3& c3,
                        const plat::Vec3& c4) {
    if (m_pDevice == nullptr)
        return false;
    m_Corners[0] = c1;
    m_Corners[1] = c2;
    m_Corners[2] = c3;
    m_Corners[3] = c4;
    if (plat::Failed(m_pDevice->CreateIndexBuffer(sizeof(kScrollIndices), plat::kUsageWriteOnly,
                                                  plat::GfxFormat::Index16, plat::GfxPool::Managed, m_pIB)))
        return false;
    if (plat::Failed(m_pDevice->CreateVertexBuffer(4 * sizeof(ScrollVertex), plat::kUsageWriteOnly,
                                                   kScrollFvf, plat::GfxPool::Managed, m_pVB)))
        return false;
    return WriteQuad();
}

// The new corners are kept even when the write fails, for example before Create.
bool ScrollQuad::SetCorners(const plat::Vec3& c1, const plat::Vec3& c2, const plat::Vec3& c3,
                            const plat::Vec3& c4) {
    m_Corners[0] = c1;
    m_Corners[1] = c2;
    m_Corners[2] = c3;
    m_Corners[3] = c4;
    return WriteQuad();
}

bool ScrollQuad::WriteQuad() {
    if (!m_pVB || !m_pIB)
        return false;
    void* pBytes = nullptr;
    if (plat::Failed(m_pVB->Lock(0, 0, &pBytes)))
        return false;
    ScrollVertex vertices[4];
    for (int i = 0; i < 4; ++i)
        vertices[i] = {m_Corners[i].x, m_Corners[i].y, m_Corners[i].z, kScrollUv[i][0], kScrollUv[i][1]};
    std::memcpy(pBytes, vertices, sizeof(vertices));
    m_pVB->Unlock();
    if (plat::Failed(m_pIB->Lock(0, 0, &pBytes)))
        return false;
    std::memcpy(pBytes, kScrollIndices, sizeof(kScrollIndices));
    m_pIB->Unlock();
    return true;
}

// Sets just the translation row, leaving any rotation or scale in the world matrix.
void ScrollQuad::SetPosition(float fX, float fY, float fZ) {
    m_matWorld.m[3][0] = fX;
    m_matWorld.m[3][1] = fY;
    m_matWorld.m[3][2] = fZ;
}

bool ScrollQuad::SetDevice(plat::GfxDevice* pDevice) {
    if (pDevice == nullptr)
        return false;
    m_pDevice = pDevice;
    return true;
}

void ScrollQuad::Release() {
    m_pVB.reset();
    m_pIB.reset();
    m_matWorld = plat::Matrix4::Identity();
    m_matTexture = plat::Matrix4::Identity();
    m_nMode = 0;
}

void ScrollQuad::Step(uint32_t dwNow) {
    // More than kStepMs must have passed. A long gap still gives a single step, so missed ones are
    // not caught up.
    if (dwNow - static_cast<uint32_t>(m_nLastStep) <= kStepMs)
        return;
    m_nLastStep = static_cast<int32_t>(dwNow);
    // Keeps the index inside the nine rows; the time stamp has already moved on by then.
    if (m_nMode < 0 || m_nMode > 8)
        return;
    const ScrollRow& row = kScrollModes[m_nMode];
    // Row 2 of the texture matrix holds the u offset in column 0 and the v offset in column 1.
    MoveScrollOffset(m_matTexture.m[2][0], row.u, row.du);
    MoveScrollOffset(m_matTexture.m[2][1], row.v, row.dv);
}

void ScrollQuad::Render() {
    // Stepping before the buffer test keeps the offsets moving even while there is nothing to
    // draw.
    Step(plat::TickCount());
    if (m_pDevice == nullptr || !m_pVB || !m_pIB)
        return;
    plat::GfxDevice& d = *m_pDevice;
    d.SetTransform(plat::kTransformWorld, m_matWorld);
    d.SetStreamSource(0, m_pVB.get(), sizeof(ScrollVertex));
    d.SetVertexShader(kScrollFvf);
    d.SetIndices(m_pIB.get(), 0);
    // The preset goes in before the texture and its matrix, so the two calls below have the last
    // word for this draw.
    g_Map.SetRenderPreset(37);
    // The map's texture for it is never set: the quad draws untextured.
    d.SetTexture(0, nullptr);
    d.SetTransform(plat::kTransformTexture0, m_matTexture);
    d.DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, 0, 4, 0, 2);
    g_Map.SetRenderPreset(38);
}
