#pragma once

// Puts the interface manager's loaded resources back to their empty state
// between tests: the pictures, the item table, the level table, the NPC shop
// pages, the shop stock and the banner's map.
#include "app/RmwTable.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ItemIndexRecord.h"
#include "world/Map.h"

#include <cstring>

namespace uitest {

inline void ReleaseInterfaceResources(CInterfaceManager& ui) {
    for (auto& t : ui.m_pInvenTex)
        t.reset();
    for (auto* t : {&ui.m_pChgExtTex, &ui.m_pBackTex, &ui.m_pHammerTex, &ui.m_pChangedTex, &ui.m_pLoadingTex,
                    &ui.m_pMapNameTex})
        t->reset();
    ui.ReleaseItemTable();
    ui.m_DigitCounters.Release();
    std::memset(ui.m_LevelTable, 0, sizeof(ui.m_LevelTable));
    ui.ClearNpcShopPages();
    std::memset(&g_RmwTable, 0, sizeof(g_RmwTable));
    g_Map.m_nRequestedMap = -1;
}

} // namespace uitest
