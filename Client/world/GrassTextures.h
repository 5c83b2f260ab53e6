#pragma once

#include <memory>

namespace plat {
class GfxDevice;
class GfxTexture;
} // namespace plat

// The textures of the grass, "Env\\grs%04d.tga" with the key colour cut out.
class CGrassTextures {
public:
    static constexpr int kCount = 19;
    static constexpr unsigned kColourKey = 0xFF254014u;

    CGrassTextures();
    ~CGrassTextures();
    CGrassTextures(const CGrassTextures&) = delete;
    CGrassTextures& operator=(const CGrassTextures&) = delete;

    // Loads on the application's device.
    bool Load();
    // Loads the textures in order; false at the first that fails, which
    // leaves it and the later slots empty. False for a null device.
    bool Load(plat::GfxDevice* pDevice);
    void Release();
    // Slot nIndex; null outside 0..kCount-1 or when empty.
    plat::GfxTexture* Get(int nIndex) const;
    int GetCount() const { return m_nCount; }

private:
    std::unique_ptr<plat::GfxTexture> m_Textures[kCount];
    int m_nCount = 0;
};

extern CGrassTextures g_GrassTextures;
