/*
 * Hands the bytes of a pack member to the graphics device to be decoded into a texture, and closes
 * the member whether that works or not. A caller can tell a path that does not open from an image
 * that gives no texture; out holds a texture only with Loaded.
 */
#include "effect/EffectTexture.h"

#include "app/D3DApplication.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/GfxDevice.h"

namespace {
constexpr uint32_t kFilterMirrorUvw = 0x70000;
} // namespace

EffectTextureResult LoadEffectTexture(const char* pszPath, uint32_t mipLevels,
                                      std::unique_ptr<plat::GfxTexture>& out) {
    out.reset();
    CPackFile* pFile = g_FileManager.OpenDataFile(pszPath);
    if (pFile == nullptr)
        return EffectTextureResult::Missing;
    // Starts as a failure, so that without a device or member data the code still reaches the
    // close and answers NotDecoded.
    plat::HResult hr = plat::kFail;
    if (g_pDevice != nullptr && pFile->m_pData != nullptr) {
        plat::GfxImageLoad load;
        load.mipLevels = mipLevels == 0 ? plat::kGfxDefault : mipLevels;
        load.filter = plat::kImageFilterTriangle | kFilterMirrorUvw;
        load.mipFilter = plat::kImageFilterTriangle | kFilterMirrorUvw;
        load.colourKey = 0xFF000000u;
        hr = g_pDevice->CreateTextureFromFileInMemory(pFile->m_pData, static_cast<size_t>(pFile->m_nSize),
                                                      load, out);
    }
    g_FileManager.CloseDataFile(pFile);
    if (plat::Failed(hr) || !out) {
        out.reset();
        return EffectTextureResult::NotDecoded;
    }
    return EffectTextureResult::Loaded;
}
