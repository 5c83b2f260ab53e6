#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace plat {
class GfxDevice;
class GfxTexture;
} // namespace plat

// The wave grid's water textures "env\\water%04d.tga", one entry for each
// consecutive member from 0000.
class CWaterTextureTable {
public:
    CWaterTextureTable();
    ~CWaterTextureTable();
    CWaterTextureTable(const CWaterTextureTable&) = delete;
    CWaterTextureTable& operator=(const CWaterTextureTable&) = delete;

    // Counts the members and loads them in order with the image's own size,
    // format and a full mip chain. False at the first that does not open or
    // decode: the count keeps the members found, that entry and the later
    // ones stay null. A null device loads nothing (count 0).
    bool Load(plat::GfxDevice* pDevice);
    // Releases the textures; count 0.
    void Release();
    // Entry nIndex; null outside the count or not loaded.
    plat::GfxTexture* Get(int nIndex) const;
    int16_t GetCount() const { return m_nCount; }

private:
    std::vector<std::unique_ptr<plat::GfxTexture>> m_Textures;
    int16_t m_nCount = 0;
};

// The texture pairs of the placed map effects by kind and the shared water
// texture of the water-wave rings. Nothing fills them: every kind answers
// null, and so does the shared texture.
class CWaterTextures {
public:
    CWaterTextures();
    ~CWaterTextures();
    CWaterTextures(const CWaterTextures&) = delete;
    CWaterTextures& operator=(const CWaterTextures&) = delete;

    // Count 1; true.
    bool Create(plat::GfxDevice* pDevice);
    // The first and second texture of a placed effect's kind; null for every
    // kind not filled, also one outside any table.
    plat::GfxTexture* GetFirst(int nKind) const;
    plat::GfxTexture* GetSecond(int nKind) const;
    plat::GfxTexture* GetSharedTexture() const { return m_pShared; }
    int16_t GetCount() const { return m_nCount; }

private:
    std::vector<plat::GfxTexture*> m_First;
    std::vector<plat::GfxTexture*> m_Second;
    plat::GfxTexture* m_pShared = nullptr;
    int16_t m_nCount = 0;
};

extern CWaterTextureTable g_WaterTextureTable;
extern CWaterTextures g_WaterTextures;
