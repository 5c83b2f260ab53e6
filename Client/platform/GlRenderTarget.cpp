/*
 * Renders into textures through framebuffer objects that are created on first use.
 * MakeRenderTarget only pairs a texture with the device's shared state; the first BeginTargetScene
 * on the target builds the framebuffer through BindFramebuffer, and later ones just bind it.
 * EndTargetScene must follow to return drawing to the back framebuffer. Destroyed targets leave
 * their GL names in the shared state's dead lists, under its mutex.
 */
#include "platform/GlRenderTarget.h"

#include "platform/GlApi.h"
#include "platform/GlDevice.h"
#include "platform/GlDeviceImpl.h"
#include "platform/Log.h"

#include <SDL.h>
#include <SDL_opengl.h>

namespace plat {
namespace {

// glFramebufferTexture2D: fetched here, the rest of the device does not use it.
PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D() {
    // Looked up once, on the first call; a null result is kept as well, so no later call retries
    // it.
    static const auto f =
        reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DPROC>(SDL_GL_GetProcAddress("glFramebufferTexture2D"));
    return f;
}

} // namespace

GlRenderTarget::GlRenderTarget(std::unique_ptr<GlTexture> texture, bool bDepth,
                               std::shared_ptr<GlShared> shared)
    : GfxRenderTarget(std::move(texture), bDepth), m_shared(std::move(shared)) {}

// Makes no GL call itself: the names are queued, or simply dropped once the shared state is no
// longer alive.
GlRenderTarget::~GlRenderTarget() {
    if (m_fbo == 0 && m_depth == 0)
        return;
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    if (!m_shared->bAlive)
        return;
    if (m_fbo != 0)
        m_shared->deadFramebuffers.push_back(m_fbo);
    if (m_depth != 0)
        m_shared->deadRenderbuffers.push_back(m_depth);
}

bool GlRenderTarget::BindFramebuffer() {
    const GlApi& gl = Gl();
    if (m_fbo != 0) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        return true;
    }
    if (m_bFailed || FramebufferTexture2D() == nullptr)
        return false;
    auto* texture = static_cast<GlTexture*>(m_texture.get());
    gl.ActiveTexture(GL_TEXTURE0);
    if (!texture->Bind())
        return false;
    // GL's default minifying filter reads mipmaps; linear needs only the base level.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Keeps the texture's own sampling record equal to what GL was just given.
    texture->Sampling().min = texture->Sampling().mag = GL_LINEAR;
    glBindTexture(GL_TEXTURE_2D, 0);
    GLuint fbo = 0;
    gl.GenFramebuffers(1, &fbo);
    m_fbo = fbo;
    if (fbo != 0)
        ++m_shared->objects.framebuffers;
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    FramebufferTexture2D()(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->Name(), 0);
    if (m_bDepth) {
        GLuint depth = 0;
        gl.GenRenderbuffers(1, &depth);
        m_depth = depth;
        gl.BindRenderbuffer(GL_RENDERBUFFER, m_depth);
        // The depth buffer takes the texture's size, so a 256x128 target gets 256x128 depth.
        gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, Width(), Height());
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    }
    const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        LogLine("gl: render target %dx%d incomplete (0x%x)", Width(), Height(), status);
        m_bFailed = true;
        return false;
    }
    return true;
}

std::unique_ptr<GfxRenderTarget> GlDevice::MakeRenderTarget(int width, int height, GfxFormat format,
                                                            bool bDepth) {
    auto texture = std::make_unique<GlTexture>(width, height, format, 1, m_impl->shared);
    return std::make_unique<GlRenderTarget>(std::move(texture), bDepth, m_impl->shared);
}

HResult GlDevice::BeginTargetScene(GfxRenderTarget& target) {
    FlushSprites();
    Impl& impl = *m_impl;
    if (impl.bInScene)
        return kFail;
    // Refuses a target of another type, where the cast gives null, or one tied to another device's
    // shared state.
    auto* glTarget = dynamic_cast<GlRenderTarget*>(&target);
    if (glTarget == nullptr || glTarget->Shared() != impl.shared.get())
        return kInvalidArg;
    DeleteDeadTextures(*impl.shared, impl.cache);
    impl.xform = {};
    // Must be read before BindFramebuffer, which sets the name; only a creating call disturbs unit
    // 0 behind the cache's back.
    const bool bMade = glTarget->Framebuffer() != 0;
    const bool bBound = glTarget->BindFramebuffer();
    if (!bMade) {
        // Making it bound its texture on the first unit.
        impl.cache.Forget(GlStateCache::kActiveTexture);
        impl.cache.ForgetOnUnit(0, GlStateCache::kBoundTexture);
    }
    if (!bBound) {
        // A failed attempt can leave the target's framebuffer bound, so the back one is restored
        // and no scene is opened.
        Gl().BindFramebuffer(GL_FRAMEBUFFER, impl.back.fbo);
        return kFail;
    }
    glViewport(0, 0, target.Width(), target.Height());
    impl.target = glTarget;
    impl.bInScene = true;
    return kOk;
}

HResult GlDevice::EndTargetScene() {
    FlushSprites();
    Impl& impl = *m_impl;
    // Tests the target rather than bInScene, so a scene opened without a target is not closed
    // here.
    if (impl.target == nullptr)
        return kFail;
    impl.target = nullptr;
    impl.bInScene = false;
    Gl().BindFramebuffer(GL_FRAMEBUFFER, impl.back.fbo);
    glViewport(0, 0, m_width, m_height);
    return kOk;
}

} // namespace plat
