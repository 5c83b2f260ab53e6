#pragma once

#include "platform/Result.h"

#include <cstdint>
#include <memory>

namespace plat {
class GfxTexture;
}

// A window texture: the picture, the pack path it came from and the file
// name the ".menu" file gives. Partner windows share one picture, so it is
// held by a shared pointer and lives while any window holds it.
class CMenuTexture {
public:
    static constexpr int kPathSize = 128;
    static constexpr int kNameSize = 64;

    // Reads the picture from the pack path (opaque black becomes
    // transparent). kFail when the file is missing or does not decode; the
    // holder then stays as it was.
    plat::HResult Load(const char* pszPath);
    // Takes the picture and path of another holder.
    void Share(const CMenuTexture& other);

    std::shared_ptr<plat::GfxTexture> m_pTexture;
    char m_szPath[kPathSize] = {};
    char m_szName[kNameSize] = {};
};

// A texture from a picture of the pack: one level, made with the filter
// (plat::kImageFilter*) and the colour key; null when the file is missing
// or does not decode.
std::unique_ptr<plat::GfxTexture> LoadPackTexture(const char* pszPath, uint32_t nFilter,
                                                  uint32_t dwColourKey);
// The same, shared: holders that ask for one pack path (whatever its case)
// with the same filter and colour key on the same device hold one texture,
// which goes when the last of them lets it go. bMissing tells a missing file
// from one that does not decode.
std::shared_ptr<plat::GfxTexture> SharedPackTexture(const char* pszPath, uint32_t nFilter,
                                                    uint32_t dwColourKey, bool* bMissing = nullptr);
