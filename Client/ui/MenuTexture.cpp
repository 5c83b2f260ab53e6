/*
 * Turns picture files of the pack into device textures, with one owner per load or shared among
 * holders. LoadPackTexture opens, decodes and closes the file; SharedPackTexture puts a table of
 * weak pointers in front of it, so the table itself keeps no texture alive. CMenuTexture::Load
 * takes the unshared way, and Share then hands its picture to another holder. g_pDevice must be
 * set first, otherwise the loads give null.
 */
#include "ui/MenuTexture.h"

#include "app/D3DApplication.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/GfxDevice.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

std::unique_ptr<plat::GfxTexture> LoadPackTexture(const char* pszPath, uint32_t nFilter,
                                                  uint32_t dwColourKey) {
    if (pszPath == nullptr || g_pDevice == nullptr)
        return nullptr;
    CPackFile* pFile = g_FileManager.OpenDataFile(pszPath);
    if (pFile == nullptr)
        return nullptr;
    plat::GfxImageLoad load;
    load.mipLevels = 1;
    load.pool = plat::GfxPool::Managed;
    load.filter = nFilter;
    load.mipFilter = nFilter;
    load.colourKey = dwColourKey;
    std::unique_ptr<plat::GfxTexture> texture;
    // The device reads the picture from the file's memory, so the file is closed only after this
    // call. A negative size is passed as 0.
    const plat::HResult hr = g_pDevice->CreateTextureFromFileInMemory(
        pFile->m_pData, static_cast<size_t>(std::max(pFile->m_nSize, 0)), load, texture);
    g_FileManager.CloseDataFile(pFile);
    return plat::Failed(hr) ? nullptr : std::move(texture);
}

std::shared_ptr<plat::GfxTexture> SharedPackTexture(const char* pszPath, uint32_t nFilter,
                                                    uint32_t dwColourKey, bool* bMissing) {
    if (bMissing != nullptr)
        *bMissing = false;
    if (pszPath == nullptr || g_pDevice == nullptr)
        return nullptr;
    using Key = std::tuple<const plat::GfxDevice*, std::string, uint32_t, uint32_t>;
    static std::mutex mutex;
    static std::map<Key, std::weak_ptr<plat::GfxTexture>> loaded;
    std::string path = pszPath;
    // Lower case makes "A.tga" and "a.tga" one key; the file itself is opened with the path as
    // given.
    for (char& c : path)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const Key key{g_pDevice, path, nFilter, dwColourKey};
    // Held through the load as well, so two threads asking for one key cannot both create the
    // texture.
    std::lock_guard lock(mutex);
    if (std::shared_ptr<plat::GfxTexture> texture = loaded[key].lock())
        return texture;
    if (CPackFile* pFile = g_FileManager.OpenDataFile(pszPath)) {
        g_FileManager.CloseDataFile(pFile);
    } else {
        if (bMissing != nullptr)
            *bMissing = true;
        return nullptr;
    }
    std::shared_ptr<plat::GfxTexture> texture = LoadPackTexture(pszPath, nFilter, dwColourKey);
    // Entries of textures gone are dropped as new ones come.
    std::erase_if(loaded, [](const auto& entry) { return entry.second.expired(); });
    // Only a success is stored, so a picture that failed to load is tried again at the next
    // request.
    if (texture)
        loaded[key] = texture;
    return texture;
}

plat::HResult CMenuTexture::Load(const char* pszPath) {
    std::unique_ptr<plat::GfxTexture> texture =
        LoadPackTexture(pszPath, plat::kImageFilterTriangle, 0xFF000000u);
    if (!texture)
        return plat::kFail;
    m_pTexture = std::move(texture);
    std::snprintf(m_szPath, sizeof(m_szPath), "%s", pszPath);
    return plat::kOk;
}

void CMenuTexture::Share(const CMenuTexture& other) {
    m_pTexture = other.m_pTexture;
    std::memcpy(m_szPath, other.m_szPath, sizeof(m_szPath));
}
