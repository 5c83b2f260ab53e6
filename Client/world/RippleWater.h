#pragma once

#include "platform/MathTypes.h"
#include "world/Drawable.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace plat {
class GfxTexture;
}

// A cell of rippling water: 64 x 64 integer heights in two buffers, and a
// texture that shows the source texture bent by the ripples' slopes.
// Nothing in the game makes one.
class CRippleWater : public CDrawable {
public:
    static constexpr int kSize = 64;       // heights per side
    static constexpr float kSpan = 128.0f; // world units per side
    static constexpr uint32_t kFvf = 0x102;
    struct Vertex {
        float x, y, z;
        float u, v;
    };
    static_assert(sizeof(Vertex) == 20);

    CRippleWater();

    // The texel shift for a height difference of -64 .. 63 (index + 64):
    // Snell's law with refraction index 1.333 and depth factor 0.5.
    static const std::array<int8_t, 128>& RefractionTable();
    // The shift of a height difference; 0 outside -64 .. 63.
    static int RefractionOffset(int nDifference);

    // The quad and the destination texture ("Final Tex" when it cannot be made).
    plat::HResult RestoreDeviceObjects() override;
    plat::HResult InvalidateDeviceObjects() override;
    // One ripple step: the new heights, the bent texture, the buffers swap.
    // kFail (reported) when a texture is missing or does not match.
    plat::HResult Step();
    // Adds nStrength x the distance from (x, y) to every height within nRadius.
    void Disturb(int x, int y, int nRadius, int nStrength);
    int Height(int x, int y) const { return m_Heights[m_nCurrent][static_cast<size_t>(y * kSize + x)]; }

    std::vector<int32_t> m_Heights[2];
    int m_nCurrent = 0;
    plat::GfxTexture* m_pSource = nullptr;
    std::unique_ptr<plat::GfxTexture> m_pDest;
    uint8_t m_byFlag = 0;
    uint32_t m_dwLastStep = 0;
};

// The ripple cells over a map: N x N cells (N = map size / 8) of 128 x 128
// units, cell i at x = 128 (i / N), z = 128 (i mod N). Nothing in the game
// makes one.
class CWaterGrid {
public:
    static constexpr uint32_t kStepMs = 40;

    // The cells for a map of nMapSize blocks (at most 256); false when the
    // size gives no cell.
    bool Create(int nMapSize);
    void SetTexture(plat::GfxTexture* pTexture);
    void SetFlag(uint8_t byFlag);
    void SetDevice(plat::GfxDevice* pDevice);
    // Every 40 ms steps the cells of the 3 x 3 block around the cell under
    // the world point (x, z) that are in view; the number stepped.
    int Update(float x, float z);
    int Side() const { return m_nSide; }
    CRippleWater* Cell(int nCellX, int nCellZ);

    std::vector<std::unique_ptr<CRippleWater>> m_Cells;
    int m_nSide = 0;
    uint32_t m_dwLastStep = 0;
};
