#pragma once

#include "platform/GfxBuffer.h"
#include "platform/GfxTexture.h"
#include "platform/GlStateCache.h"

#include <memory>
#include <mutex>
#include <type_traits>
#include <typeinfo>
#include <vector>

// The OpenGL side of textures and buffers: objects made, filled and freed on
// the drawing thread. A texture or buffer released on another thread leaves
// its name to the device, which deletes it at the next scene.
namespace plat {

// What the textures and buffers of one GL device share with it.
struct GlShared {
    std::mutex mutex;
    bool bAlive = true;                      // the device (and its context) exists
    std::vector<unsigned> deadNames;         // texture names to delete
    std::vector<unsigned> deadBuffers;       // buffer names to delete
    std::vector<unsigned> deadFramebuffers;  // of render targets
    std::vector<unsigned> deadRenderbuffers; //
    uint64_t uploadBytes = 0;                // copied to GL since the last frame (drawing thread)
};

class GlTexture final : public GfxTexture {
public:
    GlTexture(int width, int height, GfxFormat format, int levels, std::shared_ptr<GlShared> shared);
    ~GlTexture() override;

    // Drawing thread, context current: binds the texture to the active unit,
    // copying changed pixels first. False when GL fails.
    bool Bind();
    const GlShared* Shared() const { return m_shared.get(); }
    // The GL name; 0 before the first Bind.
    unsigned Name() const { return m_name; }
    // Grows with every change of the pixels.
    uint64_t PixelRevision() const { return Revision(); }
    // Made, and its pixels on the card as they are.
    bool Current() const;
    // Its sampling parameters as last sent.
    GlSampling& Sampling() { return m_sampling; }

private:
    std::shared_ptr<GlShared> m_shared;
    unsigned m_name = 0;
    GlSampling m_sampling;
    uint64_t m_uploaded = 0; // revision on the card
};

// The GL buffer object behind a vertex or an index buffer.
class GlBufferObject {
public:
    explicit GlBufferObject(std::shared_ptr<GlShared> shared) : m_shared(std::move(shared)) {}
    ~GlBufferObject();
    GlBufferObject(const GlBufferObject&) = delete;
    GlBufferObject& operator=(const GlBufferObject&) = delete;

    // Drawing thread: binds the buffer to target (GL_ARRAY_BUFFER or
    // GL_ELEMENT_ARRAY_BUFFER), copying changed bytes first.
    bool Bind(unsigned target, GfxBuffer& buffer);
    // Drawing thread: the GL copy holds the buffer's bytes (nothing to copy
    // at the next Bind).
    bool Current(const GfxBuffer& buffer) const {
        return m_name != 0 && m_uploaded != 0 && buffer.Revision() == m_uploaded;
    }
    const GlShared* Shared() const { return m_shared.get(); }
    // The GL name; 0 before the first Bind.
    unsigned Name() const { return m_name; }

private:
    std::shared_ptr<GlShared> m_shared;
    unsigned m_name = 0;
    uint64_t m_uploaded = 0;
};

class GlVertexBuffer final : public GfxVertexBuffer {
public:
    GlVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, GfxPool pool,
                   std::shared_ptr<GlShared> shared)
        : GfxVertexBuffer(length, usage, fvf, pool), m_object(std::move(shared)) {}
    GlBufferObject& Object() { return m_object; }

private:
    GlBufferObject m_object;
};

class GlIndexBuffer final : public GfxIndexBuffer {
public:
    GlIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format, GfxPool pool,
                  std::shared_ptr<GlShared> shared)
        : GfxIndexBuffer(length, usage, format, pool), m_object(std::move(shared)) {}
    GlBufferObject& Object() { return m_object; }

private:
    GlBufferObject m_object;
};

// p as the GL class T (final) when it is one, else null: a draw asks this
// of each texture and buffer, where a type comparison does the work of a
// dynamic_cast.
template <typename T, typename Base> T* AsGl(Base* p) {
    static_assert(std::is_final_v<T> && std::is_base_of_v<Base, T>);
    return p != nullptr && typeid(*p) == typeid(T) ? static_cast<T*>(p) : nullptr;
}

// Drawing thread, context current: deletes the names released meanwhile and
// forgets the bindings that may have held them.
void DeleteDeadTextures(GlShared& shared, GlStateCache& cache);

} // namespace plat
