#include "platform/GlTexture.h"

#include "platform/GlApi.h"
#include "platform/Log.h"

#include <SDL_opengl.h>
#include <cstring>

namespace plat {

GlTexture::GlTexture(int width, int height, GfxFormat format, int levels, std::shared_ptr<GlShared> shared)
    : GfxTexture(width, height, format, levels), m_shared(std::move(shared)) {}

GlTexture::~GlTexture() {
    if (m_name == 0)
        return;
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    if (m_shared->bAlive)
        m_shared->deadNames.push_back(m_name);
}

bool GlTexture::Bind() {
    if (m_name == 0) {
        GLuint name = 0;
        glGenTextures(1, &name);
        if (name == 0)
            return false;
        m_name = name;
        glBindTexture(GL_TEXTURE_2D, m_name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, LevelCount() - 1);
        m_sampling.wrapS = m_sampling.wrapT = GL_CLAMP_TO_EDGE;
    }
    glBindTexture(GL_TEXTURE_2D, m_name);
    if (Revision() == m_uploaded)
        return true; // nothing changed since the last copy
    bool ok = true;
    WithPixels([&](const std::vector<std::vector<uint32_t>>& levels, uint64_t revision) {
        if (revision == m_uploaded)
            return;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        for (size_t level = 0; level < levels.size(); ++level) {
            const int n = static_cast<int>(level);
            m_shared->uploadBytes += levels[level].size() * 4;
            glTexImage2D(GL_TEXTURE_2D, n, GL_RGBA8, LevelWidth(n), LevelHeight(n), 0, GL_BGRA,
                         GL_UNSIGNED_INT_8_8_8_8_REV, levels[level].data());
        }
        GLenum err = glGetError();
        if (err != GL_NO_ERROR) {
            LogLine("gl: cannot fill a %dx%d texture of %d levels (0x%x)", Width(), Height(), LevelCount(),
                    err);
            ok = false;
            return;
        }
        m_uploaded = revision;
    });
    return ok;
}

bool GlTexture::Current() const {
    return m_name != 0 && Revision() == m_uploaded;
}

GlBufferObject::~GlBufferObject() {
    if (m_name == 0)
        return;
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    if (m_shared->bAlive)
        m_shared->deadBuffers.push_back(m_name);
}

bool GlBufferObject::Bind(unsigned target, GfxBuffer& buffer) {
    const GlApi& gl = Gl();
    if (m_name == 0) {
        GLuint name = 0;
        gl.GenBuffers(1, &name);
        if (name == 0)
            return false;
        m_name = name;
    }
    gl.BindBuffer(target, m_name);
    if (m_uploaded != 0 && buffer.Revision() == m_uploaded)
        return true; // nothing changed since the last copy
    bool ok = true;
    buffer.TakeChangedBytes([&](const std::vector<uint8_t>& bytes, uint64_t revision, uint64_t from,
                                uint32_t begin, uint32_t end) {
        if (revision == m_uploaded)
            return;
        const GLenum usage = (buffer.Usage() & kUsageDynamic) ? GL_STREAM_DRAW : GL_STATIC_DRAW;
        if (m_uploaded != 0 && from == m_uploaded && begin < end && end <= bytes.size() &&
            end - begin < bytes.size()) {
            // Locks of a part since the last copy: only their bytes. A
            // dynamic buffer written from its start gets a new store first,
            // so that the draws still reading the old one need not finish;
            // written further on (a ring), its bytes go to a range no draw
            // of the store reads, without waiting for those draws.
            const bool bDynamic = (buffer.Usage() & kUsageDynamic) != 0;
            if (bDynamic && begin == 0)
                gl.BufferData(target, static_cast<GLsizeiptr>(bytes.size()), nullptr, usage);
            void* p = nullptr;
            if (bDynamic && gl.MapBufferRange != nullptr)
                p = gl.MapBufferRange(
                    target, static_cast<GLintptr>(begin), static_cast<GLsizeiptr>(end - begin),
                    GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
            m_shared->uploadBytes += end - begin;
            if (p != nullptr) {
                std::memcpy(p, bytes.data() + begin, end - begin);
                gl.UnmapBuffer(target);
            } else {
                gl.BufferSubData(target, static_cast<GLintptr>(begin), static_cast<GLsizeiptr>(end - begin),
                                 bytes.data() + begin);
            }
        } else {
            // A whole new store: a draw still reading the old bytes keeps
            // them (the driver orphans the old store).
            m_shared->uploadBytes += bytes.size();
            gl.BufferData(target, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), usage);
        }
        GLenum err = glGetError();
        if (err != GL_NO_ERROR) {
            LogLine("gl: cannot fill a buffer of %zu bytes (0x%x)", bytes.size(), err);
            ok = false;
            return;
        }
        m_uploaded = revision;
    });
    return ok;
}

void DeleteDeadTextures(GlShared& shared, GlStateCache& cache) {
    std::vector<unsigned> names, buffers, framebuffers, renderbuffers;
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        names.swap(shared.deadNames);
        buffers.swap(shared.deadBuffers);
        framebuffers.swap(shared.deadFramebuffers);
        renderbuffers.swap(shared.deadRenderbuffers);
    }
    if (!framebuffers.empty())
        Gl().DeleteFramebuffers(static_cast<GLsizei>(framebuffers.size()), framebuffers.data());
    if (!renderbuffers.empty())
        Gl().DeleteRenderbuffers(static_cast<GLsizei>(renderbuffers.size()), renderbuffers.data());
    if (!names.empty()) {
        glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
        cache.ForgetBoundTextures();
    }
    if (!buffers.empty()) {
        Gl().DeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
        cache.ForgetBoundBuffers();
    }
}

} // namespace plat
