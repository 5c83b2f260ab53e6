/*
 * Decides whether a textured triangle can be left out because the pixels it may read are too
 * transparent to show. AlphaThatDrawsNothing turns the device's states into an alpha threshold,
 * the constructor counts the pixels at or above it in a summed table, and ReadsOnlyClear looks up
 * a rectangle in that table. Doubtful cases answer 0 or false, so the triangle gets drawn.
 */
#include "world/ClearTexels.h"

#include "platform/GfxDevice.h"
#include "platform/GfxStates.h"
#include "platform/GfxTexture.h"

#include <algorithm>
#include <cmath>

CClearTexels::CClearTexels(const plat::GfxDevice& d, uint32_t nStage, const plat::GfxTexture* pTexture,
                           uint32_t nAlphaBelow) {
    if (pTexture == nullptr || nAlphaBelow == 0 ||
        d.GetTextureStageState(nStage, plat::tss::kAddressU) != plat::kAddressClamp ||
        d.GetTextureStageState(nStage, plat::tss::kAddressV) != plat::kAddressClamp ||
        (d.GetTextureStageState(nStage, plat::tss::kMipFilter) != plat::kFilterNone &&
         pTexture->LevelCount() > 1))
        return;
    m_w = pTexture->Width();
    m_h = pTexture->Height();
    const std::vector<uint32_t> pixels = pTexture->ReadPixels(0);
    if (m_w <= 0 || m_h <= 0 || pixels.size() < static_cast<size_t>(m_w) * static_cast<size_t>(m_h))
        return;
    // One extra row and column of zeros let rectangles that touch the left or top edge use the
    // same sums as the others.
    const size_t stride = static_cast<size_t>(m_w) + 1;
    m_counts.assign(stride * (static_cast<size_t>(m_h) + 1), 0);
    for (size_t y = 0; y < static_cast<size_t>(m_h); ++y)
        for (size_t x = 0; x < static_cast<size_t>(m_w); ++x) {
            const int solid = (pixels[y * static_cast<size_t>(m_w) + x] >> 24) >= nAlphaBelow ? 1 : 0;
            // Left plus above counts the diagonal part twice, so it is taken off once: 3 + 2 - 1
            // and a solid pixel give 5.
            m_counts[(y + 1) * stride + x + 1] = m_counts[(y + 1) * stride + x] +
                                                 m_counts[y * stride + x + 1] - m_counts[y * stride + x] +
                                                 solid;
        }
    m_bValid = true;
}

bool CClearTexels::ReadsOnlyClear(const float (&tex)[3][4]) const {
    if (!m_bValid)
        return false;
    float u0 = 0.0f, u1 = 0.0f, v0 = 0.0f, v1 = 0.0f;
    for (int k = 0; k < 3; ++k) {
        // Written as a negation so that a NaN q is refused too.
        if (!(tex[k][3] > 0.0f))
            return false;
        const float u = tex[k][0] / tex[k][3], v = tex[k][1] / tex[k][3];
        if (!std::isfinite(u) || !std::isfinite(v))
            return false;
        u0 = k == 0 ? u : std::min(u0, u);
        u1 = k == 0 ? u : std::max(u1, u);
        v0 = k == 0 ? v : std::min(v0, v);
        v1 = k == 0 ? v : std::max(v1, v);
    }
    // Clamped addresses read the edge pixels beyond the square; a linear
    // filter reads the pixel half a pixel either side.
    const auto texel = [](float f, int n) {
        // The half pixel shifts from edges to pixel centres: 0.5 over 64 pixels gives 31.5, so
        // pixel 31. If that is both ends of the range, pixels 30 to 33 are checked.
        return static_cast<int>(std::floor(std::clamp(f, 0.0f, 1.0f) * static_cast<float>(n) - 0.5f));
    };
    const int x0 = std::max(0, texel(u0, m_w) - 1), x1 = std::min(m_w - 1, texel(u1, m_w) + 2);
    const int y0 = std::max(0, texel(v0, m_h) - 1), y1 = std::min(m_h - 1, texel(v1, m_h) + 2);
    return Count(x1 + 1, y1 + 1) - Count(x0, y1 + 1) - Count(x1 + 1, y0) + Count(x0, y0) == 0;
}

uint32_t AlphaThatDrawsNothing(const plat::GfxDevice& d, uint32_t nStage) {
    using namespace plat;
    const uint32_t op = d.GetTextureStageState(nStage, tss::kAlphaOp);
    const bool bTexelAlpha =
        (op == kTopModulate && (d.GetTextureStageState(nStage, tss::kAlphaArg1) == kTaTexture ||
                                d.GetTextureStageState(nStage, tss::kAlphaArg2) == kTaTexture)) ||
        (op == kTopSelectArg1 && d.GetTextureStageState(nStage, tss::kAlphaArg1) == kTaTexture);
    // A running next stage could change the alpha, so no threshold can be given.
    if (!bTexelAlpha || d.GetTextureStageState(nStage + 1, tss::kColorOp) != kTopDisable)
        return 0;
    // The texel's alpha times a factor of at most one: the fragment's alpha
    // is no greater than the texel's.
    uint32_t below = 0;
    if (d.GetRenderState(rs::kAlphaTestEnable) != 0) {
        const uint32_t ref = std::min<uint32_t>(d.GetRenderState(rs::kAlphaRef), 255);
        switch (d.GetRenderState(rs::kAlphaFunc)) {
        case kCmpNever:
            // No fragment passes, and 256 lies above every 8-bit alpha.
            below = 256;
            break;
        case kCmpGreater:
            // With a reference of 100, alpha 100 still fails, so the threshold is 101.
            below = ref + 1;
            break;
        case kCmpGreaterEqual:
        case kCmpEqual:
            // An alpha under the reference can neither reach nor equal it, since the factor does
            // not raise it.
            below = ref;
            break;
        case kCmpNotEqual:
            // Alpha 0 fails against a reference of 0; with another reference the low alphas may
            // pass.
            below = ref == 0 ? 1 : 0;
            break;
        default:
            break;
        }
    }
    if (d.GetRenderState(rs::kAlphaBlendEnable) != 0 && d.GetRenderState(rs::kSrcBlend) == kBlendSrcAlpha &&
        d.GetRenderState(rs::kDestBlend) == kBlendInvSrcAlpha)
        below = std::max<uint32_t>(below, 1);
    return below;
}
