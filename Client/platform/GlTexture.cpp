/*
 * Makes, fills and frees the OpenGL objects behind textures and buffers. Binding is also the
 * moment of copying: Bind compares the revision of the pixels or bytes in memory with the one last
 * uploaded, and copies only when they differ. Buffer bytes go into stores that GlStores::Turn
 * rotates by fences, so a rewrite seldom waits for draws still reading. Destructors may run on
 * another thread, so they only queue names in GlShared under its mutex. DeleteDeadTextures later
 * empties those queues on the drawing thread, where the object counts are also kept.
 */
#include "platform/GlTexture.h"

#include "platform/GlApi.h"
#include "platform/Log.h"

#include <SDL_opengl.h>
#include <algorithm>
#include <cstring>

namespace plat {

GlTexture::GlTexture(int width, int height, GfxFormat format, int levels, std::shared_ptr<GlShared> shared)
    : GfxTexture(width, height, format, levels), m_shared(std::move(shared)) {}

GlTexture::~GlTexture() {
    // A texture that was never bound has no GL name, so there is nothing to hand over and the lock
    // is not taken.
    if (m_name == 0)
        return;
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    // Once bAlive is false the name is simply dropped. The texture count stays as it is here,
    // because it belongs to the drawing thread; DeleteDeadTextures lowers it when it takes the
    // name.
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
        ++m_shared->objects.textures;
        glBindTexture(GL_TEXTURE_2D, m_name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // GL's default maximum level is 1000, with which a shorter mipmap chain counts as
        // incomplete. Three levels give 2 here.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, LevelCount() - 1);
        // Records what was just sent, so that the remembered sampling state matches the GL object
        // from its first bind.
        m_sampling.wrapS = m_sampling.wrapT = GL_CLAMP_TO_EDGE;
    }
    glBindTexture(GL_TEXTURE_2D, m_name);
    if (Revision() == m_uploaded)
        return true; // nothing changed since the last copy
    bool ok = true;
    // The revision handed in with the levels is the one recorded after the copy, not the one read
    // by the test above.
    WithPixels([&](const std::vector<std::vector<uint32_t>>& levels, uint64_t revision) {
        if (revision == m_uploaded)
            return;
        // Rows are tightly packed 32-bit texels. These settings are global to the context, so
        // values left by another upload would shear the picture.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // A level with a store is filled in place: a new store each time
        // costs the driver fresh memory (and some keep a part of the old).
        const int made = m_levelsMade;
        for (size_t level = 0; level < levels.size(); ++level) {
            const int n = static_cast<int>(level);
            // Four bytes a texel: a level of 256 x 256 adds 262144.
            m_shared->uploadBytes += levels[level].size() * 4;
            if (n < made) {
                glTexSubImage2D(GL_TEXTURE_2D, n, 0, 0, LevelWidth(n), LevelHeight(n), GL_BGRA,
                                GL_UNSIGNED_INT_8_8_8_8_REV, levels[level].data());
            } else {
                glTexImage2D(GL_TEXTURE_2D, n, GL_RGBA8, LevelWidth(n), LevelHeight(n), 0, GL_BGRA,
                             GL_UNSIGNED_INT_8_8_8_8_REV, levels[level].data());
                ++m_shared->objects.textureStoresMade;
            }
        }
        GLenum err = glGetError();
        if (err != GL_NO_ERROR) {
            LogLine("gl: cannot fill a %dx%d texture of %d levels (0x%x)", Width(), Height(), LevelCount(),
                    err);
            // m_uploaded keeps its old value on failure, so the next Bind tries the copy again.
            ok = false;
            return;
        }
        m_uploaded = revision;
        m_levelsMade = std::max(made, static_cast<int>(levels.size()));
    });
    return ok;
}

bool GlTexture::Current() const {
    return m_name != 0 && Revision() == m_uploaded;
}

bool GlStores::Turn(GlShared& shared, unsigned target, size_t bytes, unsigned usage) {
    const GlApi& gl = Gl();
    const bool bFences = gl.HasFences();
    size_t next = 0;
    bool bNew = m_stores.empty();
    // Without fences nobody can tell when a store is free, so the one store is kept and given new
    // memory by BufferData further down.
    if (!bNew && !bFences) {
        next = m_current; // orphaned below
    } else if (!bNew) {
        Store& current = m_stores[m_current];
        // The fence has to follow the last draw that reads the store, so one left from before is
        // replaced by one placed now.
        if (current.fence != nullptr) {
            gl.DeleteSync(current.fence);
            --shared.objects.fences;
        }
        current.fence = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        if (current.fence != nullptr)
            ++shared.objects.fences;
        // The stores after the current one are the oldest first.
        next = (m_current + 1) % m_stores.size();
        Store& oldest = m_stores[next];
        // A failed wait counts as done; otherwise the waiting loop below would never end on a
        // broken fence.
        const auto done = [&gl](GLsync fence, GLbitfield flags, GLuint64 timeout) {
            const GLenum status = gl.ClientWaitSync(fence, flags, timeout);
            return status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED ||
                   status == GL_WAIT_FAILED;
        };
        // A timeout of 0 only asks for the state. With a single store the oldest is the current
        // one, whose fence was set just above.
        if (oldest.fence != nullptr && !done(oldest.fence, 0, 0)) {
            size_t held = 0;
            for (const Store& store : m_stores)
                held += store.capacity;
            // Eight stores of 4096 bytes hold 32768, less than 262144, so a ninth is made; eight
            // of 65536 hold 524288, so the oldest is waited for.
            if (m_stores.size() < kMost || (held < kFewBytes && m_stores.size() < kMostSmall)) {
                // Inserting straight after the current store keeps the rest in order, oldest
                // first, for the following turns.
                next = m_current + 1;
                bNew = true;
            } else {
                // The flush bit sends the fence to the card; unsent, it might never signal. Each
                // try waits up to a second (10^9 ns).
                while (!done(oldest.fence, GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64{1000000000})) {
                }
            }
        }
    }
    if (bNew) {
        GLuint name = 0;
        gl.GenBuffers(1, &name);
        if (name == 0)
            return false;
        ++shared.objects.buffers;
        m_stores.insert(m_stores.begin() + static_cast<std::ptrdiff_t>(next), Store{name, nullptr, 0});
    }
    m_current = next;
    Store& store = m_stores[next];
    if (store.fence != nullptr) {
        gl.DeleteSync(store.fence);
        store.fence = nullptr;
        --shared.objects.fences;
    }
    gl.BindBuffer(target, store.name);
    // A store never shrinks: one of 4096 bytes asked for 1000 keeps its 4096 and, with fences, its
    // memory.
    if (store.capacity < bytes || !bFences) {
        store.capacity = std::max(store.capacity, bytes);
        gl.BufferData(target, static_cast<GLsizeiptr>(store.capacity), nullptr, usage);
        ++shared.storesMade;
    }
    return true;
}

void GlStores::Release(GlShared& shared, bool bNow) {
    // The immediate way runs on the drawing thread, so it may call GL and change the counts
    // itself, without the lock.
    if (bNow) {
        for (Store& store : m_stores) {
            Gl().DeleteBuffers(1, &store.name);
            --shared.objects.buffers;
            if (store.fence != nullptr) {
                Gl().DeleteSync(store.fence);
                --shared.objects.fences;
            }
        }
    } else if (!m_stores.empty()) {
        std::lock_guard<std::mutex> lock(shared.mutex);
        if (shared.bAlive) {
            for (const Store& store : m_stores) {
                shared.deadBuffers.push_back(store.name);
                if (store.fence != nullptr)
                    shared.deadFences.push_back(store.fence);
            }
        }
    }
    // With the list empty a second Release finds nothing to delete or queue.
    m_stores.clear();
    m_current = 0;
}

GlBufferObject::~GlBufferObject() {
    m_stores.Release(*m_shared);
}

bool GlBufferObject::Bind(unsigned target, GfxBuffer& buffer) {
    const GlApi& gl = Gl();
    // The store is bound even when bytes must be copied, since the writes below go to whatever is
    // bound to target.
    if (Name() != 0)
        gl.BindBuffer(target, Name());
    if (Name() != 0 && m_uploaded != 0 && buffer.Revision() == m_uploaded)
        return true; // nothing changed since the last copy
    const bool bDynamic = (buffer.Usage() & kUsageDynamic) != 0;
    const GLenum usage = bDynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    bool ok = true;
    // Bytes into the bound store at `at`: a dynamic buffer's without waiting
    // for the draws that read the store (none reads those bytes).
    const auto write = [&](size_t at, const uint8_t* from, size_t count) {
        void* p = nullptr;
        if (bDynamic && gl.MapBufferRange != nullptr)
            p = gl.MapBufferRange(target, static_cast<GLintptr>(at), static_cast<GLsizeiptr>(count),
                                  GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
        m_shared->uploadBytes += count;
        if (p != nullptr) {
            std::memcpy(p, from, count);
            gl.UnmapBuffer(target);
        } else {
            gl.BufferSubData(target, static_cast<GLintptr>(at), static_cast<GLsizeiptr>(count), from);
        }
    };
    buffer.TakeChangedBytes([&](const std::vector<uint8_t>& bytes, uint64_t revision, uint64_t from,
                                uint32_t begin, uint32_t end) {
        if (revision == m_uploaded && Name() != 0)
            return;
        // A partial copy is right only if the changed range counts from the revision already in
        // GL. For 1000 bytes with 100 .. 200 changed, 100 bytes go to offset 100; a range covering
        // everything takes the whole-copy branches.
        if (Name() != 0 && m_uploaded != 0 && from == m_uploaded && begin < end && end <= bytes.size() &&
            end - begin < bytes.size()) {
            // Locks of a part since the last copy: only their bytes. A
            // dynamic buffer written from its start moves to another store,
            // so that the draws still reading this one need not finish;
            // written further on (a ring), its bytes go to a range no draw
            // of the store reads.
            if (bDynamic && begin == 0 && !m_stores.Turn(*m_shared, target, bytes.size(), usage)) {
                ok = false;
                return;
            }
            write(begin, bytes.data() + begin, end - begin);
        } else if (bDynamic) {
            // All of it, into another store unless none has been read yet.
            if ((Name() == 0 || m_uploaded != 0 || m_stores.Capacity() < bytes.size()) &&
                !m_stores.Turn(*m_shared, target, bytes.size(), usage)) {
                ok = false;
                return;
            }
            if (!bytes.empty())
                write(0, bytes.data(), bytes.size());
        } else {
            // A whole new store: a draw still reading the old bytes keeps
            // them (the driver orphans the old store).
            if (Name() == 0 && !m_stores.Turn(*m_shared, target, 0, usage)) {
                ok = false;
                return;
            }
            m_shared->uploadBytes += bytes.size();
            gl.BufferData(target, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), usage);
        }
        // An error leaves m_uploaded alone, so the next Bind does not take the bytes for copied.
        GLenum err = glGetError();
        if (err != GL_NO_ERROR) {
            LogLine("gl: cannot fill a buffer of %zu bytes (0x%x)", bytes.size(), err);
            ok = false;
            return;
        }
        m_uploaded = revision;
    });
    if (ok && Name() == 0)
        ok = m_stores.Turn(*m_shared, target, 0, usage); // nothing to copy: an empty store
    return ok;
}

void DeleteDeadTextures(GlShared& shared, GlStateCache& cache) {
    std::vector<unsigned> names, buffers, framebuffers, renderbuffers;
    std::vector<GLsync> fences;
    {
        // The lists are swapped out under the lock and deleted after it, so a thread releasing a
        // texture never waits for the driver.
        std::lock_guard<std::mutex> lock(shared.mutex);
        fences.swap(shared.deadFences);
        names.swap(shared.deadNames);
        buffers.swap(shared.deadBuffers);
        framebuffers.swap(shared.deadFramebuffers);
        renderbuffers.swap(shared.deadRenderbuffers);
    }
    GlObjectCounts& objects = shared.objects;
    objects.textures -= static_cast<int64_t>(names.size());
    objects.buffers -= static_cast<int64_t>(buffers.size());
    objects.fences -= static_cast<int64_t>(fences.size());
    objects.framebuffers -= static_cast<int64_t>(framebuffers.size());
    if (!framebuffers.empty())
        Gl().DeleteFramebuffers(static_cast<GLsizei>(framebuffers.size()), framebuffers.data());
    if (!renderbuffers.empty())
        Gl().DeleteRenderbuffers(static_cast<GLsizei>(renderbuffers.size()), renderbuffers.data());
    if (!names.empty()) {
        glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
        // GL may give a deleted name to the next new texture. A cache still holding it would take
        // that texture for bound and skip the bind.
        cache.ForgetBoundTextures();
    }
    for (GLsync fence : fences)
        Gl().DeleteSync(fence);
    if (!buffers.empty()) {
        Gl().DeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
        cache.ForgetBoundBuffers();
    }
}

} // namespace plat
