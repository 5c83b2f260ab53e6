#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/Launch.h"

// A login form posted by the system's browser: the form's fields never reach
// a command line, the environment, a file or a log. A listener on 127.0.0.1
// serves the form once, at a random path, to processes of the own user; the
// browser is handed only the local address.
namespace plat {

// Where a login may be posted: https with a host, or http on 127.0.0.1.
struct PostTarget {
    bool bHttps = false;
    std::string host;
    uint16_t port = 0;
    std::string origin; // scheme://host[:port] as written, for the page's policy
};
// False for anything else (user parts, odd host characters, other hosts).
bool ParsePostTarget(std::string_view url, PostTarget& out);

// Whether a login may be posted to target: https, or http on 127.0.0.1 at a
// port whose listener belongs to this user (logged when not).
bool MayPostLogin(std::string_view target);

// The parts of an HTTP request head that the page looks at.
struct RequestHead {
    std::string_view method;
    std::string_view target;
    std::string_view host;
};
// A request line "METHOD target HTTP/1.x" and header lines with exactly one
// Host; the views point into head. False for a malformed head.
bool ParseRequestHead(std::string_view head, RequestHead& out);

// The whole answer (status line, headers, page) that posts body to target;
// the page's one script carries nonce.
std::string BuildLoginPageResponse(const PostTarget& target, std::string_view url, std::string_view body,
                                   std::string_view nonce);

// The uid that owns a TCP socket in a /proc/net/tcp table: the listener of
// port on 127.0.0.1 or 0.0.0.0 (bListen), or the connected socket from
// 127.0.0.1:localPort to 127.0.0.1:remotePort. -1 when no line matches or
// two listeners of different owners do.
long FindTcpOwner(std::string_view table, bool bListen, uint16_t localPort, uint16_t remotePort);

struct OneTimePageLimits {
    int nLifetimeMs = 60000;
    int nHeadTimeoutMs = 5000;
    int nMaxRequests = 16; // requests of the own user
    size_t nMaxHead = 8192;
};

class OneTimePage {
public:
    OneTimePage() = default;
    OneTimePage(const OneTimePage&) = delete;
    OneTimePage& operator=(const OneTimePage&) = delete;
    ~OneTimePage();

    // Serves the form that posts body to target and hands
    // "http://127.0.0.1:<port>/<path>" to opener. False, with nothing left
    // serving, when the target is refused, the listener cannot start or the
    // opener fails. An earlier page of this object is stopped first.
    bool Open(std::string_view target, std::string_view body, const WebPageOpener& opener,
              const OneTimePageLimits& limits = {});
    // Stops serving (thread joined, the page's bytes wiped).
    void Stop();
    // True once the serving thread has ended by itself or by Stop, within
    // nTimeoutMs.
    bool WaitEnded(int nTimeoutMs);
    uint16_t Port() const { return m_nPort; }

private:
    void Serve();
    bool Answer(int fd);

    std::thread m_Thread;
    std::mutex m_Mutex;
    std::condition_variable m_Ended;
    bool m_bEnded = true;
    int m_nListen = -1;
    int m_nWake = -1;
    uint16_t m_nPort = 0;
    int m_nRequests = 0;
    OneTimePageLimits m_Limits;
    std::string m_strPath; // "/" and 64 hex digits
    std::string m_strResponse;
};

// The process's login page: OpenWebPageWithPost replaces the one before;
// CloseWebPages stops it (at shutdown).
bool OpenWebPageWithPost(std::string_view target, std::string_view body);
void CloseWebPages();

} // namespace plat
