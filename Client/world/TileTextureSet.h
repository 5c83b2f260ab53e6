#pragma once

#include "platform/Result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {
class GfxDevice;
class GfxTexture;
struct GfxImageLoad;
enum class GfxFormat : uint32_t;
} // namespace plat

// The load options of the map's textures: managed, triangle filter with
// mirroring (0x70004) for the picture and its levels.
plat::GfxImageLoad MapTextureLoad(uint32_t mipLevels, plat::GfxFormat format, uint32_t colourKey);

// A texture made from a member of the pack; null with a reason when the
// member is missing or does not decode. Any thread.
std::unique_ptr<plat::GfxTexture> LoadPackTexture(plat::GfxDevice* pDevice, const char* pszPath,
                                                  const plat::GfxImageLoad& load, std::string& error);

// The terrain tile textures in two variants ("map\\tile%08d.tga" and its
// partner of number + 10000000) and the tile blend texture "map\\alpha.tga".
class CTileTextureSet {
public:
    static constexpr int kPartnerOffset = 10000000;

    ~CTileTextureSet() { Release(); }

    // Keeps the device; kFail for a null device.
    plat::HResult SetDevice(plat::GfxDevice* pDevice);
    // Counts the tiles and loads both variants of each, then the blend
    // texture; kFail at the first one that cannot be opened or made.
    plat::HResult Load();
    // Releases every texture and forgets the device.
    void Release();
    // The number of consecutive tile files from 0.
    static int CountTiles();

    // The first variant when nVariant is nonzero, else the second; null for
    // a tile that is not loaded.
    plat::GfxTexture* GetTileTexture(int nTile, uint8_t nVariant) const;
    // Whether every pixel of every level of that texture was opaque when it
    // loaded; false for a tile that is not loaded.
    bool IsTileOpaque(int nTile, uint8_t nVariant) const;
    plat::GfxTexture* GetBlendTexture() const { return m_pBlend.get(); }
    int GetTileCount() const { return m_nTileCount; }

private:
    plat::GfxDevice* m_pDevice = nullptr;
    std::vector<std::unique_ptr<plat::GfxTexture>> m_First;
    std::vector<std::unique_ptr<plat::GfxTexture>> m_Second;
    std::vector<uint8_t> m_FirstOpaque, m_SecondOpaque;
    int m_nTileCount = 0;
    std::unique_ptr<plat::GfxTexture> m_pBlend;
};

extern CTileTextureSet g_TileTextureSet;
