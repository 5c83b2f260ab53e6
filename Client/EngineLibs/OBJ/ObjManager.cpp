/*
 * Keeps the current map's object meshes, textures and animations and answers lookups in them by
 * file number. SwapSet exchanges a whole set under the exclusive set lock; texture work holds the
 * shared lock, and loading, binding and purging also take the record's busy byte, so a record is
 * not freed in the middle of its use. RequestTexture passes a record index to the background
 * loader, and WorkerLoadTexture resolves such an index against the set of that moment. Mesh and
 * animation lookups take no lock here and rely on the caller holding the world lock.
 */
#include "EngineLibs/OBJ/ObjManager.h"

#include "app/BackgroundLoader.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "platform/DiskPath.h"
#include "platform/GfxDevice.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

CObjManager::CObjManager() {
    Reset();
}

CObjManager::~CObjManager() = default;

// Exchanges only pointers and counts, so the exclusive lock is held briefly and nothing is loaded
// or freed under it. It waits for every holder of the shared lock to finish. Arrays and counts
// must change together, since the lookup loops bound their index by the count.
void CObjManager::SwapSet(ObjectResourceSet& set) {
    std::unique_lock lock(m_csSet);
    std::swap(m_pMeshes, set.pMeshes);
    std::swap(m_pTextures, set.pTextures);
    std::swap(m_pAnis, set.pAnis);
    std::swap(m_nMeshCount, set.nMeshCount);
    std::swap(m_nTextureCount, set.nTextureCount);
    std::swap(m_nAniCount, set.nAniCount);
}

// Swaps an empty set in first and releases the old records outside the lock. The arrays themselves
// are freed when the local set goes out of scope. With no set loaded the counts are 0 and the
// loops do nothing.
void CObjManager::ReleaseSet() {
    ObjectResourceSet old;
    SwapSet(old);
    // Out of the set now: nobody else reaches these records.
    for (int i = 0; i < old.nMeshCount; ++i)
        old.pMeshes[static_cast<size_t>(i)].Release();
    for (int i = 0; i < old.nTextureCount; ++i)
        old.pTextures[static_cast<size_t>(i)].Unload();
    for (int i = 0; i < old.nAniCount; ++i)
        old.pAnis[static_cast<size_t>(i)].Release();
}

void CObjManager::Reset() {
    ReleaseSet();
    // The same three values are the member initialisers in the header; change both together.
    m_nNearDistance = 1500;
    m_nMiddleDistance = 1800;
    m_nFarDistance = 3000;
}

void CObjManager::Cleanup() {
    Reset();
    ReleaseSet();
    ReleaseTitleTextures();
}

// Unpacks the distance part of a packed rule. A value of -9 or more is the rule itself; below that
// the last digit is the light rule and the rest is the distance rule. So -25 gives -2 here and 5
// from GetLightRule, while -7 gives -7 and light 0. An object number out of range gives -1, which
// a stored rule can give too.
int CObjManager::GetDistanceRule(int nObject) const {
    if (nObject < 0 || nObject >= kRuleCount)
        return -1;
    const int v = m_ObjectRules[nObject];
    return v < -9 ? v / 10 : v;
}

uint8_t CObjManager::GetLightRule(int nObject) const {
    if (nObject < 0 || nObject >= kRuleCount)
        return 0;
    const int v = m_ObjectRules[nObject];
    // The remainder of a negative value is negative in C++ (-25 % 10 is -5), hence the abs before
    // the cast to unsigned.
    return v < -9 ? static_cast<uint8_t>(std::abs(v % 10)) : 0;
}

// Scans for the first record of the number, so a later duplicate is not reached. Both sides are
// narrowed to unsigned 16 bits because records store a signed number: 40000 is kept as -25536 and
// still matches. A larger argument wraps, so 65541 finds mesh 5. The pointer leads into the set
// and must not outlive it.
const CResMesh* CObjManager::FindMesh(int nMesh) const {
    const uint16_t wNumber = static_cast<uint16_t>(nMesh);
    for (int i = 0; i < m_nMeshCount; ++i)
        if (static_cast<uint16_t>(m_pMeshes[static_cast<size_t>(i)].m_nFileNumber) == wNumber)
            return &m_pMeshes[static_cast<size_t>(i)];
    return nullptr;
}

const CResAni* CObjManager::FindAni(int nAni) const {
    const uint16_t wNumber = static_cast<uint16_t>(nAni);
    for (int i = 0; i < m_nAniCount; ++i)
        if (static_cast<uint16_t>(m_pAnis[static_cast<size_t>(i)].m_nFileNumber) == wNumber)
            return &m_pAnis[static_cast<size_t>(i)];
    return nullptr;
}

int CObjManager::FindTexture(int nTexture) const {
    const uint16_t wNumber = static_cast<uint16_t>(nTexture);
    for (int i = 0; i < m_nTextureCount; ++i)
        if (static_cast<uint16_t>(m_pTextures[static_cast<size_t>(i)].m_nFileNumber) == wNumber)
            return i;
    return -1;
}

void CObjManager::SetMeshIndices(int nMesh) const {
    const CResMesh* pMesh = FindMesh(nMesh);
    // For an absent mesh no device call is made, so the indices set earlier are not replaced.
    if (pMesh != nullptr && g_pDevice != nullptr)
        g_pDevice->SetIndices(pMesh->m_pIB.get(), 0);
}

void CObjManager::SetMeshStream(int nMesh) const {
    const CResMesh* pMesh = FindMesh(nMesh);
    if (pMesh != nullptr && g_pDevice != nullptr)
        g_pDevice->SetStreamSource(0, pMesh->m_pVB.get(), 32);
}

int CObjManager::GetMeshFaceCount(int nMesh) const {
    const CResMesh* pMesh = FindMesh(nMesh);
    // A record that is found but not marked loaded also counts 0 faces; its header is not
    // consulted.
    return pMesh != nullptr && pMesh->m_bLoaded ? pMesh->m_Header.nFaceCount : 0;
}

int CObjManager::GetMeshVertexCount(int nMesh) const {
    const CResMesh* pMesh = FindMesh(nMesh);
    return pMesh != nullptr && pMesh->m_bLoaded ? pMesh->m_Header.nVertexCount : 0;
}

plat::GfxVertexBuffer* CObjManager::GetMeshVertexBuffer(int nMesh) const {
    const CResMesh* pMesh = FindMesh(nMesh);
    return pMesh != nullptr ? pMesh->m_pVB.get() : nullptr;
}

int CObjManager::GetMeshVertexBone(int nMesh, int nVertex) const {
    const CResMesh* pMesh = FindMesh(nMesh);
    // The negative test must come before the cast, which would turn -1 into a huge size_t. The
    // answer 0 for a bad index looks the same as a real bone 0.
    if (pMesh == nullptr || nVertex < 0 || static_cast<size_t>(nVertex) >= pMesh->m_VertexBones.size())
        return 0;
    return pMesh->m_VertexBones[static_cast<size_t>(nVertex)];
}

plat::Vec3 CObjManager::GetMeshVertex(int nMesh, int nVertex) const {
    const CResMesh* pMesh = FindMesh(nMesh);
    if (pMesh == nullptr || nVertex < 0 || static_cast<size_t>(nVertex) >= pMesh->m_Vertices.size())
        return {};
    const plat::MeshVertex& v = pMesh->m_Vertices[static_cast<size_t>(nVertex)];
    return {v.x, v.y, v.z};
}

namespace {

// A key of a mesh's own motion (28-byte or the key part of 40-byte keys);
// null outside the keys.
const AniKey* ObjMeshKey(const CResMesh& mesh, int nKey) {
    if (nKey < 0)
        return nullptr;
    const size_t k = static_cast<size_t>(nKey);
    if (k < mesh.m_Keys.size())
        return &mesh.m_Keys[k];
    // Scaled keys are used only when the mesh has no plain keys, so an index past the end of
    // m_Keys gives null instead of running on into the other list.
    if (mesh.m_Keys.empty() && k < mesh.m_ScaledKeys.size())
        return &mesh.m_ScaledKeys[k].key;
    return nullptr;
}

const AniKey* ObjAniKey(const CResAni& ani, int nBone, int nKey) {
    if (nBone < 0 || static_cast<size_t>(nBone) >= ani.m_Bones.size() || nKey < 0)
        return nullptr;
    const AniBone& bone = ani.m_Bones[static_cast<size_t>(nBone)];
    return static_cast<size_t>(nKey) < bone.keys.size() ? &bone.keys[static_cast<size_t>(nKey)] : nullptr;
}

plat::Vec3 ObjKeyPosition(const AniKey* pKey) {
    return pKey != nullptr ? plat::Vec3{pKey->px, pKey->py, pKey->pz} : plat::Vec3{};
}

plat::Quat ObjKeyRotation(const AniKey* pKey) {
    // The fallback has w = 1, the identity rotation; four zeros would not be a rotation at all.
    return pKey != nullptr ? plat::Quat{pKey->qx, pKey->qy, pKey->qz, pKey->qw} : plat::Quat{0, 0, 0, 1};
}

} // namespace

plat::Vec3 CObjManager::GetMeshKeyPosition(int nMesh, int nKey) const {
    const CResMesh* pMesh = FindMesh(nMesh);
    return ObjKeyPosition(pMesh != nullptr ? ObjMeshKey(*pMesh, nKey) : nullptr);
}

plat::Quat CObjManager::GetMeshKeyRotation(int nMesh, int nKey) const {
    const CResMesh* pMesh = FindMesh(nMesh);
    return ObjKeyRotation(pMesh != nullptr ? ObjMeshKey(*pMesh, nKey) : nullptr);
}

plat::Vec3 CObjManager::GetAniKeyPosition(int nAni, int nBone, int nKey) const {
    const CResAni* pAni = FindAni(nAni);
    return ObjKeyPosition(pAni != nullptr ? ObjAniKey(*pAni, nBone, nKey) : nullptr);
}

plat::Quat CObjManager::GetAniKeyRotation(int nAni, int nBone, int nKey) const {
    const CResAni* pAni = FindAni(nAni);
    return ObjKeyRotation(pAni != nullptr ? ObjAniKey(*pAni, nBone, nKey) : nullptr);
}

int CObjManager::GetAniBoneNumber(int nAni, int nBone) const {
    const CResAni* pAni = FindAni(nAni);
    if (pAni == nullptr || nBone < 0 || static_cast<size_t>(nBone) >= pAni->m_Bones.size())
        return 0;
    return pAni->m_Bones[static_cast<size_t>(nBone)].nBone;
}

// The caller must hold m_csSet and call SetLock(0) on the returned record on every path, or the
// record stays busy. nIndex is set even when the record is busy and null is returned; it is -1
// only when the number is absent.
CResTexture* CObjManager::LockTexture(int nTexture, int& nIndex) {
    nIndex = FindTexture(nTexture);
    if (nIndex < 0)
        return nullptr;
    CResTexture& texture = m_pTextures[static_cast<size_t>(nIndex)];
    return texture.TryLock() ? &texture : nullptr;
}

// The false answer covers three cases alike: absent, busy, or not loaded yet. Only the last one
// posts a request, and each further call posts again until the texture is loaded.
bool CObjManager::RequestTexture(int nTexture) {
    std::shared_lock lock(m_csSet);
    int nIndex = -1;
    CResTexture* pTexture = LockTexture(nTexture, nIndex);
    if (pTexture == nullptr)
        return false;
    const bool bLoaded = pTexture->IsLoaded();
    if (!bLoaded)
        g_BackgroundLoader.PostRequest(CBackgroundLoader::kKindObject, nIndex);
    pTexture->SetLock(0);
    return bLoaded;
}

bool CObjManager::BindTexture(int nTexture) {
    std::shared_lock lock(m_csSet);
    int nIndex = -1;
    CResTexture* pTexture = LockTexture(nTexture, nIndex);
    if (pTexture == nullptr)
        return false;
    const bool bBound = pTexture->Bind(CBackgroundLoader::kKindObject, pTexture->m_nFileNumber);
    pTexture->SetLock(0);
    return bBound;
}

void CObjManager::WorkerLoadTexture(int nKind, int nIndex) {
    std::shared_lock lock(m_csSet);
    // The index names a record of the set of the request; a set swapped in
    // since may be shorter.
    if (nIndex < 0 || nIndex >= m_nTextureCount)
        return;
    CResTexture& texture = m_pTextures[static_cast<size_t>(nIndex)];
    if (!texture.TryLock())
        return;
    // The file number is read from the record, not from the request, so after a swap the worker
    // still loads the file that belongs to the record now at this index.
    texture.LoadByKind(nKind, texture.m_nFileNumber);
    texture.SetLock(0);
}

void CObjManager::TouchTextures() {
    std::shared_lock lock(m_csSet);
    // Read once before the loop, so all records of the pass get the same stamp.
    const uint32_t dwNow = LoadFrameTime();
    for (int i = 0; i < m_nTextureCount; ++i)
        m_pTextures[static_cast<size_t>(i)].SetLastUse(dwNow);
}

void CObjManager::PurgeTextures() {
    std::shared_lock lock(m_csSet);
    for (int i = 0; i < m_nTextureCount; ++i) {
        CResTexture& texture = m_pTextures[static_cast<size_t>(i)];
        // A busy record is skipped, not waited for; it keeps its texture until a later pass.
        if (!texture.TryLock())
            continue;
        texture.Purge();
        texture.SetLock(0);
    }
}

std::string CObjManager::FindObjectFile(int nNumber, int& bFound) const {
    char szPath[300];
    // The number is padded to four digits, so 7 looks for 0007.fnx_obj; snprintf cuts a path that
    // would overrun the buffer.
    std::snprintf(szPath, sizeof(szPath), "%s\\obj\\%04d.fnx_obj", g_App.m_szGameDir, nNumber);
    const std::vector<std::string> found = plat::FindDiskFiles(szPath);
    bFound = found.empty() ? 0 : 1;
    return found.empty() ? std::string() : found.front();
}

int CObjManager::CountFiles(const char* pszFolder, const char* pszPattern) const {
    // Nothing is inserted between the two parts, so the folder must bring its own trailing
    // separator. A null part counts as empty.
    const std::string pattern =
        std::string(pszFolder != nullptr ? pszFolder : "") + (pszPattern != nullptr ? pszPattern : "");
    return static_cast<int>(plat::FindDiskFiles(pattern).size());
}
