#include "player/CharacterTextureLoad.h"

#include "app/D3DApplication.h"
#include "platform/Cursor.h"

#include <vector>

std::unique_ptr<plat::GfxTexture> CreateCharacterTextureFromMemory(const uint8_t* pData, size_t nSize,
                                                                   bool bColourKey) {
    // TODO: the device's texture-from-file-in-memory call with the default
    // size, one level, the managed pool, no filters and the colour key.
    constexpr int kMaxSide = 4096;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
    if (pData == nullptr || !plat::DecodeTga(pData, nSize, kMaxSide, width, height, argb))
        return nullptr;
    if (bColourKey) {
        for (uint32_t& px : argb) {
            if (px == 0xFF000000u)
                px = 0;
        }
    }
    std::unique_ptr<plat::GfxTexture> texture =
        g_pDevice != nullptr ? g_pDevice->CreateTexture(width, height, plat::GfxFormat::A8R8G8B8)
                             : std::make_unique<plat::GfxTexture>(width, height, plat::GfxFormat::A8R8G8B8);
    if (texture == nullptr || texture->Update(argb.data(), width) != plat::kOk)
        return nullptr;
    return texture;
}
