#pragma once

#include <cstdint>
#include <memory>

namespace plat {
class GfxTexture;
}

// Result of reading an effect texture.
enum class EffectTextureResult { Loaded, Missing, NotDecoded };

// Makes a texture from the image at the pack path as the effect files want
// it: the image's own size and format, mipLevels levels (0: the full chain),
// triangle filters with mirroring, opaque black keyed out. Any thread.
EffectTextureResult LoadEffectTexture(const char* pszPath, uint32_t mipLevels,
                                      std::unique_ptr<plat::GfxTexture>& out);
