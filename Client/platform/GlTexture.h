#pragma once

#include "platform/GfxBuffer.h"
#include "platform/GfxTexture.h"
#include "platform/GlStateCache.h"

#include <SDL_opengl.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>
#include <typeinfo>
#include <vector>

// The OpenGL side of textures and buffers: objects made, filled and freed on
// the drawing thread. A texture or buffer released on another thread leaves
// its name to the device, which deletes it at the next scene.
namespace plat {

// The objects a GL device holds in its driver for its textures, buffers and
// render targets (made and not yet deleted), and the texture stores it has
// asked for so far (a texture whose pixels change keeps its store).
struct GlObjectCounts {
    int64_t textures = 0;
    int64_t buffers = 0; // buffer stores
    int64_t fences = 0;
    int64_t framebuffers = 0;
    uint64_t textureStoresMade = 0; // texture levels given new memory
};

// What the textures and buffers of one GL device share with it.
struct GlShared {
    std::mutex mutex;
    bool bAlive = true;                      // the device (and its context) exists
    std::vector<unsigned> deadNames;         // texture names to delete
    std::vector<unsigned> deadBuffers;       // buffer names to delete
    std::vector<unsigned> deadFramebuffers;  // of render targets
    std::vector<unsigned> deadRenderbuffers; //
    std::vector<GLsync> deadFences;          // of buffer stores
    uint64_t uploadBytes = 0;                // copied to GL since the last frame (drawing thread)
    uint64_t storesMade = 0;                 // buffer stores given new memory (drawing thread)
    GlObjectCounts objects;                  // (drawing thread)
};

// The stores of one stream of buffer bytes, taking turns: a store comes
// round again once the draws that read it have finished (a fence after its
// last draw), so that writing into it neither waits nor needs new memory
// from the driver once there are enough of them. Without fences the one
// store is orphaned at each turn (a driver that gives fresh memory then
// grows). Drawing thread alone, but for Release.
class GlStores {
public:
    // A stream takes a new store while it has fewer than kMost or they hold
    // fewer than kFewBytes together (up to kMostSmall); past that the oldest
    // is waited for.
    static constexpr size_t kMost = 8;
    static constexpr size_t kMostSmall = 64;
    static constexpr size_t kFewBytes = size_t{256} << 10;

    GlStores() = default;
    GlStores(const GlStores&) = delete;
    GlStores& operator=(const GlStores&) = delete;

    // Ends the turn of the current store (the draws sent so far read it)
    // and binds the next to target: one whose draws have finished, else a
    // new one (see kMost), else the oldest once its draws finish. It
    // holds at least bytes bytes, with undefined contents. False: GL failed.
    bool Turn(GlShared& shared, unsigned target, size_t bytes, unsigned usage);
    // The current store: its name (0 before the first turn) and size.
    unsigned Name() const { return m_stores.empty() ? 0 : m_stores[m_current].name; }
    size_t Capacity() const { return m_stores.empty() ? 0 : m_stores[m_current].capacity; }
    size_t Count() const { return m_stores.size(); }
    // Any thread: leaves the names and fences to the device to delete (or
    // deletes them at once with bNow, context current).
    void Release(GlShared& shared, bool bNow = false);

private:
    struct Store {
        unsigned name = 0;
        GLsync fence = nullptr; // after the last draw of its last turn
        size_t capacity = 0;
    };
    std::vector<Store> m_stores;
    size_t m_current = 0;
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
    int m_levelsMade = 0;    // levels with a store (the texture's size): later copies fill them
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
        return Name() != 0 && m_uploaded != 0 && buffer.Revision() == m_uploaded;
    }
    const GlShared* Shared() const { return m_shared.get(); }
    // The GL name; 0 before the first Bind. A dynamic buffer rewritten from
    // its start moves to another store (and name).
    unsigned Name() const { return m_stores.Name(); }

private:
    std::shared_ptr<GlShared> m_shared;
    GlStores m_stores; // a static buffer's one store is its first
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
