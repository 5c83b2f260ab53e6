#include "platform/GfxBuffer.h"

#include "platform/GfxDevice.h"

namespace plat {

GfxBuffer::GfxBuffer(uint32_t length, uint32_t usage, GfxPool pool)
    : m_length(length), m_usage(usage), m_pool(pool), m_bytes(length, 0) {}

GfxBuffer::~GfxBuffer() {
    if (m_life)
        m_life->Released(this);
}

HResult GfxBuffer::Lock(uint32_t offset, uint32_t size, void** data) {
    if (data == nullptr || offset > m_length || (size != 0 && uint64_t{offset} + size > m_length))
        return kInvalidArg;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bLocked)
        return kFail;
    m_bLocked = true;
    m_lastBegin = offset;
    m_lastEnd = size == 0 ? m_length : offset + size;
    *data = m_bytes.data() + offset;
    return kOk;
}

HResult GfxBuffer::Unlock() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bLocked)
        return kFail;
    m_bLocked = false;
    ++m_revision;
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

} // namespace plat
