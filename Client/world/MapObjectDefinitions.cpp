// The map's far-model definitions.
#include "world/MapBase.h"

#include "EngineLibs/OBJ/ObjManager.h"

#include <cstdio>

// Rebuilds the table of far models from scratch: the old ones are destroyed, then each distinct
// positive distance rule gets one entry until the table is full. The lookup scans only the counted
// entries.
void CMapBase::LoadObjectDefinitions() {
    for (CMapObject& model : m_FarModels)
        model.Destroy();
    m_nFarModelCount = 0;
    // The far-model numbers are the positive distance rules of the objects.
    for (int nObject = 0; nObject < kObjectDefinitions; ++nObject) {
        const int nId = g_ObjManager.GetDistanceRule(nObject);
        if (nId <= 0 || FindObjectDefinition(nId) != nullptr)
            continue;
        if (m_nFarModelCount >= kFarModelDefinitions)
            break;
        CMapObject& model = m_FarModels[m_nFarModelCount++];
        model.m_nId = nId;
        char szPath[64];
        // The number is padded with zeros to four digits, so 57 gives Obj\0057.fnx_obj.
        std::snprintf(szPath, sizeof(szPath), "Obj\\%04d.fnx_obj", nId);
        model.Load(szPath, 0);
    }
}

CMapObject* CMapBase::FindObjectDefinition(int nId) {
    for (int i = 0; i < m_nFarModelCount; ++i)
        if (m_FarModels[i].m_nId == nId)
            return &m_FarModels[i];
    return nullptr;
}
