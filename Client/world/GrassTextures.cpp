/*
 * Loads the numbered grass pictures into fixed slots and lends them by index to the plants that
 * draw with them. The slots keep ownership, so a pointer from Get must not be used after Release
 * or another Load, which begins by releasing.
 */
#include "world/GrassTextures.h"

#include "app/D3DApplication.h"
#include "app/ErrorLog.h"
#include "platform/GfxDevice.h"
#include "platform/GfxTexture.h"
#include "world/TileTextureSet.h"

#include <cstdio>
#include <string>

CGrassTextures::CGrassTextures() = default;

// Defined here because the header only forward-declares GfxTexture, and unique_ptr needs the
// complete type to delete it.
CGrassTextures::~CGrassTextures() = default;

bool CGrassTextures::Load() {
    return Load(g_pDevice);
}

bool CGrassTextures::Load(plat::GfxDevice* pDevice) {
    Release();
    if (pDevice == nullptr)
        return false;
    m_nCount = kCount;
    const plat::GfxImageLoad load = MapTextureLoad(plat::kGfxDefault, plat::GfxFormat::Unknown, kColourKey);
    for (int i = 0; i < kCount; ++i) {
        char szPath[32];
        std::snprintf(szPath, sizeof(szPath), "Env\\grs%04d.tga", i);
        std::string error;
        m_Textures[i] = LoadPackTexture(pDevice, szPath, load, error);
        if (!m_Textures[i]) {
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("grass texture %s does not load: %s", szPath, error.c_str());
            return false;
        }
    }
    return true;
}

void CGrassTextures::Release() {
    for (auto& pTexture : m_Textures)
        pTexture.reset();
    m_nCount = 0;
}

plat::GfxTexture* CGrassTextures::Get(int nIndex) const {
    if (nIndex < 0 || nIndex >= kCount)
        return nullptr;
    return m_Textures[nIndex].get();
}
