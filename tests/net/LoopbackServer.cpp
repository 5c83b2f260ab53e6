/*
 * Gives network tests real TCP sockets on the loopback address, so that client code runs against
 * the kernel and not a mock. A listener takes a free port, the test hands that port to the client,
 * and accepting yields a connection object that owns its descriptor and closes it when destroyed.
 * Waits turn their time-out into one fixed deadline, so interrupted or partial reads do not extend
 * it. Failures come back as false or as an unopened connection, without exceptions.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nettest {

namespace {

using Clock = std::chrono::steady_clock;

int MillisLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped to 0 because poll takes a negative time-out as "wait forever".
    return left > 0 ? static_cast<int>(left) : 0;
}

bool WaitReadable(int fd, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        int rc = ::poll(&p, 1, MillisLeft(deadline));
        if (rc > 0)
            return true;
        // A signal restarts the wait with the time that is left; a time-out or another error ends
        // it.
        if (rc == 0 || errno != EINTR)
            return false;
    }
}

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

} // namespace

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        // Checked after the condition, which is thus tried at least once even with a time-out of
        // 0.
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

PeerConnection& PeerConnection::operator=(PeerConnection&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far is closed before the other one is taken over, and the source
        // is set to -1 so that it is not closed twice.
        Close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

bool PeerConnection::SendAll(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the test process.
        ssize_t n = ::send(m_fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool PeerConnection::ReceiveExact(void* data, size_t size, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char* p = static_cast<char*>(data);
    while (size > 0) {
        if (!WaitReadable(m_fd, deadline))
            return false;
        ssize_t n = ::recv(m_fd, p, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool PeerConnection::WaitClosed(int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char sink[512];
    for (;;) {
        if (!WaitReadable(m_fd, deadline))
            return false;
        ssize_t n = ::recv(m_fd, sink, sizeof(sink), 0);
        if (n == 0)
            return true;
        // A reset by the client counts as closed as well; EINTR goes round again.
        if (n < 0 && errno != EINTR)
            return errno == ECONNRESET;
    }
}

bool PeerConnection::NothingArrives(int timeoutMs) {
    pollfd p{m_fd, POLLIN, 0};
    // The end of the stream also makes the socket readable, so a closed connection gives false
    // here although no byte came.
    return ::poll(&p, 1, timeoutMs) == 0;
}

void PeerConnection::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

LoopbackServer::LoopbackServer(int backlog, int receiveBuffer) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd >= 0 && receiveBuffer > 0) // inherited by the accepted sockets
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    // Port 0 lets the kernel choose a free port, which getsockname reads back. If a step fails,
    // Port() stays 0.
    sockaddr_in addr = Loopback(0);
    socklen_t len = sizeof(addr);
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(m_fd, backlog) != 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return;
    m_port = ntohs(addr.sin_port);
}

LoopbackServer::~LoopbackServer() {
    if (m_fd >= 0)
        ::close(m_fd);
}

PeerConnection LoopbackServer::Accept(int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (m_fd < 0 || !WaitReadable(m_fd, deadline))
        return PeerConnection();
    // A failed accept gives -1, which the returned object reports as not open.
    int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    }
    return PeerConnection(fd);
}

uint16_t ClosedPort() {
    LoopbackServer probe(1);
    return probe.Port(); // closed again when probe goes
}

PlainClient::PlainClient(uint16_t port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = Loopback(port);
    if (m_fd >= 0)
        ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
}

PlainClient::~PlainClient() {
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace nettest
