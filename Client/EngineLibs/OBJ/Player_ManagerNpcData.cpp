#include "EngineLibs/OBJ/Player_Manager.h"

#include "EngineLibs/OBJ/ObjManager.h"
#include "app/ErrorLog.h"
#include "app/Placeholder.h"

#include <cstdio>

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

} // namespace

bool Player_Manager::LoadNpcItemModel(int nItem) {
    if (!InNpcRange("item model", nItem, kNpcItems))
        return false;
    CItemModel& model = m_ItemModels[kNpcItemBase + nItem];
    if (!model.m_bLoaded) {
        char szPath[255];
        std::snprintf(szPath, sizeof(szPath), "Npc\\%04d.fnx_itm", nItem);
        model.Load(szPath, 0);
    }
    return true;
}

bool Player_Manager::LoadNpcMesh(int nMesh) {
    if (!InNpcRange("mesh", nMesh, kNpcMeshes))
        return false;
    CResMesh& mesh = m_Meshes[kNpcMeshBase + nMesh];
    if (!mesh.m_bLoaded) {
        char szPath[255];
        std::snprintf(szPath, sizeof(szPath), "Npc\\Data\\%04d.msh", nMesh);
        mesh.Load(szPath, 0);
    }
    return true;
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
    CResAni& ani = m_Anis[kNpcAniBase + nAni];
    if (!ani.m_bLoaded) {
        char szPath[255];
        std::snprintf(szPath, sizeof(szPath), "Npc\\Ani\\%04d.ani", nAni);
        ani.Load(szPath);
    }
    return true;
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
    // TODO: the NPC meshes, textures, animations and item models of the map's
    // lists; until then they load when an NPC of their model is set up.
    PlaceholderCall("Player_Manager::LoadMapNpcData(%d, %d, %d, %d)",
                    file.nCount[MapResourceFile::kNpcMeshes], file.nCount[MapResourceFile::kNpcTextures],
                    file.nCount[MapResourceFile::kNpcAnis], file.nCount[MapResourceFile::kNpcItems]);
    return true;
}
