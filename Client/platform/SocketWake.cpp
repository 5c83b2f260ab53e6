#include "platform/SocketWake.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace plat {

SocketWake::SocketWake() : m_nFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

SocketWake::~SocketWake() {
    if (m_nFd >= 0)
        ::close(m_nFd);
}

void SocketWake::Raise() const {
    if (m_nFd < 0)
        return;
    uint64_t one = 1;
    // A full counter already wakes the waiter; nothing to do then.
    [[maybe_unused]] ssize_t n = ::write(m_nFd, &one, sizeof(one));
}

void SocketWake::Clear() const {
    if (m_nFd < 0)
        return;
    uint64_t value = 0;
    [[maybe_unused]] ssize_t n = ::read(m_nFd, &value, sizeof(value));
}

} // namespace plat
