#include "platform/GlTexture.h"

#include "platform/Log.h"

#include <SDL_opengl.h>

namespace plat {

GlTexture::GlTexture(int width, int height, GfxFormat format, std::shared_ptr<GlShared> shared)
    : GfxTexture(width, height, format), m_shared(std::move(shared)) {}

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
    }
    glBindTexture(GL_TEXTURE_2D, m_name);
    bool ok = true;
    WithPixels([&](const std::vector<uint32_t>& pixels, uint64_t revision) {
        if (revision == m_uploaded)
            return;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Width(), Height(), 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     pixels.data());
        GLenum err = glGetError();
        if (err != GL_NO_ERROR) {
            LogLine("gl: cannot fill a %dx%d texture (0x%x)", Width(), Height(), err);
            ok = false;
            return;
        }
        m_uploaded = revision;
    });
    return ok;
}

void DeleteDeadTextures(GlShared& shared) {
    std::vector<unsigned> names;
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        names.swap(shared.deadNames);
    }
    if (!names.empty())
        glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
}

} // namespace plat
