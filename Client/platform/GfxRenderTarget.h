#pragma once

#include "platform/GfxTexture.h"

#include <memory>

// A texture that the drawing device draws into: what a render-to-surface
// object, its texture and the texture's top-level surface are together.
// Made on any thread; drawn into on the drawing thread between
// GfxDevice::BeginTargetScene and GfxDevice::EndTargetScene, then drawn with
// like any texture (Texture()). Its pixels live on the graphics card: the
// texture's memory copy is not what was drawn. The gl backend draws into a
// target upside down (its projection flipped, culling kept as the game sees
// it), so that the drawn image's top row lies at v = 0 as on the null
// backend; nothing outside the backend flips v.
namespace plat {

class GfxRenderTarget {
public:
    GfxRenderTarget(std::unique_ptr<GfxTexture> texture, bool bDepth);
    virtual ~GfxRenderTarget();
    GfxRenderTarget(const GfxRenderTarget&) = delete;
    GfxRenderTarget& operator=(const GfxRenderTarget&) = delete;

    GfxTexture* Texture() const { return m_texture.get(); }
    int Width() const { return m_texture->Width(); }
    int Height() const { return m_texture->Height(); }
    GfxFormat Format() const { return m_texture->Format(); }
    // The target has a depth buffer of its own.
    bool HasDepth() const { return m_bDepth; }

protected:
    std::unique_ptr<GfxTexture> m_texture;
    const bool m_bDepth;
};

// Formats a render target may have.
bool IsRenderTargetFormat(GfxFormat format);

} // namespace plat
