#pragma once

#include <memory>
#include <string>
#include <vector>

namespace plat {
class GfxDevice;
class GfxTexture;
} // namespace plat

// The sky and cloud pictures of the pack ("env\\sky%04d.tga" and
// "env\\cloud%04d.tga", each family from 0000 while members follow) with
// their names ("sky0000", "cloud0003") and a lookup of a name's index.
class CSkyTextureSet {
public:
    enum Family { kSky = 0, kCloud = 1, kFamilyCount = 2 };

    CSkyTextureSet();
    ~CSkyTextureSet();
    CSkyTextureSet(const CSkyTextureSet&) = delete;
    CSkyTextureSet& operator=(const CSkyTextureSet&) = delete;

    // Loads both families with the map's texture options; false for a null
    // device or at the first member that does not decode (logged): the
    // entries before it stay, that family's later ones are not loaded.
    bool Load(plat::GfxDevice* pDevice);
    // Releases every texture and forgets the names.
    void Release();
    // The index of the entry of a family named exactly pszName; -1 when
    // none (also for an unknown family or a null name).
    int FindIndex(int nFamily, const char* pszName) const;
    // Entry nIndex of a family; null outside it.
    plat::GfxTexture* Get(int nFamily, int nIndex) const;
    const char* GetName(int nFamily, int nIndex) const;
    int GetCount(int nFamily) const;

private:
    struct Entry {
        std::string name;
        std::unique_ptr<plat::GfxTexture> pTexture;
    };
    bool LoadFamily(plat::GfxDevice* pDevice, int nFamily);
    const Entry* At(int nFamily, int nIndex) const;
    std::vector<Entry> m_Entries[kFamilyCount];
};
