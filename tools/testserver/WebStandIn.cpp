#include "WebStandIn.h"

#include "ServerSay.h"

#include "platform/WebLoginPage.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr size_t kMaxRequest = 16384;
constexpr int kRequestTimeoutMs = 5000;

// Outside text as the log shows it: at most 64 bytes; other bytes than
// letters, digits and those of extra become '?'.
std::string LoggedText(std::string_view text, std::string_view extra = "_-") {
    std::string out;
    for (char c : text.substr(0, 64))
        out += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       extra.find(c) != std::string_view::npos
                   ? c
                   : '?';
    return out;
}

// The value of a field of an urlencoded form, decoded; false when absent.
bool FormField(std::string_view body, std::string_view name, std::string& value) {
    while (!body.empty()) {
        const size_t amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
        const size_t eq = pair.find('=');
        if (eq != std::string_view::npos && plat::PercentDecode(pair.substr(0, eq)) == name) {
            value = plat::PercentDecode(pair.substr(eq + 1));
            return true;
        }
    }
    return false;
}

std::string Page(int nStatus, const char* pszReason, const std::string& title) {
    const std::string html = "<!DOCTYPE html>\n<html><head><title>" + title + "</title></head><body><h1>" +
                             title + "</h1></body></html>\n";
    return "HTTP/1.1 " + std::to_string(nStatus) + " " + pszReason +
           "\r\nContent-Type: text/html; charset=EUC-KR\r\nContent-Length: " + std::to_string(html.size()) +
           "\r\nConnection: close\r\n\r\n" + html;
}

void SendText(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        data.remove_prefix(static_cast<size_t>(n));
    }
}

} // namespace

CWebStandIn::~CWebStandIn() {
    if (m_Thread.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_nWake, &one, sizeof(one));
        m_Thread.join();
    }
    if (m_nListen >= 0)
        ::close(m_nListen);
    if (m_nWake >= 0)
        ::close(m_nWake);
}

bool CWebStandIn::Open(uint16_t port, std::map<std::string, std::string> digests, std::string& error) {
    m_Digests = std::move(digests);
    m_nListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    const int one = 1;
    if (m_nListen < 0 || ::setsockopt(m_nListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) != 0 ||
        ::bind(m_nListen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(m_nListen, 8) != 0 ||
        ::getsockname(m_nListen, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        error = "web port " + std::to_string(port) + ": " + std::strerror(errno);
        return false;
    }
    m_nWake = ::eventfd(0, EFD_CLOEXEC);
    if (m_nWake < 0) {
        error = std::string("eventfd: ") + std::strerror(errno);
        return false;
    }
    m_wPort = ntohs(addr.sin_port);
    m_Thread = std::thread([this] { Serve(); });
    return true;
}

void CWebStandIn::Serve() {
    for (;;) {
        pollfd fds[2] = {{m_nListen, POLLIN, 0}, {m_nWake, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if ((fds[1].revents & POLLIN) != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        const int fd = ::accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        Answer(fd);
        ::close(fd);
    }
}

void CWebStandIn::Answer(int fd) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kRequestTimeoutMs);
    std::string data;
    size_t headEnd = std::string::npos;
    size_t want = 0;
    char buf[2048];
    for (;;) {
        if (headEnd == std::string::npos) {
            headEnd = data.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                headEnd += 4;
                // The body's length, when the head gives one.
                const std::string lower = [&] {
                    std::string l = data.substr(0, headEnd);
                    for (char& c : l)
                        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    return l;
                }();
                const size_t at = lower.find("\r\ncontent-length:");
                want = at == std::string::npos ? 0 : std::strtoul(lower.c_str() + at + 17, nullptr, 10);
                if (want > kMaxRequest)
                    return;
            }
        }
        if (headEnd != std::string::npos && data.size() >= headEnd + want)
            break;
        if (data.size() >= kMaxRequest)
            return;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p = {fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0)
            return;
        const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
        if (n <= 0)
            return;
        data.append(buf, static_cast<size_t>(n));
    }
    plat::RequestHead head;
    if (!plat::ParseRequestHead(std::string_view(data).substr(0, headEnd), head)) {
        SendText(fd, Page(400, "Bad Request", "Bad request"));
        return;
    }
    const std::string path(head.target.substr(0, head.target.find('?')));
    Say("web " + LoggedText(head.method) + " " + LoggedText(path, "_-./"));
    if (head.method == "POST" && path == "/mall/login") {
        const std::string_view body = std::string_view(data).substr(headEnd, want);
        std::string id, digest;
        const bool bFields = FormField(body, "user_id", id) && FormField(body, "user_pw", digest);
        const auto it = m_Digests.find(id);
        const bool bOk = bFields && it != m_Digests.end() && it->second == digest;
        Say("mall login " + LoggedText(id) + (bOk ? " ok" : " refused"));
        SendText(fd, bOk ? Page(200, "OK", "Item mall") : Page(403, "Forbidden", "Login refused"));
        return;
    }
    if (head.method == "GET" && (path == "/billing" || path == "/mall/page0" || path == "/mall/page1")) {
        SendText(fd, Page(200, "OK", path == "/billing" ? "Billing" : "Item mall page"));
        return;
    }
    SendText(fd, Page(404, "Not Found", "Not found"));
}
