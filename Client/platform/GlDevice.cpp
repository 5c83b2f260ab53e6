/*
 * Owns the OpenGL context and carries each frame from the start of a scene to the window. Create
 * makes the context, loads the entry points and then builds the framebuffers and programs; the
 * destructor undoes this with the context current and deletes the context last. Drawing goes into
 * the back framebuffer object, which Present blits into the window. DrawSprite only gathers quads
 * in a run held by the Impl, so the methods that clear, present, read back, resize or change scene
 * send that run out first. Textures and buffers are given the Impl's shared block, which ties them
 * to this device.
 */
#include "platform/GlDevice.h"

#include "platform/GlDeviceImpl.h"
#include "platform/GlTexture.h"
#include "platform/Log.h"
#include "platform/Window.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <link.h>
#include <utility>

namespace plat {
namespace {

// Keeps the GL driver's libraries loaded until the process ends. They are
// loaded with the context and would be unloaded when the video system shuts
// down, taking the driver's own bookkeeping with them.
void PinLoadedLibraries() {
    // Once per process: a second device skips the walk.
    static bool pinned = false;
    if (pinned)
        return;
    pinned = true;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // The main program is listed with an empty name and needs no pinning. RTLD_NOLOAD only
            // finds a library that is already loaded, and RTLD_NODELETE then keeps it mapped even
            // when its last handle is closed.
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                ::dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            // A value other than 0 would end the walk at this library.
            return 0;
        },
        nullptr);
}

const char* GlText(GLenum name) {
    const GLubyte* s = glGetString(name);
    // glGetString gives null on an error; the empty text lets callers build a std::string from it
    // or search it.
    return s ? reinterpret_cast<const char*>(s) : "";
}

} // namespace

// Scans from the end of the text, so "2.1 Mesa 20.0" gives 20.0 and not 2.1: high is 20 << 16, low
// is 0. A text without a dotted number leaves both at 0.
void ParseGlDriverVersion(const std::string& version, uint32_t& high, uint32_t& low) {
    high = low = 0;
    // The last run of the form N.N[.N].
    size_t i = version.size();
    while (i > 0) {
        size_t end = i;
        // Trims to the last digit, so a run cannot end in a dot.
        while (end > 0 && !std::isdigit(static_cast<unsigned char>(version[end - 1])))
            --end;
        size_t begin = end;
        while (begin > 0 &&
               (std::isdigit(static_cast<unsigned char>(version[begin - 1])) || version[begin - 1] == '.'))
            --begin;
        std::string run = version.substr(begin, end - begin);
        // A bare number such as a build count has no dot and is passed over, as is a run that
        // starts with a dot.
        if (run.find('.') != std::string::npos && std::isdigit(static_cast<unsigned char>(run[0]))) {
            unsigned parts[3] = {0, 0, 0};
            size_t p = 0;
            for (int n = 0; n < 3 && p < run.size(); ++n) {
                // strtoul stops at the dot. The mask keeps each part within its 16 bits, so an
                // oversized number cannot spill into its neighbour. For "22.3.6" p is 0, then 3,
                // then 5; a fourth number is ignored.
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
        // begin lies below the old i in each round, so the loop ends.
        i = begin;
    }
}

GlDevice::GlDevice() : m_impl(std::make_unique<Impl>()) {}

GlDevice::~GlDevice() {
    // A run still open is dropped: it holds no GL state.
    m_impl->sprites = {};
    {
        // Set under the mutex, and before any GL object goes, so that a holder of the shared block
        // sees the device as gone from here on.
        std::lock_guard<std::mutex> lock(m_impl->shared->mutex);
        m_impl->shared->bAlive = false;
    }
    // Null when Create failed before it had a context; then there is nothing in the driver to
    // release.
    if (m_impl->context != nullptr) {
        // The deletions below act on the current context, which may be another one by now.
        SDL_GL_MakeCurrent(NativeMainWindow(), m_impl->context);
        DeleteDeadTextures(*m_impl->shared, m_impl->cache);
        if (m_impl->black != 0)
            glDeleteTextures(1, &m_impl->black);
        m_impl->points.Release();
        m_impl->skin.Release();
        m_impl->world.Release();
        WriteSetups();
        m_impl->memoryStream.stores.Release(*m_impl->shared, true);
        m_impl->Release(m_impl->back);
        m_impl->Release(m_impl->screen);
        SDL_GL_DeleteContext(m_impl->context);
    }
}

// Each early return after the device exists destroys it, and its destructor deletes the context if
// there is one. The caller gets null and the reason is logged.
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
    // Swaps do not wait for the display's refresh.
    SDL_GL_SetSwapInterval(0);
    // Has to follow the context's creation, which is what loads the driver's libraries: the walk
    // sees only what is loaded by then.
    PinLoadedLibraries();
    // Must come before MakeBuffers, which calls through these pointers.
    if (!LoadGlApi()) {
        LogLine("gl: framebuffer or buffer objects are not available (%s)", GlText(GL_VERSION));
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
    // A query the driver rejects leaves its variable alone, so 1 is the fallback.
    GLint units = 1, coords = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    glGetIntegerv(GL_MAX_TEXTURE_COORDS, &coords);
    // Drops errors left by the queries, so that a later check, such as the one in Present, does
    // not report them as its own.
    while (glGetError() != GL_NO_ERROR) {
    }
    // The smaller limit counts: 4 units with 8 coordinate sets give 4, held between 1 and
    // kStageCount.
    impl.points.Build(std::clamp(std::min(units, coords), 1, static_cast<int>(kStageCount)));
    impl.skin.Build();
    if (GlWorldProgram::Wanted())
        impl.world.Build();
    if (const char* setups = std::getenv("VERHOLT_GL_SETUPS"); setups != nullptr && *setups != '\0')
        impl.setupsPath = setups;
    device->m_width = params.backBufferWidth;
    device->m_height = params.backBufferHeight;
    return device;
}

bool GlDevice::DrawsVertexPointSizes() const {
    return m_impl->points.Ready();
}

bool GlDevice::SkinsOnGpu() const {
    return m_impl->skin.Ready();
}

// The open run goes out first because MakeBuffers deletes the framebuffers it was meant for. On
// failure the old buffers are gone too.
HResult GlDevice::ResetBuffers(int width, int height) {
    FlushSprites();
    return m_impl->MakeBuffers(width, height) ? kOk : kFail;
}

HResult GlDevice::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
    FlushSprites();
    GLbitfield mask = 0;
    if (flags & kClearTarget) {
        // A target of a format without alpha samples with alpha 1.
        const GfxRenderTarget* target = m_impl->target;
        // Without a target scene the clear goes to the back buffer, which has alpha.
        const GfxFormat format = target != nullptr ? target->Format() : GfxFormat::A8R8G8B8;
        const bool bKeepsAlpha =
            format == GfxFormat::A8R8G8B8 || format == GfxFormat::A1R5G5B5 || format == GfxFormat::A4R4G4B4;
        // Unpacks ARGB into floats: 0x80FF0000 is red 1, green and blue 0, and alpha 128/255, or
        // alpha 1 where the format keeps none.
        glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                     bKeepsAlpha ? ((argb >> 24) & 0xFF) / 255.0f : 1.0f);
        // glClear obeys the write masks, so a mask left by a draw would leave channels uncleared.
        // The depth and stencil masks below are opened for the same reason.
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
    // No known flag was given: nothing is cleared and no mask was touched.
    if (mask == 0)
        return kInvalidArg;
    Gl().BindFramebuffer(GL_FRAMEBUFFER, m_impl->DrawFramebuffer());
    // The scissor rectangle would limit glClear to a part of the target.
    glDisable(GL_SCISSOR_TEST);
    glClear(mask);
    // The masks set for the clear pass by the state cache.
    m_impl->cache.Forget(GlStateCache::kColorMask);
    m_impl->cache.Forget(GlStateCache::kDepthMask);
    m_impl->cache.Forget(GlStateCache::kStencilWriteMask);
    return kOk;
}

HResult GlDevice::BeginScene() {
    FlushSprites();
    if (m_impl->bInScene)
        return kFail;
    m_impl->bInScene = true;
    Gl().BindFramebuffer(GL_FRAMEBUFFER, m_impl->back.fbo);
    glViewport(0, 0, m_width, m_height);
    DeleteDeadTextures(*m_impl->shared, m_impl->cache);
    // Marks the loaded matrices as unknown, so the scene's first draw of transformed vertices
    // loads them again.
    m_impl->xform = {};
    return kOk;
}

// Also fails while a target scene is running: that one has to end first.
HResult GlDevice::EndScene() {
    FlushSprites();
    if (!m_impl->bInScene || m_impl->target != nullptr)
        return kFail;
    m_impl->bInScene = false;
    return kOk;
}

void GlDevice::TakePendingCounts() {
    CountStateChanges(m_impl->cache.TakeChanges());
    CountStateHits(m_impl->cache.TakeHits());
    // The exchange leaves 0 behind, so the same bytes are not counted twice.
    CountUploadBytes(std::exchange(m_impl->shared->uploadBytes, 0));
}

uint64_t GlDevice::StoresMade() const {
    return m_impl->shared->storesMade;
}

void GlDevice::WriteSetups() const {
    const Impl& impl = *m_impl;
    if (impl.setupsPath.empty())
        return;
    // Points at the map's own keys instead of copying them; the map does not change while this
    // runs.
    std::vector<std::pair<uint64_t, const std::string*>> byCount;
    for (const auto& [setup, count] : impl.setups)
        byCount.emplace_back(count, &setup);
    // Most frequent first; setups with equal counts come in no fixed order.
    std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::ofstream out(impl.setupsPath, std::ios::trunc);
    for (const auto& [count, setup] : byCount)
        out << count << '\t' << *setup << '\n';
}

uint64_t GlDevice::WorldProgramDraws() const {
    return m_impl->world.Draws();
}

GlObjectCounts GlDevice::DriverObjects() const {
    return m_impl->shared->objects;
}

HResult GlDevice::Present(const GfxRect* source, const GfxRect* destination) {
    FlushSprites();
    // After the flush and before EndFrameCounts, so that the last sprites' work still counts for
    // the frame that ends here.
    TakePendingCounts();
    EndFrameCounts();
    Impl& impl = *m_impl;
    int w = 0, h = 0;
    GetMainWindowClientSize(w, h);
    // At equal sizes each pixel is copied as it is; only a scaled picture is smoothed.
    const GLenum filter = (w == m_width && h == m_height) ? GL_NEAREST : GL_LINEAR;
    // The scissor test would cut the blits as well.
    glDisable(GL_SCISSOR_TEST);
    GLuint shown = impl.back.fbo;
    if (source != nullptr || destination != nullptr) {
        // Only the rectangle changes: the screen copy keeps the rest. Its
        // first use starts from the whole back buffer.
        GfxRect whole{0, 0, m_width, m_height};
        // A missing source means the whole back buffer, and a missing destination means the same
        // place as the source. Flipping rows turns top 10, bottom 110 at height 600 into y 490 to
        // 590.
        const GfxRect& src = source ? *source : whole;
        const GfxRect& dst = destination ? *destination : src;
        Gl().BindFramebuffer(GL_READ_FRAMEBUFFER, impl.back.fbo);
        Gl().BindFramebuffer(GL_DRAW_FRAMEBUFFER, impl.screen.fbo);
        if (!impl.bScreenValid)
            Gl().BlitFramebuffer(0, 0, m_width, m_height, 0, 0, m_width, m_height, GL_COLOR_BUFFER_BIT,
                                 GL_NEAREST);
        // Back-buffer rows are bottom-up in GL.
        Gl().BlitFramebuffer(src.left, m_height - src.bottom, src.right, m_height - src.top, dst.left,
                             m_height - dst.bottom, dst.right, m_height - dst.top, GL_COLOR_BUFFER_BIT,
                             GL_NEAREST);
        impl.bScreenValid = true;
        shown = impl.screen.fbo;
    } else {
        // The window now shows the whole back buffer, so the copy is out of date and the next
        // rectangle has to fill it again.
        impl.bScreenValid = false;
    }
    Gl().BindFramebuffer(GL_READ_FRAMEBUFFER, shown);
    // Framebuffer 0 is the window's own.
    Gl().BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    Gl().BlitFramebuffer(0, 0, m_width, m_height, 0, 0, w, h, GL_COLOR_BUFFER_BIT, filter);
    SDL_GL_SwapWindow(NativeMainWindow());
    // Later draws and clears belong in the back buffer, not in the window.
    Gl().BindFramebuffer(GL_FRAMEBUFFER, impl.back.fbo);
    // Reports the oldest error not yet fetched, which may stem from a call before Present.
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        LogLine("gl: present failed (0x%x)", err);
        return kFail;
    }
    return kOk;
}

HResult GlDevice::ReadBackBuffer(std::vector<uint32_t>& pixels) {
    FlushSprites();
    const size_t w = static_cast<size_t>(m_width), h = static_cast<size_t>(m_height);
    std::vector<uint8_t> rgba(w * h * 4);
    Gl().BindFramebuffer(GL_FRAMEBUFFER, m_impl->back.fbo);
    // Rows are packed without padding, as the indexing below expects.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // On failure the caller's pixels stay as they were.
    if (glGetError() != GL_NO_ERROR)
        return kFail;
    pixels.resize(w * h);
    for (size_t y = 0; y < h; ++y) {
        // GL delivers the bottom row first, so output row 0 comes from row h - 1.
        const uint8_t* row = rgba.data() + (h - 1 - y) * w * 4;
        for (size_t x = 0; x < w; ++x) {
            const uint8_t* p = row + x * 4;
            // From the bytes R, G, B, A to one ARGB value, the layout Clear takes its colour in.
            pixels[y * w + x] = uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
        }
    }
    return kOk;
}

} // namespace plat

namespace plat {

std::unique_ptr<GfxTexture> GlDevice::MakeTexture(int width, int height, GfxFormat format, int levels) {
    return std::make_unique<GlTexture>(width, height, format, levels, m_impl->shared);
}

std::unique_ptr<GfxVertexBuffer> GlDevice::MakeVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf,
                                                            GfxPool pool) {
    return std::make_unique<GlVertexBuffer>(length, usage, fvf, pool, m_impl->shared);
}

std::unique_ptr<GfxIndexBuffer> GlDevice::MakeIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format,
                                                          GfxPool pool) {
    return std::make_unique<GlIndexBuffer>(length, usage, format, pool, m_impl->shared);
}

// Tries one extension, then the other. A query that fails or reports 0 falls through, and when
// neither answers the outputs are left untouched.
bool GlDevice::QueryVideoMemory(uint32_t& totalKiB, uint32_t& freeKiB) {
    const char* extensions = GlText(GL_EXTENSIONS);
    GLint values[4] = {0, 0, 0, 0};
    if (std::strstr(extensions, "GL_NVX_gpu_memory_info") != nullptr) {
        glGetIntegerv(0x9048, &values[0]); // total available memory
        glGetIntegerv(0x9049, &values[1]); // currently available video memory
        if (glGetError() == GL_NO_ERROR && values[0] > 0) {
            totalKiB = static_cast<uint32_t>(values[0]);
            freeKiB = static_cast<uint32_t>(values[1]);
            return true;
        }
    }
    if (std::strstr(extensions, "GL_ATI_meminfo") != nullptr) {
        // This query writes four integers, hence the size of values; only the first is used.
        glGetIntegerv(0x87FC, values); // texture free memory: total free, largest block, ...
        if (glGetError() == GL_NO_ERROR && values[0] > 0) {
            totalKiB = freeKiB = static_cast<uint32_t>(values[0]);
            return true;
        }
    }
    return false;
}

// Sends nothing to GL for a sprite that fits the open run; its quad just joins the run's vertices.
HResult GlDevice::DrawSprite(const GfxSpriteDraw& draw) {
    if (!m_impl->bInScene)
        return kFail;
    auto* texture = AsGl<GlTexture>(draw.texture);
    // A texture made by another device has a different shared block and is refused.
    if (texture == nullptr || texture->Shared() != m_impl->shared.get())
        return kInvalidArg;
    GfxVec2 corner[4];
    draw.Corners(corner);
    Impl::SpriteRun& run = m_impl->sprites;
    // The rectangles matter only when clipping is on: two unclipped sprites match whatever their
    // clip fields hold.
    const bool bSameClip =
        run.bClip == draw.bClip &&
        (!draw.bClip || (run.clip.left == draw.clip.left && run.clip.top == draw.clip.top &&
                         run.clip.right == draw.clip.right && run.clip.bottom == draw.clip.bottom));
    // The run is drawn later with a single texture state, so new pixels or a new GL name must
    // close it, even for the same texture object. Otherwise quads already gathered would show the
    // wrong picture.
    if (run.name == 0 || run.texture != texture || run.name != texture->Name() ||
        run.revision != texture->PixelRevision() || !bSameClip) {
        FlushSprites();
        if (!OpenSprites(*texture, draw))
            return kFail;
    }
    // Source pixels become fractions of the texture: left 64 in a width of 256 gives u 0.25.
    const float tw = static_cast<float>(texture->Width()), th = static_cast<float>(texture->Height());
    const float u0 = static_cast<float>(draw.source.left) / tw,
                u1 = static_cast<float>(draw.source.right) / tw;
    const float v0 = static_cast<float>(draw.source.top) / th,
                v1 = static_cast<float>(draw.source.bottom) / th;
    // Goes round the quad in the order left top, right top, right bottom, left bottom; entry i
    // belongs to corner i.
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    const uint32_t c = draw.colour;
    // ARGB into bytes in RGBA order: 0x80FF4020 becomes FF, 40, 20, 80.
    const uint8_t rgba[4] = {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                             static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 24)};
    for (int i = 0; i < 4; ++i)
        run.vertices.push_back(
            {corner[i].x, corner[i].y, uv[i][0], uv[i][1], {rgba[0], rgba[1], rgba[2], rgba[3]}});
    return kOk;
}

} // namespace plat
