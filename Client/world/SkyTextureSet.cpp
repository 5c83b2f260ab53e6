/*
 * Loads two numbered families of pictures from the pack and hands them out by family and index.
 * Load fills the lists through LoadFamily, and the getters go through At or GetCount, which check
 * the range. An entry's index equals the number in its name, because entries are added in order
 * and loading stops at the first failure. The set owns the textures: pointers from Get and GetName
 * hold only until the next Load or Release.
 */
#include "world/SkyTextureSet.h"

#include "app/ErrorLog.h"
#include "platform/GfxDevice.h"
#include "platform/GfxTexture.h"
#include "world/EnvTextureCount.h"
#include "world/TileTextureSet.h"

#include <cstdio>

namespace {

// In the order of the Family enum, whose values index this table.
constexpr const char* kSkyFamilyNames[CSkyTextureSet::kFamilyCount] = {"sky", "cloud"};

} // namespace

CSkyTextureSet::CSkyTextureSet() = default;

CSkyTextureSet::~CSkyTextureSet() {
    Release();
}

bool CSkyTextureSet::Load(plat::GfxDevice* pDevice) {
    Release();
    if (pDevice == nullptr)
        return false;
    bool bAll = true;
    // LoadFamily stands before bAll in the test, so the clouds are still loaded after the sky
    // family has failed.
    for (int nFamily = 0; nFamily < kFamilyCount; ++nFamily)
        bAll = LoadFamily(pDevice, nFamily) && bAll;
    return bAll;
}

bool CSkyTextureSet::LoadFamily(plat::GfxDevice* pDevice, int nFamily) {
    const char* pszFamily = kSkyFamilyNames[nFamily];
    const int nCount = CountEnvTextures(pszFamily);
    const plat::GfxImageLoad load = MapTextureLoad(plat::kGfxDefault, plat::GfxFormat::Unknown, 0);
    std::vector<Entry>& entries = m_Entries[nFamily];
    entries.reserve(static_cast<size_t>(nCount));
    for (int i = 0; i < nCount; ++i) {
        char szName[32];
        // Family "cloud" with i = 3 gives "cloud0003", and the path "env\cloud0003.tga" below.
        std::snprintf(szName, sizeof(szName), "%s%04d", pszFamily, i);
        char szPath[48];
        std::snprintf(szPath, sizeof(szPath), "env\\%s.tga", szName);
        std::string error;
        std::unique_ptr<plat::GfxTexture> pTexture = LoadPackTexture(pDevice, szPath, load, error);
        if (!pTexture) {
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("sky texture %s does not load: %s", szPath, error.c_str());
            return false;
        }
        entries.push_back({szName, std::move(pTexture)});
    }
    return true;
}

void CSkyTextureSet::Release() {
    for (std::vector<Entry>& entries : m_Entries)
        entries.clear();
}

// The one range check behind Get, GetName and FindIndex; the family is tested first because it
// indexes the array.
const CSkyTextureSet::Entry* CSkyTextureSet::At(int nFamily, int nIndex) const {
    if (nFamily < 0 || nFamily >= kFamilyCount || nIndex < 0 ||
        nIndex >= static_cast<int>(m_Entries[nFamily].size()))
        return nullptr;
    return &m_Entries[nFamily][static_cast<size_t>(nIndex)];
}

int CSkyTextureSet::FindIndex(int nFamily, const char* pszName) const {
    // Comparing a std::string with a null pointer is undefined, so null is turned away first. An
    // unknown family counts 0 entries, and the loop does not run.
    if (pszName == nullptr)
        return -1;
    for (int i = 0; i < GetCount(nFamily); ++i)
        if (At(nFamily, i)->name == pszName)
            return i;
    return -1;
}

plat::GfxTexture* CSkyTextureSet::Get(int nFamily, int nIndex) const {
    const Entry* pEntry = At(nFamily, nIndex);
    return pEntry != nullptr ? pEntry->pTexture.get() : nullptr;
}

const char* CSkyTextureSet::GetName(int nFamily, int nIndex) const {
    const Entry* pEntry = At(nFamily, nIndex);
    return pEntry != nullptr ? pEntry->name.c_str() : nullptr;
}

int CSkyTextureSet::GetCount(int nFamily) const {
    return nFamily >= 0 && nFamily < kFamilyCount ? static_cast<int>(m_Entries[nFamily].size()) : 0;
}
