/*
 * Makes the shared vertex and index buffers, reads the numbered particle definitions, then loads
 * their textures. LoadData runs these steps in that order and needs m_iParticle_Data_Count filled
 * in beforehand; GetData then answers from the array, bounded by m_nDataCount. Running systems
 * point at the definitions, so ReleaseData deletes the systems before it frees the array.
 */
#include "effect/ParticleManager.h"

#include "app/D3DApplication.h"
#include "app/ErrorLog.h"
#include "effect/EffectTexture.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/GfxDevice.h"
#include "platform/TextEncoding.h"

#include <cstdio>
#include <cstring>

namespace {

// Creates a managed write-only buffer holding the bytes.
plat::HResult MakeParticleVB(uint32_t fvf, const void* pBytes, uint32_t nBytes,
                             std::unique_ptr<plat::GfxVertexBuffer>& out) {
    if (g_pDevice == nullptr || plat::Failed(g_pDevice->CreateVertexBuffer(nBytes, plat::kUsageWriteOnly, fvf,
                                                                           plat::GfxPool::Managed, out)))
        return plat::kFail;
    void* p = nullptr;
    if (plat::Failed(out->Lock(0, 0, &p)))
        return plat::kFail;
    std::memcpy(p, pBytes, nBytes);
    out->Unlock();
    return plat::kOk;
}

} // namespace

CParticleManager::~CParticleManager() {
    ReleaseData();
}

plat::HResult CParticleManager::CreateBuffers() {
    const float point[3] = {0.0f, 0.0f, 0.0f};
    const EffectLineVertex* line = kParticleLine;
    const uint16_t* quadIndices = kParticleQuadIndices;
    const EffectTexVertex* quad = kParticleQuad;
    // MakeParticleVB fails without a device, so once these two buffers exist g_pDevice can be used
    // below without a test of its own.
    if (plat::Failed(MakeParticleVB(plat::kFvfXyz, point, sizeof(point), m_pPointVB)) ||
        plat::Failed(
            MakeParticleVB(plat::kFvfXyz | plat::kFvfDiffuse, line, sizeof(kParticleLine), m_pLineVB)))
        return plat::kFail;
    if (plat::Failed(g_pDevice->CreateIndexBuffer(sizeof(kParticleQuadIndices), plat::kUsageWriteOnly,
                                                  plat::GfxFormat::Index16, plat::GfxPool::Managed,
                                                  m_pQuadIB)))
        return plat::kFail;
    void* p = nullptr;
    if (plat::Failed(m_pQuadIB->Lock(0, 0, &p)))
        return plat::kFail;
    std::memcpy(p, quadIndices, sizeof(kParticleQuadIndices));
    m_pQuadIB->Unlock();
    // One texture coordinate set after the position: 12 + 8 bytes, the 20 of EffectTexVertex.
    return MakeParticleVB(plat::kFvfXyz | (1u << plat::kFvfTexCountShift), quad, sizeof(kParticleQuad),
                          m_pQuadVB);
}

plat::HResult CParticleManager::LoadData(const char* /*pszGameDir*/) {
    if (plat::Failed(CreateBuffers()))
        return plat::kFail;
    // Tested after the buffers are made, so a bad count fails the load but leaves them in place.
    if (m_iParticle_Data_Count <= 0) {
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("Particle data=[%d] %s", m_iParticle_Data_Count,
                       plat::Cp949Literal("개수가 맞지 않습니다.").c_str());
        return plat::kFail;
    }
    m_pParticleData = std::make_unique<CParticleData[]>(static_cast<size_t>(m_iParticle_Data_Count));
    m_nDataCount = m_iParticle_Data_Count;
    for (int n = 0; n < m_nDataCount; ++n) {
        char szPath[64];
        std::snprintf(szPath, sizeof(szPath), "Effect\\%d.nb", n);
        CPackFile* pFile = g_FileManager.OpenDataFile(szPath);
        // The load stops here with the earlier definitions read, the ones from n on still zeroed,
        // and no textures for any of them, since those wait for the second loop.
        if (pFile == nullptr) {
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("Particle LoadData Failed: %s", szPath);
            return plat::kFail;
        }
        // A short file is logged but does not stop the load; the definition stays usable with
        // zeros for what was not there.
        if (!m_pParticleData[static_cast<size_t>(n)].Read(*pFile)) {
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("Particle definition short: %s (%d bytes)", szPath, pFile->m_nSize);
        }
        g_FileManager.CloseDataFile(pFile);
    }
    for (int n = 0; n < m_nDataCount; ++n) {
        CParticleData& data = m_pParticleData[static_cast<size_t>(n)];
        // Render draws lines with no texture bound, so none is loaded and m_pTexture stays null.
        if (data.m_Attr.m_iRenderMode == kLineRender)
            continue;
        char szPath[300];
        std::snprintf(szPath, sizeof(szPath), "Effect\\tex\\%s", data.m_Attr.m_szTexture);
        LoadEffectTexture(szPath, 0, data.m_pLoadedTexture); // none when missing or not decoded
        // Ownership stays with m_pLoadedTexture. For an animated definition Render later points
        // m_pTexture at a frame that belongs to a CMMTSet.
        data.m_pTexture = data.m_pLoadedTexture.get();
    }
    return plat::kOk;
}

void CParticleManager::ReleaseData() {
    RemoveAllParticleSys();
    // Lets CheckAddType log a type again after the next load.
    m_ReportedTypes.clear();
    m_pParticleData.reset();
    m_nDataCount = m_iParticle_Data_Count = 0;
    m_pPointVB.reset();
    m_pLineVB.reset();
    m_pQuadIB.reset();
    m_pQuadVB.reset();
}

CParticleData* CParticleManager::GetData(int nType) const {
    // The bound is the length of the array as made, not m_iParticle_Data_Count, which can be set
    // anew before the next load.
    if (!m_pParticleData || nType < 0 || nType >= m_nDataCount)
        return nullptr;
    return &m_pParticleData[static_cast<size_t>(nType)];
}
