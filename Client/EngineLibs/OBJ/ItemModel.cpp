/*
 * Loads an item model from a pack file or from memory and, for some item types, gives it its own
 * copy of a character mesh's vertices. Load opens the file and hands its bytes to LoadFromMemory,
 * which does the parsing. The loaded flag guards both: a loaded model refuses another load until
 * Release or Init clears it.
 */
#include "EngineLibs/OBJ/ItemModel.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/D3DApplication.h"
#include "app/ErrorLog.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/GfxDevice.h"

#include <cstring>

namespace {

bool Fail(const char* pszName, const char* pszWhat) {
    ErrorLogLocation(__FILE__, __LINE__);
    ErrorLogPrintf("item model %s: %s", pszName, pszWhat);
    return false;
}

} // namespace

void CItemModel::Init() {
    m_bLoaded = 0;
    m_nMesh = -1;
    m_nTexture = -1;
    m_nExtra = 0;
    m_Material = {};
    m_pVB.reset();
    ClearAttributes();
}

void CItemModel::Release() {
    m_pVB.reset();
    Init();
}

// Reads the attributes, which loading does not fill in, so the type must be set before a load that
// should create the buffer.
bool CItemModel::IsRigidType() const {
    const uint8_t type = m_Attr[kAttrType];
    return type == 0 || type == 1 || type == 3 || type == 9;
}

bool CItemModel::Load(const char* pszPath, int bCreateBuffer, const CResMesh* pMeshes) {
    if (m_bLoaded || pszPath == nullptr)
        return false;
    if (std::strlen(pszPath) > kMaxPath)
        return Fail(pszPath, "path too long");
    CPackFile* pFile = g_FileManager.OpenDataFile(pszPath);
    if (pFile == nullptr)
        return false;
    // The parser copies what it keeps out of the file's data, so the file can be closed right
    // after it, on failure as well.
    const bool bOk =
        LoadFromMemory(pFile->m_pData, static_cast<size_t>(pFile->m_nSize), bCreateBuffer, pszPath, pMeshes);
    g_FileManager.CloseDataFile(pFile);
    return bOk;
}

bool CItemModel::LoadFromMemory(const uint8_t* pData, size_t nSize, int bCreateBuffer, const char* pszName,
                                const CResMesh* pMeshes) {
    if (m_bLoaded)
        return false;
    // The size check keeps the copy below within the data; bytes beyond the header are ignored.
    if (pData == nullptr || nSize < sizeof(ItemModelFile))
        return Fail(pszName, "shorter than an item model");
    ItemModelFile file;
    std::memcpy(&file, pData, sizeof(file));
    m_nMesh = file.nMesh;
    m_Material = file.material;
    m_nTexture = file.nTexture;
    m_nExtra = file.nExtra;
    m_pVB.reset();

    if (bCreateBuffer == 1 && IsRigidType()) {
        // The buffer is a copy of the character mesh's vertices; a mesh that
        // is missing or keeps no copy leaves the item without one.
        if (pMeshes == nullptr)
            pMeshes = g_Player_Manager.m_Meshes;
        const CResMesh* pMesh =
            m_nMesh >= 0 && m_nMesh < Player_Manager::kNpcMeshBase ? &pMeshes[m_nMesh] : nullptr;
        const size_t nVertices = pMesh != nullptr && pMesh->m_bLoaded ? pMesh->m_Vertices.size() : 0;
        void* p = nullptr;
        // The tests run in order, so Lock is reached only with a created buffer. If any step
        // fails, the buffer is dropped, leaving m_pVB either filled or empty.
        if (nVertices > 0 && g_pDevice != nullptr &&
            plat::Succeeded(
                g_pDevice->CreateVertexBuffer(static_cast<uint32_t>(nVertices * sizeof(plat::MeshVertex)),
                                              plat::kUsageDynamic | plat::kUsageWriteOnly,
                                              plat::kFvfMeshVertex, plat::GfxPool::Default, m_pVB)) &&
            plat::Succeeded(m_pVB->Lock(0, 0, &p))) {
            std::memcpy(p, pMesh->m_Vertices.data(), nVertices * sizeof(plat::MeshVertex));
            m_pVB->Unlock();
        } else {
            m_pVB.reset();
        }
    }
    // Also reached without a vertex buffer, so a true result does not promise one; code that draws
    // from m_pVB has to test it.
    m_bLoaded = 1;
    return true;
}
