#pragma once

#include "platform/GfxStates.h"
#include "platform/GfxTexture.h"
#include "platform/Result.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// Vertex and index buffers of the drawing device. Like textures they keep
// their bytes in system memory whatever their pool (so they survive a device
// reset) and the backend copies them to the graphics card when it draws with
// them after a change. A buffer may be created, filled and released on any
// thread; drawing happens on the drawing thread.
namespace plat {

struct GfxDeviceLife;

class GfxBuffer {
public:
    GfxBuffer(uint32_t length, uint32_t usage, GfxPool pool);
    virtual ~GfxBuffer();
    GfxBuffer(const GfxBuffer&) = delete;
    GfxBuffer& operator=(const GfxBuffer&) = delete;

    uint32_t Length() const { return m_length; }
    uint32_t Usage() const { return m_usage; }
    GfxPool Pool() const { return m_pool; }

    // Gives the bytes offset .. offset + size - 1 (size 0: to the end) to
    // write until Unlock. kInvalidArg when the range leaves the buffer or
    // data is null, kFail while already locked.
    HResult Lock(uint32_t offset, uint32_t size, void** data);
    // kFail when not locked.
    HResult Unlock();
    bool IsLocked() const;
    // A copy of the bytes.
    std::vector<uint8_t> ReadBytes() const;

    // For the backend: f(bytes, revision) under the buffer's lock; the
    // revision grows with every unlock.
    template <typename F> void WithBytes(F&& f) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        f(m_bytes, m_revision.load(std::memory_order_relaxed));
    }
    // The revision without the lock: a backend whose copy is of this
    // revision has nothing to copy.
    uint64_t Revision() const { return m_revision.load(std::memory_order_acquire); }
    // For the backend's one copy: f(bytes, revision, from, begin, end) with
    // the byte range that holds every write since the last take, which left
    // the copy at revision from; the rest is as it was then. A lock from
    // the buffer's start begins the range anew (from: the revision before
    // it). Afterwards the range is empty from this revision on.
    template <typename F> void TakeChangedBytes(F&& f) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const uint64_t revision = m_revision.load(std::memory_order_relaxed);
        f(m_bytes, revision, m_changedFrom, m_changedBegin, m_changedEnd);
        m_changedFrom = revision;
        m_changedBegin = m_changedEnd = 0;
    }

    void SetDeviceLife(std::shared_ptr<GfxDeviceLife> life) { m_life = std::move(life); }

private:
    const uint32_t m_length;
    const uint32_t m_usage;
    const GfxPool m_pool;
    mutable std::mutex m_mutex;
    std::vector<uint8_t> m_bytes;
    std::atomic<uint64_t> m_revision{1}; // written under the lock
    uint32_t m_lockBegin = 0;            // the range of the running lock
    uint32_t m_lockEnd = 0;
    // The bytes written since the revision m_changedFrom (TakeChangedBytes).
    uint64_t m_changedFrom = 1;
    uint32_t m_changedBegin = 0;
    uint32_t m_changedEnd = 0;
    bool m_bLocked = false;
    std::shared_ptr<GfxDeviceLife> m_life;
};

class GfxVertexBuffer : public GfxBuffer {
public:
    GfxVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, GfxPool pool)
        : GfxBuffer(length, usage, pool), m_fvf(fvf) {}
    uint32_t Fvf() const { return m_fvf; }

private:
    const uint32_t m_fvf;
};

class GfxIndexBuffer : public GfxBuffer {
public:
    GfxIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format, GfxPool pool)
        : GfxBuffer(length, usage, pool), m_format(format) {}
    GfxFormat Format() const { return m_format; }
    uint32_t IndexSize() const { return m_format == GfxFormat::Index32 ? 4 : 2; }

    // The smallest and largest index of count indices from start on; false
    // when they leave the buffer. The last range asked for is remembered
    // until the bytes change (a model's parts draw the same range every
    // frame): a range remembered at the current revision is given without
    // the buffer's lock. Drawing thread only.
    bool IndexRange(uint32_t start, uint64_t count, uint32_t& lo, uint32_t& hi) const;

private:
    const GfxFormat m_format;
    struct RangeMemo {
        uint64_t revision = 0; // 0: nothing remembered
        uint32_t start = 0;
        uint64_t count = 0;
        uint32_t lo = 0;
        uint32_t hi = 0;
    };
    mutable RangeMemo m_memo; // of the drawing thread
};

} // namespace plat
