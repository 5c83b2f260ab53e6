/*
 * Simulates and draws a water surface as a grid of separate quads over one shared array of corner
 * heights. Build sizes the arrays and buffers, Update moves the heights and writes them out as
 * vertices, and Render scrolls the texture and draws. Update has to run after Build before
 * anything shows, because Render skips a grid whose index count is still 0.
 */
#include "world/WaveGrid.h"

#include "app/D3DApplication.h"
#include "platform/GfxDevice.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "world/Map.h"

#include <cstring>

CWaveGrid::CWaveGrid() = default;

CWaveGrid::~CWaveGrid() = default;

void CWaveGrid::RandomHeights() {
    // Amplitude 10 at level 100 gives 100 to 109, below the crest of 110. Amplitude 0 is handled
    // apart because a remainder by zero is undefined.
    for (float& h : m_Heights)
        h = m_byAmplitude != 0 ? m_fWaterLevel + static_cast<float>(plat::CrtRand() % m_byAmplitude)
                               : m_fWaterLevel;
    std::fill(m_Directions.begin(), m_Directions.end(), uint8_t{1});
}

bool CWaveGrid::Build(int nMapSize, float fWaterLevel, uint8_t byAmplitude) {
    Release();
    m_fWaterLevel = fWaterLevel;
    m_byAmplitude = byAmplitude;
    // One cell spans 16 blocks and the remainder is cut: 256 blocks give 16 cells, 250 give 15.
    const int n = nMapSize > 0 ? nMapSize / 16 : 0;
    if (n == 0)
        return true;
    // At 128 cells the grid has 128 * 128 * 4 = 65536 vertices, so the last index is 65535, the
    // largest a uint16_t holds.
    if (n > kMaxCells) {
        plat::LogLine("wave grid: a map of %d blocks is too large for the water grid", nMapSize);
        return false;
    }
    m_nCells = static_cast<int16_t>(n);
    // Neighbouring cells share corner heights but not vertices: 16 cells per side need 17 * 17 =
    // 289 heights and 1024 vertices.
    const size_t points = static_cast<size_t>(n + 1) * static_cast<size_t>(n + 1);
    m_Heights.assign(points, 0.0f);
    m_Directions.assign(points, 1);
    RandomHeights();
    const uint32_t cells = static_cast<uint32_t>(n) * static_cast<uint32_t>(n);
    if (g_pDevice == nullptr ||
        plat::Failed(g_pDevice->CreateIndexBuffer(cells * 6 * sizeof(uint16_t), plat::kUsageDynamic,
                                                  plat::GfxFormat::Index16, plat::GfxPool::SystemMem,
                                                  m_pIB)) ||
        plat::Failed(g_pDevice->CreateVertexBuffer(cells * 4 * sizeof(Vertex), plat::kUsageDynamic, kFvf,
                                                   plat::GfxPool::SystemMem, m_pVB))) {
        // Both buffers go together. The heights stay, so Update still moves them but returns
        // before locking.
        m_pIB.reset();
        m_pVB.reset();
        return false;
    }
    return true;
}

void CWaveGrid::Update() {
    if (m_Heights.empty())
        return;
    const float level = m_fWaterLevel, crest = m_byAmplitude + m_fWaterLevel;
    if (m_byAmplitude != 0) {
        for (size_t i = 0; i < m_Heights.size(); ++i) {
            float& h = m_Heights[i];
            // The step shrinks towards the crest: with amplitude 10 it is 0.11 at the water level
            // and 0.01 at the top. Without the constant part a rising height would only creep
            // towards the crest and not turn.
            const float step = (crest - h) * 0.01f + 0.01f;
            h += m_Directions[i] ? step : -step;
            if (h >= crest)
                m_Directions[i] = 0;
            else if (h <= level)
                m_Directions[i] = 1;
        }
    }
    if (m_pVB == nullptr || m_pIB == nullptr)
        return;
    const int n = m_nCells;
    void* pv = nullptr;
    void* pi = nullptr;
    if (plat::Failed(m_pVB->Lock(0, 0, &pv)))
        return;
    if (plat::Failed(m_pIB->Lock(0, 0, &pi))) {
        // The vertex buffer is already locked and must not stay so when the index lock fails.
        m_pVB->Unlock();
        return;
    }
    auto* v = static_cast<Vertex*>(pv);
    auto* idx = static_cast<uint16_t*>(pi);
    // Rows run along x with n + 1 entries: for n = 16, corner (2, 3) is entry 2 + 3 * 17 = 53.
    auto height = [&](int x, int z) { return m_Heights[static_cast<size_t>(x + z * (n + 1))]; };
    constexpr uint32_t kColour = 0x80FFFFFFu;
    const float t = m_fTextureBase;
    int e = 0;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const float x0 = 256.0f * static_cast<float>(x), x1 = 256.0f * static_cast<float>(x + 1);
            const float z0 = 256.0f * static_cast<float>(z), z1 = 256.0f * static_cast<float>(z + 1);
            v[e] = {x0, height(x, z), z0, kColour, t, t + 1.0f};
            v[e + 1] = {x0, height(x, z + 1), z1, kColour, t, t};
            v[e + 2] = {x1, height(x + 1, z + 1), z1, kColour, t + 1.0f, t};
            v[e + 3] = {x1, height(x + 1, z), z0, kColour, t + 1.0f, t + 1.0f};
            // The two triangles share the diagonal between corners 1 and 3. The cell starting at
            // vertex 8 writes its six indices from position 12.
            const uint16_t b = static_cast<uint16_t>(e);
            const uint16_t tri[6] = {b,
                                     static_cast<uint16_t>(b + 1),
                                     static_cast<uint16_t>(b + 3),
                                     static_cast<uint16_t>(b + 2),
                                     static_cast<uint16_t>(b + 3),
                                     static_cast<uint16_t>(b + 1)};
            std::memcpy(idx + (e / 4) * 6, tri, sizeof(tri));
            e += 4;
        }
    m_pIB->Unlock();
    m_pVB->Unlock();
    // Set only once both buffers are filled, since Render takes its draw counts from here.
    m_nVertices = 4 * n * n;
    m_nIndices = 6 * n * n;
}

void CWaveGrid::ScrollTexture() {
    // The mode is a 3 by 3 table. The remainder by 3 drives u (2 forward, 1 held at 0, 0 backward)
    // and the group of three drives v (0 to 2 forward, 3 to 5 unchanged, 6 to 8 backward). Mode 4
    // therefore stands still and mode 5 moves u alone.
    const int mode = m_byScrollMode;
    if (mode > 8)
        return;
    // Direct3D extends a two-part texture coordinate to (u, v, 1, 0), so the third matrix row does
    // the shifting.
    float& u = m_matTexture.m[2][0];
    float& v = m_matTexture.m[2][1];
    switch (mode % 3) {
    case 2:
        u += 0.001f;
        if (u >= 1.0f)
            u = 0.0f;
        break;
    case 1:
        u = 0.0f;
        break;
    default:
        u -= 0.001f;
        if (u <= 0.0f)
            u = 1.0f;
        break;
    }
    if (mode <= 2) {
        v += 0.001f;
        if (v >= 1.0f)
            v = 0.0f;
    } else if (mode >= 6) {
        v -= 0.001f;
        if (v <= 0.0f)
            v = 1.0f;
    }
}

void CWaveGrid::Render() {
    if (g_pDevice == nullptr || m_pVB == nullptr || m_pIB == nullptr || m_nIndices <= 0)
        return;
    // Runs once per drawn frame, so the scroll speed follows the frame rate.
    ScrollTexture();
    plat::GfxDevice& d = *g_pDevice;
    d.SetTextureStageState(0, plat::tss::kTextureTransformFlags, 2);
    d.SetTransform(plat::kTransformTexture0, m_matTexture);
    d.SetTransform(plat::kTransformWorld, m_matWorld);
    d.SetStreamSource(0, m_pVB.get(), sizeof(Vertex));
    d.SetVertexShader(kFvf);
    d.SetIndices(m_pIB.get(), 0);
    d.DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, 0, static_cast<uint32_t>(m_nVertices), 0,
                           static_cast<uint32_t>(m_nIndices) / 3);
    g_Map.SetRenderPreset(36);
}

// Water level, amplitude and scroll mode survive; Build sets the first two again after calling
// this.
void CWaveGrid::Release() {
    m_pVB.reset();
    m_pIB.reset();
    m_Heights.clear();
    m_Heights.shrink_to_fit();
    m_Directions.clear();
    m_Directions.shrink_to_fit();
    m_nCells = 0;
    m_nVertices = 0;
    m_nIndices = 0;
}

// Keeps the size and buffers; the new heights reach the vertices at the next Update.
void CWaveGrid::Reset() {
    RandomHeights();
}
