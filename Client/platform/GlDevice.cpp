#include "platform/GlDevice.h"

#include "platform/GlTexture.h"
#include "platform/Log.h"
#include "platform/Window.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <dlfcn.h>
#include <link.h>

namespace plat {
namespace {

// Framebuffer-object entry points (GL 3.0 / ARB_framebuffer_object).
struct FboApi {
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
    PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer = nullptr;

    template <typename F> static bool Load(F& f, const char* name) {
        f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
        return f != nullptr;
    }
    bool LoadAll() {
        return Load(GenFramebuffers, "glGenFramebuffers") &&
               Load(DeleteFramebuffers, "glDeleteFramebuffers") &&
               Load(BindFramebuffer, "glBindFramebuffer") &&
               Load(FramebufferRenderbuffer, "glFramebufferRenderbuffer") &&
               Load(CheckFramebufferStatus, "glCheckFramebufferStatus") &&
               Load(GenRenderbuffers, "glGenRenderbuffers") &&
               Load(DeleteRenderbuffers, "glDeleteRenderbuffers") &&
               Load(BindRenderbuffer, "glBindRenderbuffer") &&
               Load(RenderbufferStorage, "glRenderbufferStorage") &&
               Load(BlitFramebuffer, "glBlitFramebuffer");
    }
};

// One framebuffer object with its render buffers.
struct Target {
    GLuint fbo = 0;
    GLuint colour = 0;
    GLuint depthStencil = 0;
};

// Keeps the GL driver's libraries loaded until the process ends. They are
// loaded with the context and would be unloaded when the video system shuts
// down, taking the driver's own bookkeeping with them.
void PinLoadedLibraries() {
    static bool pinned = false;
    if (pinned)
        return;
    pinned = true;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                ::dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

const char* GlText(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

} // namespace

struct GlDevice::Impl {
    SDL_GLContext context = nullptr;
    FboApi gl;
    std::shared_ptr<GlShared> shared = std::make_shared<GlShared>();
    Target back;   // what the game draws into
    Target screen; // what the window shows
    bool bInScene = false;
    bool bScreenValid = false; // the screen copy holds what the window shows

    void Release(Target& t) {
        if (t.fbo)
            gl.DeleteFramebuffers(1, &t.fbo);
        if (t.colour)
            gl.DeleteRenderbuffers(1, &t.colour);
        if (t.depthStencil)
            gl.DeleteRenderbuffers(1, &t.depthStencil);
        t = {};
    }

    bool Make(Target& t, int w, int h, bool bDepth) {
        gl.GenFramebuffers(1, &t.fbo);
        gl.BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        gl.GenRenderbuffers(1, &t.colour);
        gl.BindRenderbuffer(GL_RENDERBUFFER, t.colour);
        gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.colour);
        if (bDepth) {
            gl.GenRenderbuffers(1, &t.depthStencil);
            gl.BindRenderbuffer(GL_RENDERBUFFER, t.depthStencil);
            gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depthStencil);
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                       t.depthStencil);
        }
        GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            LogLine("gl: framebuffer %dx%d incomplete (0x%x)", w, h, status);
            return false;
        }
        return true;
    }

    bool MakeBuffers(int w, int h) {
        Release(back);
        Release(screen);
        bool ok = Make(back, w, h, true) && Make(screen, w, h, false);
        bScreenValid = false;
        gl.BindFramebuffer(GL_FRAMEBUFFER, back.fbo);
        glViewport(0, 0, w, h);
        return ok;
    }
};

void ParseGlDriverVersion(const std::string& version, uint32_t& high, uint32_t& low) {
    high = low = 0;
    // The last run of the form N.N[.N].
    size_t i = version.size();
    while (i > 0) {
        size_t end = i;
        while (end > 0 && !std::isdigit(static_cast<unsigned char>(version[end - 1])))
            --end;
        size_t begin = end;
        while (begin > 0 &&
               (std::isdigit(static_cast<unsigned char>(version[begin - 1])) || version[begin - 1] == '.'))
            --begin;
        std::string run = version.substr(begin, end - begin);
        if (run.find('.') != std::string::npos && std::isdigit(static_cast<unsigned char>(run[0]))) {
            unsigned parts[3] = {0, 0, 0};
            size_t p = 0;
            for (int n = 0; n < 3 && p < run.size(); ++n) {
                parts[n] = static_cast<unsigned>(std::strtoul(run.c_str() + p, nullptr, 10)) & 0xFFFF;
                p = run.find('.', p);
                if (p == std::string::npos)
                    break;
                ++p;
            }
            high = parts[0] << 16 | parts[1];
            low = parts[2] << 16;
            return;
        }
        i = begin;
    }
}

GlDevice::GlDevice() : m_impl(std::make_unique<Impl>()) {}

GlDevice::~GlDevice() {
    {
        std::lock_guard<std::mutex> lock(m_impl->shared->mutex);
        m_impl->shared->bAlive = false;
    }
    if (m_impl->context != nullptr) {
        SDL_GL_MakeCurrent(NativeMainWindow(), m_impl->context);
        DeleteDeadTextures(*m_impl->shared);
        m_impl->Release(m_impl->back);
        m_impl->Release(m_impl->screen);
        SDL_GL_DeleteContext(m_impl->context);
    }
}

std::unique_ptr<GlDevice> GlDevice::Create(const GfxCreateParams& params) {
    SDL_Window* window = NativeMainWindow();
    if (window == nullptr) {
        LogLine("gl: no main window to draw into");
        return nullptr;
    }
    std::unique_ptr<GlDevice> device(new GlDevice());
    Impl& impl = *device->m_impl;
    impl.context = SDL_GL_CreateContext(window);
    if (impl.context == nullptr) {
        LogLine("gl: cannot create a context: %s", SDL_GetError());
        return nullptr;
    }
    SDL_GL_SetSwapInterval(0);
    PinLoadedLibraries();
    if (!impl.gl.LoadAll()) {
        LogLine("gl: framebuffer objects are not available (%s)", GlText(GL_VERSION));
        return nullptr;
    }
    GfxDeviceDesc& d = device->m_desc;
    d.videoDriver = VideoDriverName();
    d.renderer = GlText(GL_RENDERER);
    d.vendor = GlText(GL_VENDOR);
    d.version = GlText(GL_VERSION);
    d.adapterDescription = d.renderer;
    ParseGlDriverVersion(d.version, d.driverVersionHigh, d.driverVersionLow);
    LogLine("gl renderer: %s (%s, %s)", d.renderer.c_str(), d.vendor.c_str(), d.version.c_str());
    if (!impl.MakeBuffers(params.backBufferWidth, params.backBufferHeight))
        return nullptr;
    device->m_width = params.backBufferWidth;
    device->m_height = params.backBufferHeight;
    return device;
}

HResult GlDevice::ResetBuffers(int width, int height) {
    return m_impl->MakeBuffers(width, height) ? kOk : kFail;
}

HResult GlDevice::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
    GLbitfield mask = 0;
    if (flags & kClearTarget) {
        glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                     ((argb >> 24) & 0xFF) / 255.0f);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & kClearZBuffer) {
        glClearDepth(z);
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & kClearStencil) {
        glClearStencil(static_cast<GLint>(stencil));
        glStencilMask(0xFFFFFFFFu);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask == 0)
        return kInvalidArg;
    m_impl->gl.BindFramebuffer(GL_FRAMEBUFFER, m_impl->back.fbo);
    glDisable(GL_SCISSOR_TEST);
    glClear(mask);
    return kOk;
}

HResult GlDevice::BeginScene() {
    if (m_impl->bInScene)
        return kFail;
    m_impl->bInScene = true;
    m_impl->gl.BindFramebuffer(GL_FRAMEBUFFER, m_impl->back.fbo);
    glViewport(0, 0, m_width, m_height);
    DeleteDeadTextures(*m_impl->shared);
    return kOk;
}

HResult GlDevice::EndScene() {
    if (!m_impl->bInScene)
        return kFail;
    m_impl->bInScene = false;
    return kOk;
}

HResult GlDevice::Present(const GfxRect* source, const GfxRect* destination) {
    Impl& impl = *m_impl;
    int w = 0, h = 0;
    GetMainWindowClientSize(w, h);
    const GLenum filter = (w == m_width && h == m_height) ? GL_NEAREST : GL_LINEAR;
    glDisable(GL_SCISSOR_TEST);
    GLuint shown = impl.back.fbo;
    if (source != nullptr || destination != nullptr) {
        // Only the rectangle changes: the screen copy keeps the rest. Its
        // first use starts from the whole back buffer.
        GfxRect whole{0, 0, m_width, m_height};
        const GfxRect& src = source ? *source : whole;
        const GfxRect& dst = destination ? *destination : src;
        impl.gl.BindFramebuffer(GL_READ_FRAMEBUFFER, impl.back.fbo);
        impl.gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, impl.screen.fbo);
        if (!impl.bScreenValid)
            impl.gl.BlitFramebuffer(0, 0, m_width, m_height, 0, 0, m_width, m_height, GL_COLOR_BUFFER_BIT,
                                    GL_NEAREST);
        // Back-buffer rows are bottom-up in GL.
        impl.gl.BlitFramebuffer(src.left, m_height - src.bottom, src.right, m_height - src.top, dst.left,
                                m_height - dst.bottom, dst.right, m_height - dst.top, GL_COLOR_BUFFER_BIT,
                                GL_NEAREST);
        impl.bScreenValid = true;
        shown = impl.screen.fbo;
    } else {
        impl.bScreenValid = false;
    }
    impl.gl.BindFramebuffer(GL_READ_FRAMEBUFFER, shown);
    impl.gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    impl.gl.BlitFramebuffer(0, 0, m_width, m_height, 0, 0, w, h, GL_COLOR_BUFFER_BIT, filter);
    SDL_GL_SwapWindow(NativeMainWindow());
    impl.gl.BindFramebuffer(GL_FRAMEBUFFER, impl.back.fbo);
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        LogLine("gl: present failed (0x%x)", err);
        return kFail;
    }
    return kOk;
}

HResult GlDevice::ReadBackBuffer(std::vector<uint32_t>& pixels) {
    const size_t w = static_cast<size_t>(m_width), h = static_cast<size_t>(m_height);
    std::vector<uint8_t> rgba(w * h * 4);
    m_impl->gl.BindFramebuffer(GL_FRAMEBUFFER, m_impl->back.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() != GL_NO_ERROR)
        return kFail;
    pixels.resize(w * h);
    for (size_t y = 0; y < h; ++y) {
        const uint8_t* row = rgba.data() + (h - 1 - y) * w * 4;
        for (size_t x = 0; x < w; ++x) {
            const uint8_t* p = row + x * 4;
            pixels[y * w + x] = uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
        }
    }
    return kOk;
}

} // namespace plat

namespace plat {

std::unique_ptr<GfxTexture> GlDevice::CreateTexture(int width, int height, GfxFormat format) {
    if (!IsTextureSizeValid(width, height, format))
        return nullptr;
    return std::make_unique<GlTexture>(width, height, format, m_impl->shared);
}

HResult GlDevice::DrawSprite(const GfxSpriteDraw& draw) {
    if (!m_impl->bInScene)
        return kFail;
    auto* texture = dynamic_cast<GlTexture*>(draw.texture);
    if (texture == nullptr || texture->Shared() != m_impl->shared.get())
        return kInvalidArg;
    GfxVec2 corner[4];
    draw.Corners(corner);

    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT | GL_SCISSOR_BIT |
                 GL_DEPTH_BUFFER_BIT | GL_TRANSFORM_BIT);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, m_width, m_height, 0.0, -1.0, 1.0); // top-down pixels
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    if (draw.bClip) {
        // GL counts scissor rows from the bottom.
        glEnable(GL_SCISSOR_TEST);
        const int w = std::max(0, draw.clip.right - draw.clip.left);
        const int h = std::max(0, draw.clip.bottom - draw.clip.top);
        glScissor(draw.clip.left, m_height - draw.clip.bottom, w, h);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }

    HResult hr = kFail;
    if (texture->Bind()) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        const float tw = static_cast<float>(texture->Width()), th = static_cast<float>(texture->Height());
        const float u0 = static_cast<float>(draw.source.left) / tw,
                    u1 = static_cast<float>(draw.source.right) / tw;
        const float v0 = static_cast<float>(draw.source.top) / th,
                    v1 = static_cast<float>(draw.source.bottom) / th;
        const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
        const uint32_t c = draw.colour;
        glColor4ub(static_cast<GLubyte>(c >> 16), static_cast<GLubyte>(c >> 8), static_cast<GLubyte>(c),
                   static_cast<GLubyte>(c >> 24));
        glBegin(GL_QUADS);
        for (int i = 0; i < 4; ++i) {
            glTexCoord2f(uv[i][0], uv[i][1]);
            glVertex2f(corner[i].x, corner[i].y);
        }
        glEnd();
        hr = kOk;
    }

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glPopAttrib();
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        LogLine("gl: sprite draw failed (0x%x)", err);
        return kFail;
    }
    return hr;
}

} // namespace plat

namespace plat {

HResult GlDevice::DrawIndexedPrimitive(GfxPrimitive type, uint32_t, uint32_t numVertices, uint32_t,
                                       uint32_t primitiveCount) {
    if (!m_impl->bInScene)
        return kFail;
    if (numVertices == 0 || primitiveCount == 0 || IndexCountOf(type, primitiveCount) == 0)
        return kInvalidArg;
    // TODO: vertex and index buffers; until they exist nothing can be drawn.
    return kInvalidArg;
}

} // namespace plat
