/*
 * Loads textures from the pack and keeps the terrain tiles as two parallel lists of variants, with
 * an opacity flag beside each texture. LoadPackTexture is the path for every image here: open the
 * member, decode it, close it. SetDevice has to succeed before Load, which counts the tiles, sizes
 * the lists and fills them by tile number. The getters then index those lists, and Release also
 * drops the device, so a later Load needs SetDevice again.
 */
#include "world/TileTextureSet.h"

#include "app/ErrorLog.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/GfxDevice.h"
#include "platform/GfxTexture.h"

#include <cstdio>

plat::GfxImageLoad MapTextureLoad(uint32_t mipLevels, plat::GfxFormat format, uint32_t colourKey) {
    plat::GfxImageLoad load;
    load.mipLevels = mipLevels;
    load.format = format;
    load.pool = plat::GfxPool::Managed;
    load.filter = 0x70000 | plat::kImageFilterTriangle;
    load.mipFilter = 0x70000 | plat::kImageFilterTriangle;
    load.colourKey = colourKey;
    return load;
}

// The caller owns the result. When decoding fails, error holds whatever the device wrote into it.
std::unique_ptr<plat::GfxTexture> LoadPackTexture(plat::GfxDevice* pDevice, const char* pszPath,
                                                  const plat::GfxImageLoad& load, std::string& error) {
    if (pDevice == nullptr) {
        error = "no device";
        return nullptr;
    }
    CPackFile* pFile = g_FileManager.OpenDataFile(pszPath);
    if (pFile == nullptr) {
        error = "not in the pack";
        return nullptr;
    }
    std::unique_ptr<plat::GfxTexture> texture;
    const plat::HResult hr = pDevice->CreateTextureFromFileInMemory(
        pFile->m_pData, static_cast<size_t>(pFile->m_nSize), load, texture, &error);
    // Closed before the result is examined, so a failed decode gives the member back too.
    g_FileManager.CloseDataFile(pFile);
    if (plat::Failed(hr))
        return nullptr;
    return texture;
}

namespace {

// Every pixel of every level has alpha 0xFF.
bool AllPixelsOpaque(const plat::GfxTexture& texture) {
    // Alpha is the top byte, so 0x80FFFFFF >> 24 gives 0x80 and ends the search with false.
    for (int level = 0; level < texture.LevelCount(); ++level)
        for (const uint32_t pixel : texture.ReadPixels(level))
            if ((pixel >> 24) != 0xFFu)
                return false;
    return true;
}

// Zero padding keeps both variants the same length: tile 12 gives tile00000012 and its partner
// 10000012 gives tile10000012.
void TilePath(char (&szPath)[64], int nTile) {
    std::snprintf(szPath, sizeof(szPath), "map\\tile%08d.tga", nTile);
}

} // namespace

plat::HResult CTileTextureSet::SetDevice(plat::GfxDevice* pDevice) {
    if (pDevice == nullptr)
        return plat::kFail;
    m_pDevice = pDevice;
    return plat::kOk;
}

// Probes by opening each member, so the first gap ends the count: with tiles 0, 1 and 3 present it
// returns 2, and tile 3 is not loaded. Partners are not probed here; one that is missing makes
// Load fail.
int CTileTextureSet::CountTiles() {
    int nCount = 0;
    for (;; ++nCount) {
        char szPath[64];
        TilePath(szPath, nCount);
        CPackFile* pFile = g_FileManager.OpenDataFile(szPath);
        if (pFile == nullptr)
            break;
        g_FileManager.CloseDataFile(pFile);
    }
    return nCount;
}

plat::HResult CTileTextureSet::Load() {
    if (m_pDevice == nullptr)
        return plat::kFail;
    // The old set goes first, so a failed Load does not bring it back. After a failure the tile
    // count stays at the full number while the slots not reached are null.
    m_First.clear();
    m_Second.clear();
    m_FirstOpaque.clear();
    m_SecondOpaque.clear();
    m_pBlend.reset();
    m_nTileCount = CountTiles();
    m_First.resize(static_cast<size_t>(m_nTileCount));
    m_Second.resize(static_cast<size_t>(m_nTileCount));
    // Flags start at 0, so a slot that Load does not reach answers as not opaque.
    m_FirstOpaque.resize(static_cast<size_t>(m_nTileCount), 0);
    m_SecondOpaque.resize(static_cast<size_t>(m_nTileCount), 0);
    // Tiles: 4 levels asked as DXT5, no key.
    const plat::GfxImageLoad load = MapTextureLoad(4, plat::GfxFormat::Dxt5, 0);
    std::string error;
    for (int i = 0; i < m_nTileCount; ++i) {
        for (int variant = 0; variant < 2; ++variant) {
            char szPath[64];
            // Tile 5 loads number 5 into m_First and number 10000005 into m_Second.
            TilePath(szPath, variant == 0 ? i : i + kPartnerOffset);
            auto& slot = variant == 0 ? m_First[static_cast<size_t>(i)] : m_Second[static_cast<size_t>(i)];
            slot = LoadPackTexture(m_pDevice, szPath, load, error);
            if (!slot) {
                ErrorLogLocation(__FILE__, __LINE__);
                ErrorLogPrintf("tile texture %s does not load: %s", szPath, error.c_str());
                return plat::kFail;
            }
            (variant == 0 ? m_FirstOpaque : m_SecondOpaque)[static_cast<size_t>(i)] =
                AllPixelsOpaque(*slot) ? 1 : 0;
        }
    }
    const plat::GfxImageLoad blend = MapTextureLoad(5, plat::GfxFormat::Unknown, 0xff000000u);
    char szBlend[64];
    std::snprintf(szBlend, sizeof(szBlend), "map\\%s", "alpha.tga");
    m_pBlend = LoadPackTexture(m_pDevice, szBlend, blend, error);
    if (!m_pBlend) {
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("tile texture %s does not load: %s", szBlend, error.c_str());
        return plat::kFail;
    }
    return plat::kOk;
}

void CTileTextureSet::Release() {
    m_First.clear();
    m_Second.clear();
    m_FirstOpaque.clear();
    m_SecondOpaque.clear();
    m_pBlend.reset();
    m_nTileCount = 0;
    m_pDevice = nullptr;
}

// The argument runs opposite to Load's loop counter: nonzero picks m_First, the plain numbers, and
// 0 picks the partners. The set keeps ownership, so the pointer dies with Release or the next
// Load.
plat::GfxTexture* CTileTextureSet::GetTileTexture(int nTile, uint8_t nVariant) const {
    if (nTile < 0 || nTile >= static_cast<int>(m_First.size()))
        return nullptr;
    const auto& textures = nVariant != 0 ? m_First : m_Second;
    return textures[static_cast<size_t>(nTile)].get();
}

bool CTileTextureSet::IsTileOpaque(int nTile, uint8_t nVariant) const {
    // Must select in the same way as GetTileTexture, or the flag would describe the other variant.
    const auto& flags = nVariant != 0 ? m_FirstOpaque : m_SecondOpaque;
    if (nTile < 0 || static_cast<size_t>(nTile) >= flags.size())
        return false;
    return flags[static_cast<size_t>(nTile)] != 0;
}
