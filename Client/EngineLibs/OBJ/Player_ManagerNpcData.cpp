// NPC resources: the lists of a map's resource set (map loader) and one NPC
// model's parts and motions (main thread, when an NPC is set up).
//
// Threads: each record is filled under the world lock, one hold per record,
// so a draw (which holds it too) sees a record either empty or complete.
// Texture records have their busy byte instead.
#include "EngineLibs/OBJ/Player_Manager.h"

#include "EngineLibs/OBJ/ObjManager.h"
#include "app/ClientApp.h"
#include "app/ErrorLog.h"
#include "app/LoaderThreads.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <utility>

namespace {

// NPC file numbers: the part of each table above its NPC base.
constexpr int kNpcItems = Player_Manager::kItemModelCount - Player_Manager::kNpcItemBase;     // 500
constexpr int kNpcMeshes = Player_Manager::kMeshCount - Player_Manager::kNpcMeshBase;         // 350
constexpr int kNpcTextures = Player_Manager::kTextureCount - Player_Manager::kNpcTextureBase; // 450
constexpr int kNpcAnis = Player_Manager::kAniCount - Player_Manager::kNpcAniBase;             // 1800

bool InNpcRange(const char* pszWhat, int nNumber, int nCount) {
    if (nNumber >= 0 && nNumber < nCount)
        return true;
    ErrorLogPrintf("NPC %s %d out of range", pszWhat, nNumber);
    return false;
}

// The world lock for one record; not owned when a loader is asked to stop.
std::unique_lock<plat::StoppableSection> LockNpcRecord() {
    return LockWorldForLoader(g_App);
}

std::span<const int16_t> NpcList(const MapResourceFile& file, int nList) {
    const int nCount = std::clamp<int>(file.nCount[nList], 0, MapResourceFile::kMaxList);
    return {file.nNumbers[nList], static_cast<size_t>(nCount)};
}

} // namespace

bool Player_Manager::LoadNpcItemModel(int nItem) {
    if (!InNpcRange("item model", nItem, kNpcItems))
        return false;
    const std::unique_lock lock = LockNpcRecord();
    CItemModel& model = m_ItemModels[kNpcItemBase + nItem];
    if (lock.owns_lock() && !model.m_bLoaded) {
        char szPath[255];
        std::snprintf(szPath, sizeof(szPath), "Npc\\%04d.fnx_itm", nItem);
        model.Load(szPath, 0);
    }
    return lock.owns_lock();
}

bool Player_Manager::LoadNpcMesh(int nMesh) {
    if (!InNpcRange("mesh", nMesh, kNpcMeshes))
        return false;
    const std::unique_lock lock = LockNpcRecord();
    CResMesh& mesh = m_Meshes[kNpcMeshBase + nMesh];
    if (lock.owns_lock() && !mesh.m_bLoaded) {
        char szPath[255];
        std::snprintf(szPath, sizeof(szPath), "Npc\\Data\\%04d.msh", nMesh);
        // Both forms, whichever path loads it first: skinning reads the
        // copy, the static draw and held NPC items the buffer.
        mesh.Load(szPath, CResMesh::kBufferAndCopy);
    }
    return lock.owns_lock();
}

bool Player_Manager::LoadNpcTexture(int nTexture) {
    if (!InNpcRange("texture", nTexture, kNpcTextures))
        return false;
    if (!m_Textures[kNpcTextureBase + nTexture].IsLoaded())
        LoadTexture(0, kNpcTextureBase + nTexture);
    return true;
}

bool Player_Manager::LoadNpcAni(int nAni) {
    if (!InNpcRange("animation", nAni, kNpcAnis))
        return false;
    const std::unique_lock lock = LockNpcRecord();
    CResAni& ani = m_Anis[kNpcAniBase + nAni];
    if (lock.owns_lock() && !ani.m_bLoaded) {
        char szPath[255];
        std::snprintf(szPath, sizeof(szPath), "Npc\\Ani\\%04d.ani", nAni);
        ani.Load(szPath);
    }
    return lock.owns_lock();
}

void Player_Manager::LoadNpcData(int nNpcModel) {
    const ChrModelInfo* pInfo = GetNpcModelInfo(nNpcModel);
    if (pInfo == nullptr)
        return;
    for (const int32_t nItem : pInfo->m_DefaultParts) {
        if (!LoadNpcItemModel(nItem))
            continue;
        const CItemModel& model = m_ItemModels[kNpcItemBase + nItem];
        if (!model.m_bLoaded)
            continue;
        // -1: the item model has none.
        if (model.m_nMesh != -1)
            LoadNpcMesh(model.m_nMesh);
        if (model.m_nTexture != -1)
            LoadNpcTexture(model.m_nTexture);
    }
    for (const MotionRow& row : pInfo->m_Motions)
        if (row.nAni != -1)
            LoadNpcAni(row.nAni);
}

bool Player_Manager::LoadMapNpcData(const MapResourceFile& file) {
    // Records loaded for earlier maps stay; each load below skips a loaded
    // record. A loader asked to stop ends the lists early.
    using NpcLoad = bool (Player_Manager::*)(int);
    const std::pair<int, NpcLoad> lists[] = {{MapResourceFile::kNpcMeshes, &Player_Manager::LoadNpcMesh},
                                             {MapResourceFile::kNpcTextures, &Player_Manager::LoadNpcTexture},
                                             {MapResourceFile::kNpcAnis, &Player_Manager::LoadNpcAni},
                                             {MapResourceFile::kNpcItems, &Player_Manager::LoadNpcItemModel}};
    for (const auto& [nList, load] : lists)
        for (const int16_t n : NpcList(file, nList))
            if (!(this->*load)(n) && g_App.IsLoadingStopped())
                return true;
    return true;
}
