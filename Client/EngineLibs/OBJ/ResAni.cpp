/*
 * Turns a bone animation image into per-bone key arrays. The image starts with a frame count and a
 * bone count, followed for each bone by its number, its matrix and one key per frame. Load fetches
 * the member and hands its bytes to LoadFromMemory, which checks the sizes before it changes the
 * record and copies what it keeps. A loaded record refuses another load until Release.
 */
#include "EngineLibs/OBJ/ResAni.h"

#include "app/ErrorLog.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/CountFits.h"

#include <cstring>

namespace {

constexpr size_t kBoneHeaderBytes = 4 + sizeof(plat::Matrix4);

// memcpy that accepts empty ranges (whose pointers may be null).
void CopyBytes(void* pDest, const void* pSrc, size_t n) {
    if (n > 0)
        std::memcpy(pDest, pSrc, n);
}

bool Fail(const char* pszName, const char* pszWhat) {
    ErrorLogLocation(__FILE__, __LINE__);
    ErrorLogPrintf("animation %s: %s", pszName, pszWhat);
    return false;
}

} // namespace

void CResAni::Load(const char* pszPath) {
    if (m_bLoaded || pszPath == nullptr)
        return;
    if (std::strlen(pszPath) > kMaxPath) {
        Fail(pszPath, "path too long");
        return;
    }
    CPackFile* pFile = g_FileManager.OpenDataFile(pszPath);
    if (pFile == nullptr)
        return;
    LoadFromMemory(pFile->m_pData, static_cast<size_t>(pFile->m_nSize), pszPath);
    g_FileManager.CloseDataFile(pFile);
}

bool CResAni::LoadFromMemory(const uint8_t* pData, size_t nSize, const char* pszName) {
    if (m_bLoaded)
        return false;
    if (pData == nullptr || nSize < 8)
        return Fail(pszName, "shorter than its header");
    int32_t nFrames = 0, nBones = 0;
    std::memcpy(&nFrames, pData, 4);
    std::memcpy(&nBones, pData + 4, 4);
    if (nFrames < 0 || nBones < 0)
        return Fail(pszName, "negative count");
    // Each count is bounded by the bytes left before anything is multiplied.
    const uint64_t nLeft = nSize - 8;
    // With no bones no keys are stored, so the frame count is then not held against the size.
    if (nBones > 0 && !plat::CountFits(uint64_t(nFrames), sizeof(AniKey), nLeft))
        return Fail(pszName, "counts larger than the file");
    const uint64_t keyBytes = uint64_t(nFrames) * sizeof(AniKey);
    // For 2 bones and 10 frames, 2 * (kBoneHeaderBytes + 10 * sizeof(AniKey)) bytes must follow
    // the counts. Extra bytes at the end are accepted.
    if (!plat::CountFits(uint64_t(nBones), kBoneHeaderBytes + keyBytes, nLeft))
        return Fail(pszName, "counts larger than the file");

    Release();
    m_Bones.resize(static_cast<size_t>(nBones));
    const uint8_t* p = pData + 8;
    for (AniBone& bone : m_Bones) {
        std::memcpy(&bone.nBone, p, 4);
        std::memcpy(&bone.matrix, p + 4, sizeof(plat::Matrix4));
        p += kBoneHeaderBytes;
        bone.keys.resize(static_cast<size_t>(nFrames));
        CopyBytes(bone.keys.data(), p, static_cast<size_t>(keyBytes));
        p += keyBytes;
    }
    m_nFrameCount = nFrames;
    m_nBoneCount = static_cast<uint32_t>(nBones);
    m_bLoaded = 1;
    return true;
}

void CResAni::Release() {
    // Swapping with an empty vector gives the memory back, which clear() would not do. The two
    // counts keep their old values.
    std::vector<AniBone>().swap(m_Bones);
    m_bLoaded = 0;
}
