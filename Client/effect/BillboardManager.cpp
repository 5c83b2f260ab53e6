/*
 * Loads what the running billboards share and frees it again. LoadData empties the billboard list,
 * builds the device meshes, reads one numbered definition file after another and last loads a
 * texture for each kind that is present and not animated. m_iBillboard_Data_Count has to be set
 * before LoadData, and again after ReleaseData, which zeroes it. Running billboards keep plain
 * pointers into the definition array, so the list is emptied before that array is replaced or
 * freed.
 */
#include "effect/BillboardManager.h"

#include "app/D3DApplication.h"
#include "app/ErrorLog.h"
#include "effect/EffectTexture.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/GfxDevice.h"
#include "platform/TextEncoding.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

CBillboardManager::~CBillboardManager() {
    ReleaseData();
}

void CBillboardManager::RemoveAllBillboards() {
    m_vecBillboard.clear();
}

namespace {

// The first triangles of the draw's count whose corners are in the mesh.
void MakeBillboardTriangles(BillboardMesh& mesh, int nType) {
    uint32_t nVertices = 0, nTriangles = 0;
    CBillboard::DrawCounts(nType, nVertices, nTriangles);
    // Capped by the whole triangles the index list holds: 12 indices allow at most 4.
    nTriangles = std::min<uint32_t>(nTriangles, static_cast<uint32_t>(mesh.indices.size() / 3));
    mesh.triangles.clear();
    const size_t nMeshVertices = mesh.vertices.size();
    for (uint32_t t = 0; t < nTriangles; ++t) {
        const BillboardTriangle tri = {mesh.indices[3 * t], mesh.indices[3 * t + 1], mesh.indices[3 * t + 2]};
        if (tri.a < nMeshVertices && tri.b < nMeshVertices && tri.c < nMeshVertices)
            mesh.triangles.push_back(tri);
    }
}

} // namespace

plat::HResult CBillboardManager::CreateMeshes() {
    if (g_pDevice == nullptr)
        return plat::kFail;
    for (int nType = 0; nType < kBillboardMeshTypes; ++nType) {
        m_Meshes[nType] = BuildBillboardMesh(nType);
        BillboardMesh& mesh = m_Meshes[nType];
        MakeBillboardTriangles(mesh, nType);
        const uint32_t nIndexBytes = static_cast<uint32_t>(mesh.indices.size() * sizeof(uint16_t));
        const uint32_t nVertexBytes = static_cast<uint32_t>(mesh.vertices.size() * sizeof(EffectTexVertex));
        void* p = nullptr;
        // The chain stops at the first failure, so Lock runs only on a buffer that was made.
        // Nothing is rolled back on failure: the meshes finished before it stay in their slots.
        if (plat::Failed(g_pDevice->CreateIndexBuffer(nIndexBytes, plat::kUsageWriteOnly,
                                                      plat::GfxFormat::Index16, plat::GfxPool::Managed,
                                                      m_pIB[nType])) ||
            plat::Failed(m_pIB[nType]->Lock(0, 0, &p)))
            return plat::kFail;
        std::memcpy(p, mesh.indices.data(), nIndexBytes);
        m_pIB[nType]->Unlock();
        if (plat::Failed(g_pDevice->CreateVertexBuffer(nVertexBytes, plat::kUsageWriteOnly,
                                                       plat::kFvfXyz | (1u << plat::kFvfTexCountShift),
                                                       plat::GfxPool::Managed, m_pVB[nType])) ||
            plat::Failed(m_pVB[nType]->Lock(0, 0, &p)))
            return plat::kFail;
        std::memcpy(p, mesh.vertices.data(), nVertexBytes);
        m_pVB[nType]->Unlock();
    }
    return plat::kOk;
}

plat::HResult CBillboardManager::LoadData(const char* /*pszGameDir*/) {
    // The billboards point into the definitions that are replaced here.
    RemoveAllBillboards();
    // Lets a bad mesh type be logged again after a reload, as the definition may have changed.
    m_BadMeshLogged.clear();
    if (plat::Failed(CreateMeshes()))
        return plat::kFail;
    // Tested after the meshes are made, so a bad count fails the load but leaves the new meshes
    // and the former definitions in place.
    if (m_iBillboard_Data_Count <= 0) {
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("Billboard data=[%d] %s", m_iBillboard_Data_Count,
                       plat::Cp949Literal("개수가 맞지 않습니다.").c_str());
        return plat::kFail;
    }
    m_BillboardData = std::make_unique<CBillboardData[]>(static_cast<size_t>(m_iBillboard_Data_Count));
    // The length of the array just made. GetData checks against this number and not against the
    // requested count, which can be set anew before the next load.
    m_nDataCount = m_iBillboard_Data_Count;
    for (int n = 0; n < m_nDataCount; ++n) {
        CBillboardData& data = m_BillboardData[static_cast<size_t>(n)];
        char szPath[64];
        std::snprintf(szPath, sizeof(szPath), "Effect\\%d.eb", n);
        CPackFile* pFile = g_FileManager.OpenDataFile(szPath);
        if (pFile == nullptr) {
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("Billboard LoadData Failed: %s", szPath);
            continue;
        }
        // Set before the read, so a short definition is logged but still counts as present; a file
        // that did not open leaves the flag 0.
        data.m_bPresent = 1;
        if (!data.Read(*pFile)) {
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("Billboard definition short: %s (%d bytes)", szPath, pFile->m_nSize);
        }
        g_FileManager.CloseDataFile(pFile);
    }
    std::set<std::string> reported;
    for (int n = 0; n < m_nDataCount; ++n) {
        CBillboardData& data = m_BillboardData[static_cast<size_t>(n)];
        if (data.m_bPresent == 0 || data.m_Attr.m_bAniTexture != 0)
            continue;
        // The prefix takes 11 characters, so with a name of up to 255 and the terminator 267 bytes
        // are needed.
        char szPath[300];
        std::snprintf(szPath, sizeof(szPath), "Effect\\tex\\%s", data.m_Attr.m_szTexture);
        const EffectTextureResult result = LoadEffectTexture(szPath, 1, data.m_pLoadedTexture);
        data.m_pTexture = data.m_pLoadedTexture.get();
        // Several kinds may name the same texture, so a failing path is logged once per load. The
        // result is tested first, which keeps good paths out of the set.
        if (result != EffectTextureResult::Loaded && reported.insert(szPath).second) {
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("%dTexture Read Fail:%s", result == EffectTextureResult::Missing ? 2 : 1, szPath);
        }
    }
    return plat::kOk;
}

void CBillboardManager::ReleaseData() {
    RemoveAllBillboards();
    m_BadMeshLogged.clear();
    m_BillboardData.reset();
    m_nDataCount = m_iBillboard_Data_Count = 0;
    for (int i = 0; i < kBillboardMeshTypes; ++i) {
        m_Meshes[i] = {};
        m_pVB[i].reset();
        m_pIB[i].reset();
    }
}

// The array is tested first, so a call before LoadData or after ReleaseData gives null.
CBillboardData* CBillboardManager::GetData(int nType) const {
    if (!m_BillboardData || nType < 0 || nType >= m_nDataCount)
        return nullptr;
    CBillboardData* pData = &m_BillboardData[static_cast<size_t>(nType)];
    return pData->m_bPresent != 0 ? pData : nullptr;
}
