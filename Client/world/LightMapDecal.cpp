/*
 * Projects a picture onto the terrain blocks around a point and adds it to their colour. Init
 * makes the buffers and loads the picture, Update copies up to nine blocks into the buffers and
 * computes the projector matrix, and Render draws that copy. The block count links the last two:
 * while it is 0, Render does nothing. Since the vertices are copies, Update has to run again when
 * the point moves or the terrain changes.
 */
#include "world/LightMapDecal.h"

#include "app/ErrorLog.h"
#include "platform/GfxBuffer.h"
#include "platform/GfxDevice.h"
#include "platform/GfxStates.h"
#include "platform/GfxTexture.h"
#include "platform/MathOps.h"
#include "world/Camera.h"
#include "world/Map.h"
#include "world/TileTextureSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

namespace {

constexpr int kDecalSide = 2 * CLightMapDecal::kReach + 1;
constexpr int kDecalBlocks = kDecalSide * kDecalSide;
// Has to describe Vertex exactly: 12 bytes of position, 4 of colour and two texture pairs of 8
// make its 32.
constexpr uint32_t kDecalFvf = plat::kFvfXyz | plat::kFvfDiffuse | (2u << plat::kFvfTexCountShift);
// Nine blocks need 36 vertices (1152 bytes) and 54 indices (108 bytes). A kReach of up to 7 still
// fits; 8 would stop the build here.
static_assert(kDecalBlocks * 4 * sizeof(CLightMapDecal::Vertex) <= CLightMapDecal::kVertexBytes);
static_assert(kDecalBlocks * 6 * sizeof(uint16_t) <= CLightMapDecal::kIndexBytes);

// The corner offsets (in blocks) of a block's corners in their order
// (x0, z0), (x0, z1), (x1, z1), (x1, z0).
constexpr int kCornerX[4] = {0, 0, 1, 1};
constexpr int kCornerZ[4] = {0, 1, 1, 0};

// The stage-1 states the draw changes, put back afterwards.
constexpr uint32_t kDecalStageStates[] = {
    plat::tss::kColorOp,
    plat::tss::kColorArg1,
    plat::tss::kColorArg2,
    plat::tss::kTexCoordIndex,
    plat::tss::kAddressU,
    plat::tss::kAddressV,
    plat::tss::kTextureTransformFlags,
};

void DecalFailure(const char* pszWhat) {
    ErrorLogLocation(__FILE__, __LINE__);
    ErrorLogPrintf("light-map decal: %s", pszWhat);
}

} // namespace

plat::HResult CLightMapDecal::Init(plat::GfxDevice* pDevice) {
    Release();
    if (pDevice == nullptr)
        return plat::kFail;
    if (plat::Failed(pDevice->CreateVertexBuffer(kVertexBytes, plat::kUsageWriteOnly, kDecalFvf,
                                                 plat::GfxPool::Managed, m_pVB)) ||
        plat::Failed(pDevice->CreateIndexBuffer(kIndexBytes, plat::kUsageWriteOnly, plat::GfxFormat::Index16,
                                                plat::GfxPool::Managed, m_pIB))) {
        DecalFailure("the buffers cannot be made");
        Release();
        return plat::kFail;
    }
    std::string error;
    m_pTexture = LoadPackTexture(pDevice, kTexturePath, plat::GfxImageLoad{}, error);
    if (!m_pTexture) {
        // The temporary string lives until the call returns, so its pointer is valid while the
        // message is logged.
        DecalFailure((std::string(kTexturePath) + " does not load: " + error).c_str());
        Release();
        return plat::kFail;
    }
    // Set last, after every resource exists, because Render takes a non-null device as its sign to
    // go on.
    m_pDevice = pDevice;
    return plat::kOk;
}

void CLightMapDecal::Release() {
    m_pVB.reset();
    m_pIB.reset();
    m_pTexture.reset();
    m_pDevice = nullptr;
    m_nBlocks = 0;
}

plat::HResult CLightMapDecal::Update(const plat::Vec3& vCharacter) {
    if (!m_pVB || !m_pIB)
        return plat::kFail;
    // Zeroed before any early return, so a failed or empty update leaves nothing to draw instead
    // of the previous blocks.
    m_nBlocks = 0;

    // The projector 20 units above the character, looking down on it; the
    // picture's texture coordinates from its clip space.
    const plat::Vec3 vEye = {vCharacter.x, vCharacter.y + kProjectorHeight, vCharacter.z - 1.0f};
    const plat::Matrix4 view = plat::LookAtLH(vEye, vCharacter, {0.0f, 1.0f, 0.0f});
    const plat::Matrix4 proj = plat::PerspectiveFovLH(std::numbers::pi_v<float> / 2.0f, 1.0f, 1.0f, 1000.0f);
    // Turns clip x and y of -1..1 into texture coordinates 0..1 with v pointing down. The offsets
    // in the last row are multiplied by w, so they come out as 0.5 after the later divide by w.
    constexpr plat::Matrix4 kBias = {{{0.5f, 0.0f, 0.0f, 0.0f},
                                      {0.0f, -0.5f, 0.0f, 0.0f},
                                      {0.0f, 0.0f, 1.0f, 0.0f},
                                      {0.5f, 0.5f, 0.0f, 1.0f}}};
    m_matProjector = plat::Multiply(plat::Multiply(view, proj), kBias);

    const int nSize = std::min(g_Map.m_nTerrainSize, static_cast<int>(kTerrainMaxSize));
    // A NaN would pass the range test below, since its comparisons are all false, and then reach
    // the integer casts.
    if (!g_bTerrainReady || nSize <= 0 || !std::isfinite(vCharacter.x) || !std::isfinite(vCharacter.z))
        return plat::kOk;
    const float fEdge = 16.0f * static_cast<float>(nSize);
    if (vCharacter.x < 0.0f || vCharacter.x >= fEdge || vCharacter.z < 0.0f || vCharacter.z >= fEdge)
        return plat::kOk;
    // Blocks are 16 units a side: x = 40 gives block 2, and the copy takes columns 1 to 3.
    // Truncation rounds down here because negative positions have already returned.
    const int bx = static_cast<int>(vCharacter.x / 16.0f), bz = static_cast<int>(vCharacter.z / 16.0f);

    void* pVertices = nullptr;
    void* pIndices = nullptr;
    if (plat::Failed(m_pVB->Lock(0, 0, &pVertices)))
        return plat::kFail;
    if (plat::Failed(m_pIB->Lock(0, 0, &pIndices))) {
        // The vertex buffer is already locked at this point and must not stay so.
        m_pVB->Unlock();
        return plat::kFail;
    }
    auto* vertices = static_cast<Vertex*>(pVertices);
    auto* indices = static_cast<uint16_t*>(pIndices);
    const bool bTint = g_Map.m_TerrainTint.on != 0;
    for (int j = 0; j < kDecalSide; ++j)
        for (int i = 0; i < kDecalSide; ++i) {
            const int x = bx - kReach + i, z = bz - kReach + j;
            // Blocks beyond the map edge are skipped and the rest packed without gaps, so at map
            // corner (0, 0) four of the nine remain.
            if (x < 0 || x >= nSize || z < 0 || z >= nSize)
                continue;
            const TerrainBlock& block = g_Map.m_TerrainBlocks[z][x];
            const int nFirst = 4 * m_nBlocks;
            for (int k = 0; k < 4; ++k) {
                const TerrainVertex& c = block.corners[k];
                const uint32_t dwColour = bTint ? g_Map.TintColour(c.colour) : c.colour;
                // Alpha is forced to opaque. The second texture pair runs across the whole 3 x 3
                // window, from 0 to 3 * 0.33 = 0.99.
                vertices[nFirst + k] = {c.x,
                                        c.y,
                                        c.z,
                                        dwColour | 0xFF000000u,
                                        c.u,
                                        c.v,
                                        static_cast<float>(i + kCornerX[k]) * kSecondStep,
                                        static_cast<float>(j + kCornerZ[k]) * kSecondStep};
            }
            BlockQuadIndices(static_cast<uint16_t>(nFirst), indices + 6 * m_nBlocks);
            // Stored under the same number as the block's vertices and indices, so Render can pair
            // each quad with its texture.
            m_BlockTile[m_nBlocks] = TerrainTileIndex(block.tileCode);
            m_BlockVariant[m_nBlocks] = block.variant;
            ++m_nBlocks;
        }
    m_pIB->Unlock();
    m_pVB->Unlock();
    return plat::kOk;
}

// Saves the stage 1 states and texture matrix, draws, and restores them. The world matrix, vertex
// format, stream, indices and stage 0 texture stay as set here, so later draws must set their own.
void CLightMapDecal::Render() {
    if (m_pDevice == nullptr || m_nBlocks == 0 || !m_pTexture)
        return;
    plat::GfxDevice& d = *m_pDevice;
    using namespace plat;
    uint32_t saved[std::size(kDecalStageStates)];
    for (size_t i = 0; i < std::size(kDecalStageStates); ++i)
        saved[i] = d.GetTextureStageState(1, kDecalStageStates[i]);
    Matrix4 savedTexture = Matrix4::Identity();
    d.GetTransform(kTransformTexture0 + 1, savedTexture);

    // Stage 1 takes its coordinates from the camera-space position, so the inverse view first
    // carries them back to world space, where the projector matrix applies. This holds only while
    // the device's view matrix equals g_Camera.m_matView.
    Matrix4 matInvView = Matrix4::Identity();
    if (!Inverse(g_Camera.m_matView, matInvView))
        matInvView = Matrix4::Identity();
    d.SetTransform(kTransformTexture0 + 1, Multiply(matInvView, m_matProjector));
    d.SetTexture(1, m_pTexture.get());
    // Adds the picture to the stage 0 result, so its black texels change nothing.
    d.SetTextureStageState(1, tss::kColorOp, kTopAdd);
    d.SetTextureStageState(1, tss::kColorArg1, kTaTexture);
    d.SetTextureStageState(1, tss::kColorArg2, kTaCurrent);
    // Without clamping the picture would repeat over the blocks; with it, the border texels
    // stretch outwards instead.
    d.SetTextureStageState(1, tss::kAddressU, kAddressClamp);
    d.SetTextureStageState(1, tss::kAddressV, kAddressClamp);
    d.SetTextureStageState(1, tss::kTexCoordIndex, kTciCameraSpacePosition);
    // Passes four coordinates and divides by the last, which gives the projection its perspective.
    d.SetTextureStageState(1, tss::kTextureTransformFlags, 4 | kTtfProjected);

    d.SetTransform(kTransformWorld, Matrix4::Identity());
    d.SetVertexShader(kDecalFvf);
    d.SetStreamSource(0, m_pVB.get(), sizeof(Vertex));
    d.SetIndices(m_pIB.get(), 0);
    for (int b = 0; b < m_nBlocks; ++b) {
        // One draw a block, as neighbouring blocks can use different tile textures.
        d.SetTexture(0, g_TileTextureSet.GetTileTexture(m_BlockTile[b], m_BlockVariant[b]));
        d.DrawIndexedPrimitive(GfxPrimitive::TriangleList, static_cast<uint32_t>(4 * b), 4,
                               static_cast<uint32_t>(6 * b), 2);
    }

    // The picture is unbound rather than replaced by the texture that was bound before.
    d.SetTexture(1, nullptr);
    for (size_t i = 0; i < std::size(kDecalStageStates); ++i)
        d.SetTextureStageState(1, kDecalStageStates[i], saved[i]);
    d.SetTransform(kTransformTexture0 + 1, savedTexture);
}
