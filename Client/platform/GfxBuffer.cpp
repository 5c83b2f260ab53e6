/*
 * Keeps a buffer's bytes in system memory and records which of them changed. Lock hands out a
 * pointer and notes the range; Unlock adds that range to the changed one and raises the revision,
 * by which a backend or the index memo sees that its data is old. IndexRange scans indices for
 * their smallest and largest value and remembers the last answer.
 */
#include "platform/GfxBuffer.h"

#include "platform/GfxDevice.h"

#include <algorithm>
#include <cstring>

namespace plat {

GfxBuffer::GfxBuffer(uint32_t length, uint32_t usage, GfxPool pool)
    : m_length(length), m_usage(usage), m_pool(pool), m_bytes(length, 0) {}

GfxBuffer::~GfxBuffer() {
    if (m_life)
        m_life->Released(this);
}

HResult GfxBuffer::Lock(uint32_t offset, uint32_t size, void** data) {
    // The sum is taken in 64 bits, as offset + size could wrap round in 32 and pass the test.
    if (data == nullptr || offset > m_length || (size != 0 && uint64_t{offset} + size > m_length))
        return kInvalidArg;
    // The mutex is held for this call only; m_bLocked keeps a second Lock out until Unlock.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bLocked)
        return kFail;
    m_bLocked = true;
    m_lockBegin = offset;
    m_lockEnd = size == 0 ? m_length : offset + size;
    *data = m_bytes.data() + offset;
    return kOk;
}

HResult GfxBuffer::Unlock() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bLocked)
        return kFail;
    m_bLocked = false;
    // Taken at revision 3, then unlocking 16..32 and 64..80 leaves the range 16..80 from 3.
    // Unlocking 0..8 next replaces it with 0..8 from 5, so a copy still at 3 can tell that this
    // range alone does not bring it up to date.
    if (m_lockBegin == 0 || m_changedBegin == m_changedEnd) {
        if (m_lockBegin == 0)
            m_changedFrom = m_revision.load(std::memory_order_relaxed);
        m_changedBegin = m_lockBegin;
        m_changedEnd = m_lockEnd;
    } else {
        m_changedBegin = std::min(m_changedBegin, m_lockBegin);
        m_changedEnd = std::max(m_changedEnd, m_lockEnd);
    }
    m_revision.fetch_add(1, std::memory_order_release);
    return kOk;
}

bool GfxBuffer::IsLocked() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bLocked;
}

std::vector<uint8_t> GfxBuffer::ReadBytes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
}

namespace {

template <typename T> void MinMax(const uint8_t* p, uint64_t count, uint32_t& lo, uint32_t& hi) {
    // Starts from the largest value and zero, so the first index replaces both bounds or equals
    // them.
    T a = static_cast<T>(~T{0}), b = 0;
    for (uint64_t i = 0; i < count; ++i) {
        T v;
        std::memcpy(&v, p + i * sizeof(T), sizeof(T));
        a = v < a ? v : a;
        b = v > b ? v : b;
    }
    lo = a;
    hi = b;
}

} // namespace

bool GfxIndexBuffer::IndexRange(uint32_t start, uint64_t count, uint32_t& lo, uint32_t& hi) const {
    const uint32_t size = IndexSize();
    if (count == 0 || (uint64_t{start} + count) * size > Length())
        return false;
    // An unlock after the check raises the revision: the next draw looks again.
    if (m_memo.revision == Revision() && m_memo.start == start && m_memo.count == count) {
        lo = m_memo.lo;
        hi = m_memo.hi;
        return true;
    }
    WithBytes([&](const std::vector<uint8_t>& bytes, uint64_t revision) {
        if (m_memo.revision != revision || m_memo.start != start || m_memo.count != count) {
            const uint8_t* p = bytes.data() + static_cast<size_t>(start) * size;
            uint32_t a = 0, b = 0;
            if (size == 4)
                MinMax<uint32_t>(p, count, a, b);
            else
                MinMax<uint16_t>(p, count, a, b);
            // Stored with the revision read under the same lock as the bytes, so the memo never
            // pairs a result with a newer revision.
            m_memo = {revision, start, count, a, b};
        }
        lo = m_memo.lo;
        hi = m_memo.hi;
    });
    return true;
}

} // namespace plat
