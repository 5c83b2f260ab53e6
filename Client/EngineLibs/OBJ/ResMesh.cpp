/*
 * Builds a drawable mesh from a file image holding a header, vertices, one bone number per vertex,
 * 16-bit triangle indices, a key type and optional keys. Load opens the member and passes its
 * bytes to LoadFromMemory, which first validates sizes and indices, then copies the data and
 * creates the buffers. A failure during creation goes through Clear, so no half-built mesh
 * remains. The loaded flag is set last, and a loaded mesh must be released before it can be loaded
 * again.
 */
#include "EngineLibs/OBJ/ResMesh.h"

#include "app/D3DApplication.h"
#include "app/ErrorLog.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/CountFits.h"
#include "platform/GfxDevice.h"

#include <cstring>

namespace {

// Three 16-bit vertex indices per triangle.
constexpr size_t kFaceBytes = 6;

// memcpy that accepts empty ranges (whose pointers may be null).
void CopyBytes(void* pDest, const void* pSrc, size_t n) {
    if (n > 0)
        std::memcpy(pDest, pSrc, n);
}

bool Fail(const char* pszName, const char* pszWhat) {
    ErrorLogLocation(__FILE__, __LINE__);
    ErrorLogPrintf("mesh %s: %s", pszName, pszWhat);
    return false;
}

} // namespace

// Also the undo step of a failed load, so it has to cope with a partly filled record. The swaps
// free the memory, not just the contents.
void CResMesh::Clear() {
    m_bLoaded = 0;
    std::vector<plat::MeshVertex>().swap(m_Vertices);
    std::vector<int32_t>().swap(m_VertexBones);
    std::vector<AniKey>().swap(m_Keys);
    std::vector<AniKeyScaled>().swap(m_ScaledKeys);
    m_pVB.reset();
    m_pIB.reset();
}

void CResMesh::Release() {
    Clear();
}

bool CResMesh::Load(const char* pszPath, int bCreateBuffer) {
    if (m_bLoaded || pszPath == nullptr)
        return false;
    if (std::strlen(pszPath) > kMaxPath)
        return Fail(pszPath, "path too long");
    CPackFile* pFile = g_FileManager.OpenDataFile(pszPath);
    if (pFile == nullptr)
        return false;
    const bool bOk =
        LoadFromMemory(pFile->m_pData, static_cast<size_t>(pFile->m_nSize), bCreateBuffer, pszPath);
    g_FileManager.CloseDataFile(pFile);
    return bOk;
}

bool CResMesh::LoadFromMemory(const uint8_t* pData, size_t nSize, int bCreateBuffer, const char* pszName) {
    if (m_bLoaded)
        return false;
    if (pData == nullptr || nSize < sizeof(MeshFileHeader))
        return Fail(pszName, "shorter than its header");
    MeshFileHeader header;
    std::memcpy(&header, pData, sizeof(header));
    const int32_t V = header.nVertexCount, F = header.nFaceCount, K = header.nKeyCount;
    if (V < 0 || F < 0 || K < 0)
        return Fail(pszName, "negative count");
    // Everything up to and including the key type must be there; each count
    // is bounded by the bytes left before it is multiplied.
    uint64_t nLeft = nSize - sizeof(MeshFileHeader);
    // Vertices and bone numbers are two separate blocks of V entries each; they are checked
    // together as one combined size per vertex.
    if (!plat::CountFits(uint64_t(V), sizeof(plat::MeshVertex) + sizeof(int32_t), nLeft))
        return Fail(pszName, "counts larger than the file");
    const uint64_t vertexBytes = uint64_t(V) * sizeof(plat::MeshVertex);
    const uint64_t boneBytes = uint64_t(V) * sizeof(int32_t);
    nLeft -= vertexBytes + boneBytes;
    if (!plat::CountFits(uint64_t(F), kFaceBytes, nLeft))
        return Fail(pszName, "counts larger than the file");
    const uint64_t faceBytes = uint64_t(F) * kFaceBytes;
    nLeft -= faceBytes;
    if (nLeft < 4)
        return Fail(pszName, "counts larger than the file");
    nLeft -= 4;
    // The key type sits behind three blocks of variable size. With V = 100 and F = 50 it is at 24
    // + 100 * sizeof(MeshVertex) + 400 + 300.
    const uint64_t keyTypeAt = sizeof(MeshFileHeader) + vertexBytes + boneBytes + faceBytes;
    int32_t nKeyType = 0;
    std::memcpy(&nKeyType, pData + keyTypeAt, 4);
    if (nKeyType < kKeysNone || nKeyType > kKeysRotPosScale)
        return Fail(pszName, "unknown key type");
    // Types without keys have size 0, so a key count in their header leads to no key bytes being
    // read.
    const uint64_t keySize = nKeyType == kKeysRotPos        ? sizeof(AniKey)
                             : nKeyType == kKeysRotPosScale ? sizeof(AniKeyScaled)
                                                            : 0;
    if (!plat::CountFits(uint64_t(K), keySize, nLeft))
        return Fail(pszName, "key count larger than the file");
    const uint64_t keyBytes = uint64_t(K) * keySize;
    const uint8_t* pFaces = pData + sizeof(MeshFileHeader) + vertexBytes + boneBytes;
    for (uint64_t i = 0; i < uint64_t(F) * 3; ++i) {
        // The low byte comes first: bytes 0x34, 0x12 give 0x1234. Reading by bytes also avoids any
        // demand on the alignment of the image.
        const uint16_t index = static_cast<uint16_t>(pFaces[i * 2] | pFaces[i * 2 + 1] << 8);
        // The largest valid index is V - 1, so a mesh with faces but no vertices is refused here.
        if (index >= V)
            return Fail(pszName, "face index past the vertices");
    }
    // A mesh without faces needs no index buffer and can load without a device.
    if (F > 0 && g_pDevice == nullptr)
        return Fail(pszName, "no drawing device");

    // The checks above leave the record as it was; from here on it is overwritten.
    Clear();
    m_Header = header;
    m_nKeyType = nKeyType;
    m_Vertices.resize(static_cast<size_t>(V));
    CopyBytes(m_Vertices.data(), pData + sizeof(MeshFileHeader), static_cast<size_t>(vertexBytes));
    m_VertexBones.resize(static_cast<size_t>(V));
    CopyBytes(m_VertexBones.data(), pData + sizeof(MeshFileHeader) + vertexBytes,
              static_cast<size_t>(boneBytes));

    if (F > 0) {
        void* p = nullptr;
        // The || stops at a failed creation, so Lock is not called through a missing buffer. The
        // vertex buffer below relies on the same order.
        if (plat::Failed(g_pDevice->CreateIndexBuffer(static_cast<uint32_t>(faceBytes), plat::kUsageWriteOnly,
                                                      plat::GfxFormat::Index16, plat::GfxPool::Managed,
                                                      m_pIB)) ||
            plat::Failed(m_pIB->Lock(0, 0, &p))) {
            Clear();
            return Fail(pszName, "no index buffer");
        }
        std::memcpy(p, pFaces, static_cast<size_t>(faceBytes));
        m_pIB->Unlock();
    }

    const uint8_t* pKeys = pData + keyTypeAt + 4;
    if (nKeyType == kKeysRotPos) {
        m_Keys.resize(static_cast<size_t>(K));
        CopyBytes(m_Keys.data(), pKeys, static_cast<size_t>(keyBytes));
    } else if (nKeyType == kKeysRotPosScale) {
        m_ScaledKeys.resize(static_cast<size_t>(K));
        CopyBytes(m_ScaledKeys.data(), pKeys, static_cast<size_t>(keyBytes));
    }

    // Other values of bCreateBuffer leave m_pVB empty and keep the vertices in m_Vertices.
    if ((bCreateBuffer == 1 || bCreateBuffer == kBufferAndCopy) && V > 0) {
        // Meshes rewritten every frame get a dynamic buffer in the default
        // pool and keep their copy; the others a managed one, without the
        // copy unless both were asked for.
        const bool bSkinned = nKeyType == kKeysSkinned;
        const uint32_t usage =
            bSkinned ? (plat::kUsageDynamic | plat::kUsageWriteOnly) : plat::kUsageWriteOnly;
        const plat::GfxPool pool = bSkinned ? plat::GfxPool::Default : plat::GfxPool::Managed;
        void* p = nullptr;
        // The device is tested again because a mesh with no faces gets past the earlier test
        // without one.
        if (plat::Failed(g_pDevice == nullptr
                             ? plat::kFail
                             : g_pDevice->CreateVertexBuffer(static_cast<uint32_t>(vertexBytes), usage,
                                                             plat::kFvfMeshVertex, pool, m_pVB)) ||
            plat::Failed(m_pVB->Lock(0, 0, &p))) {
            // Releases the index buffer and the copies made above as well. The header and key type
            // of the refused file stay.
            Clear();
            return Fail(pszName, "no vertex buffer");
        }
        std::memcpy(p, m_Vertices.data(), static_cast<size_t>(vertexBytes));
        m_pVB->Unlock();
        // Must follow the copy into the buffer, which reads from m_Vertices. Skinned meshes keep
        // their vertices and bone numbers even when bCreateBuffer is 1.
        if (!bSkinned && bCreateBuffer == 1) {
            std::vector<plat::MeshVertex>().swap(m_Vertices);
            std::vector<int32_t>().swap(m_VertexBones);
        }
    }
    m_bLoaded = 1;
    return true;
}
