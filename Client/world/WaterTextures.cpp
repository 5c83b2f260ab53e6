/*
 * Loads the numbered water images into a table that owns them and hands out plain pointers, which
 * last until Release or the next Load. The lookups by effect kind only read their own lists and
 * load nothing.
 */
#include "world/WaterTextures.h"

#include "app/ErrorLog.h"
#include "platform/GfxDevice.h"
#include "platform/GfxTexture.h"
#include "world/EnvTextureCount.h"
#include "world/TileTextureSet.h"

#include <algorithm>
#include <cstdio>
#include <string>

CWaterTextureTable::CWaterTextureTable() = default;

CWaterTextureTable::~CWaterTextureTable() = default;

bool CWaterTextureTable::Load(plat::GfxDevice* pDevice) {
    Release();
    if (pDevice == nullptr)
        return false;
    // The count is stored in an int16_t; a larger value would turn negative and Get would refuse
    // every index.
    const int nCount = std::min(CountWaterTextures(), 32767);
    m_Textures.resize(static_cast<size_t>(nCount));
    // Set before loading starts, so if entry 3 of 10 fails, GetCount still says 10 and Get returns
    // null for 3 to 9.
    m_nCount = static_cast<int16_t>(nCount);
    const plat::GfxImageLoad defaults;
    for (int i = 0; i < nCount; ++i) {
        char szPath[64];
        std::snprintf(szPath, sizeof(szPath), "env\\water%04d.tga", i);
        std::string error;
        m_Textures[static_cast<size_t>(i)] = LoadPackTexture(pDevice, szPath, defaults, error);
        if (!m_Textures[static_cast<size_t>(i)]) {
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("water texture %s does not load: %s", szPath, error.c_str());
            return false;
        }
    }
    return true;
}

void CWaterTextureTable::Release() {
    m_Textures.clear();
    m_nCount = 0;
}

plat::GfxTexture* CWaterTextureTable::Get(int nIndex) const {
    if (nIndex < 0 || nIndex >= m_nCount || nIndex >= static_cast<int>(m_Textures.size()))
        return nullptr;
    return m_Textures[static_cast<size_t>(nIndex)].get();
}

CWaterTextures::CWaterTextures() = default;

// The lists hold plain pointers, so no texture is released here.
CWaterTextures::~CWaterTextures() {
    m_nCount = 0;
}

bool CWaterTextures::Create(plat::GfxDevice* /*pDevice*/) {
    m_nCount = 1;
    return true;
}

plat::GfxTexture* CWaterTextures::GetFirst(int nKind) const {
    // The bound is the list's own size, so an empty list answers null for any kind.
    return nKind >= 0 && nKind < static_cast<int>(m_First.size()) ? m_First[static_cast<size_t>(nKind)]
                                                                  : nullptr;
}

plat::GfxTexture* CWaterTextures::GetSecond(int nKind) const {
    return nKind >= 0 && nKind < static_cast<int>(m_Second.size()) ? m_Second[static_cast<size_t>(nKind)]
                                                                   : nullptr;
}
