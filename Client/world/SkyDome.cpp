/*
 * Makes a curved grid once, gives it a picture for each map and draws it around the camera, turned
 * a little further each time. Init comes first: it sets the device that Build and LoadTexture use.
 * LoadForMap then swaps the picture and sets the scene mood, and Render asks HasSky again with the
 * map number it is given. The angle and the time of the last draw are globals, so they carry on
 * across map changes and rebuilds.
 */
#include "world/SkyDome.h"

#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "app/GameRules.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "world/Camera.h"
#include "world/SceneTint.h"
#include "world/TileTextureSet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

float g_fSkyAngle = 0.0f;
float g_fSkyLastDraw = 0.0f;
float g_fSkyInnerRadius = 0.0f;

namespace {

constexpr int kSkylessMaps[] = {19, 21, 23, 27, 39, 40, 43};
constexpr int kDuskMaps[] = {3, 6, 15, 18, 20, 22, 24, 29, 35};
constexpr int kNightMaps[] = {4, 11, 13, 17, 30, 41, 44, 50, 51, 52, 53};
// The grid line where the texture turns back on itself, the middle of the 48 divisions that Init
// asks for.
constexpr int kSkyMirrorLine = 24;

template <size_t N> bool SkyListHas(const int (&list)[N], int nMapId) {
    return std::find(std::begin(list), std::end(list), nMapId) != std::end(list);
}

} // namespace

CSkyDome::CSkyDome() = default;

CSkyDome::~CSkyDome() = default;

void CSkyDome::Init() {
    m_pDevice = g_pDevice;
    // Starts the clock here, so that the first Render turns the dome by the time since Init and
    // not since time 0.
    g_fSkyLastDraw = static_cast<float>(LoadFrameTime());
    Build(48, 600.0f, 2000.0f, 1.0f, 1.0f);
}

// The vertices are worked out in m_Vertices and m_Indices first and then copied to the device. The
// result is 0 on success and failure alike; a caller learns the outcome from m_pVB and m_pIB, as
// Create does.
int CSkyDome::Build(int nDivisions, float fInner, float fOuter, float fTileH, float fTileV) {
    m_Vertices.clear();
    m_Indices.clear();
    m_pVB.reset();
    m_pIB.reset();
    // The lower limit also keeps the divisions by n below from dividing by zero.
    const int n = std::clamp(nDivisions, 1, kMaxDivisions);
    m_nDivisions = n;
    m_fInner = fInner;
    m_fOuter = fOuter;
    m_fTileH = fTileH;
    m_fTileV = fTileV;
    g_fSkyInnerRadius = fInner;
    m_nVertices = (n + 1) * (n + 1);
    m_nIndices = 6 * n * n;
    m_nTriangles = 0;

    // fInner must not exceed fOuter, or the root is taken of a negative number. For 600 and 2000
    // the side is about 3816 and a step about 79.5.
    const float fSide = 2.0f * std::sqrt(fOuter * fOuter - fInner * fInner);
    const float fStep = fSide / static_cast<float>(n);
    const float fTexStep = 2.0f / static_cast<float>(n);
    m_Vertices.resize(static_cast<size_t>(m_nVertices));
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            Vertex& v = m_Vertices[static_cast<size_t>(i * (n + 1) + j)];
            v.z = static_cast<float>(i) * fStep - 0.5f * fSide;
            v.x = static_cast<float>(j) * fStep - 0.5f * fSide;
            // The centre is the highest point, at 0. With Init's radii the middle of an edge lies
            // at -1820 and a corner at -3640, so after the raise of 1600 the rim is below the
            // camera.
            v.y = -(v.x * v.x + v.z * v.z) / fOuter;
            v.u = j <= kSkyMirrorLine ? static_cast<float>(j) * fTexStep
                                      : 1.0f - static_cast<float>(j - kSkyMirrorLine) * fTexStep;
            v.v = i <= kSkyMirrorLine ? 1.0f - static_cast<float>(i) * fTexStep
                                      : static_cast<float>(i - kSkyMirrorLine) * fTexStep;
        }
    m_Indices.reserve(static_cast<size_t>(m_nIndices));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // b is the cell's first vertex and b + n + 1 the one in the next row: with n = 48,
            // cell (0, 0) gives 0, 1, 49 and 1, 50, 49.
            const int b = i * (n + 1) + j;
            for (int k : {b, b + 1, b + n + 1, b + 1, b + n + 2, b + n + 1})
                m_Indices.push_back(static_cast<uint16_t>(k));
            m_nTriangles += 2;
        }

    if (m_pDevice == nullptr)
        return 0;
    void* p = nullptr;
    if (plat::Failed(m_pDevice->CreateVertexBuffer(static_cast<uint32_t>(m_Vertices.size() * sizeof(Vertex)),
                                                   0, kFvf, plat::GfxPool::Managed, m_pVB)) ||
        plat::Failed(m_pVB->Lock(0, 0, &p))) {
        m_pVB.reset();
        return 0;
    }
    std::memcpy(p, m_Vertices.data(), m_Vertices.size() * sizeof(Vertex));
    m_pVB->Unlock();
    if (plat::Failed(m_pDevice->CreateIndexBuffer(static_cast<uint32_t>(m_Indices.size() * sizeof(uint16_t)),
                                                  plat::kUsageWriteOnly, plat::GfxFormat::Index16,
                                                  plat::GfxPool::Managed, m_pIB)) ||
        plat::Failed(m_pIB->Lock(0, 0, &p))) {
        // Both buffers go together, since Render and Create look for the pair.
        m_pIB.reset();
        m_pVB.reset();
        return 0;
    }
    std::memcpy(p, m_Indices.data(), m_Indices.size() * sizeof(uint16_t));
    m_pIB->Unlock();
    return 0;
}

plat::HResult CSkyDome::Create(plat::GfxDevice* pDevice, const char* pszTexture, int nDivisions, float fInner,
                               float fOuter, float fTileH, float fTileV) {
    m_pDevice = pDevice;
    Build(nDivisions, fInner, fOuter, fTileH, fTileV);
    if (!m_pVB || !m_pIB)
        return plat::kFail;
    return LoadTexture(pszTexture);
}

bool CSkyDome::HasSky(int nMapId) {
    return !g_GameRules.IsIndoorMap(nMapId) && !SkyListHas(kSkylessMaps, nMapId);
}

CSkyDome::SkyChoice CSkyDome::SkyForMap(int nMapId) {
    if (SkyListHas(kDuskMaps, nMapId))
        return {"sky1000", 5};
    if (SkyListHas(kNightMaps, nMapId))
        return {"sky2000", 3};
    return {"sky0000", 1};
}

void CSkyDome::LoadForMap(int nMapId) {
    // The old picture goes before the test, so a map without a sky does not keep the last map's;
    // the mood is left as it was there.
    ReleaseTexture();
    if (!HasSky(nMapId))
        return;
    const SkyChoice sky = SkyForMap(nMapId);
    // The mood is set whether or not the picture then loads.
    g_SceneTint.SetMood(sky.nMood);
    char szPath[64];
    std::snprintf(szPath, sizeof(szPath), "Env\\%s.tga", sky.pszImage);
    LoadTexture(szPath);
}

plat::HResult CSkyDome::LoadTexture(const char* pszPath) {
    std::string error;
    m_pTexture = LoadPackTexture(m_pDevice, pszPath, plat::GfxImageLoad{}, error);
    return m_pTexture ? plat::kOk : plat::kFail;
}

void CSkyDome::ReleaseTexture() {
    m_pTexture.reset();
}

void CSkyDome::DeleteDeviceObjects() {
    m_pVB.reset();
    m_pIB.reset();
    ReleaseTexture();
    m_pDevice = nullptr;
}

void CSkyDome::Render(int nMapId) {
    Render(nMapId, g_Camera.m_vEye);
}

void CSkyDome::Render(int nMapId, const plat::Vec3& vCamera) {
    if (!HasSky(nMapId))
        return;
    const uint32_t dwNow = LoadFrameTime();
    const uint32_t dwElapsed = dwNow - static_cast<uint32_t>(g_fSkyLastDraw);
    g_fSkyLastDraw = static_cast<float>(dwNow);
    // The factors make about 3.14e-6 radians per millisecond, a full turn in some 2000 seconds.
    // The angle moves on even when there are no buffers to draw.
    g_fSkyAngle += static_cast<float>(dwElapsed) * 1.25e-6f * 2.513272f;

    m_matWorld = plat::Translation(vCamera.x, vCamera.y + kRaise, vCamera.z);
    m_matRotation = plat::RotationY(g_fSkyAngle);
    // The rotation comes first, so the dome turns about its own axis and is then moved; the other
    // way round it would swing about the world's origin.
    m_matWorld = plat::Multiply(m_matRotation, m_matWorld);
    if (m_pDevice == nullptr || !m_pVB || !m_pIB)
        return;
    plat::GfxDevice& d = *m_pDevice;
    d.SetTransform(plat::kTransformWorld, m_matWorld);
    d.SetVertexShader(kFvf);
    d.SetTexture(0, m_pTexture.get());
    d.SetStreamSource(0, m_pVB.get(), sizeof(Vertex));
    d.SetIndices(m_pIB.get(), 0);
    d.DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, 0, static_cast<uint32_t>(m_nVertices), 0,
                           static_cast<uint32_t>(m_nTriangles));
}
