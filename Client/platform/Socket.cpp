/*
 * Wraps the POSIX socket calls so that callers get results and error numbers without reading errno
 * themselves. A client connection runs from OpenTcpSocket through StartConnect, WaitForSocket and
 * FinishConnect to ReceiveSome and SendSome; ListenTcp and AcceptTcp form the other end. No state
 * is kept between calls: the caller owns each handle and passes it to CloseSocket. Addresses stay
 * in network byte order throughout, while ports are passed in host order and converted here.
 */
#include "platform/Socket.h"

#include "platform/SocketWake.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {

bool StartSockets() {
    return true;
}

bool ParseDottedIPv4(const char* pszText, uint32_t* pAddress) {
    if (pszText == nullptr || pAddress == nullptr)
        return false;
    in_addr addr{};
    if (inet_pton(AF_INET, pszText, &addr) != 1)
        return false;
    *pAddress = addr.s_addr;
    return true;
}

int LookupHostIPv4(const char* pszHost, uint32_t* pAddress) {
    if (pszHost == nullptr || pAddress == nullptr || pszHost[0] == '\0')
        return EAI_NONAME;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    int rc = getaddrinfo(pszHost, nullptr, &hints, &result);
    if (rc != 0)
        return rc;
    // Reused as the not-found result: an answer without a usable IPv4 entry ends as EAI_NONAME.
    rc = EAI_NONAME;
    for (addrinfo* ai = result; ai != nullptr; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addrlen >= sizeof(sockaddr_in)) {
            *pAddress = reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr;
            rc = 0;
            break;
        }
    }
    freeaddrinfo(result);
    return rc;
}

SocketHandle OpenTcpSocket(int* pError) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (s < 0) {
        if (pError)
            *pError = errno;
        return kInvalidSocket;
    }
    // Messages are small and must leave at once.
    int one = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return s;
}

int StartConnect(SocketHandle s, uint32_t address, uint16_t port, int* pError) {
    // The current flags are read first because F_SETFL replaces the whole set; writing O_NONBLOCK
    // alone would drop the others.
    int flags = ::fcntl(s, F_GETFL, 0);
    if (flags < 0 || ::fcntl(s, F_SETFL, flags | O_NONBLOCK) < 0) {
        if (pError)
            *pError = errno;
        return -1;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = address;
    if (::connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0)
        return 1;
    // An interrupted connect goes on in the background just like EINPROGRESS, so it is not called
    // again; the caller waits for writability instead.
    if (errno == EINPROGRESS || errno == EINTR)
        return 0;
    if (pError)
        *pError = errno;
    return -1;
}

int FinishConnect(SocketHandle s) {
    int error = 0;
    socklen_t len = sizeof(error);
    // Reading SO_ERROR also clears it, so a second call after a failed connect can return 0.
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len) < 0)
        return errno;
    return error;
}

int WaitForSocket(SocketHandle s, bool bWrite, const SocketWake* pWake, int timeoutMs) {
    pollfd fds[2] = {};
    nfds_t count = 0;
    fds[count].fd = s;
    fds[count].events = bWrite ? POLLOUT : POLLIN;
    ++count;
    if (pWake != nullptr && pWake->IsValid()) {
        fds[count].fd = pWake->Descriptor();
        fds[count].events = POLLIN;
        ++count;
    }
    int rc = ::poll(fds, count, timeoutMs);
    // A signal looks like a timeout here, so 0 can come back before timeoutMs has passed.
    if (rc < 0)
        return errno == EINTR ? 0 : kSocketFailed;
    int result = 0;
    // poll reports POLLHUP and POLLERR unasked. They count as the awaited direction, so a refused
    // connect with bWrite yields kSocketWritable and FinishConnect then fetches the error.
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR))
        result |= bWrite ? kSocketWritable : kSocketReadable;
    if (bWrite && (fds[0].revents & POLLOUT))
        result |= kSocketWritable;
    if (fds[0].revents & POLLNVAL)
        result |= kSocketFailed;
    // The wake is only seen, not consumed: until the waiter calls Clear, each further wait returns
    // at once with kSocketWoken.
    if (count > 1 && (fds[1].revents & POLLIN))
        result |= kSocketWoken;
    return result;
}

int WaitForWake(const SocketWake* pWake, int timeoutMs) {
    pollfd fd = {};
    fd.fd = pWake != nullptr && pWake->IsValid() ? pWake->Descriptor() : -1; // a negative fd only times out
    fd.events = POLLIN;
    int rc = ::poll(&fd, 1, timeoutMs);
    if (rc < 0)
        return errno == EINTR ? 0 : kSocketFailed;
    return (fd.revents & POLLIN) ? kSocketWoken : 0;
}

long ReceiveSome(SocketHandle s, void* pBuffer, size_t size, int* pError) {
    for (;;) {
        ssize_t n = ::recv(s, pBuffer, size, 0);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return -2;
        if (pError)
            *pError = errno;
        return -1;
    }
}

long SendSome(SocketHandle s, const void* pData, size_t size, int* pError) {
    for (;;) {
        ssize_t n = ::send(s, pData, size, MSG_NOSIGNAL);
        // The count may be below size, for example 300 of 1000 bytes; the caller has to send the
        // remaining 700.
        if (n >= 0)
            return static_cast<long>(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return -2;
        if (pError)
            *pError = errno;
        return -1;
    }
}

SocketHandle ListenTcp(uint32_t address, uint16_t port, uint16_t* pBoundPort, int* pError) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (s < 0) {
        if (pError)
            *pError = errno;
        return kInvalidSocket;
    }
    int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = address;
    addr.sin_port = htons(port);
    socklen_t len = sizeof(addr);
    // getsockname overwrites addr with the bound address, which is how a request for port 0 learns
    // the port the system picked.
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(s, 16) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (pError)
            *pError = errno;
        ::close(s);
        return kInvalidSocket;
    }
    if (pBoundPort)
        *pBoundPort = ntohs(addr.sin_port);
    return s;
}

SocketHandle AcceptTcp(SocketHandle listener, int* pError) {
    for (;;) {
        // On Linux an accepted socket does not inherit the listener's non-blocking mode, so the
        // flags are given again.
        int s = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (s >= 0) {
            int one = 1;
            ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
            if (pError)
                *pError = 0;
            return s;
        }
        if (errno == EINTR)
            continue;
        // An empty queue is reported as error 0, which lets a polling caller tell it from a real
        // failure.
        if (pError)
            *pError = errno == EAGAIN || errno == EWOULDBLOCK ? 0 : errno;
        return kInvalidSocket;
    }
}

int CloseSocket(SocketHandle s) {
    if (s < 0)
        return -1;
    return ::close(s) == 0 ? 0 : -1;
}

} // namespace plat
