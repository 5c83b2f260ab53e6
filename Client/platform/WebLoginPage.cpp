// The listener of the one-time login page.
#include "platform/WebLoginPage.h"

#include "platform/CrashHandler.h"
#include "platform/Launch.h"
#include "platform/Log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

bool CallOpener(const std::string& url) {
    return OpenWebPage(url);
}

// Overwrites before clear(), which sets the size to 0 and would leave nothing to zero. A compiler
// may drop a plain memset here, but not explicit_bzero.
void Wipe(std::string& s) {
    if (!s.empty())
        ::explicit_bzero(s.data(), s.size());
    s.clear();
    s.shrink_to_fit();
}

// Gives two digits for each byte, high half first: 0xAF becomes "af", and Open's 32 bytes become
// 64 digits. More than 32 bytes are refused; on failure out is left untouched.
bool RandomHex(size_t nBytes, std::string& out) {
    uint8_t bytes[32];
    if (nBytes > sizeof(bytes))
        return false;
    size_t got = 0;
    while (got < nBytes) {
        const ssize_t n = ::getrandom(bytes + got, nBytes - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        got += static_cast<size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    out.clear();
    for (size_t i = 0; i < nBytes; ++i) {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 15];
    }
    ::explicit_bzero(bytes, sizeof(bytes));
    return true;
}

// A table that cannot be opened gives an empty text, in which FindTcpOwner finds no owner, so both
// MayPostLogin and Serve refuse in that case.
std::string ReadTcpTable() {
    std::string text;
    const int fd = ::open("/proc/net/tcp", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

// Never negative, because poll takes a negative timeout as waiting without end; a deadline already
// past gives 0.
int MsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

// MSG_NOSIGNAL turns the SIGPIPE of a closed connection into an error, which ends the sending
// without word to the caller.
void SendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data.remove_prefix(static_cast<size_t>(n));
    }
}

constexpr std::string_view kNotFound = "HTTP/1.1 404 Not Found\r\n"
                                       "Content-Length: 0\r\n"
                                       "Cache-Control: no-store\r\n"
                                       "Connection: close\r\n\r\n";

OneTimePage& ProcessPage() {
    static OneTimePage page;
    return page;
}
std::mutex g_pageMutex;

} // namespace

bool MayPostLogin(std::string_view target) {
    PostTarget post;
    if (!ParsePostTarget(target, post)) {
        LogLine("login page: the target is neither https nor http on 127.0.0.1; nothing opened");
        return false;
    }
    if (!post.bHttps) {
        const long owner = FindTcpOwner(ReadTcpTable(), true, post.port, 0);
        // The sign is tested before the cast: -1, no owner found, would otherwise turn into the
        // largest uid.
        if (owner < 0 || static_cast<uid_t>(owner) != ::geteuid()) {
            LogLine("login page: port %u on 127.0.0.1 is not served by this user; nothing opened", post.port);
            return false;
        }
    }
    return true;
}

OneTimePage::~OneTimePage() {
    Stop();
}

bool OneTimePage::Open(std::string_view target, std::string_view body, const WebPageOpener& opener,
                       const OneTimePageLimits& limits) {
    // Comes first, so even a refused target ends the earlier page. The members assigned below are
    // read by the serving thread without the mutex, so that thread must be gone.
    Stop();
    PostTarget post;
    if (!MayPostLogin(target) || !ParsePostTarget(target, post))
        return false;
    std::string path, nonce;
    if (!RandomHex(32, path) || !RandomHex(16, nonce)) {
        LogLine("login page: getrandom: %s", std::strerror(errno));
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        LogLine("login page: socket: %s", std::strerror(errno));
        return false;
    }
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    // The port in addr is still 0, so the kernel picks a free one and getsockname writes it back.
    // A browser that connects before Serve polls waits in the listen queue.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        LogLine("login page: listen on 127.0.0.1: %s", std::strerror(errno));
        ::close(fd);
        return false;
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC);
    if (wake < 0) {
        LogLine("login page: eventfd: %s", std::strerror(errno));
        ::close(fd);
        return false;
    }
    m_nListen = fd;
    m_nWake = wake;
    m_nPort = ntohs(addr.sin_port);
    m_nRequests = 0;
    m_Limits = limits;
    m_strPath = "/" + path;
    m_strResponse = BuildLoginPageResponse(post, target, body, nonce);
    const std::string url = "http://127.0.0.1:" + std::to_string(m_nPort) + m_strPath;
    Wipe(path);
    {
        // Must precede the thread: set afterwards, it could overwrite the true of a thread that
        // has already finished, and WaitEnded would time out.
        std::lock_guard lock(m_Mutex);
        m_bEnded = false;
    }
    m_Thread = std::thread([this] {
        plat::PrepareThreadCrashStack();
        Serve();
    });
    if (!opener(url)) {
        LogLine("login page: the browser did not start");
        Stop();
        return false;
    }
    return true;
}

// The eventfd is closed only after the join, because Serve and Answer poll it. A thread that ended
// by itself is still joinable and needs the join too. A repeated call does nothing.
void OneTimePage::Stop() {
    if (m_Thread.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_nWake, &one, sizeof(one));
        m_Thread.join();
    }
    if (m_nWake >= 0)
        ::close(m_nWake);
    m_nWake = -1;
}

// Returns true at once if no page was ever opened, since m_bEnded starts as true.
bool OneTimePage::WaitEnded(int nTimeoutMs) {
    std::unique_lock lock(m_Mutex);
    return m_Ended.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [this] { return m_bEnded; });
}

void OneTimePage::Serve() {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_Limits.nLifetimeMs);
    bool bServed = false;
    // Connections are taken one after another, so a peer that sends its head slowly holds up the
    // others, for at most about nHeadTimeoutMs.
    while (!bServed && m_nRequests < m_Limits.nMaxRequests) {
        pollfd fds[2] = {{m_nListen, POLLIN, 0}, {m_nWake, POLLIN, 0}};
        const int n = ::poll(fds, 2, MsLeft(deadline));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || (fds[1].revents & POLLIN) != 0)
            break; // the lifetime is over, or Stop
        sockaddr_in peer = {};
        socklen_t len = sizeof(peer);
        const int fd = ::accept4(m_nListen, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Another user's process gets no answer at all; so does any peer
        // when the owner cannot be read. Only the own user's requests count
        // against the budget: refusals never close the page before the own
        // browser comes.
        const long owner = FindTcpOwner(ReadTcpTable(), false, ntohs(peer.sin_port), m_nPort);
        // The owner is that of the peer's end of the connection: for peer port 50000 and page port
        // 40000, the socket from 50000 to 40000 is looked up.
        if (peer.sin_addr.s_addr == htonl(INADDR_LOOPBACK) && owner >= 0 &&
            static_cast<uid_t>(owner) == ::geteuid()) {
            ++m_nRequests;
            bServed = Answer(fd);
        }
        ::close(fd);
    }
    ::close(m_nListen);
    // The thread cleans up itself, so the page does not outlive its serving until Stop. m_bEnded
    // is set last: whoever WaitEnded releases finds this done.
    m_nListen = -1;
    Wipe(m_strResponse);
    Wipe(m_strPath);
    {
        std::lock_guard lock(m_Mutex);
        m_bEnded = true;
    }
    m_Ended.notify_all();
}

// Reads one request head and answers it: the page for the one GET of the
// path with the right Host (true), 404 for anything else.
bool OneTimePage::Answer(int fd) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_Limits.nHeadTimeoutMs);
    std::string head;
    char buf[1024];
    for (;;) {
        if (head.find("\r\n\r\n") != std::string::npos)
            break;
        if (head.size() >= m_Limits.nMaxHead)
            return false;
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_nWake, POLLIN, 0}};
        const int n = ::poll(fds, 2, MsLeft(deadline));
        if (n < 0 && errno == EINTR)
            continue;
        // The wake counter is not read here, so it stays readable and Serve's next poll sees the
        // stop as well.
        if (n <= 0 || (fds[1].revents & POLLIN) != 0)
            return false;
        // Keeps head within nMaxHead: with 8000 of 8192 bytes held, at most 192 more are read.
        const size_t want = std::min(sizeof(buf), m_Limits.nMaxHead - head.size());
        const ssize_t got = ::recv(fd, buf, want, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        head.append(buf, static_cast<size_t>(got));
    }
    RequestHead req;
    const std::string host = "127.0.0.1:" + std::to_string(m_nPort);
    if (ParseRequestHead(head, req) && req.method == "GET" && req.target == m_strPath && req.host == host) {
        SendAll(fd, m_strResponse);
        return true;
    }
    SendAll(fd, kNotFound);
    return false;
}

// OneTimePage does not guard Open and Stop against each other, so this mutex does. It stays held
// while the opener runs.
bool OpenWebPageWithPost(std::string_view target, std::string_view body) {
    std::lock_guard lock(g_pageMutex);
    return ProcessPage().Open(target, body, CallOpener);
}

void CloseWebPages() {
    std::lock_guard lock(g_pageMutex);
    ProcessPage().Stop();
}

} // namespace plat
