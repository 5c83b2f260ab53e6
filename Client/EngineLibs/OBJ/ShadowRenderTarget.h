#pragma once

#include "platform/GfxRenderTarget.h"

#include <memory>

// The 64 x 64 shadow map of a character: the texture it is drawn into and
// the means to draw into it. Empty unless shadow maps are on.
struct ShadowRenderTarget {
    std::unique_ptr<plat::GfxRenderTarget> pTarget;

    bool IsMade() const { return pTarget != nullptr; }
    plat::GfxTexture* GetTexture() const { return pTarget ? pTarget->Texture() : nullptr; }
    // Releases the drawing means, then its surface and texture (the target
    // owns its texture, so one reset frees them in that order); empty after.
    void Release() { pTarget.reset(); }
};
