#pragma once

#include "platform/GfxRenderTarget.h"
#include "platform/GlTexture.h"

#include <memory>

// The OpenGL side of a render target: a framebuffer object with the texture
// as its colour and, when asked for, a depth render buffer. Made on the
// drawing thread at its first scene; one released on another thread leaves
// its names to the device.
namespace plat {

class GlRenderTarget : public GfxRenderTarget {
public:
    GlRenderTarget(std::unique_ptr<GlTexture> texture, bool bDepth, std::shared_ptr<GlShared> shared);
    ~GlRenderTarget() override;

    // Drawing thread, context current: binds the framebuffer object (made
    // at the first call). False when GL cannot make it.
    bool BindFramebuffer();
    const GlShared* Shared() const { return m_shared.get(); }
    unsigned Framebuffer() const { return m_fbo; }

private:
    std::shared_ptr<GlShared> m_shared;
    unsigned m_fbo = 0;
    unsigned m_depth = 0;
    bool m_bFailed = false; // made once and found incomplete
};

} // namespace plat
