/*
 * Builds a one-level texture from an image file in memory by one of two routes. With a device, the
 * device decodes the file and gets the colour key; without one, the pixels are decoded here, keyed
 * in a loop and copied into a texture object. A failure on either route gives null.
 */
#include "player/CharacterTextureLoad.h"

#include "app/D3DApplication.h"
#include "platform/GfxDevice.h"
#include "platform/Image.h"

#include <string>

std::unique_ptr<plat::GfxTexture> CreateCharacterTextureFromMemory(const uint8_t* pData, size_t nSize,
                                                                   bool bColourKey) {
    if (pData == nullptr)
        return nullptr;
    // The key carries full alpha, so black with any lower alpha, such as 0x80000000, does not
    // match in the loop below.
    const uint32_t colourKey = bColourKey ? 0xFF000000u : 0;
    std::unique_ptr<plat::GfxTexture> texture;
    if (g_pDevice != nullptr) {
        plat::GfxImageLoad load;
        load.mipLevels = 1;
        load.colourKey = colourKey;
        if (plat::Failed(g_pDevice->CreateTextureFromFileInMemory(pData, nSize, load, texture)))
            return nullptr;
        return texture;
    }
    plat::DecodedImage image;
    std::string error;
    if (!plat::DecodeImage(pData, nSize, image, error) || image.levels.empty())
        return nullptr;
    std::vector<uint32_t>& argb = image.levels[0];
    if (colourKey != 0) {
        for (uint32_t& px : argb)
            if (px == colourKey)
                px = 0;
    }
    texture = std::make_unique<plat::GfxTexture>(image.width, image.height, plat::GfxFormat::A8R8G8B8);
    if (texture->Update(argb.data(), image.width) != plat::kOk)
        return nullptr;
    return texture;
}
