#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {
class GfxDevice;
class GfxTexture;
} // namespace plat

// Which pixels of a stage's picture a triangle of projected coordinates may
// read, and whether all of them are clear: of an alpha under nAlphaBelow,
// which the device's states drop (AlphaThatDrawsNothing). Passes that draw
// terrain again under a projected picture (blob shadows, ground marks) leave
// out the triangles that read only clear pixels: they change no pixel. Only
// for a stage that clamps its addresses and reads one level; otherwise (and
// for nAlphaBelow 0) nothing counts as clear.
class CClearTexels {
public:
    CClearTexels(const plat::GfxDevice& d, uint32_t nStage, const plat::GfxTexture* pTexture,
                 uint32_t nAlphaBelow);

    // tex: the three corners' (s, t, r, q), read at (s / q, t / q). Over a
    // triangle in front of the projection (q > 0) s / q and t / q take their
    // extremes at the corners; a pixel of margin round the filter's reach.
    bool ReadsOnlyClear(const float (&tex)[3][4]) const;
    bool IsValid() const { return m_bValid; }

private:
    int Count(int x, int y) const {
        return m_counts[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_w + 1) +
                        static_cast<std::size_t>(x)];
    }

    bool m_bValid = false;
    int m_w = 0, m_h = 0;
    // Pixels not clear in the rectangle from (0, 0) to (x, y).
    std::vector<int> m_counts;
};

// Under the device's states, the texel alpha of the stage under which a
// fragment changes no pixel (0: none): the stage gives the fragment its
// texel's alpha, alone or times something, no later stage runs, and the alpha
// test drops the fragment or blending by source alpha keeps the pixel as it
// was (alpha 0).
uint32_t AlphaThatDrawsNothing(const plat::GfxDevice& d, uint32_t nStage);
